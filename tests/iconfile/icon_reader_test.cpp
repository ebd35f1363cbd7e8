// ReadIconFrame in icon-file and raw-resource mode, and the frame counters.
#include <gtest/gtest.h>

#include "iconfile/icon_codec.h"
#include "imaging/image_io.h"
#include "imaging/png_codec.h"
#include "platform/byte_reader.h"
#include "platform/error.h"
#include "support/temp_dir.h"
#include "imaging/test_images.h"

namespace tess {
namespace {

using test::ByteBuilder;

// Builds parameters with only the sample pair set and all other fields at their defaults; the
// writer picks the frame encoding from this pair.
TIOParamsVals paramsFor(int samplesPerPixel, int bitsPerSample) {
    TIOParamsVals p;
    p.samplesPerPixel = samplesPerPixel;
    p.bitsPerSample = bitsPerSample;
    return p;
}

// An image with few colours and one transparent pixel, exact at every palette depth.
Image sampleImage(int w, int h, bool blackWhite = false) {
    Image img(w, h, blackWhite ? PixelFormat::BlackWhite1 : PixelFormat::Bgr24);
    // Colours take red from {0, 100, 200}, green from {0, 60, 120, 180} and blue 40, so at most 12
    // colours, which a 16-entry palette holds exactly.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // In the 1-bit case, a pixel is set where (x + y) is a multiple of 3.
            if (blackWhite) img.setBit(x, y, (x + y) % 3 == 0);
            else img.setPixel(x, y, Rgb{static_cast<std::uint8_t>(x % 3 * 100), static_cast<std::uint8_t>(y % 4 * 60), 40});
        }
    // Alpha is added after the pixels so that exactly one pixel, the centre (w/2, h/2), is
    // transparent; for 7x5 that is (3, 2), the hole the round-trip test checks.
    img.ensureAlpha();
    img.alphaRow(h / 2)[w / 2] = 0;
    return img;
}

// Writes the frames with WriteIconFile into a temporary directory and returns the file's bytes.
// Each source points into the caller's vector, which stays alive for the whole call.
std::vector<std::uint8_t> iconBytes(const std::vector<std::pair<const Image*, TIOParamsVals>>& frames) {
    test::TempDir dir;
    std::vector<IconFrameSource> src;
    for (const auto& f : frames) src.push_back({f.first, &f.second});
    WriteIconFile(dir.str("f.ico"), src);
    return test::readFile(dir.file("f.ico"));
}

// The image data of frame k of an icon file: a raw icon resource.
std::vector<std::uint8_t> frameBytes(const std::vector<std::uint8_t>& file, int k) {
    // A directory entry starts at 6 + 16k, and the frame's byte count and file offset sit at +8
    // and +12. For frame 0 these are bytes 14 and 18.
    const std::uint32_t len = *readU32(file, 6 + 16 * k + 8), off = *readU32(file, 6 + 16 * k + 12);
    return std::vector<std::uint8_t>(file.begin() + off, file.begin() + off + len);
}

// One depth case: the pair given to the writer, whether the source is 1-bit, and the pair the
// reader is expected to report back.
struct DepthCase {
    int spp, bps;          // written with this pair
    bool blackWhite;       // source image is 1-bit
    int readSpp, readBps;  // pair reported by the reader
};

class IconRoundTrip : public ::testing::TestWithParam<DepthCase> {};

// Reads the same written file twice: once whole, and once as the raw resource cut out of it by
// frameBytes.
TEST_P(IconRoundTrip, FileAndRawModesGiveBackPixelsTransparencyAndParameters) {
    const DepthCase c = GetParam();
    const Image img = sampleImage(7, 5, c.blackWhite);
    const auto file = iconBytes({{&img, paramsFor(c.spp, c.bps)}});
    for (bool raw : {false, true}) {
        Image out;
        TIOParamsVals p;
        p.isResource = raw;
        // The sentinel 4 is checked after the read to show the reader leaves icoBitCounts alone.
        p.icoBitCounts[0] = 4;  // untouched by the reader
        const auto bytes = raw ? frameBytes(file, 0) : file;
        ASSERT_EQ(ReadIconFrame(bytes, out, p), LoadResult::Loaded) << raw;
        EXPECT_EQ(out.width(), 7);
        EXPECT_EQ(out.height(), 5);
        EXPECT_EQ(p.width, 7);
        EXPECT_EQ(p.height, 5);
        EXPECT_EQ(p.samplesPerPixel, c.readSpp);
        EXPECT_EQ(p.bitsPerSample, c.readBps);
        EXPECT_EQ(out.format(), c.blackWhite ? PixelFormat::BlackWhite1 : PixelFormat::Bgr24);
        EXPECT_EQ(p.dpiX, 300);
        EXPECT_EQ(p.icoBitCounts[0], 4);
        // Only in raw mode is the decoded frame size expected in icoSizes[0].
        if (raw) {
            EXPECT_EQ(p.icoSizes[0], (IconSize{7, 5}));
        }
        ASSERT_TRUE(out.hasAlpha());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                // (3, 2) is the pixel that sampleImage made transparent; it is skipped in the
                // colour comparison.
                const bool hole = x == 3 && y == 2;
                EXPECT_EQ(out.alpha(x, y), hole ? 0 : 255) << x << "," << y;
                if (hole) continue;
                EXPECT_EQ(out.pixel(x, y), img.pixel(x, y)) << x << "," << y;
            }
        // Transparent palette pixels take the background colour (white by default).
        if (c.readBps <= 8 && c.readSpp == 1 && !c.blackWhite) {
            // This holds for palette frames of colour images only, so the 1-bit, 24-bit and 32-bit
            // cases are not checked here.
            EXPECT_EQ(out.pixel(3, 2), (Rgb{255, 255, 255}));
        }
    }
}

// Covers 1-bit black-and-white, 4-bit and 8-bit palettes, 24-bit and 32-bit. Each pair is expected
// to read back unchanged.
INSTANTIATE_TEST_SUITE_P(AllDepths, IconRoundTrip,
                         ::testing::Values(DepthCase{1, 1, true, 1, 1}, DepthCase{1, 4, false, 1, 4},
                                           DepthCase{1, 8, false, 1, 8}, DepthCase{3, 8, false, 3, 8},
                                           DepthCase{4, 8, false, 4, 8}));

// A hand-made one-frame 32-bit icon: 2x1, alpha bytes given, mask byte given.
std::vector<std::uint8_t> tinyIcon32(std::uint8_t alpha0, std::uint8_t alpha1, std::uint8_t mask,
                                     std::int32_t ppm, bool withMask = true) {
    ByteBuilder b;
    // Six-byte header: reserved 0, type 1, one frame.
    b.u16(0).u16(1).u16(1);                              // header: reserved, type, 1 frame
    // Entry: width 2, height 1, colour count 0, reserved 0, planes 1, 32 bits. The byte count is
    // 40 header + 8 pixel bytes + 4 mask bytes, because a 2-bit mask row pads to 4 bytes. The
    // offset 22 is 6 + 16, right after the single entry.
    b.u8(2).u8(1).u8(0).u8(0).u16(1).u16(32)             // entry: 2x1, 32-bit
        .u32(withMask ? 40 + 8 + 4 : 40 + 8).u32(22);    // bytes, offset
    // The info header has height 2 because it counts colour rows plus mask rows. It is followed by
    // compression 0, image size 0, the given pixels-per-metre for x and y, and zero colour counts.
    b.u32(40).u32(2).u32(2).u16(1).u16(32)               // info header: 2 x (2*1), 32-bit
        .u32(0).u32(0).u32(static_cast<std::uint32_t>(ppm)).u32(static_cast<std::uint32_t>(ppm)).u32(0).u32(0);
    // One BGRA row: the first three bytes of each pixel are its colour and the fourth is its
    // alpha. Pixel 1's bytes give the colour checked at the end of the alpha test.
    b.u8(10).u8(20).u8(30).u8(alpha0).u8(40).u8(50).u8(60).u8(alpha1);  // one BGRA row
    // The mask row's top bit belongs to pixel 0, so 0x80 marks only pixel 0 and 0xC0 marks both.
    // Three zero bytes pad the row to 4.
    if (withMask) b.u8(mask).fill(3);                                   // one mask row
    return b.bytes;
}

// The mask is consulted only when every alpha byte is 0. When the mask is used and is empty, the
// image ends up with no alpha channel, as it does when every alpha byte is 255.
TEST(IconReadAlpha, AllZeroAlphaTakesTheMaskOtherwiseTheAlphaBytes) {
    struct Case {
        std::uint8_t a0, a1, mask;
        bool withMask;
        int expect0, expect1;
        bool hasAlpha;
    };
    const Case cases[] = {
        {0, 0, 0x80, true, 0, 255, true},     // all zero: mask bit 1 -> 0, else 255
        {0, 0, 0x00, true, 255, 255, false},  // all zero, empty mask: opaque, no alpha channel
        {0, 0, 0x80, false, 0, 0, true},      // all zero, mask cut off: alpha bytes stand
        {0, 7, 0xC0, true, 0, 7, true},       // some alpha: mask ignored
        {255, 255, 0xC0, true, 255, 255, false},
    };
    for (const Case& c : cases) {
        Image img;
        TIOParamsVals p;
        ASSERT_EQ(ReadIconFrame(tinyIcon32(c.a0, c.a1, c.mask, 11811, c.withMask), img, p), LoadResult::Loaded);
        EXPECT_EQ(img.alpha(0, 0), c.expect0) << int(c.a0) << " " << int(c.a1) << " " << int(c.mask);
        EXPECT_EQ(img.alpha(1, 0), c.expect1);
        EXPECT_EQ(img.hasAlpha(), c.hasAlpha);
        EXPECT_EQ(img.pixel(1, 0), (Rgb{40, 50, 60}));
    }
}

TEST(IconReadResolution, PixelsPerMetreToDpiAndZeroWritesBack11811) {
    // Traced: 11811 ppm x 0.0254 = 299.99 gives 300; 3780 gives 96.01, so 96; 2835 gives 72.009,
    // so 72. Zero or negative resolutions fall back to 300.
    for (auto [ppm, dpi] : {std::pair{11811, 300}, {3780, 96}, {2835, 72}, {0, 300}, {-5, 300}}) {
        Image img;
        TIOParamsVals p;
        ASSERT_EQ(ReadIconFrame(tinyIcon32(255, 255, 0, ppm), img, p), LoadResult::Loaded);
        EXPECT_EQ(p.dpiX, dpi) << ppm;
        EXPECT_EQ(p.dpiY, dpi) << ppm;
        // Writing the frame back with the parameters just read, which now hold 300 dpi, must store
        // 11811 in both pixels-per-metre fields. These are at +24 and +28 in the info header at
        // offset 22.
        if (ppm == 0) {
            const auto back = iconBytes({{&img, p}});
            EXPECT_EQ(*readU32(back, 22 + 24), 11811u);
            EXPECT_EQ(*readU32(back, 22 + 28), 11811u);
        }
    }
}

// The file holds frames 0 and 1, so index 2 is the first one past the directory. The target starts
// as a 5x4 image to show that its pixels stay while its alpha is removed.
TEST(IconReadFrameIndex, OutsideTheDirectoryKeepsThePixelsAndDropsAlpha) {
    const Image two = sampleImage(3, 3);
    const auto file = iconBytes({{&two, paramsFor(3, 8)}, {&two, paramsFor(4, 8)}});
    for (int index : {-1, 2, 1000}) {
        Image img = sampleImage(5, 4);
        TIOParamsVals p;
        p.imageIndex = index;
        EXPECT_EQ(ReadIconFrame(file, img, p), LoadResult::FrameMissing) << index;
        EXPECT_EQ(img.width(), 5);
        EXPECT_FALSE(img.hasAlpha());
    }
    Image img;
    TIOParamsVals p;
    // Frame 1 was written from the (4, 8) pair, so reading it must report 4 samples.
    p.imageIndex = 1;
    ASSERT_EQ(ReadIconFrame(file, img, p), LoadResult::Loaded);
    EXPECT_EQ(p.samplesPerPixel, 4);
}

TEST(IconReadSize, TwoFiftySixFromTheHeaderAndEntryHeaderMismatch) {
    const Image big = test::gradientImage(256, 256);
    const auto file = iconBytes({{&big, paramsFor(4, 8)}});
    // A 256-pixel side is stored as 0 in both entry bytes, so the reader must take the size from
    // the info header.
    ASSERT_EQ(file[6], 0);
    ASSERT_EQ(file[7], 0);
    Image img;
    TIOParamsVals p;
    ASSERT_EQ(ReadIconFrame(file, img, p), LoadResult::Loaded);
    EXPECT_EQ(img.width(), 256);
    EXPECT_EQ(img.height(), 256);
    // Entry says 3x3 but the header 2x(2*1): the header wins below 2048.
    auto small = tinyIcon32(255, 255, 0, 0);
    small[6] = 3;
    small[7] = 3;
    ASSERT_EQ(ReadIconFrame(small, img, p), LoadResult::Loaded);
    EXPECT_EQ(img.width(), 2);
    EXPECT_EQ(img.height(), 1);
}

TEST(IconReadDepth, HeaderThenEntryBitCountThenColourCountElseAborted) {
    // Header bit count 0 with the entry giving 32: decodes as 32-bit.
    auto f = tinyIcon32(255, 255, 0, 0);
    // Offset 14 in the info header at 22 is its bit count.
    f[22 + 14] = 0;
    Image img;
    TIOParamsVals p;
    ASSERT_EQ(ReadIconFrame(f, img, p), LoadResult::Loaded);
    EXPECT_EQ(p.samplesPerPixel, 4);
    // Entry bit count 0 too, colour count 0: corrupt.
    f[6 + 6] = 0;
    EXPECT_EQ(ReadIconFrame(f, img, p), LoadResult::Corrupt);
    // Raw resource with header bit count 0: corrupt.
    TIOParamsVals raw;
    raw.isResource = true;
    // A raw resource has no directory entry, so a zero header bit count has nothing to fall back
    // on.
    EXPECT_EQ(ReadIconFrame(std::vector<std::uint8_t>(f.begin() + 22, f.end()), img, raw), LoadResult::Corrupt);
    // Colour count 16 gives 4 bits: 16 table entries and 4-bit rows are then expected.
    const Image four = sampleImage(4, 2);
    // As the worked figures in the writer test show, palette entries are written with planes and
    // bit count 0. Once the header bit count is zeroed, only the entry's colour count of 16
    // remains to give 4 bits.
    auto file4 = iconBytes({{&four, paramsFor(1, 4)}});
    file4[22 + 14] = 0;  // header bit count
    ASSERT_EQ(file4[6 + 2], 16);
    ASSERT_EQ(ReadIconFrame(file4, img, p), LoadResult::Loaded);
    EXPECT_EQ(p.bitsPerSample, 4);
}

TEST(IconReadOneBit, MaskedPixelsInvertOnWhiteBackground) {
    // 1-bit 2x1: colour bits 0 1, mask bits 1 1 (both transparent).
    ByteBuilder b;
    // Info header: 40 bytes, width 2, height 2 (one colour row and one mask row), one plane, 1
    // bit, other fields 0.
    b.u32(40).u32(2).u32(2).u16(1).u16(1).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);  // header
    // Two palette entries, index 0 black and index 1 white.
    b.u32(0).u32(0x00FFFFFF);                                                        // black, white
    // 0x40 gives pixel 0 the bit 0 and pixel 1 the bit 1. Three padding bytes fill out the 4-byte
    // row.
    b.u8(0x40).fill(3);                                                              // colour row
    b.u8(0xC0).fill(3);                                                              // mask row
    for (bool white : {true, false}) {
        Image img;
        TIOParamsVals p;
        p.isResource = true;
        // With a black background the colour bits come out unchanged, which is the opposite of the
        // white case.
        if (!white) p.backgroundColor = Rgb{0, 0, 0};
        ASSERT_EQ(ReadIconFrame(b.bytes, img, p), LoadResult::Loaded);
        EXPECT_EQ(img.bit(0, 0), white);   // 0 inverted to 1 on white
        EXPECT_EQ(img.bit(1, 0), !white);  // 1 inverted to 0 on white
        EXPECT_EQ(img.alpha(0, 0), 0);
        EXPECT_EQ(img.alpha(1, 0), 0);
    }
}

TEST(IconReadRaw, CursorSkipsHotspotAndReportsBitCountTimesOne) {
    const Image img32 = sampleImage(4, 4);
    const auto frame = frameBytes(iconBytes({{&img32, paramsFor(4, 8)}}), 0);
    ByteBuilder cursor;
    // A cursor resource is the icon resource preceded by two 16-bit hotspot values, here x = 1 and
    // y = 2.
    cursor.u16(1).u16(2).append(frame);  // hotspot x, y
    Image img;
    TIOParamsVals p;
    p.isResource = true;
    // In cursor mode the 32-bit depth is reported as 32 bits x 1 sample rather than 8 x 4.
    ASSERT_EQ(loadFromMemory(cursor.bytes.data(), cursor.bytes.size(), FormatCode::Cursor, img, p), LoadResult::Loaded);
    EXPECT_EQ(p.bitsPerSample, 32);
    EXPECT_EQ(p.samplesPerPixel, 1);
    EXPECT_EQ(p.fileType, FormatCode::Cursor);
    EXPECT_EQ(img.width(), 4);
    // The same parameters are reused, so isResource is still set. As an icon resource the same
    // bytes report 4 samples at 8 bits.
    ASSERT_EQ(loadFromMemory(frame.data(), frame.size(), FormatCode::Icon, img, p), LoadResult::Loaded);
    EXPECT_EQ(p.colorDepth(), 32);
    EXPECT_EQ(p.samplesPerPixel, 4);
}

TEST(IconReadPng, PngFramesInFilesAndRawResources) {
    Image src = sampleImage(5, 3);
    const auto png = encodePng(src, paramsFor(4, 8));
    ByteBuilder file;
    // One entry of 5x3 at 32 bits. Its byte count is the PNG's length and its offset is 22, so the
    // PNG data follows the directory directly.
    file.u16(0).u16(1).u16(1).u8(5).u8(3).u8(0).u8(0).u16(1).u16(32)
        .u32(static_cast<std::uint32_t>(png.size())).u32(22).append(png);
    Image img;
    TIOParamsVals p;
    ASSERT_EQ(ReadIconFrame(file.bytes, img, p), LoadResult::Loaded);
    EXPECT_EQ(img.width(), 5);
    // (2, 1) is the centre pixel of 5x3, the one sampleImage made transparent.
    EXPECT_EQ(img.alpha(2, 1), 0);
    EXPECT_EQ(p.samplesPerPixel, 4);
    EXPECT_EQ(p.bitsPerSample, 8);
    TIOParamsVals raw;
    raw.isResource = true;
    raw.imageIndex = 3;
    // Raw mode is handed the PNG stream directly, with no icon header in front of it.
    ASSERT_EQ(ReadIconFrame(png, img, raw), LoadResult::Loaded);
    EXPECT_EQ(img.height(), 3);
    EXPECT_EQ(raw.imageIndex, 3);  // PNG frames leave the frame index alone
    // After a PNG frame, icoSizes[0] is checked against 64x64 rather than the frame's 5x3.
    EXPECT_EQ(raw.icoSizes[0], (IconSize{64, 64}));
}

TEST(IconReadBitmapFile, IcoNamedFileStartingWithBMDecodesAsBitmap) {
    test::TempDir dir;
    const Image img = test::gradientImage(6, 3);
    // Saves a real bitmap and renames it, so loadFromFile must recognise the bitmap from the
    // file's content despite the icon extension.
    saveToFile(dir.str("x.bmp"), FormatCode::ByExtension, img, paramsFor(3, 8));
    std::filesystem::rename(dir.file("x.bmp"), dir.file("x.ico"));
    Image out;
    TIOParamsVals p;
    ASSERT_EQ(loadFromFile(dir.str("x.ico"), out, p), LoadResult::Loaded);
    EXPECT_EQ(out.width(), 6);
    EXPECT_EQ(out.pixel(5, 2), img.pixel(5, 2));
}

TEST(IconReadMalformed, TruncationOffsetsAndCountsAreCorruptOrTooLarge) {
    const Image img8 = sampleImage(8, 8);
    // An 8x8 8-bit palette frame. The frame starts at 22, the 256-entry table (1024 bytes) follows
    // the 40-byte header, and 8 colour rows of 8 bytes come before 8 mask rows of 4 bytes.
    const auto good = iconBytes({{&img8, paramsFor(1, 8)}});
    const std::size_t frameStart = 22, table = frameStart + 40, rows = table + 1024;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        LoadResult result = LoadResult::Corrupt;
    };
    // Keeps only the first n bytes of the good file.
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
    // Overwrites four bytes at the given position with v in little-endian order.
    auto patched = [&](std::size_t at, std::uint32_t v) {
        auto b = good;
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
        b[at + 2] = static_cast<std::uint8_t>(v >> 16);
        b[at + 3] = static_cast<std::uint8_t>(v >> 24);
        return b;
    };
    const Case cases[] = {
        {"shorter than the header", cut(5)},
        {"entry cut short", cut(20)},
        {"offset at the end", patched(6 + 12, static_cast<std::uint32_t>(good.size()))},
        {"offset far outside", patched(6 + 12, 0xFFFFFFF0u)},
        {"frame count beyond the file", [&] { auto b = good; b[4] = 2; return b; }()},
        {"info header cut short", cut(frameStart + 39)},
        {"colour table past the end", cut(table + 1023)},
        {"colour rows one byte short", cut(rows + 8 * 8 - 1)},
        {"header size 41", patched(frameStart, 41)},
        {"height negative, entry height 0",
         [&] { auto b = patched(frameStart + 8, static_cast<std::uint32_t>(-16)); b[7] = 0; return b; }()},
        {"huge header with zero entry size",
         [&] { auto b = patched(frameStart + 4, 1u << 20); b[6] = 0; b[7] = 0; b[frameStart + 8] = 0; b[frameStart + 9] = 0; b[frameStart + 10] = 0x20; return b; }(),
         LoadResult::TooLarge},
    };
    for (const Case& c : cases) {
        Image img;
        TIOParamsVals p;
        // Only the frame-count case reads index 1, so that the reader looks for a second entry
        // that the file does not really hold.
        p.imageIndex = c.what == std::string("frame count beyond the file") ? 1 : 0;
        EXPECT_EQ(ReadIconFrame(c.bytes, img, p), c.result) << c.what;
        // Every failure must leave the target image empty.
        EXPECT_TRUE(img.isEmpty()) << c.what;
    }
    // An undecoded depth (260) with a wide frame (within the decode limits) still needs
    // its rows in the stream.
    ByteBuilder wide;
    // Traced for the TooLarge case above: entry size 0 sends the reader to the header, which gives
    // width 1,048,576 and height field 0x200000 = 2,097,152, so 1,048,576 rows. Here the header is
    // 40 bytes: 16 are given and 24 zero bytes pad it out. A width of 1<<20 at 260 bits per pixel
    // needs six long rows that are absent.
    wide.u32(40).u32(1u << 20).u32(12).u16(1).u16(260).fill(24);  // header, no rows
    TIOParamsVals raw;
    raw.isResource = true;
    Image none;
    EXPECT_EQ(ReadIconFrame(wide.bytes, none, raw), LoadResult::Corrupt);
    // The same depth with its rows present gives a cleared image of the frame's size.
    ByteBuilder odd;
    // Traced row size: (260 + 31) / 32 x 4 = 36 bytes. A 2-high header means one colour row, and
    // the 4-byte mask row may be missing.
    odd.u32(40).u32(1).u32(2).u16(1).u16(260).fill(24).fill(36);  // 1 row of row(260) = 36
    ASSERT_EQ(ReadIconFrame(odd.bytes, none, raw), LoadResult::Loaded);
    EXPECT_EQ(none.width(), 1);
    EXPECT_EQ(none.pixel(0, 0), (Rgb{0, 0, 0}));
    // The mask is optional: colour rows complete, mask missing decodes opaque.
    Image img;
    TIOParamsVals p;
    // rows + 64 ends exactly after the eight colour rows, before any mask byte.
    ASSERT_EQ(ReadIconFrame(cut(rows + 64), img, p), LoadResult::Loaded);
    EXPECT_FALSE(img.hasAlpha());
}

TEST(IconCount, HeaderCountShortFilesAndExtensions) {
    test::TempDir dir;
    ByteBuilder b;
    // Only bytes 4 and 5 are read as the frame count, little-endian 0x0010 = 16. The reserved and
    // type fields are deliberately nonsense.
    b.u16(0x7777).u16(0x9999).u8(0x10).u8(0x00);  // reserved and type ignored
    test::writeFile(dir.file("a.ico"), b.bytes);
    EXPECT_EQ(CountIconFrames(dir.str("a.ico")), 16);
    // Five bytes stop before the count is complete, which gives 0 frames rather than an error.
    test::writeFile(dir.file("short.ico"), std::vector<std::uint8_t>{0, 0, 1, 0, 3});
    EXPECT_EQ(CountIconFrames(dir.str("short.ico")), 0);
    const std::string missing = dir.str("missing.ico");
    try {
        CountIconFrames(missing);
        FAIL();
    } catch (const Error& e) {
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with the given prefix.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + missing + "\". ", 0), 0u);
    }
    EXPECT_EQ(CountImageFrames(dir.str("a.ico")), 16);
    test::writeFile(dir.file("A.CUR"), b.bytes);
    // The upper-case .CUR name still counts frames from the header, so the extension match ignores
    // case.
    EXPECT_EQ(CountImageFrames(dir.str("A.CUR")), 16);
    // These names are never created. The count comes from the extension alone: 1 for these formats
    // and 0 for the others.
    for (const char* name : {"x.bmp", "x.PNG", "x.jpg", "x.jpeg"}) EXPECT_EQ(CountImageFrames(dir.str(name)), 1) << name;
    for (const char* name : {"x.tga", "x", "x.ico.txt"}) EXPECT_EQ(CountImageFrames(dir.str(name)), 0) << name;
}

TEST(IconReadImageMagick, MultiSizeIconFilesDecodeLikeImageMagick) {
    const char* convert = TESS_IM_CONVERT;
    if (!test::toolPresent(convert)) GTEST_SKIP() << "ImageMagick convert not installed";
    test::TempDir dir;
    const std::string ico = dir.str("im.ico");
    // ImageMagick writes one gradient at four sizes (256, 48, 32 and 16), giving the four frames
    // expected below.
    ASSERT_EQ(test::run(std::string(convert) + " -size 64x64 gradient:'rgba(255,0,0,0.5)'-blue -define icon:auto-resize=256,48,32,16 " +
                        test::quoted(ico)),
              0);
    const int frames = CountImageFrames(ico);
    ASSERT_EQ(frames, 4);
    for (int k = 0; k < frames; ++k) {
        Image img;
        TIOParamsVals p;
        p.imageIndex = k;
        ASSERT_EQ(loadFromFile(ico, img, p), LoadResult::Loaded) << k;
        const auto ref = test::imageMagickRgba(convert, ico, dir.str("f.rgba"), k);
        const auto ours = test::rgbaOf(img);
        ASSERT_EQ(ref.size(), ours.size()) << k;
        int worst = 0;
        // Every RGBA channel of every pixel may differ from ImageMagick's decoding by at most 1.
        for (std::size_t i = 0; i < ref.size(); ++i) worst = std::max(worst, std::abs(ref[i] - ours[i]));
        EXPECT_LE(worst, 1) << "frame " << k << " " << img.width();
    }
}

}  // namespace
}  // namespace tess
