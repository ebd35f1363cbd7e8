// Load and save dispatch: format codes, the resource-data flag, extensions and errors.
#include "imaging/image_io.h"

#include <gtest/gtest.h>

#include "imaging/bitmap_codec.h"
#include "imaging/file_io.h"
#include "platform/error.h"
#include "support/temp_dir.h"
#include "test_images.h"
#include "platform/paths.h"

namespace tess {
namespace {

// Both a null buffer with a non-zero length and a real buffer with length zero must come back as
// Corrupt for each of the four codes, with the resource flag set; the 2x2 image passed in keeps
// its width, so a refused load leaves the target as it was.
TEST(LoadFromMemory, NullOrEmptyBufferIsCorrupt) {
    const std::uint8_t byte = 0;
    for (int code : {FormatCode::Bitmap, FormatCode::Icon, FormatCode::Cursor, FormatCode::Png}) {
        Image img = test::gradientImage(2, 2);
        TIOParamsVals p;
        p.isResource = true;
        EXPECT_EQ(loadFromMemory(nullptr, 10, code, img, p), LoadResult::Corrupt) << code;
        EXPECT_EQ(loadFromMemory(&byte, 0, code, img, p), LoadResult::Corrupt) << code;
        EXPECT_EQ(img.width(), 2);  // untouched
    }
    // In memory, a format code that names no format, such as 42, is not thrown as an error: it
    // yields Corrupt like damaged data, unlike saveToFile with code 99 further down.
    TIOParamsVals p;
    Image img;
    EXPECT_EQ(loadFromMemory(&byte, 1, 42, img, p), LoadResult::Corrupt);
}

// The resource flag decides which layout a bitmap must have, not merely which one is tried first:
// each layout loads only under its own setting.
TEST(LoadFromMemory, BitmapResourceFlagSelectsHeaderlessOrFileLayout) {
    const Image src = test::gradientImage(3, 2);
    TIOParamsVals wp;
    const auto file = encodeBitmapFile(src, wp);
    // The first 14 bytes of a BMP file are the file header; what follows them is the layout a
    // bitmap resource stores.
    const std::vector<std::uint8_t> resource(file.begin() + 14, file.end());
    Image img;
    TIOParamsVals p;
    p.isResource = true;
    ASSERT_EQ(loadFromMemory(resource.data(), resource.size(), FormatCode::Bitmap, img, p),
              LoadResult::Loaded);
    EXPECT_EQ(p.fileType, FormatCode::Bitmap);
    EXPECT_EQ(img.pixel(2, 1), src.pixel(2, 1));
    // With the flag still set, the complete file is refused; further down, the headerless bytes
    // are refused once the flag is clear.
    EXPECT_NE(loadFromMemory(file.data(), file.size(), FormatCode::Bitmap, img, p),
              LoadResult::Loaded);
    p.isResource = false;
    ASSERT_EQ(loadFromMemory(file.data(), file.size(), FormatCode::Bitmap, img, p),
              LoadResult::Loaded);
    EXPECT_NE(loadFromMemory(resource.data(), resource.size(), FormatCode::Bitmap, img, p),
              LoadResult::Loaded);
}

// For names whose extension has no writer, including a name without one, saving by extension
// raises an Error whose message quotes the extension in lower case, and creates no file.
TEST(SaveToFile, UnwritableExtensionNamesItAndWritesNothing) {
    test::TempDir dir;
    const Image img = test::gradientImage(2, 2);
    const TIOParamsVals p;
    for (const char* name : {"x.tga", "x.cur", "noextension"}) {
        try {
            saveToFile(dir.str(name), FormatCode::ByExtension, img, p);
            FAIL() << name;
        } catch (const Error& e) {
            const std::string ext = asciiLowerCase(extensionOf(name));
            EXPECT_NE(std::string(e.what()).find("\"" + ext + "\""), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    }
    // An explicit code that names no format also throws, even for a .bmp name, and leaves no file,
    // so the given code is not replaced by the one the extension would pick.
    EXPECT_THROW(saveToFile(dir.str("x.bmp"), 99, img, p), Error);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.bmp")));
}

TEST(SaveToFile, ExtensionsInAnyCaseRoundTripThroughLoadFromFile) {
    test::TempDir dir;
    Image img = test::gradientImage(12, 9);
    // One fully transparent pixel at (4,4) checks that the lossless formats carry alpha through.
    img.ensureAlpha();
    img.alphaRow(4)[4] = 0;
    TIOParamsVals p;
    // Four samples per pixel asks for output with alpha; the first icon frame is set to the
    // image's own 12 x 9 size at 32 bits.
    p.samplesPerPixel = 4;
    p.icoSizes[0] = {12, 9};
    p.icoBitCounts[0] = 32;
    struct Case {
        const char* name;
        int code;
        bool lossless;
    };
    // Upper and mixed-case extensions pick the same writers as lower case; the reader reports the
    // format codes 6 (icon), 8 (PNG), 5 (bitmap) and 3 (JPEG).
    for (const Case c : {Case{"a.ICO", 6, true}, Case{"a.Png", 8, true}, Case{"a.bmp", 5, true}, Case{"a.JPG", 3, false}}) {
        saveToFile(dir.str(c.name), FormatCode::ByExtension, img, p);
        Image back;
        TIOParamsVals q;
        // Set so that the 32-bit bitmap's fourth byte is read back as alpha, which lets the bitmap
        // case return the transparent pixel.
        q.bmpAlphaFromFourthByte = true;
        ASSERT_EQ(loadFromFile(dir.str(c.name), back, q), LoadResult::Loaded) << c.name;
        EXPECT_EQ(q.fileType, c.code);
        EXPECT_EQ(back.width(), 12);
        EXPECT_EQ(back.height(), 9);
        if (c.lossless) {
            EXPECT_EQ(back.alpha(4, 4), 0) << c.name;
            EXPECT_EQ(back.pixel(7, 3), img.pixel(7, 3)) << c.name;
        } else {
            // JPEG is lossy and stores no alpha, so only red and green of one pixel are compared,
            // each within 24 levels.
            const Rgb a = back.pixel(7, 3), b = img.pixel(7, 3);
            EXPECT_NEAR(a.r, b.r, 24);
            EXPECT_NEAR(a.g, b.g, 24);
        }
    }
    // Code 6 writes an icon whatever the name.
    saveToFile(dir.str("icon.bin"), FormatCode::Icon, img, p);
    // Byte 2 of an icon file header is the low byte of its resource type, 1 for icons, so the
    // ".bin" name did not stop an icon being written.
    EXPECT_EQ(test::readFile(dir.file("icon.bin"))[2], 1);
}

// Checks the JPEG quality with an independent reader: 90 when the parameters leave it unset, then
// 50 when set; skipped when identify is absent.
TEST(SaveToFile, JpegQualityNinetyAndImageMagickAgrees) {
    const char* identify = TESS_IM_IDENTIFY;
    if (!test::toolPresent(identify)) GTEST_SKIP() << "ImageMagick identify not installed";
    test::TempDir dir;
    const Image img = test::photoImage(40, 30);
    TIOParamsVals p;
    saveToFile(dir.str("q.jpg"), FormatCode::ByExtension, img, p);
    // %Q prints the quality ImageMagick estimates from the file's quantisation tables, so the
    // expected text is the width, the height and 90.
    EXPECT_EQ(test::capture(std::string(identify) + " -format '%w %h %Q' " + test::quoted(dir.str("q.jpg"))), "40 30 90");
    p.jpegQuality = 50;
    // The ".jpeg" spelling selects the same writer as ".jpg".
    saveToFile(dir.str("q50.jpeg"), FormatCode::ByExtension, img, p);
    EXPECT_EQ(test::capture(std::string(identify) + " -format '%Q' " + test::quoted(dir.str("q50.jpeg"))), "50");
}

TEST(LoadFromFile, MissingFileAndUnknownExtensionRaise) {
    test::TempDir dir;
    Image img;
    TIOParamsVals p;
    try {
        loadFromFile(dir.str("none.png"), img, p);
        FAIL();
    } catch (const Error& e) {
        // rfind with position 0 can only match at the start, so this checks a prefix: the fixed
        // text and quoted path, followed by whatever reason the system gives.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + dir.str("none.png") + "\". ", 0), 0u);
    }
    // A folder named like a PNG must fail to open the same way a missing file does.
    std::filesystem::create_directory(dir.file("folder.png"));
    try {
        loadFromFile(dir.str("folder.png"), img, p);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + dir.str("folder.png") + "\". ", 0), 0u);
    }
    test::writeFile(dir.file("x.xyz"), std::string_view("data"));
    // An extension with no reader raises, while a known extension with damaged content returns
    // Corrupt instead.
    EXPECT_THROW(loadFromFile(dir.str("x.xyz"), img, p), Error);
    test::writeFile(dir.file("bad.jpg"), std::string_view("\xFF\xD8garbage"));
    EXPECT_EQ(loadFromFile(dir.str("bad.jpg"), img, p), LoadResult::Corrupt);
}

}  // namespace
}  // namespace tess
