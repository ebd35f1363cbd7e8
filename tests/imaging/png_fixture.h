// Hand-made PNG streams for the decoder tests: any header, raw scanlines compressed.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "test_images.h"

namespace tess::test {

// A PNG chunk: length, type, data, CRC.
inline void chunk(ByteBuilder& b, const char* type, const std::vector<std::uint8_t>& data) {
    // The chunk CRC covers type and data but not the length, so both are gathered before hashing.
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    // The length is big-endian and counts the data bytes only.
    b.u8(data.size() >> 24).u8(data.size() >> 16).u8(data.size() >> 8).u8(data.size());
    b.append(body);
    // zlib's crc32 started from 0 is the CRC the PNG standard uses.
    const auto crc = static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
    b.u8(crc >> 24).u8(crc >> 16).u8(crc >> 8).u8(crc);
}

// PNG stores every multi-byte integer big-endian.
inline std::vector<std::uint8_t> be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// A PNG with the given header and raw (unfiltered-with-filter-byte) scanlines compressed.
inline std::vector<std::uint8_t> makePng(std::uint32_t w, std::uint32_t h, int depth, int colourType,
                                  const std::vector<std::uint8_t>& raw, const std::vector<std::uint8_t>& plte = {},
                                  const std::vector<std::uint8_t>& trns = {}) {
    ByteBuilder b;
    // The eight-byte PNG signature.
    b.append({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    std::vector<std::uint8_t> ihdr = be32(w);
    const auto hh = be32(h);
    ihdr.insert(ihdr.end(), hh.begin(), hh.end());
    // After depth and colour type come the compression, filter and interlace methods, all 0.
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colourType), 0, 0, 0});
    chunk(b, "IHDR", ihdr);
    // PLTE then tRNS, both before IDAT, in the order the standard requires; each is written only
    // when given.
    if (!plte.empty()) chunk(b, "PLTE", plte);
    if (!trns.empty()) chunk(b, "tRNS", trns);
    // compress2 at level 9 yields the zlib stream IDAT holds; rows are not filtered here, so raw
    // must start each row with its own filter byte.
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> z(len);
    compress2(z.data(), &len, raw.data(), static_cast<uLong>(raw.size()), 9);
    z.resize(len);
    chunk(b, "IDAT", z);
    chunk(b, "IEND", {});
    return b.bytes;
}

}  // namespace tess::test
