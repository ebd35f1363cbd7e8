#include "imaging/image_extent.h"

#include <algorithm>
#include <iterator>

#include "platform/byte_reader.h"

namespace tess {

namespace {

std::uint32_t bigEndian32(Bytes b, std::size_t offset) {
    return std::uint32_t{b[offset]} << 24 | std::uint32_t{b[offset + 1]} << 16 |
           std::uint32_t{b[offset + 2]} << 8 | b[offset + 3];
}

std::uint64_t magnitude(std::int32_t v) {
    const std::int64_t wide = v;
    return static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
}

}  // namespace

std::optional<DeclaredExtent> DeclaredExtentOf(std::span<const std::uint8_t> bytes,
                                               bool cursorHotspot) {
    static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // PNG: signature (8), IHDR length (4) and type (4), width (4), height (4), big-endian.
    if (bytes.size() >= 24 &&
        std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin()))
        return DeclaredExtent{bigEndian32(bytes, 16), bigEndian32(bytes, 20), true};
    const std::size_t start = cursorHotspot ? 4 : 0;
    const std::optional<std::uint32_t> headerSize = readU32(bytes, start);
    if (!headerSize) return std::nullopt;
    if (*headerSize == 12) {
        // Core header: size (4), width (2), height (2), planes, bit count.
        const auto w = readU16(bytes, start + 4), h = readU16(bytes, start + 6);
        if (!w || !h) return std::nullopt;
        return DeclaredExtent{*w, *h, false};
    }
    if (*headerSize < 16) return std::nullopt;
    // Information headers of 16 bytes and more: size (4), width (4), height (4, negative
    // for top-down rows).
    const auto w = readI32(bytes, start + 4), h = readI32(bytes, start + 8);
    if (!w || !h) return std::nullopt;
    return DeclaredExtent{magnitude(*w), magnitude(*h), false};
}

}  // namespace tess
