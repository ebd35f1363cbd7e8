// PNG decoding parameters, encoding modes, and refusal of corrupt or bomb streams.
#include "imaging/png_codec.h"

#include <optional>

#include <gtest/gtest.h>
#include <zlib.h>

#include "imaging/image_io.h"
#include "support/temp_dir.h"
#include "png_fixture.h"
#include "test_images.h"

namespace tess {
namespace {

using test::ByteBuilder;
using test::makePng;

// Each case is a PNG of one or two pixels in one colour type; the decoder reports bit depth and
// samples per pixel as stored, drops the alpha plane when every pixel is opaque, and turns every
// case but 1-bit grey into Bgr24.
TEST(PngDecode, ParametersPerColourType) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> png;
        int bitsPerSample, samplesPerPixel;
        bool alpha;
        PixelFormat format;
    };
    // makePng takes width, height, bit depth, colour type and raw rows led by filter byte 0. In
    // the 1-bit row, 0x80 packs two pixels with the first set. The palette has two three-byte
    // entries, tRNS gives entry 0 alpha 255 and entry 1 alpha 0, and 0x40 holds index 1 in its top
    // two bits. The 16-bit RGB row has three big-endian samples. The opaque RGBA case still
    // reports 4 samples but keeps no alpha.
    const Case cases[] = {
        {"grey 1-bit", makePng(2, 1, 1, 0, {0, 0x80}), 1, 1, false, PixelFormat::BlackWhite1},
        {"grey 8-bit", makePng(1, 1, 8, 0, {0, 77}), 8, 1, false, PixelFormat::Bgr24},
        {"palette 2-bit with tRNS", makePng(1, 1, 2, 3, {0, 0x40}, {1, 2, 3, 4, 5, 6}, {255, 0}), 2, 1, true,
         PixelFormat::Bgr24},
        {"grey+alpha", makePng(1, 1, 8, 4, {0, 9, 128}), 8, 2, true, PixelFormat::Bgr24},
        {"RGB 16-bit", makePng(1, 1, 16, 2, {0, 1, 0, 2, 0, 3, 0}), 16, 3, false, PixelFormat::Bgr24},
        {"RGBA opaque", makePng(1, 1, 8, 6, {0, 1, 2, 3, 255}), 8, 4, false, PixelFormat::Bgr24},
    };
    for (const Case& c : cases) {
        Image img;
        TIOParamsVals p;
        ASSERT_EQ(decodePng(c.png, img, p), LoadResult::Loaded) << c.what;
        EXPECT_EQ(p.bitsPerSample, c.bitsPerSample) << c.what;
        EXPECT_EQ(p.samplesPerPixel, c.samplesPerPixel) << c.what;
        EXPECT_EQ(img.hasAlpha(), c.alpha) << c.what;
        EXPECT_EQ(img.format(), c.format) << c.what;
    }
    Image img;
    TIOParamsVals p;
    ASSERT_EQ(decodePng(makePng(1, 1, 2, 3, {0, 0x40}, {1, 2, 3, 4, 5, 6}, {255, 0}), img, p), LoadResult::Loaded);
    EXPECT_EQ(img.pixel(0, 0), (Rgb{6, 5, 4}));  // palette entry 1 is r4 g5 b6
    // Alpha 0 comes from the tRNS entry for index 1, and colorMap holds the two PLTE entries.
    EXPECT_EQ(img.alpha(0, 0), 0);
    EXPECT_EQ(p.colorMap.size(), 2u);
}

// Each stream must be refused with any result but Loaded, and the image must stay empty.
TEST(PngDecode, CorruptTruncatedAndBombStreamsAreRefused) {
    const auto good = makePng(4, 4, 8, 2, std::vector<std::uint8_t>(4 * 13, 50));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Inverts every bit of one byte in a copy of the good stream.
    auto flip = [&](std::size_t at) {
        auto b = good;
        b[at] ^= 0xFF;
        return b;
    };
    // 60000 x 60000 grey: 3.6e9 pixels beyond the pixel bound, with a tiny stream.
    const auto huge = makePng(60000, 60000, 8, 0, std::vector<std::uint8_t>(100, 0));
    // 16000 x 16000 1-bit grey: allowed pixels, but the stream cannot hold 32 MB of rows.
    const auto bomb = makePng(16000, 16000, 1, 0, std::vector<std::uint8_t>(2001 * 10, 0));
    // Dropping 20 bytes removes the 12-byte IEND chunk and the end of IDAT. Byte 29 is the first
    // byte of the IHDR CRC: 8 signature bytes, then 4 length, 4 type and 13 data bytes come first.
    // Byte 1 lies in the signature. Zero width and bit depth 7 are not allowed by the PNG standard
    // for any colour type.
    const Case cases[] = {
        {"truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 20)},
        {"bad CRC in IHDR", flip(29)},
        {"bad signature", flip(1)},
        {"zero width", makePng(0, 1, 8, 0, {0, 0})},
        {"bad bit depth", makePng(1, 1, 7, 0, {0, 0})},
        {"huge dimensions", huge},
        {"decompression bomb", bomb},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        Image img;
        TIOParamsVals p;
        // EXPECT_NE lets each case fail with its own result, such as one for oversized images,
        // rather than requiring Corrupt.
        EXPECT_NE(decodePng(c.bytes, img, p), LoadResult::Loaded) << c.what;
        EXPECT_TRUE(img.isEmpty()) << c.what;
    }
}

// samplesPerPixel and bitsPerSample are passed to the encoder, alpha says whether the image gets
// an alpha plane, and pngColourType is the colour type its IHDR must carry.
struct EncodeCase {
    int samplesPerPixel, bitsPerSample;
    bool alpha;
    const char* identifyType;  // ImageMagick's %[type]-independent colour type check
    int pngColourType;
};

class PngEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(PngEncode, ColourTypeFollowsParametersAndRoundTrips) {
    const EncodeCase c = GetParam();
    Image img(5, 4, PixelFormat::Bgr24);
    // Alternating white and coloured pixels whose red and blue depend on x and y give the palette
    // modes several distinct colours.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            img.setPixel(x, y, (x + y) % 2 ? Rgb{255, 255, 255} : Rgb{static_cast<std::uint8_t>(x * 60), 0, static_cast<std::uint8_t>(y * 80)});
    if (c.alpha) {
        img.ensureAlpha();
        // This single transparent pixel at (2,1) is the one place where alpha differs.
        img.alphaRow(1)[2] = 0;
    }
    TIOParamsVals p;
    p.samplesPerPixel = c.samplesPerPixel;
    p.bitsPerSample = c.bitsPerSample;
    const auto png = encodePng(img, p);
    // 33 bytes covers the signature and the whole IHDR chunk; byte 25 follows 8 signature, 4
    // length, 4 type, 4 width, 4 height and 1 bit-depth bytes.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[25], c.pngColourType);  // IHDR colour type
    Image back;
    TIOParamsVals q;
    ASSERT_EQ(decodePng(png, back, q), LoadResult::Loaded);
    // Without an alpha plane, the pixel reads back opaque.
    EXPECT_EQ(back.alpha(2, 1), c.alpha ? 0 : 255);
    // The 1-bit mode keeps two levels, so its colours are not compared.
    if (c.bitsPerSample != 1) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                if (c.alpha && x == 2 && y == 1) continue;
                EXPECT_EQ(back.pixel(x, y), img.pixel(x, y)) << x << "," << y;
            }
    }
    // Checked after the decoder's own round trip, so a missing tool skips only this comparison;
    // ImageMagick's decoding of the same bytes must match the decoder's pixel for pixel in RGBA.
    const char* convert = TESS_IM_CONVERT;
    if (!test::toolPresent(convert)) GTEST_SKIP() << "ImageMagick convert not installed";
    test::TempDir dir;
    test::writeFile(dir.file("o.png"), png);
    const auto ref = test::imageMagickRgba(convert, dir.str("o.png"), dir.str("o.rgba"));
    EXPECT_EQ(ref, test::rgbaOf(back));
}

TEST(PngEncode, CompressionLevelChangesOnlyTheSize) {
    const Image img = test::photoImage(64, 64);
    auto encodeAt = [&](std::optional<int> level) {
        TIOParamsVals p;
        if (level) p.pngCompressionLevel = *level;
        return encodePng(img, p);
    };
    const auto byDefault = encodeAt(std::nullopt);
    // An explicit -1 and the unset parameter must give byte-identical output.
    EXPECT_EQ(encodeAt(-1), byDefault);
    EXPECT_EQ(encodeAt(6), byDefault);   // zlib's default level
    EXPECT_EQ(encodeAt(42), byDefault);  // outside 0..9: the default
    // Level 0 writes stored deflate blocks, level 1 compresses fast, and level 9 compresses
    // hardest.
    const auto stored = encodeAt(0);
    const auto fast = encodeAt(1);
    const auto best = encodeAt(9);
    EXPECT_GT(stored.size(), std::size_t{64} * 64 * 3);  // stored blocks hold every byte
    EXPECT_LT(fast.size(), stored.size());
    // Level 9 need not beat level 6 on every image, so an equal size passes.
    EXPECT_LE(best.size(), byDefault.size());
    // Every level must decode to the same pixels as the source.
    for (const auto* png : {&stored, &fast, &best}) {
        Image back;
        TIOParamsVals q;
        ASSERT_EQ(decodePng(*png, back, q), LoadResult::Loaded);
        EXPECT_EQ(test::rgbaOf(back), test::rgbaOf(img));
    }
}

// One sample gives grey at 1 bit (type 0) but a palette at 4 or 8 bits (type 3). Three samples
// give RGB (2). Four samples give RGBA (6) with alpha and RGB without it. Two samples with alpha
// give RGBA too.
INSTANTIATE_TEST_SUITE_P(Modes, PngEncode,
                         ::testing::Values(EncodeCase{1, 1, false, "", 0}, EncodeCase{1, 8, false, "", 3},
                                           EncodeCase{1, 4, true, "", 3}, EncodeCase{3, 8, false, "", 2},
                                           EncodeCase{4, 8, true, "", 6}, EncodeCase{4, 8, false, "", 2},
                                           EncodeCase{2, 8, true, "", 6}));

}  // namespace
}  // namespace tess
