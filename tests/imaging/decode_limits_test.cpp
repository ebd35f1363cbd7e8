// The decode limits: every decoder refuses an image beyond them before it allocates, each
// limit holds exactly at its edge, and small streams that claim huge images are refused
// as too large whatever their size would allow a per-byte guard.
#include <gtest/gtest.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "iconfile/icon_codec.h"
#include "imaging/bitmap_codec.h"
#include "imaging/image_io.h"
#include "imaging/jpeg_codec.h"
#include "imaging/png_codec.h"
#include "png_fixture.h"
#include "support/temp_dir.h"
#include "test_images.h"

namespace tess {
namespace {

using test::ByteBuilder;
using test::makePng;
using Bytes8 = std::vector<std::uint8_t>;

constexpr std::uint64_t kHuge = std::uint64_t{1} << 40;

TIOParamsVals pair(int spp, int bps) {
    TIOParamsVals p;
    p.samplesPerPixel = spp;
    p.bitsPerSample = bps;
    return p;
}

// A progressive JPEG of the image (libjpeg's simple progression, 4:2:0 sampling).
Bytes8 progressiveJpeg(const Image& image) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(image.width());
    c.image_height = static_cast<JDIMENSION>(image.height());
    c.input_components = 3;
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.row(static_cast<int>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes8 out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// An 8-bit RLE bitmap resource of w x h: each row one run of index 1, then end of line.
Bytes8 rle8Bitmap(int w, int h) {
    ByteBuilder b;
    b.u32(40).u32(static_cast<std::uint32_t>(w)).u32(static_cast<std::uint32_t>(h)).u16(1).u16(8);
    b.u32(1).u32(0).u32(0).u32(0).u32(0).u32(0);  // RLE8, sizes, resolution, colours
    for (int i = 0; i < 256; ++i) b.u8(i).u8(i).u8(i).u8(0);
    for (int y = 0; y < h; ++y) b.u8(static_cast<std::uint32_t>(w)).u8(1).u8(0).u8(0);
    b.u8(0).u8(1);  // end of bitmap
    return b.bytes;
}

// An icon file of one frame stored as a PNG stream.
Bytes8 icoWithPng(const Bytes8& png, int w, int h) {
    ByteBuilder b;
    b.u16(0).u16(1).u16(1);  // reserved, type icon, one frame
    b.u8(static_cast<std::uint32_t>(w))
        .u8(static_cast<std::uint32_t>(h))
        .u8(0)
        .u8(0)
        .u16(1)
        .u16(32);
    b.u32(static_cast<std::uint32_t>(png.size())).u32(22);  // bytes, offset
    b.append(png);
    return b.bytes;
}

// Raw scanlines (filter byte 0) of `rows` rows of `rowBytes` zero bytes.
Bytes8 zeroRows(std::size_t rowBytes, std::size_t rows) {
    return Bytes8((rowBytes + 1) * rows, 0);
}

struct EdgeCase {
    const char* what;
    Bytes8 stream;
    int code;
    bool resource;
    int width, height;
    std::uint64_t bytes;  // the pixel memory the decoder is documented to measure
    bool alphaFromFourthByte = false;
};

// Each decoder at exactly its limits, one pixel under the pixel limit, and one byte under
// the byte limit. The streams are complete images, so nothing but the limit refuses them.
TEST(DecodeLimits, EveryDecoderHoldsEachLimitExactlyAtTheEdge) {
    const int w = 32, h = 32;
    const std::uint64_t n = w * h;
    const Image colour = test::gradientImage(w, h);
    Image withAlpha = colour;
    withAlpha.ensureAlpha();
    withAlpha.alphaRow(3)[4] = 0;
    Image bw(w, h, PixelFormat::BlackWhite1);
    const std::uint64_t bwBytes = (w + 7) / 8 * h;
    const TIOParamsVals p32 = pair(4, 8), p1 = pair(1, 1), p24 = pair(3, 8);
    const IconFrameSource icon32[] = {{&withAlpha, &p32}};
    const IconFrameSource icon1[] = {{&bw, &p1}};
    test::TempDir dir;
    WriteIconFile(dir.str("a.ico"), icon32);
    WriteIconFile(dir.str("b.ico"), icon1);
    const Bytes8 ico32 = test::readFile(dir.file("a.ico"));
    const Bytes8 ico1 = test::readFile(dir.file("b.ico"));
    const Bytes8 bmp32 = encodeBitmapFile(withAlpha, p32);

    const EdgeCase cases[] = {
        // libpng's 4-byte rows, then the image: 3 bytes per pixel, 4 with possible alpha,
        // 1 bit per pixel for 1-bit grey.
        {"PNG RGB", encodePng(colour, p24), FormatCode::Png, false, w, h, 4 * n + 3 * n},
        {"PNG RGBA", encodePng(withAlpha, p24), FormatCode::Png, false, w, h, 4 * n + 4 * n},
        {"PNG 1-bit grey", encodePng(bw, p1), FormatCode::Png, false, w, h, 4 * n + bwBytes},
        {"PNG palette with tRNS",
         makePng(w, h, 1, 3, zeroRows(4, h), {0, 0, 0, 255, 255, 255}, {0}), FormatCode::Png, false,
         w, h, 4 * n + 4 * n},
        // The image only; a progressive stream adds libjpeg's coefficient buffer: 32 x 32
        // at 4:2:0 is 16 luma and 2 x 4 chroma blocks of 128 bytes.
        {"JPEG baseline", encodeJpeg(colour, p24, 90), FormatCode::Jpeg, false, w, h, 3 * n},
        {"JPEG progressive", progressiveJpeg(colour), FormatCode::Jpeg, false, w, h,
         3 * n + 24 * 128},
        // The image, plus the 32-bit fourth-byte plane and its alpha plane when asked for,
        // plus the RLE index plane.
        {"bitmap 24-bit", encodeBitmapFile(colour, p24), FormatCode::Bitmap, false, w, h, 3 * n},
        {"bitmap 32-bit", bmp32, FormatCode::Bitmap, false, w, h, 3 * n + n},
        {"bitmap 32-bit with alpha", bmp32, FormatCode::Bitmap, false, w, h, 3 * n + n + n, true},
        {"bitmap RLE8", rle8Bitmap(w, h), FormatCode::Bitmap, true, w, h, 3 * n + n},
        // Icon frames: the image with its alpha plane and the alpha plane built beside it.
        {"icon 32-bit frame", ico32, FormatCode::Icon, false, w, h, 3 * n + n + n},
        {"icon 1-bit frame", ico1, FormatCode::Icon, false, w, h, bwBytes + n + n},
        {"icon PNG frame", icoWithPng(encodePng(colour, p24), w, h), FormatCode::Icon, false, w, h,
         4 * n + 3 * n},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto load = [&](std::uint64_t maxPixels, std::uint64_t maxBytes, Image& img) {
            TIOParamsVals p;
            p.isResource = c.resource;
            p.bmpAlphaFromFourthByte = c.alphaFromFourthByte;
            p.decodeLimits = DecodeLimits{maxPixels, maxBytes};
            return loadFromMemory(c.stream.data(), c.stream.size(), c.code, img, p);
        };
        const std::uint64_t pixels = static_cast<std::uint64_t>(c.width) * c.height;
        Image img;
        ASSERT_EQ(load(pixels, c.bytes, img), LoadResult::Loaded);
        EXPECT_EQ(img.width(), c.width);
        EXPECT_EQ(img.height(), c.height);
        Image kept = test::gradientImage(3, 2);
        EXPECT_EQ(load(pixels - 1, kHuge, kept), LoadResult::TooLarge);
        EXPECT_EQ(load(kHuge, c.bytes - 1, kept), LoadResult::TooLarge);
        EXPECT_EQ(kept.width(), 3);  // a refused image leaves the target alone
    }
}

// One pixel over by size rather than by limit: under a limit of 1,000 pixels, 40 x 25
// loads and 1,001 x 1 does not.
TEST(DecodeLimits, AnImageOnePixelLargerThanTheLimitIsRefused) {
    TIOParamsVals p = pair(3, 8);
    p.decodeLimits.maxPixels = 1000;
    Image img;
    EXPECT_EQ(decodePng(encodePng(test::gradientImage(40, 25), p), img, p), LoadResult::Loaded);
    EXPECT_EQ(decodeJpeg(encodeJpeg(test::gradientImage(40, 25), p, 90), img, p),
              LoadResult::Loaded);
    EXPECT_EQ(decodePng(encodePng(test::gradientImage(1001, 1), p), img, p), LoadResult::TooLarge);
    EXPECT_EQ(decodeJpeg(encodeJpeg(test::gradientImage(1001, 1), p, 90), img, p),
              LoadResult::TooLarge);
    EXPECT_EQ(img.width(), 40);
}

// Small streams with huge headers, at the default limits. Each stream is large enough
// that a bound by compressed size (pixels or row bytes per input byte) lets it through;
// only the decode limits refuse it.
TEST(DecodeLimits, SmallStreamsClaimingHugeImagesAreTooLargeAtTheDefaults) {
    // 16,384 x 16,384 1-bit palette with a transparency entry: 32 KB of stream, 2^28
    // pixels of 4 bytes in libpng and an image of 4 bytes per pixel again.
    const Bytes8 paletteBomb =
        makePng(16384, 16384, 1, 3, zeroRows(2048, 16384), {0, 0, 0, 255, 255, 255}, {0});
    // One row of 8,192 pixels beyond 64 megapixels, 1-bit grey.
    const Bytes8 greyOver = makePng(8192, 8193, 1, 0, zeroRows(1024, 8193));
    // A complete JPEG whose frame header is patched to 8,192 x 8,193.
    Bytes8 jpegOver = encodeJpeg(test::photoImage(256, 256), pair(3, 8), 100);
    const std::uint8_t sofMarker[] = {0xFF, 0xC0};
    const auto sof =
        std::search(jpegOver.begin(), jpegOver.end(), std::begin(sofMarker), std::end(sofMarker));
    ASSERT_NE(sof, jpegOver.end());
    const std::size_t at = static_cast<std::size_t>(sof - jpegOver.begin());
    jpegOver[at + 5] = 0x20;  // height 8193
    jpegOver[at + 6] = 0x01;
    jpegOver[at + 7] = 0x20;  // width 8192
    jpegOver[at + 8] = 0x00;
    // 64 KB of RLE8 row ends under a header of 8,192 x 8,193.
    ByteBuilder rle;
    rle.u32(40).u32(8192).u32(8193).u16(1).u16(8).u32(1).u32(0).u32(0).u32(0).u32(0).u32(0);
    rle.fill(256 * 4).fill(65536);
    // A 1-bit icon resource of 8,192 x 8,193 with all its colour rows present.
    ByteBuilder icon;
    icon.u32(40).u32(8192).u32(2 * 8193).u16(1).u16(1).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    icon.u32(0).u32(0xFFFFFF).fill(1024 * 8193);

    struct Case {
        const char* what;
        const Bytes8& stream;
        int code;
        bool resource;
        std::size_t minimumSize;  // what a per-byte guard of the old decoders let through
    };
    const Case cases[] = {
        {"PNG palette with tRNS", paletteBomb, FormatCode::Png, false, 30000},
        {"PNG 1-bit grey", greyOver, FormatCode::Png, false, 8000},
        {"JPEG", jpegOver, FormatCode::Jpeg, false, 16128},
        {"bitmap RLE8", rle.bytes, FormatCode::Bitmap, true, 65536},
        {"icon 1-bit", icon.bytes, FormatCode::Icon, true, 1024 * 8193},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GE(c.stream.size(), c.minimumSize);
        EXPECT_LT(c.stream.size(), 9u << 20);
        Image img;
        TIOParamsVals p;
        p.isResource = c.resource;
        EXPECT_EQ(loadFromMemory(c.stream.data(), c.stream.size(), c.code, img, p),
                  LoadResult::TooLarge);
        EXPECT_TRUE(img.isEmpty());
    }
}

TEST(DecodeLimits, DefaultsAndTexts) {
    const DecodeLimits limits;
    EXPECT_EQ(limits.maxPixels, 64u << 20);
    EXPECT_EQ(limits.maxBytes, 512u << 20);
    EXPECT_EQ(loadResultText(LoadResult::Corrupt), "corrupt image");
    EXPECT_EQ(loadResultText(LoadResult::FrameMissing), "frame missing");
    EXPECT_EQ(loadResultText(LoadResult::TooLarge), "image too large");
    EXPECT_EQ(loadFailureText(LoadResult::TooLarge, limits),
              "image too large (limits: 64 megapixels, 512 MiB of decoded pixels)");
    EXPECT_EQ(loadFailureText(LoadResult::TooLarge, DecodeLimits{1000, 5000}),
              "image too large (limits: 1000 pixels, 5000 bytes of decoded pixels)");
    EXPECT_EQ(loadFailureText(LoadResult::Corrupt, limits), "corrupt image");
}

}  // namespace
}  // namespace tess
