// The gallery's plain models over real scans of built modules and icon files: the merge of
// one picture found in several files, each filter, and the pictures saved in every format,
// read back by ImageMagick.
#include "gallerymodel/gallery_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "extraction/scan_runner.h"
#include "gallerymodel/gallery_filter.h"
#include "gallerymodel/gallery_save.h"
#include "gallerymodel/gallery_source.h"
#include "imaging/test_images.h"
#include "support/module_builder.h"
#include "support/resource_bytes.h"
#include "support/temp_dir.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::FrameSpec;
using test::ModuleBuilder;
using test::TempDir;

// A folder of three modules, an icon file and a broken module:
//   a.dll: group "LOGO" (blue, 256 PNG and 48 8-bit), group 1 (red, 16 and 32 pixels, 32-bit)
//          (a directory lists names before numbers)
//   b.exe: group 7 (red again: the same picture as a.dll's 1), group 8 (green, 16 4-bit)
//   c.ico: one 48-pixel 32-bit frame (grey)
//   d.dll: not a module
class GalleryModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const FrameSpec red16{16, 16, 32, 0xFFCC0000}, red32{32, 32, 32, 0xFFCC0000};
        ModuleBuilder a;
        a.addGroupIcon(1, {red16, red32});
        a.addGroupIcon(
            "LOGO", {FrameSpec{256, 256, 32, 0xFF0000CC, true}, FrameSpec{48, 48, 8, 0xFF0000CC}});
        a.writeTo(dir, "a.dll");
        ModuleBuilder b;
        b.addGroupIcon(7, {red16, red32});
        b.addGroupIcon(8, {FrameSpec{16, 16, 4, 0xFF00CC00}});
        b.writeTo(dir, "b.exe");
        test::writeFile(
            dir.file("c.ico"),
            test::icoFile({{48, 48, 32, 0, 0, test::dibIconImage(48, 48, 32, 0xFF808080)}}));
        test::writeFile(dir.file("d.dll"), std::string_view("MZ but nothing else"));
    }

    GalleryModel scanned() const {
        GalleryModel model;
        ScanOptions options;
        options.inOrder = true;
        bool done = false;
        ScanPaths(
            [&]() -> std::optional<std::string> {
                if (done) return std::nullopt;
                done = true;
                return dir.path().string();
            },
            options, [&](const ScanRecord& record) { model.add(record); });
        return model;
    }

    static std::vector<std::string> captions(const GalleryModel& model,
                                             const std::vector<std::size_t>& cells) {
        std::vector<std::string> texts;
        for (const std::size_t i : cells) texts.push_back(CellCaption(model, model.cells()[i]));
        return texts;
    }

    static std::vector<std::size_t> all(const GalleryModel& model) {
        return PassingCells(GalleryFilter{}, model);
    }

    TempDir dir;
};

TEST_F(GalleryModelTest, OnePictureInSeveralFilesIsOneCellGroupedByFile) {
    const GalleryModel model = scanned();
    EXPECT_EQ(model.filesScanned(), 4u);
    EXPECT_EQ(model.filesInvalid(), 1u);
    EXPECT_EQ(
        captions(model, all(model)),
        (std::vector<std::string>{"a.dll\nLOGO", "a.dll\n1\nin 2 files", "b.exe\n8", "c.ico"}));
    EXPECT_EQ(model.files()[model.cells()[1].otherFiles.at(0)].path, dir.file("b.exe").string());
    EXPECT_EQ(CellFramesText(model.cells()[0]), "256 x 256, 32 bits, PNG\n48 x 48, 8 bits");
    EXPECT_EQ(GalleryStatusText(model, 4, false, false),
              "4 files scanned, 4 pictures, 1 unreadable or malformed");
    GalleryModel one;
    one.add(ScanFile(dir.file("c.ico").string(), true));
    EXPECT_EQ(GalleryStatusText(one, 0, true, false),
              "1 file scanned, 1 picture, 0 shown (scanning)");
}

TEST_F(GalleryModelTest, RecordsArrivingOneByOneReportNewAndMergedCells) {
    GalleryModel model;
    ScanRecord a = ScanFile(dir.file("a.dll").string(), true);
    ScanRecord b = ScanFile(dir.file("b.exe").string(), true);
    const GalleryChange first = model.add(a);
    EXPECT_EQ(first.newCells, 2u);
    const GalleryChange second = model.add(b);
    EXPECT_EQ(second.firstNewCell, 2u);
    EXPECT_EQ(second.newCells, 1u);
    EXPECT_EQ(second.mergedCells, std::vector<std::size_t>{1});
    // A file scanned twice still counts once per picture.
    model.add(b);
    EXPECT_EQ(model.cells()[1].fileCount(), 3u);
    EXPECT_EQ(model.cells()[2].fileCount(), 2u);
}

TEST_F(GalleryModelTest, EachFilterNarrowsTheCells) {
    const GalleryModel model = scanned();
    struct Case {
        const char* what;
        GalleryFilter filter;
        std::vector<std::string> shown;
    };
    const std::string red = "a.dll\n1\nin 2 files", logo = "a.dll\nLOGO", green = "b.exe\n8",
                      grey = "c.ico";
    const auto with = [](auto change) {
        GalleryFilter filter;
        change(filter);
        return filter;
    };
    const Case cases[] = {
        {"no module icons", with([](GalleryFilter& f) { f.moduleIcons = false; }), {grey}},
        {"no icon files", with([](GalleryFilter& f) { f.iconFiles = false; }), {logo, red, green}},
        {"at least 32 pixels", with([](GalleryFilter& f) { f.minSize = 32; }), {logo, red, grey}},
        {"at least 48 pixels", with([](GalleryFilter& f) { f.minSize = 48; }), {logo, grey}},
        {"a 256-pixel frame", with([](GalleryFilter& f) { f.needs256 = true; }), {logo}},
        {"8 bits or more", with([](GalleryFilter& f) { f.minBitCount = 8; }), {logo, red, grey}},
        {"text, any case", with([](GalleryFilter& f) { f.text = "B.E"; }), {red, green}},
        {"text of no file", with([](GalleryFilter& f) { f.text = "zzz"; }), {}},
        {"two filters at once",
         with([](GalleryFilter& f) {
             f.minSize = 32;
             f.text = "ico";
         }),
         {grey}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(captions(model, PassingCells(c.filter, model)), c.shown) << c.what;
}

TEST_F(GalleryModelTest, PicturesAreDrawnScaledDownNeverUp) {
    const GalleryModel model = scanned();
    GalleryPictureSource source;
    const GalleryCell& logo = model.cells()[0];
    for (const auto& [size, side] :
         std::vector<std::pair<int, int>>{{16, 16}, {48, 48}, {64, 64}, {300, 256}}) {
        const std::optional<Image> picture =
            source.picture(model.files()[logo.file], logo.picture, size);
        ASSERT_TRUE(picture) << size;
        EXPECT_EQ(picture->width(), side) << size;
        EXPECT_EQ(picture->pixel(side / 2, side / 2), (Rgb{0xCC, 0, 0})) << size;
    }
    // The file changed since the scan: no picture, no crash.
    test::writeFile(dir.file("a.dll"), std::string_view("gone"));
    GalleryPictureSource fresh;
    EXPECT_FALSE(fresh.picture(model.files()[logo.file], logo.picture, 32));
}

TEST_F(GalleryModelTest, SavedPicturesAreReadByAnIndependentReader) {
    const char* identify = TESS_IM_IDENTIFY;
    if (!test::toolPresent(identify)) GTEST_SKIP() << "ImageMagick identify not installed";
    const GalleryModel model = scanned();
    const std::vector<std::size_t> picked = all(model);
    struct Case {
        GallerySaveFormat format;
        std::vector<std::string> files;  // name: identify's frames
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {GallerySaveFormat::Ico,
         {"a_LOGO.ico", "a_1.ico", "b_8.ico", "c.ico"},
         {"256x256 48x48", "16x16 32x32", "16x16", "48x48"}},
        {GallerySaveFormat::Png,
         {"a_LOGO.png", "a_1.png", "b_8.png", "c.png"},
         {"256x256", "32x32", "16x16", "48x48"}},
        {GallerySaveFormat::Bmp,
         {"a_LOGO.bmp", "a_1.bmp", "b_8.bmp", "c.bmp"},
         {"256x256", "32x32", "16x16", "48x48"}},
        {GallerySaveFormat::PngEveryFrame,
         {"a_LOGO_256x256_32bit.png", "a_LOGO_48x48_8bit.png", "a_1_16x16_32bit.png",
          "a_1_32x32_32bit.png", "b_8_16x16_4bit.png", "c_48x48_32bit.png"},
         {"256x256", "48x48", "16x16", "32x32", "16x16", "48x48"}},
    };
    for (const Case& c : cases) {
        TempDir out;
        const GallerySaveReport report = SaveCells(model, picked, out.path().string(), c.format);
        EXPECT_TRUE(report.problems.empty()) << report.problems.front();
        ASSERT_EQ(report.written.size(), c.files.size());
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(report.written[i], out.file(c.files[i]).string());
            std::string seen = test::capture(std::string(identify) + " -format '%wx%h ' " +
                                             test::quoted(report.written[i]));
            if (!seen.empty()) seen.pop_back();
            EXPECT_EQ(seen, c.frames[i]) << c.files[i];
        }
        // Nothing but the pictures: no temporary file left beside them.
        EXPECT_EQ(test::folderEntries(out.path()).size(), c.files.size());
    }
}

TEST_F(GalleryModelTest, SavingKeepsPicturesApartAndReportsWhatFails) {
    const GalleryModel model = scanned();
    TempDir out;
    // One cell twice gets two names; a file gone since the scan is a problem, not a stop.
    fs::remove(dir.file("c.ico"));
    const GallerySaveReport report =
        SaveCells(model, {0, 0, 3, 2}, out.path().string(), GallerySaveFormat::Png);
    EXPECT_EQ(report.written, (std::vector<std::string>{out.file("a_LOGO.png").string(),
                                                        out.file("a_LOGO_2.png").string(),
                                                        out.file("b_8.png").string()}));
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_NE(report.problems[0].find("c.ico"), std::string::npos);
    // Into a folder that is not there: every picture is a problem, nothing is written.
    const GallerySaveReport nowhere =
        SaveCells(model, {0, 1}, out.file("missing").string(), GallerySaveFormat::Ico);
    EXPECT_TRUE(nowhere.written.empty());
    EXPECT_EQ(nowhere.problems.size(), 2u);
}

TEST_F(GalleryModelTest, HostileNamesBecomeSafeFileNames) {
    ModuleBuilder m;
    m.addGroupIcon("../..\\x y", {FrameSpec{16, 16, 32, 0xFF123456}});
    m.writeTo(dir, "e.dll");
    GalleryModel model;
    model.add(ScanFile(dir.file("e.dll").string(), true));
    ASSERT_EQ(model.cells().size(), 1u);
    EXPECT_EQ(CellFileStem(model, model.cells()[0]), "e__.._.._x_y");
}

TEST_F(GalleryModelTest, ClipboardBytesAndHicolorSetOfAPickedGroup) {
    const GalleryModel model = scanned();
    const std::vector<std::uint8_t> png = CellPngBytes(model, model.cells()[0]);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    TempDir out;
    const GallerySaveReport report =
        SaveCellHicolor(model, model.cells()[0], out.path().string(), "logo");
    EXPECT_TRUE(report.problems.empty());
    EXPECT_EQ(
        test::filesBelow(out.path()),
        (std::set<std::string>{"16x16/apps/logo.png", "24x24/apps/logo.png", "32x32/apps/logo.png",
                               "48x48/apps/logo.png", "64x64/apps/logo.png",
                               "128x128/apps/logo.png", "256x256/apps/logo.png"}));
}

}  // namespace
}  // namespace tess
