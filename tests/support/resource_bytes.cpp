/*
 * Builds, byte by byte, the test fixtures for icon and cursor group directories, DIB icon and
 * bitmap images, PNG streams, and whole .ico, .cur and .bmp files, using little-endian put/set/get
 * helpers. dibIconImage and dibBitmap both go through dibColourPart; the icon adds mask rows after
 * it. cursorImage, icoFile, curFile and bitmapFile wrap bytes made by the other builders. pngImage
 * packs its pixels with zlib compress and seals each chunk with zlib crc32.
 */
#include "support/resource_bytes.h"

#include <stdexcept>

#include <zlib.h>

namespace tess::test {

// Low byte first: 0x1234 is appended as 34 12.
void putU16(ByteVec& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(ByteVec& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The setters patch bytes already written; at() throws std::out_of_range past the end instead of
// growing the vector.
void setU16(ByteVec& out, std::size_t offset, std::uint16_t value) {
    out.at(offset) = static_cast<std::uint8_t>(value);
    out.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void setU32(ByteVec& out, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// Reads little-endian; at() throws on input too short for the offset.
std::uint16_t getU16(const ByteVec& in, std::size_t offset) {
    return static_cast<std::uint16_t>(in.at(offset) | (in.at(offset + 1) << 8));
}

std::uint32_t getU32(const ByteVec& in, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in.at(offset + i)) << (8 * i);
    return v;
}

namespace {

// Each entry takes 14 bytes. Icon entries hold byte-sized width and height plus colour count and a
// reserved byte; cursor entries hold a 16-bit width and doubled height. Both then hold planes, bit
// count, bytesInRes and imageId.
ByteVec groupDirectory(std::uint16_t kind, const std::vector<GroupEntry>& entries,
                       std::optional<std::uint16_t> countOverride) {
    ByteVec out;
    putU16(out, 0);     // reserved
    putU16(out, kind);  // 1 icon, 2 cursor
    // An override lets a test store a count that disagrees with the entries actually written.
    putU16(out, countOverride ? *countOverride : static_cast<std::uint16_t>(entries.size()));
    for (const GroupEntry& e : entries) {
        if (kind == 1) {
            // Any size of 256 or more is stored as 0, so 256 and 300 both become 0, while 48 stays
            // 48.
            out.push_back(static_cast<std::uint8_t>(e.width >= 256 ? 0 : e.width));
            out.push_back(static_cast<std::uint8_t>(e.height >= 256 ? 0 : e.height));
            out.push_back(e.colorCount);
            out.push_back(0);  // reserved
        } else {
            putU16(out, e.width);
            // Height 32 is stored as 64; heights above 32767 wrap when cast to 16 bits.
            putU16(out, static_cast<std::uint16_t>(e.height * 2));
        }
        putU16(out, e.planes);
        putU16(out, e.bitCount);
        putU32(out, e.bytesInRes);
        putU16(out, e.imageId);
    }
    return out;
}

// Throws invalid_argument before any bytes are built if a side is outside 1..4096 or the depth is
// not listed.
void checkDib(int width, int height, std::uint16_t bitCount) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        throw std::invalid_argument("fixture DIB size out of range");
    switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: return;
    default: throw std::invalid_argument("fixture DIB bit count must be 1, 4, 8, 16, 24 or 32");
    }
}

// Rounds each row up to whole 32-bit words. Width 5 at 24 bits gives (120+31)/32 = 4 words, so 16
// bytes; width 5 at 1 bit gives 4 bytes.
std::size_t rowBytes(int width, int bitCount) {
    return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
}

// Header, colour table and colour rows; `headerHeight` is the stored height.
ByteVec dibColourPart(int width, int height, int headerHeight, std::uint16_t bitCount,
                      std::uint32_t fill, std::size_t extraImageBytes) {
    checkDib(width, height, bitCount);
    const std::uint8_t a = static_cast<std::uint8_t>(fill >> 24);
    const std::uint8_t r = static_cast<std::uint8_t>(fill >> 16);
    const std::uint8_t g = static_cast<std::uint8_t>(fill >> 8);
    const std::uint8_t b = static_cast<std::uint8_t>(fill);
    const std::size_t row = rowBytes(width, bitCount);
    ByteVec out;
    putU32(out, 40);                                    // header size
    putU32(out, static_cast<std::uint32_t>(width));     // width
    putU32(out, static_cast<std::uint32_t>(headerHeight));  // height (bottom-up)
    putU16(out, 1);                                     // planes
    putU16(out, bitCount);                              // bits per pixel
    putU32(out, 0);                                     // BI_RGB
    // extraImageBytes lets dibIconImage count its mask. A 32x32 32-bit icon stores 128*32 + 4*32 =
    // 4224.
    putU32(out, static_cast<std::uint32_t>(row * height + extraImageBytes));  // image size
    putU32(out, 2835);                                  // 72 dpi horizontally
    putU32(out, 2835);                                  // 72 dpi vertically
    putU32(out, 0);                                     // colours used: 2^bitCount
    putU32(out, 0);                                     // important colours
    // Only depths 1, 4 and 8 get a table of 2, 16 or 256 four-byte B,G,R,0 entries; bitmapFile
    // relies on this size.
    if (bitCount <= 8) {
        const std::size_t colours = std::size_t{1} << bitCount;
        for (std::size_t i = 0; i < colours; ++i) {
            // Entry 0 is the fill colour; the rest a grey ramp.
            const auto grey = static_cast<std::uint8_t>(i * 255 / (colours - 1));
            out.push_back(i == 0 ? b : grey);
            out.push_back(i == 0 ? g : grey);
            out.push_back(i == 0 ? r : grey);
            out.push_back(0);
        }
    }
    // Every row is the same. Rows for depths up to 8 stay all zero, which is palette index 0, the
    // fill. The zeroed line also clears the padding bytes.
    for (int y = 0; y < height; ++y) {
        ByteVec line(row, 0);
        for (int x = 0; x < width; ++x) {
            switch (bitCount) {
            case 16: {
                // The colour is packed 5-5-5 and alpha is dropped. For 0x336699 this gives
                // (6<<10)|(12<<5)|19 = 0x1993, stored as 93 19.
                const auto v = static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                line[2 * x] = static_cast<std::uint8_t>(v);
                line[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                break;
            }
            case 24:
                line[3 * x] = b; line[3 * x + 1] = g; line[3 * x + 2] = r;
                break;
            case 32:
                line[4 * x] = b; line[4 * x + 1] = g; line[4 * x + 2] = r; line[4 * x + 3] = a;
                break;
            default: break;  // palette index 0
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// Writes a zero length placeholder, the first four chars of type, and the data. It then patches
// the length big-endian and appends a big-endian CRC.
void appendPngChunk(ByteVec& out, const char* type, const ByteVec& data) {
    const std::size_t start = out.size();
    putU32(out, 0);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(type[i]));
    out.insert(out.end(), data.begin(), data.end());
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) out[start + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    // The CRC covers the type and data bytes but not the length, which starts at start.
    const uLong crc = crc32(0L, out.data() + start + 4, static_cast<uInt>(data.size() + 4));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
}

void putBe32(ByteVec& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
}

// The first image sits after the header and all entries. With two frames it starts at 6+32 = 38,
// and the second starts at 38 plus the first image's size.
ByteVec iconFile(std::uint16_t kind, const std::vector<IconFileFrame>& frames) {
    ByteVec out;
    putU16(out, 0);
    putU16(out, kind);
    putU16(out, static_cast<std::uint16_t>(frames.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * frames.size());
    for (const IconFileFrame& f : frames) {
        out.push_back(static_cast<std::uint8_t>(f.width >= 256 ? 0 : f.width));
        out.push_back(static_cast<std::uint8_t>(f.height >= 256 ? 0 : f.height));
        out.push_back(0);  // colour count
        out.push_back(0);  // reserved
        // Icons store planes 1 and the bit count here; cursors store the hotspot in the same two
        // fields.
        putU16(out, kind == 1 ? std::uint16_t{1} : f.hotspotX);    // planes / hotspot x
        putU16(out, kind == 1 ? f.bitCount : f.hotspotY);           // bit count / hotspot y
        putU32(out, static_cast<std::uint32_t>(f.image.size()));    // bytes in image
        putU32(out, offset);                                        // image offset
        offset += static_cast<std::uint32_t>(f.image.size());
    }
    // Images follow in entry order, so the offsets computed above line up.
    for (const IconFileFrame& f : frames) out.insert(out.end(), f.image.begin(), f.image.end());
    return out;
}

}  // namespace

ByteVec groupIconDirectory(const std::vector<GroupEntry>& entries,
                           std::optional<std::uint16_t> countOverride) {
    return groupDirectory(1, entries, countOverride);
}

ByteVec groupCursorDirectory(const std::vector<GroupEntry>& entries,
                             std::optional<std::uint16_t> countOverride) {
    return groupDirectory(2, entries, countOverride);
}

ByteVec dibIconImage(int width, int height, std::uint16_t bitCount, std::uint32_t fill) {
    checkDib(width, height, bitCount);
    const std::size_t maskRow = rowBytes(width, 1);
    // The stored height is doubled so a reader counts colour rows plus mask rows. The extra image
    // bytes are the mask size.
    ByteVec out = dibColourPart(width, height, height * 2, bitCount, fill, maskRow * height);
    // Mask bits are all set (transparent) only when fill alpha is 0. The default 0xFF336699 gives
    // a clear mask.
    const std::uint8_t maskByte = (fill >> 24) == 0 ? 0xFF : 0x00;
    // At width 32 a mask row is 4 bytes, so 32 rows add 128 bytes.
    out.insert(out.end(), maskRow * height, maskByte);
    return out;
}

ByteVec dibBitmap(int width, int height, std::uint16_t bitCount, std::uint32_t fill) {
    // The stored height equals the row count and no mask follows.
    return dibColourPart(width, height, height, bitCount, fill, 0);
}

ByteVec cursorImage(std::uint16_t hotspotX, std::uint16_t hotspotY, const ByteVec& dib) {
    ByteVec out;
    putU16(out, hotspotX);
    putU16(out, hotspotY);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

ByteVec pngImage(int width, int height, std::uint32_t fill) {
    // Up to 8192 a side: the hostile-module benchmarks name frames of that size.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        throw std::invalid_argument("fixture PNG size out of range");
    // The fixed eight-byte PNG signature.
    ByteVec out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    ByteVec ihdr;
    putBe32(ihdr, static_cast<std::uint32_t>(width));
    putBe32(ihdr, static_cast<std::uint32_t>(height));
    ihdr.push_back(8);  // bit depth
    ihdr.push_back(6);  // RGBA
    ihdr.push_back(0);  // deflate
    ihdr.push_back(0);  // adaptive filtering
    ihdr.push_back(0);  // no interlace
    appendPngChunk(out, "IHDR", ihdr);
    ByteVec raw;
    // Each scanline is a filter byte followed by R,G,B,A, reordered from 0xAARRGGBB. Height times
    // (1 + 4*width) bytes is 268443648 at 8192 a side.
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < width; ++x) {
            raw.push_back(static_cast<std::uint8_t>(fill >> 16));
            raw.push_back(static_cast<std::uint8_t>(fill >> 8));
            raw.push_back(static_cast<std::uint8_t>(fill));
            raw.push_back(static_cast<std::uint8_t>(fill >> 24));
        }
    }
    // compressBound gives the worst case; compress writes a zlib stream, as IDAT carries, and
    // updates packedSize so the resize trims the buffer.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    ByteVec packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
        throw std::runtime_error("zlib compress failed");
    packed.resize(packedSize);
    appendPngChunk(out, "IDAT", packed);
    // IEND has length 0 and a CRC over its type alone.
    appendPngChunk(out, "IEND", {});
    return out;
}

ByteVec icoFile(const std::vector<IconFileFrame>& frames) { return iconFile(1, frames); }
ByteVec curFile(const std::vector<IconFileFrame>& frames) { return iconFile(2, frames); }

// Reads the header size, bit count and colours used back from the DIB (throwing if it is shorter
// than 36 bytes) to locate the pixels. An 8-bit dibBitmap with colours used 0 gets 256*4 table
// bytes and offset 14+40+1024 = 1078; a 24-bit one gets 54.
ByteVec bitmapFile(const ByteVec& dib) {
    const std::uint32_t headerSize = getU32(dib, 0);
    const std::uint16_t bitCount = getU16(dib, 14);
    const std::uint32_t used = getU32(dib, 32);
    const std::uint32_t tableBytes = bitCount <= 8 ? 4 * (used != 0 ? used : 1u << bitCount) : 0;
    ByteVec out = {'B', 'M'};
    // The file size counts the 14-byte header plus the DIB; the two reserved words are written as
    // one zero.
    putU32(out, static_cast<std::uint32_t>(14 + dib.size()));
    putU32(out, 0);
    putU32(out, 14 + headerSize + tableBytes);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

}  // namespace tess::test
