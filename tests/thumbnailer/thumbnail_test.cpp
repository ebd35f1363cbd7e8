// The thumbnail of a windres-built module with two group icons: the frame each size takes,
// its pixels against ImageMagick's decode of the icon file the module was built from, alpha
// kept, scaling down only, and the second group never used. Frame order, fitting and the
// reading of file URIs as tables.
#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "iconfile/icon_codec.h"
#include "imaging/image.h"
#include "imaging/io_params.h"
#include "imaging/png_codec.h"
#include "imaging/resample.h"
#include "imaging/test_images.h"
#include "resources/module_resources.h"
#include "support/module_builder.h"
#include "support/resource_bytes.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "support/windres_module.h"
#include "thumbnailer/thumbnail.h"

namespace tess {
namespace {

using test::TempDir;

// A frame of its own look: colour varies with x, y and `seed`; with `softAlpha` the alpha
// runs from 40 to 255 across the frame, else every pixel is opaque except a transparent
// top-left quarter (an 8-bit frame keeps such alpha in its mask).
Image frameImage(int size, int seed, bool softAlpha) {
    Image img(size, size, PixelFormat::Bgr24);
    img.ensureAlpha();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            if (softAlpha) {
                img.setPixel(x, y, Rgb{static_cast<std::uint8_t>((x * 255 / size + seed * 40) & 0xFF),
                                       static_cast<std::uint8_t>(y * 255 / size),
                                       static_cast<std::uint8_t>(seed * 50)});
                img.alphaRow(y)[x] = static_cast<std::uint8_t>(40 + (x + y) * 215 / (2 * size - 2));
            } else {
                // Four colours, so the palette holds them exactly.
                const std::uint8_t v = static_cast<std::uint8_t>(((x * 4 / size) * 60 + seed) & 0xFF);
                img.setPixel(x, y, Rgb{v, static_cast<std::uint8_t>(255 - v), 90});
                img.alphaRow(y)[x] = (x < size / 2 && y < size / 2) ? 0 : 255;
            }
        }
    return img;
}

struct FixtureFrame {
    int size;
    int depth;  // 32 or 8
};

// The first group's frames, in icon-file order (not sorted, so the order is the picker's).
const std::vector<FixtureFrame> kFirstGroup = {{48, 32}, {16, 32}, {256, 32}, {32, 8}, {32, 32}};

void writeIcon(const TempDir& dir, const std::string& name, const std::vector<FixtureFrame>& frames, int seed) {
    std::vector<Image> images;
    std::vector<TIOParamsVals> params;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        images.push_back(frameImage(frames[i].size, seed + static_cast<int>(i), frames[i].depth == 32));
        TIOParamsVals p;
        p.bitsPerSample = 8;
        p.samplesPerPixel = frames[i].depth == 32 ? 4 : 1;
        params.push_back(p);
    }
    std::vector<IconFrameSource> sources;
    for (std::size_t i = 0; i < images.size(); ++i) sources.push_back({&images[i], &params[i]});
    WriteIconFile(dir.str(name), sources);
}

// RGBA bytes equal in alpha everywhere and in colour wherever a pixel is not transparent
// (a transparent pixel's colour carries nothing).
::testing::AssertionResult sameVisiblePixels(const std::vector<std::uint8_t>& a,
                                             const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (std::size_t i = 0; i < a.size(); i += 4) {
        const bool visible = a[i + 3] != 0;
        if (a[i + 3] != b[i + 3] || (visible && !std::equal(&a[i], &a[i + 3], &b[i])))
            return ::testing::AssertionFailure()
                   << "pixel " << i / 4 << ": " << int(a[i]) << "," << int(a[i + 1]) << "," << int(a[i + 2])
                   << "," << int(a[i + 3]) << " vs " << int(b[i]) << "," << int(b[i + 1]) << ","
                   << int(b[i + 2]) << "," << int(b[i + 3]);
    }
    return ::testing::AssertionSuccess();
}

// An Image from ImageMagick's RGBA bytes.
Image imageOfRgba(const std::vector<std::uint8_t>& rgba, int w, int h) {
    Image img(w, h, PixelFormat::Bgr24);
    img.ensureAlpha();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            img.setPixel(x, y, Rgb{p[2], p[1], p[0]});
            img.alphaRow(y)[x] = p[3];
        }
    return img;
}

TEST(Thumbnail, WindresModuleTakesTheFrameThatServesEachSize) {
    if (!test::windresAvailable()) GTEST_SKIP() << "windres or ld not found";
    if (!test::toolPresent(TESS_IM_CONVERT)) GTEST_SKIP() << "ImageMagick not found";
    TempDir dir;
    writeIcon(dir, "first.ico", kFirstGroup, 1);
    writeIcon(dir, "second.ico", {{256, 32}, {64, 32}}, 7);
    std::string error;
    // The second group comes first in the script; the directory puts name 1 first.
    const auto module = test::buildWindresModule(dir, "2 ICON \"second.ico\"\n1 ICON \"first.ico\"\n", &error);
    ASSERT_TRUE(module) << error;
    const TIEModuleResources reader(module->string());
    ASSERT_TRUE(reader.IsValid());

    struct Case {
        int size;
        int frame;       // of first.ico, as ImageMagick counts them
        int outputSide;  // the thumbnail's width and height
    };
    const Case cases[] = {
        {16, 1, 16},    // exact
        {48, 0, 48},    // exact
        {128, 2, 128},  // 256 scaled down
        {256, 2, 256},  // exact
        {32, 4, 32},    // two frames of 32: the 32-bit one, not the 8-bit one
        {20, 4, 20},    // the 32-bit 32 scaled down
        {300, 2, 256},  // none large enough: the largest, not enlarged
        {1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        const std::string out = dir.str("t" + std::to_string(c.size) + ".png");
        const ThumbnailResult r = WriteThumbnail(reader, "module.dll", c.size, out);
        ASSERT_EQ(r.outcome, ThumbnailOutcome::Written) << r.message;
        EXPECT_EQ(r.width, c.outputSide);
        EXPECT_EQ(r.height, c.outputSide);
        // An RGBA PNG: colour type 6 in the header.
        const std::vector<std::uint8_t> png = test::readFile(out);
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(png[25], 6);

        const int side = kFirstGroup[static_cast<std::size_t>(c.frame)].size;
        std::vector<std::uint8_t> source =
            test::imageMagickRgba(TESS_IM_CONVERT, dir.str("first.ico"), dir.str("src.rgba"), c.frame);
        ASSERT_EQ(source.size(), static_cast<std::size_t>(side) * side * 4);
        if (c.outputSide != side)
            source = test::rgbaOf(resample(imageOfRgba(source, side, side), c.outputSide, c.outputSide));
        const std::vector<std::uint8_t> written =
            test::imageMagickRgba(TESS_IM_CONVERT, out, dir.str("out.rgba"));
        EXPECT_TRUE(sameVisiblePixels(written, source));
    }
}

TEST(Thumbnail, FrameOrderServesTheSize) {
    test::ModuleBuilder b;
    b.addGroupIcon(1, {{48, 48, 32}, {16, 16, 8}, {256, 256, 32, 0xFF336699, true}, {32, 32, 4}, {32, 32, 32},
                       {16, 16, 32}});
    const test::PeFile file = b.build();
    const auto reader = TIEModuleResources::FromBytes(file.bytes);
    const std::optional<GroupIconRef> group = GroupIconByNumber(*reader, 1);
    ASSERT_TRUE(group);
    struct Case {
        int size;
        std::vector<std::int32_t> order;
    };
    const Case cases[] = {
        {16, {5, 1, 4, 3, 0, 2}},
        {17, {4, 3, 0, 2, 5, 1}},
        {48, {0, 2, 4, 3, 5, 1}},
        {49, {2, 0, 4, 3, 5, 1}},
        {512, {2, 0, 4, 3, 5, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameOrderForSize(IconFrames::OfGroup(*reader, *group).entries(), c.size), c.order)
            << "size " << c.size;
}

TEST(Thumbnail, BrokenFirstFrameGivesWayToTheNext) {
    // The 32-bit 32 frame serves size 32 but is cut short; the 8-bit one of that size stands in.
    test::ModuleBuilder b;
    b.addGroupIcon(1, {{32, 32, 8, 0xFF00FF00}, {32, 32, 32}});
    test::PeFile file = b.build();
    auto reader = TIEModuleResources::FromBytes(file.bytes);
    const GroupIconRef group = *GroupIconByNumber(*reader, 1);
    std::int32_t length = 0;
    const std::uint8_t* data = reader->FrameData(group.type, group.name, 1, length);
    ASSERT_NE(data, nullptr);
    const auto offset = static_cast<std::size_t>(data - file.bytes.data());
    std::fill(file.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
              file.bytes.begin() + static_cast<std::ptrdiff_t>(offset) + 8, 0xFF);  // a bad header
    reader = TIEModuleResources::FromBytes(file.bytes);
    const ThumbnailImage thumb = MakeThumbnail(*reader, 32);
    ASSERT_TRUE(thumb.image) << thumb.reason;
    EXPECT_EQ(thumb.image->pixel(5, 5), (Rgb{0x00, 0xFF, 0x00}));
}

// A PNG frame of 8-bit RGBA that needs no scaling is written as it is (up to its IEND
// chunk); scaled, or of another colour type, it is encoded again as RGBA; cut short, it
// is refused.
// `png` with a chunk of `type` and `data` inserted after its IHDR chunk.
test::ByteVec withChunkAfterHeader(const test::ByteVec& png, const char* type, const test::ByteVec& data) {
    test::ByteVec chunk;
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(data.size() >> shift));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
    test::ByteVec out = png;
    out.insert(out.begin() + 33, chunk.begin(), chunk.end());  // signature 8 + IHDR 25
    return out;
}

TEST(Thumbnail, RgbaPngFrameAtItsSizeIsCopied) {
    TempDir dir;
    const test::ByteVec stream = test::pngImage(64, 64, 0x80204060);
    // Wine's 256-pixel frames carry a page offset that would move the icon off the
    // thumbnail in a viewer that honours it; the copy leaves it out.
    const test::ByteVec offset = withChunkAfterHeader(stream, "oFFs", {0, 0, 1, 0x70, 0, 0, 0, 8, 0});
    test::ByteVec padded = stream;
    padded.insert(padded.end(), {0, 0, 0, 0, 'j', 'u', 'n', 'k'});
    // An 8-bit palette PNG with a transparent entry.
    Image paletteImage(64, 64, PixelFormat::Bgr24);
    paletteImage.ensureAlpha();
    paletteImage.alphaRow(32)[32] = 0;
    TIOParamsVals paletteParams;
    paletteParams.samplesPerPixel = 1;
    const std::vector<std::uint8_t> palettePng = encodePng(paletteImage, paletteParams);
    ASSERT_EQ(palettePng[25], 3);
    const test::ByteVec cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));

    struct Case {
        const char* what;
        test::ByteVec frame;
        int size;
        bool copied;
        int side;  // 0: refused
    };
    const Case cases[] = {
        {"RGBA at its size", stream, 64, true, 64},
        {"RGBA with bytes after IEND", padded, 64, true, 64},
        {"RGBA with a page offset", offset, 64, true, 64},
        {"RGBA larger than asked", stream, 32, false, 32},
        {"RGBA smaller than asked", stream, 256, true, 64},
        {"palette", test::ByteVec(palettePng.begin(), palettePng.end()), 64, false, 64},
        {"cut short", cut, 64, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ModuleBuilder b;
        b.add(test::kRtGroupIcon, 1, test::groupIconDirectory({{64, 64, 32, 1}}));
        b.add(3, 1, c.frame);
        const test::PeFile file = b.build();
        const auto reader = TIEModuleResources::FromBytes(file.bytes);
        const std::string out = dir.str(std::string(c.what) + ".png");
        const ThumbnailResult r = WriteThumbnail(*reader, "m.dll", c.size, out);
        if (c.side == 0) {
            EXPECT_EQ(r.outcome, ThumbnailOutcome::Refused);
            EXPECT_EQ(r.message, "\"m.dll\": its icon does not decode: corrupt image");
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        ASSERT_EQ(r.outcome, ThumbnailOutcome::Written) << r.message;
        EXPECT_EQ(r.width, c.side);
        const std::vector<std::uint8_t> written = test::readFile(out);
        EXPECT_EQ(written == stream, c.copied);
        ASSERT_GT(written.size(), 26u);
        EXPECT_EQ(written[25], 6);  // RGBA
        Image back;
        TIOParamsVals params;
        ASSERT_EQ(decodePng(written, back, params), LoadResult::Loaded);
        EXPECT_EQ(back.alpha(c.side / 2, c.side / 2), c.frame == palettePng ? 0 : 0x80);
    }
}

TEST(Thumbnail, FitKeepsProportionsAndNeverEnlarges) {
    struct Case {
        int w, h, size;
        FittedSize fit;
    };
    const Case cases[] = {
        {256, 256, 128, {128, 128}}, {256, 128, 128, {128, 64}}, {100, 300, 64, {21, 64}},
        {16, 16, 256, {16, 16}},     {4000, 1, 10, {10, 1}},     {1, 4000, 256, {1, 256}},
        {48, 48, 48, {48, 48}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitWithin(c.w, c.h, c.size), c.fit) << c.w << "x" << c.h << " in " << c.size;
}

TEST(Thumbnail, LocalPathOfArgument) {
    struct Case {
        const char* argument;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"/a/b.exe", "/a/b.exe"},
        {"rel/b.exe", "rel/b.exe"},
        {"file:///a/my%20icon%25.dll", "/a/my icon%.dll"},
        {"FILE:///a/%C3%A9.exe", "/a/\xC3\xA9.exe"},
        {"file://localhost/a/b.exe", "/a/b.exe"},
        {"file:/a/b.exe", "/a/b.exe"},
        {"file://server/a/b.exe", std::nullopt},
        {"file:///a/%2", std::nullopt},
        {"file:///a/%zz", std::nullopt},
        {"file:///a/%00b", std::nullopt},
        {"file://", std::nullopt},
        {"http://host/a.exe", std::nullopt},
        {"smb://host/a.exe", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalPathOfArgument(c.argument), c.path) << c.argument;
}

// A thumbnail that does not fit on the disk fails with the reason and leaves no file.
TEST(Thumbnail, FullDiskWritesNothing) {
    test::SmallDisk disk(64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    disk.fill();
    test::ModuleBuilder b;
    b.addGroupIcon(1, {{32, 32, 32}});
    const test::PeFile file = b.build();
    const auto reader = TIEModuleResources::FromBytes(file.bytes);
    const ThumbnailResult r = WriteThumbnail(*reader, "m.dll", 256, disk.str("t.png"));
    EXPECT_EQ(r.outcome, ThumbnailOutcome::WriteFailed);
    EXPECT_NE(r.message.find("No space left on device"), std::string::npos) << r.message;
    EXPECT_EQ(test::folderEntries(disk.path()), std::vector<std::string>{"filler"});
}

TEST(Thumbnail, RefusalsWriteNothing) {
    TempDir dir;
    test::ModuleBuilder noIcon;
    noIcon.addBitmap(1, 8, 8, 24);
    const test::PeFile noIconFile = noIcon.build();
    const std::vector<std::uint8_t> text = {'M', 'Z', 'h', 'i'};
    struct Case {
        const char* name;
        std::span<const std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"no group icon", noIconFile.bytes, "no group icon"},
        {"not a module", text, "not a Windows module"},
    };
    for (const Case& c : cases) {
        const auto reader = TIEModuleResources::FromBytes(c.bytes);
        const ThumbnailResult r = WriteThumbnail(*reader, "in.exe", 256, dir.str("out.png"));
        EXPECT_EQ(r.outcome, ThumbnailOutcome::Refused) << c.name;
        EXPECT_EQ(r.message, std::string("\"in.exe\": ") + c.reason) << c.name;
        EXPECT_TRUE(test::folderEntries(dir.path()).empty()) << c.name;
    }
}

}  // namespace
}  // namespace tess
