// WriteIconFile and WriteIconSizes: file layout, worked sizes, encodings and masks.
#include <gtest/gtest.h>

#include "iconfile/icon_codec.h"
#include "imaging/image_io.h"
#include "platform/byte_reader.h"
#include "platform/error.h"
#include "support/temp_dir.h"
#include "imaging/test_images.h"

namespace tess {
namespace {

// One directory entry as read back from a written file.
struct DirEntry {
    // Fields in directory order. The first four are single bytes widened to int.
    int width, height, colourCount, reserved, planes, bitCount;
    std::uint32_t bytes, offset;
};

// Entries start at 6 + 16k: four bytes, then planes at +4, bit count at +6, byte count at +8 and
// offset at +12.
DirEntry entryOf(Bytes f, int k) {
    const std::size_t at = 6 + 16 * static_cast<std::size_t>(k);
    return DirEntry{f[at], f[at + 1], f[at + 2], f[at + 3], *readU16(f, at + 4), *readU16(f, at + 6),
                    *readU32(f, at + 8), *readU32(f, at + 12)};
}

TIOParamsVals paramsFor(int samplesPerPixel, int bitsPerSample) {
    TIOParamsVals p;
    p.samplesPerPixel = samplesPerPixel;
    p.bitsPerSample = bitsPerSample;
    return p;
}

// Each call overwrites one.ico in the given directory, so callers in a loop always read the latest
// frame.
std::vector<std::uint8_t> writeOne(const Image& img, const TIOParamsVals& p, test::TempDir& dir) {
    const IconFrameSource src{&img, &p};
    WriteIconFile(dir.str("one.ico"), std::span(&src, 1));
    return test::readFile(dir.file("one.ico"));
}

TEST(IconFileLayout, ThreeFramesDirectoryThenFramesWithoutGaps) {
    test::TempDir dir;
    const Image a = test::gradientImage(16, 16), b = test::gradientImage(32, 32), c = test::gradientImage(48, 48);
    const TIOParamsVals p24 = paramsFor(3, 8), p32 = paramsFor(4, 8), p8 = paramsFor(1, 8);
    const IconFrameSource frames[] = {{&a, &p24}, {&b, &p32}, {&c, &p8}};
    WriteIconFile(dir.str("three.ico"), frames);
    const auto f = test::readFile(dir.file("three.ico"));
    EXPECT_EQ(*readU16(f, 0), 0);  // reserved
    EXPECT_EQ(*readU16(f, 2), 1);  // type
    EXPECT_EQ(*readU16(f, 4), 3);  // frames
    // Each frame must start where the previous one ended, and each begins with its 40-byte info
    // header.
    std::uint32_t expectedOffset = 54;  // 6 + 3 x 16: directory occupies 6..53
    for (int k = 0; k < 3; ++k) {
        const DirEntry e = entryOf(f, k);
        EXPECT_EQ(e.offset, expectedOffset) << k;
        EXPECT_EQ(*readU32(f, e.offset), 40u) << k;  // information header
        expectedOffset += e.bytes;
    }
    // The last frame ends exactly at the end of the file, so no bytes trail it.
    EXPECT_EQ(expectedOffset, f.size());
}

TEST(IconFileLayout, SidesOfAtLeast256AreStoredAsZeroAndReadFromTheFrame) {
    test::TempDir dir;
    const Image wide = test::gradientImage(300, 20);
    const auto f = writeOne(wide, paramsFor(4, 8), dir);
    // Widths of 256 or more are stored as 0 in the entry byte.
    EXPECT_EQ(entryOf(f, 0).width, 0);  // not 300 % 256 = 44
    EXPECT_EQ(entryOf(f, 0).height, 20);
    Image back;
    TIOParamsVals params;
    ASSERT_EQ(loadFromFile(dir.str("one.ico"), back, params), LoadResult::Loaded);
    EXPECT_EQ(back.width(), 300);
    EXPECT_EQ(back.height(), 20);
}

struct WorkedCase {
    int size;
    int samplesPerPixel, bitsPerSample;
    std::uint32_t bytesInResource;
    std::uint32_t imageSize;
    DirEntry entry;  // width, height, colour count, reserved, planes, bit count (bytes/offset unused)
};

class IconWorkedFigures : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(IconWorkedFigures, BytesInResourceImageSizeAndEntryFields) {
    const WorkedCase c = GetParam();
    test::TempDir dir;
    const auto f = writeOne(test::gradientImage(c.size, c.size), paramsFor(c.samplesPerPixel, c.bitsPerSample), dir);
    const DirEntry e = entryOf(f, 0);
    EXPECT_EQ(e.bytes, c.bytesInResource);
    EXPECT_EQ(e.width, c.entry.width);
    EXPECT_EQ(e.height, c.entry.height);
    EXPECT_EQ(e.colourCount, c.entry.colourCount);
    EXPECT_EQ(e.reserved, 0);
    EXPECT_EQ(e.planes, c.entry.planes);
    EXPECT_EQ(e.bitCount, c.entry.bitCount);
    // With a single entry, the frame's info header sits at 22 = 6 + 16.
    EXPECT_EQ(*readI32(f, 22 + 4), c.size);       // header width
    EXPECT_EQ(*readI32(f, 22 + 8), 2 * c.size);   // header height: colour plus mask rows
    EXPECT_EQ(*readU32(f, 22 + 20), c.imageSize);  // image size field
    EXPECT_EQ(f.size(), 22 + c.bytesInResource);
}

// Traced for 16x16 at 4 bits: 40 header + 16 x 4 table + 16 rows x 8 bytes + 16 mask rows x 4
// bytes. The image size is 128 colour bytes + 16 x 2 unpadded mask bytes = 160. For 48x48 at 8
// bits it is 2304 + 48 x 6 = 2592. Palette entries carry planes and bit count 0, and 256 colours
// are stored as 255. The 24-bit image size counts colour rows only, 16 x 48 = 768, and 32-bit
// frames store 0.
INSTANTIATE_TEST_SUITE_P(
    Worked, IconWorkedFigures,
    ::testing::Values(WorkedCase{16, 1, 4, 40 + 64 + 128 + 64, 160, {16, 16, 16, 0, 0, 0, 0, 0}},
                      WorkedCase{48, 1, 8, 40 + 1024 + 2304 + 384, 2592, {48, 48, 255, 0, 0, 0, 0, 0}},
                      WorkedCase{32, 4, 8, 40 + 4096 + 128, 0, {32, 32, 0, 0, 1, 32, 0, 0}},
                      WorkedCase{256, 4, 8, 40 + 262144 + 8192, 0, {0, 0, 0, 0, 1, 32, 0, 0}},
                      WorkedCase{16, 1, 1, 40 + 8 + 64 + 64, 64 + 32, {16, 16, 2, 0, 0, 0, 0, 0}},
                      WorkedCase{16, 3, 8, 40 + 768 + 64, 768, {16, 16, 0, 0, 1, 24, 0, 0}}));

TEST(IconWriters, TwentyFourBitImageSizeDiffersBetweenTheWriters) {
    test::TempDir dir;
    const Image img = test::gradientImage(10, 4);
    TIOParamsVals p = paramsFor(3, 8);
    const auto viaFile = writeOne(img, p, dir);
    // A 24-bit row of 10 pixels is 30 bytes, padded to 32.
    EXPECT_EQ(*readU32(viaFile, 22 + 20), 4u * 32u);  // H x row(24) = 4 x 32
    p.icoSizes[0] = {10, 4};
    p.icoBitCounts[0] = 24;
    // WriteIconSizes writes the same frame with image size 0.
    WriteIconSizes(dir.str("sizes.ico"), img, p);
    const auto viaSizes = test::readFile(dir.file("sizes.ico"));
    EXPECT_EQ(*readU32(viaSizes, 22 + 20), 0u);
}

TEST(IconWriters, ResolutionWrittenAsPixelsPerMetre) {
    test::TempDir dir;
    TIOParamsVals p = paramsFor(3, 8);
    // Traced as dpi / 0.0254 rounded: 300 gives 11811.02, so 11811; 96 gives 3779.5, so 3780; 72
    // gives 2834.6, so 2835.
    for (auto [dpi, ppm] : {std::pair{300, 11811u}, {96, 3780u}, {72, 2835u}}) {
        p.dpiX = p.dpiY = dpi;
        const auto f = writeOne(test::gradientImage(2, 2), p, dir);
        EXPECT_EQ(*readU32(f, 22 + 24), ppm) << dpi;
        EXPECT_EQ(*readU32(f, 22 + 28), ppm) << dpi;
    }
}

TEST(IconMask, AlphaBelow255IsTransparentAndNoAlphaGivesZeros) {
    test::TempDir dir;
    Image img = test::gradientImage(9, 1);
    // Row of 9: 9 bits of mask in a 4-byte mask row.
    auto maskRow = [&](const Image& im) {
        const auto f = writeOne(im, paramsFor(3, 8), dir);
        // 9 x 3 = 27 bytes, padded to 28. The mask row follows directly because 24-bit frames have
        // no palette.
        const std::size_t colourBytes = 28;  // row(24) for 9 pixels
        return std::vector<std::uint8_t>(f.begin() + 22 + 40 + colourBytes, f.end());
    };
    // Without an alpha channel, every pixel is opaque and every mask bit is 0.
    EXPECT_EQ(maskRow(img), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    img.ensureAlpha();
    img.alphaRow(0)[0] = 254;  // transparent
    img.alphaRow(0)[1] = 255;  // opaque
    img.alphaRow(0)[8] = 0;    // transparent, in the second byte's top bit
    // Any alpha below 255 sets the mask bit: pixel 0 gives the top bit of byte 0, and pixel 8 the
    // top bit of byte 1.
    EXPECT_EQ(maskRow(img), (std::vector<std::uint8_t>{0x80, 0x80, 0, 0}));
}

TEST(IconEncoding, GreyImageAsFourBitGetsTheSixteenStepRampAndRedDiv16) {
    test::TempDir dir;
    Image img(32, 1, PixelFormat::Bgr24);  // 32 grey levels, more than 16
    for (int x = 0; x < 32; ++x) {
        // Levels 3, 11, ... 251 give 32 distinct greys, too many for a 16-entry palette, so the
        // ramp is used.
        const auto v = static_cast<std::uint8_t>(x * 8 + 3);
        img.setPixel(x, 0, Rgb{v, v, v});
    }
    const auto f = writeOne(img, paramsFor(1, 4), dir);
    for (int k = 0; k < 16; ++k) {
        // Entry k of the ramp is grey 16k. Its blue byte is at +0 and its red byte at +2.
        EXPECT_EQ(f[22 + 40 + 4 * k], 16 * k) << k;  // blue of table entry k
        EXPECT_EQ(f[22 + 40 + 4 * k + 2], 16 * k) << k;
    }
    // The colour rows start after the 40-byte header and 16 table entries x 4 bytes.
    const std::size_t rows = 22 + 40 + 64;
    for (int x = 0; x < 32; ++x) {
        // Even pixels sit in the high nibble. Traced: pixel 31 is 251, and 251 / 16 gives index
        // 15.
        const int ix = (x & 1) ? (f[rows + x / 2] & 0x0F) : (f[rows + x / 2] >> 4);
        EXPECT_EQ(ix, (x * 8 + 3) / 16) << x;
    }
}

TEST(IconEncoding, GreyImageWithFewLevelsKeepsWhiteAsFourBitFrame) {
    // Black, grey 128 and white: three levels fit 16 entries exactly, so white stays 255
    // rather than becoming the ramp's 240.
    test::TempDir dir;
    Image img(3, 1, PixelFormat::Bgr24);
    // Pixel 2 is left unset and is expected back as black, palette index 2.
    img.setPixel(0, 0, Rgb{255, 255, 255});
    img.setPixel(1, 0, Rgb{128, 128, 128});
    const auto f = writeOne(img, paramsFor(1, 4), dir);
    // Entries follow first appearance, with 0 as the fourth byte of each: white, grey 128, black.
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 62, f.begin() + 74),
              (std::vector<std::uint8_t>{255, 255, 255, 0, 128, 128, 128, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f[62 + 64], 0x01);  // indices 0 1, then 2 in the high nibble of the next byte
    EXPECT_EQ(f[62 + 65], 0x20);
}

TEST(IconEncoding, TenColoursAsEightBitBySizesWriterWithIndexZeroForTransparent) {
    test::TempDir dir;
    Image img(10, 2, PixelFormat::Bgr24);
    for (int x = 0; x < 10; ++x) {
        img.setPixel(x, 0, Rgb{static_cast<std::uint8_t>(20 * x), 100, static_cast<std::uint8_t>(200 - x)});
        img.setPixel(x, 1, img.pixel(x, 0));
    }
    img.ensureAlpha();
    // Alpha 128 is below 255, so image row 1, column 3 becomes transparent and must be written as
    // index 0.
    img.alphaRow(1)[3] = 128;  // bottom-left area: one transparent pixel
    TIOParamsVals p = paramsFor(3, 8);
    p.icoSizes[0] = {10, 2};
    p.icoBitCounts[0] = 8;
    WriteIconSizes(dir.str("ten.ico"), img, p);
    const auto f = test::readFile(dir.file("ten.ico"));
    const std::size_t table = 22 + 40;
    // Entry 0 is kept black for transparent pixels, and the ten colours follow from entry 1 in the
    // order of x.
    EXPECT_EQ(f[table + 0], 0);  // entry 0 black
    EXPECT_EQ(f[table + 1], 0);
    EXPECT_EQ(f[table + 2], 0);
    for (int k = 1; k <= 10; ++k) {
        const Rgb c = img.pixel(k - 1, 0);
        EXPECT_EQ(f[table + 4 * k], c.b) << k;
        EXPECT_EQ(f[table + 4 * k + 1], c.g) << k;
        EXPECT_EQ(f[table + 4 * k + 2], c.r) << k;
    }
    // A 10-byte row pads to 12. Rows are stored bottom-up, so image row 1 comes first.
    const std::size_t rows = table + 1024;  // row(8) of 10 pixels = 12; bottom row first
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(f[rows + x], x == 3 ? 0 : x + 1) << "bottom " << x;
        EXPECT_EQ(f[rows + 12 + x], x + 1) << "top " << x;
    }
}

TEST(IconEncoding, PairsNoEncodingHoldsKeepColourAndTransparency) {
    // Grey+alpha PNG frames (2 x 8) and 16-bit PNGs (x 16) are written at 32 bits with
    // alpha, or 24 bits without; other odd pairs likewise.
    struct Case {
        int spp, bps;
        bool alpha;
        int bitCount;
    };
    // Each pair with alpha is written at 32 bits and each pair without at 24, including the
    // grey+alpha and 16-bit pairs.
    const Case cases[] = {{2, 8, true, 32}, {4, 16, true, 32}, {3, 16, false, 24}, {1, 16, false, 24},
                          {1, 2, false, 24}, {3, 5, false, 24}, {1, 32, true, 32}};
    test::TempDir dir;
    for (const Case& c : cases) {
        Image img = test::gradientImage(4, 4);
        if (c.alpha) {
            img.ensureAlpha();
            img.alphaRow(0)[0] = 100;
        }
        const auto f = writeOne(img, paramsFor(c.spp, c.bps), dir);
        EXPECT_EQ(*readU16(f, 22 + 14), c.bitCount) << c.spp << "x" << c.bps;
        if (c.bitCount == 32) {
            // Bottom-up: image row 0 is the last colour row; its first pixel keeps alpha 100.
            EXPECT_EQ(f[22 + 40 + 3 * 16 + 3], 100);
        }
    }
}

TEST(IconEncoding, PartlyTransparentPaletteImagesKeepThirtyTwoBits) {
    // A palette PNG with alpha levels decodes to depth 8; an 8-bit frame's mask would
    // turn alpha 100 into 0 (seen on Wine's shell32 256 x 256 frames).
    struct Case {
        int spp, bps;
        std::uint8_t alpha;
        int bitCount;
    };
    // Partial alpha (100) forces 32 bits. Fully transparent pixels (0) can be expressed by the
    // mask, so the palette depth stays.
    const Case cases[] = {{1, 8, 100, 32}, {1, 4, 100, 32}, {1, 8, 0, 8}, {1, 4, 0, 4}};
    test::TempDir dir;
    for (const Case& c : cases) {
        Image img = test::gradientImage(4, 4);
        img.ensureAlpha();
        img.alphaRow(0)[0] = c.alpha;
        const TIOParamsVals params = paramsFor(c.spp, c.bps);
        EXPECT_EQ(IconBitCountOf(img, params), c.bitCount) << c.spp << "x" << c.bps;
        const auto f = writeOne(img, params, dir);
        EXPECT_EQ(*readU16(f, 22 + 14), c.bitCount) << c.spp << "x" << c.bps;
        if (c.bitCount == 32) {
            EXPECT_EQ(f[22 + 40 + 3 * 16 + 3], c.alpha);
        }
    }
}

TEST(IconEncoding, OneBitImageIsAlwaysAOneBitFrameWithBlackThenWhite) {
    test::TempDir dir;
    Image img(3, 1, PixelFormat::BlackWhite1);
    img.setBit(0, 0, true);
    img.setBit(2, 0, true);
    // A 1-bit image is written as a 1-bit frame even though the pair given is 24-bit.
    const auto f = writeOne(img, paramsFor(3, 8), dir);  // parameters say 24-bit
    EXPECT_EQ(*readU16(f, 22 + 14), 1);
    // The 1-bit palette holds two entries: black, then white.
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 62, f.begin() + 70), (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));
    // The three bits 1 0 1 fill the high end of the first row byte.
    EXPECT_EQ(f[70], 0xA0);  // bits 1 0 1
}

TEST(IconSizes, BitCountsPickEncodingsAndSizesResample) {
    struct Case {
        int requested;
        int written;
    };
    // 1, 4, 8, 24 and 32 are kept, while 2, 3, 16 and negative counts fall back to 24. A count of
    // 0 takes the depth from the sample pair, here 32-bit.
    const Case cases[] = {{1, 1}, {4, 4}, {8, 8}, {32, 32}, {24, 24}, {2, 24}, {3, 24}, {16, 24}, {-5, 24}, {0, 32}};
    test::TempDir dir;
    Image img = test::gradientImage(20, 20);
    for (const Case& c : cases) {
        TIOParamsVals p = paramsFor(4, 8);  // the pair for bit count 0: 32-bit
        p.icoSizes[0] = {20, 20};
        p.icoBitCounts[0] = c.requested;
        // The second frame's size differs from the image, so its pixels are resampled to 8x6.
        p.icoSizes[1] = {8, 6};  // resampled second frame
        p.icoBitCounts[1] = 24;
        WriteIconSizes(dir.str("s.ico"), img, p);
        const auto f = test::readFile(dir.file("s.ico"));
        ASSERT_EQ(*readU16(f, 4), 2);
        EXPECT_EQ(*readU16(f, entryOf(f, 0).offset + 14), c.written) << c.requested;
        const DirEntry second = entryOf(f, 1);
        EXPECT_EQ(second.width, 8);
        EXPECT_EQ(second.height, 6);
    }
    // With an alpha channel, a count no encoding holds keeps it at 32 bits; 24 stays 24.
    img.ensureAlpha();
    img.alphaRow(0)[0] = 100;
    // Once the image has partial alpha, counts with no encoding become 32 rather than 24. An
    // explicit 24 drops the alpha.
    for (auto [requested, written] : {std::pair{16, 32}, {15, 32}, {2, 32}, {24, 24}}) {
        TIOParamsVals p = paramsFor(2, 8);
        p.icoSizes[0] = {20, 20};
        p.icoBitCounts[0] = requested;
        WriteIconSizes(dir.str("a.ico"), img, p);
        const auto f = test::readFile(dir.file("a.ico"));
        EXPECT_EQ(*readU16(f, 22 + 14), written) << requested;
    }
}

TEST(IconSizes, LeadingEntriesOnlyAndAnEmptyListWritesAHeader) {
    test::TempDir dir;
    const Image img = test::gradientImage(4, 4);
    TIOParamsVals p = paramsFor(3, 8);
    p.icoSizes[0] = {4, 4};
    p.icoSizes[1] = {0, 0};
    // The list ends at the first zero width, so this third size is not reached.
    p.icoSizes[2] = {16, 16};  // after a zero width: not written
    WriteIconSizes(dir.str("a.ico"), img, p);
    EXPECT_EQ(*readU16(test::readFile(dir.file("a.ico")), 4), 1);
    p.icoSizes[0] = {0, 0};
    WriteIconSizes(dir.str("b.ico"), img, p);
    // With no sizes, the result is the 6-byte header alone: reserved 0, type 1, count 0.
    EXPECT_EQ(test::readFile(dir.file("b.ico")), (std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0}));
    WriteIconFile(dir.str("c.ico"), {});
    EXPECT_EQ(test::readFile(dir.file("c.ico")), (std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0}));
}

TEST(IconWriters, FailuresRaiseBeforeWritingAndNameTheFile) {
    test::TempDir dir;
    const Image img = test::gradientImage(4, 4);
    const TIOParamsVals p = paramsFor(3, 8);
    const IconFrameSource src{&img, &p};
    const std::string missing = dir.str("no/such/folder/x.ico");
    try {
        WriteIconFile(missing, std::span(&src, 1));
        FAIL() << "expected an error";
    } catch (const Error& e) {
        // The error message must start with the given prefix quoting the full path.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + missing + "\". ", 0), 0u) << e.what();
    }
    const Image empty;
    const IconFrameSource none{&empty, &p};
    // An empty image raises an error, and no file is left behind.
    EXPECT_THROW(WriteIconFile(dir.str("e.ico"), std::span(&none, 1)), Error);
    EXPECT_FALSE(std::filesystem::exists(dir.file("e.ico")));
}

TEST(IconWriters, ImageMagickReadsEveryDepth) {
    const char* convert = TESS_IM_CONVERT;
    if (!test::toolPresent(convert)) GTEST_SKIP() << "ImageMagick convert not installed";
    test::TempDir dir;
    // Few colours so that 4- and 8-bit frames are exact; one transparent pixel.
    Image img(6, 5, PixelFormat::Bgr24);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) img.setPixel(x, y, Rgb{static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 50), 90});
    img.ensureAlpha();
    img.alphaRow(2)[3] = 0;
    for (auto [spp, bps] : {std::pair{1, 4}, {1, 8}, {3, 8}, {4, 8}}) {
        TIOParamsVals p = paramsFor(spp, bps);
        const IconFrameSource src{&img, &p};
        WriteIconFile(dir.str("im.ico"), std::span(&src, 1));
        const auto ref = test::imageMagickRgba(convert, dir.str("im.ico"), dir.str("im.rgba"));
        ASSERT_EQ(ref.size(), 6u * 5u * 4u) << spp << "x" << bps;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                // ImageMagick's output is 4 bytes per pixel in row-major order. The colour
                // comparison reads bytes 2, 1 and 0 in that order.
                const std::uint8_t* px = ref.data() + 4 * (y * 6 + x);
                if (x == 3 && y == 2) {
                    EXPECT_EQ(px[3], 0) << spp << "x" << bps;
                    continue;
                }
                const Rgb c = img.pixel(x, y);
                EXPECT_EQ(px[3], 255);
                if (bps == 4 && spp == 1) continue;  // 30 colours in 16 entries: approximate
                EXPECT_EQ((Rgb{px[2], px[1], px[0]}), c) << spp << "x" << bps << " at " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace tess
