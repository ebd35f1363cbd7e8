// The gallery's plain models over real scans of built modules and icon files: the merge of
// one picture found in several files, each filter, and the pictures saved in every format,
// read back by ImageMagick; a module's single icons, cursors, bitmaps and PNG images too.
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
#include "support/windres_module.h"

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
    // Writes the four files named above into the temporary folder before each test. The same red
    // frame specs go to a.dll's group 1 and b.exe's group 7, which lets the scan see one picture
    // in two files.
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
        // Starts with the two letters a module begins with and has nothing after them. The scan
        // counts it as an invalid file and makes no cell from it.
        test::writeFile(dir.file("d.dll"), std::string_view("MZ but nothing else"));
    }

    // Scans the whole fixture folder through ScanPaths and feeds every record to one model. The
    // generator hands out the folder path once, then nullopt, which ends the scan.
    GalleryModel scanned() const {
        GalleryModel model;
        ScanOptions options;
        // Records come in a fixed order, so the cell indices and captions in the tests below do
        // not depend on which file finishes first.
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

    // Maps cell indices, as PassingCells returns them, to captions. A caption is the file name,
    // then the picture name on a new line, then "in N files" when the picture was merged.
    static std::vector<std::string> captions(const GalleryModel& model,
                                             const std::vector<std::size_t>& cells) {
        std::vector<std::string> texts;
        for (const std::size_t i : cells) texts.push_back(CellCaption(model, model.cells()[i]));
        return texts;
    }

    // A default-constructed filter passes every cell, as the first test shows with all four
    // pictures.
    static std::vector<std::size_t> all(const GalleryModel& model) {
        return PassingCells(GalleryFilter{}, model);
    }

    TempDir dir;
};

TEST_F(GalleryModelTest, OnePictureInSeveralFilesIsOneCellGroupedByFile) {
    const GalleryModel model = scanned();
    // d.dll is among the four files counted, and it is the one invalid file.
    EXPECT_EQ(model.filesScanned(), 4u);
    EXPECT_EQ(model.filesInvalid(), 1u);
    // LOGO comes before 1 because names precede numbers in a.dll's directory. b.exe's group 7 adds
    // no cell of its own; it turns a.dll's group 1 into "in 2 files" and leaves b.exe with only
    // group 8.
    EXPECT_EQ(
        captions(model, all(model)),
        (std::vector<std::string>{"a.dll\nLOGO", "a.dll\n1\nin 2 files", "b.exe\n8", "c.ico"}));
    // otherFiles holds indices into files(), not paths; the merged cell's first other file is
    // b.exe.
    EXPECT_EQ(model.files()[model.cells()[1].otherFiles.at(0)].path, dir.file("b.exe").string());
    EXPECT_EQ(CellFramesText(model.cells()[0]), "256 x 256, 32 bits, PNG\n48 x 48, 8 bits");
    // With all four pictures shown, the status text leaves out any shown count.
    EXPECT_EQ(GalleryStatusText(model, 4, false, false),
              "4 files scanned, 4 pictures, 1 unreadable or malformed");
    GalleryModel one;
    // A model fed one record directly, without ScanPaths, still counts its file. The text uses the
    // singular, and with the third argument true it adds "0 shown (scanning)".
    one.add(ScanFile(dir.file("c.ico").string(), true));
    EXPECT_EQ(GalleryStatusText(one, 0, true, false),
              "1 file scanned, 1 picture, 0 shown (scanning)");
}

TEST_F(GalleryModelTest, RecordsArrivingOneByOneReportNewAndMergedCells) {
    GalleryModel model;
    // Each file is scanned by hand into its own record, so the change returned by each add can be
    // checked.
    ScanRecord a = ScanFile(dir.file("a.dll").string(), true);
    ScanRecord b = ScanFile(dir.file("b.exe").string(), true);
    const GalleryChange first = model.add(a);
    // a.dll brings two pictures, LOGO and group 1, and both are new.
    EXPECT_EQ(first.newCells, 2u);
    const GalleryChange second = model.add(b);
    // b.exe's group 7 matches cell 1. Only group 8 is appended, at index 2, right after a.dll's
    // two cells.
    EXPECT_EQ(second.firstNewCell, 2u);
    EXPECT_EQ(second.newCells, 1u);
    EXPECT_EQ(second.mergedCells, std::vector<std::size_t>{1});
    // A file scanned twice still counts once per picture.
    model.add(b);
    // Cell 1 now lists a.dll once and b.exe twice, three in all; cell 2 lists b.exe twice.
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
    // Builds a default filter and applies one change, so each case differs from the
    // pass-everything filter only in the fields it sets.
    const auto with = [](auto change) {
        GalleryFilter filter;
        change(filter);
        return filter;
    };
    // Size and depth checks look at a cell's frames. Red passes 32 through its 32-pixel frame but
    // fails 48. Green has only a 16-pixel 4-bit frame and fails both size 32 and 8 bits. LOGO
    // passes 8 bits through either of its frames.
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
             // Both settings must hold: grey is the only cell that is at least 32 pixels and comes
             // from a file whose name contains "ico".
             f.minSize = 32;
             f.text = "ico";
         }),
         {grey}},
    };
    // "B.E" matches b.exe with case ignored. The red cell passes through b.exe, one of its other
    // files, although its own file is a.dll. A failing case prints its what text.
    for (const Case& c : cases)
        EXPECT_EQ(captions(model, PassingCells(c.filter, model)), c.shown) << c.what;
}

TEST_F(GalleryModelTest, PicturesAreDrawnScaledDownNeverUp) {
    const GalleryModel model = scanned();
    GalleryPictureSource source;
    // Cell 0 is LOGO, whose frames are 256 and 48 pixels.
    const GalleryCell& logo = model.cells()[0];
    // Each pair is a requested size and the expected width. Requests up to 256 come back at that
    // size, so 64 is drawn by scaling a larger frame. A request of 300 stops at 256, the largest
    // frame.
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
    // A source made after the rewrite reads the file again and finds no module there.
    GalleryPictureSource fresh;
    EXPECT_FALSE(fresh.picture(model.files()[logo.file], logo.picture, 32));
}

TEST_F(GalleryModelTest, SavedPicturesAreReadByAnIndependentReader) {
    // Path of the identify tool, given to the build as a macro; where the tool is absent the test
    // skips rather than fails.
    const char* identify = TESS_IM_IDENTIFY;
    if (!test::toolPresent(identify)) GTEST_SKIP() << "ImageMagick identify not installed";
    const GalleryModel model = scanned();
    // All four cells in caption order, which fixes the order of report.written.
    const std::vector<std::size_t> picked = all(model);
    struct Case {
        GallerySaveFormat format;
        std::vector<std::string> files;  // name: identify's frames
        std::vector<std::string> frames;
    };
    // Ico keeps every frame of a group. Png and Bmp write one frame per cell, the largest, so a_1
    // gives 32x32 from its 16 and 32 pixels. PngEveryFrame writes one file per frame, named by
    // stem, size and bit depth. Names join the file stem and the picture name; c.ico has no
    // picture name, so its file is just c.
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
            // identify prints '%wx%h ' once per frame, so a two-frame icon reads "256x256 48x48 ",
            // and the trailing space is dropped before comparing.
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
    // The problem text names the file that could not be read.
    EXPECT_NE(report.problems[0].find("c.ico"), std::string::npos);
    // Into a folder that is not there: every picture is a problem, nothing is written.
    const GallerySaveReport nowhere =
        SaveCells(model, {0, 1}, out.file("missing").string(), GallerySaveFormat::Ico);
    EXPECT_TRUE(nowhere.written.empty());
    EXPECT_EQ(nowhere.problems.size(), 2u);
}

TEST_F(GalleryModelTest, HostileNamesBecomeSafeFileNames) {
    ModuleBuilder m;
    // The name holds both kinds of path separator, dots and a space.
    m.addGroupIcon("../..\\x y", {FrameSpec{16, 16, 32, 0xFF123456}});
    m.writeTo(dir, "e.dll");
    GalleryModel model;
    model.add(ScanFile(dir.file("e.dll").string(), true));
    ASSERT_EQ(model.cells().size(), 1u);
    // The stem e and an underscore come first, then the name with '/', '\\' and the space each
    // turned to '_' and the dots kept, so "../..\\x y" gives ".._.._x_y".
    EXPECT_EQ(CellFileStem(model, model.cells()[0]), "e__.._.._x_y");
}

TEST_F(GalleryModelTest, MalformedSingleImagesAreListedWithoutSizeAndDrawNothing) {
    // Each resource too short or wrong for its kind; the scan lists it, the picture is empty.
    test::ByteVec hugeBitmap = test::dibBitmap(4, 4, 24);
    test::setU32(hugeBitmap, 4, 0x7FFFFFFF);  // a width no decode limit allows
    ModuleBuilder m;
    // Two bytes given as a bitmap, far shorter than any bitmap header.
    m.add(test::kRtBitmap, 1, {0x28, 0});
    m.add(test::kRtBitmap, 2, hugeBitmap);
    m.add(test::kRtCursor, 3, {1, 2});
    // Forty bytes of 0xFF given as an icon.
    m.add(test::kRtIcon, 4, test::ByteVec(40, 0xFF));
    // The first PNG is a real 8 x 8 image; the second holds only the four signature bytes.
    m.add("PNG", 5, test::pngImage(8, 8)).add("PNG", 6, {0x89, 'P', 'N', 'G'});
    m.writeTo(dir, "bad.dll");
    // The fourth argument asks for single images, as the second fixture shows; without it the
    // record would list none of these.
    const ScanRecord record = ScanFile(dir.file("bad.dll").string(), true, {}, true);
    // Malformed images do not make the module itself invalid.
    ASSERT_TRUE(record.valid);
    std::vector<std::string> seen;
    for (const ScanImage& image : record.images)
        seen.push_back(image.name + ": " + std::to_string(image.width) + "x" +
                       std::to_string(image.height) + (image.pixels.empty() ? "" : " digest"));
    // The order follows the resource directory: the named PNG type first, then the numbered types
    // rising, so cursor comes before bitmap and bitmap before icon. Only the real PNG has a size
    // and a pixel digest.
    EXPECT_EQ(seen, (std::vector<std::string>{"5: 8x8 digest", "6: 0x0", "3: 0x0", "1: 0x0",
                                              "2: 0x0", "4: 1x0"}));
    GalleryModel model;
    model.add(record);
    // Every listed image still becomes a cell, even one with no size.
    ASSERT_EQ(model.cells().size(), 6u);
    GalleryPictureSource source;
    for (const GalleryCell& cell : model.cells()) {
        const bool draws = source.picture(model.files()[cell.file], cell.picture, 32).has_value();
        // Only the well-formed PNG, named 5, draws; every other cell gives no picture.
        EXPECT_EQ(draws, cell.name == "5") << cell.name;
    }
}

TEST_F(GalleryModelTest, ClipboardBytesAndHicolorSetOfAPickedGroup) {
    const GalleryModel model = scanned();
    const std::vector<std::uint8_t> png = CellPngBytes(model, model.cells()[0]);
    ASSERT_GT(png.size(), 8u);
    // Bytes 1 to 3 of the PNG signature read "PNG"; byte 0 is 0x89.
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    TempDir out;
    const GallerySaveReport report =
        SaveCellHicolor(model, model.cells()[0], out.path().string(), "logo");
    EXPECT_TRUE(report.problems.empty());
    // One PNG for each size from 16 to 256, each under size/apps/ with the given name, which is
    // the layout of a hicolor icon theme.
    EXPECT_EQ(
        test::filesBelow(out.path()),
        (std::set<std::string>{"16x16/apps/logo.png", "24x24/apps/logo.png", "32x32/apps/logo.png",
                               "48x48/apps/logo.png", "64x64/apps/logo.png",
                               "128x128/apps/logo.png", "256x256/apps/logo.png"}));
}

// A windres-built module with one image of each single kind beside a group icon:
//   APPICON: group icon of one 32-pixel 32-bit frame (blue), which is "Icon" 1 as well
//   ARROW:   a 32-pixel 1-bit cursor ("Cursor" 1 and its group)
//   5:       a 40 x 20 24-bit bitmap (green)
//   LOGO:    a 300 x 150 PNG image (red)
//   77:      an "Icon" resource no group names, 48 pixels, 8 bits (grey)
class GallerySingleImagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every test of this fixture needs the module built below, so each one is skipped, not
        // failed, without windres.
        if (!test::windresAvailable()) GTEST_SKIP() << "windres not available";
        test::writeFile(dir.file("app.ico"),
                        test::icoFile({{32, 32, 32, 0, 0, test::dibIconImage(32, 32, 32, kBlue)}}));
        test::writeFile(dir.file("arrow.cur"),
                        test::curFile({{32, 32, 1, 5, 6, test::dibIconImage(32, 32, 1)}}));
        test::writeFile(dir.file("pic.bmp"),
                        test::bitmapFile(test::dibBitmap(40, 20, 24, 0xFF00CC00)));
        test::writeFile(dir.file("logo.png"), test::pngImage(300, 150, 0xFFCC0000));
        // Raw icon image bytes with no icon-file header, which fill the type-3 resource below.
        test::writeFile(dir.file("lone.bin"), test::dibIconImage(48, 48, 8, 0xFF808080));
        std::string error;
        // Each script line names a resource, its type and the file that fills it. "77 3" gives the
        // type by number, making a single icon that no group lists.
        const auto built = test::buildWindresModule(dir,
                                                    "APPICON ICON \"app.ico\"\n"
                                                    "ARROW CURSOR \"arrow.cur\"\n"
                                                    "5 BITMAP \"pic.bmp\"\n"
                                                    "LOGO PNG \"logo.png\"\n"
                                                    "77 3 \"lone.bin\"\n",
                                                    &error);
        // An ASSERT inside SetUp stops the test here when the build fails and prints windres's
        // message.
        ASSERT_TRUE(built) << error;
        module = built->string();
    }

    // Scans the given paths in order, one record each. Single images are on, so cursors, bitmaps,
    // PNG images and lone icons become cells beside the group icons.
    GalleryModel scanned(const std::vector<std::string>& paths) const {
        GalleryModel model;
        ScanOptions options;
        options.inOrder = true;
        options.singleImages = true;
        std::size_t next = 0;
        ScanPaths(
            [&]() -> std::optional<std::string> {
                // Hands out each path once; nullopt ends the scan.
                if (next == paths.size()) return std::nullopt;
                return paths[next++];
            },
            options, [&](const ScanRecord& record) { model.add(record); });
        return model;
    }

    // The cells passing `filter`, by caption.
    static std::vector<std::string> shown(const GalleryModel& model, const GalleryFilter& filter) {
        std::vector<std::string> texts;
        for (const std::size_t i : PassingCells(filter, model))
            texts.push_back(CellCaption(model, model.cells()[i]));
        return texts;
    }

    static constexpr std::uint32_t kBlue = 0xFF0000CC;
    TempDir dir;
    std::string module;
};

TEST_F(GallerySingleImagesTest, EachSingleImageIsOneCellOfItsKindShownWhenChosen) {
    // Cells come out as group, PNG image, cursor, bitmap, Icon 1, Icon 77; the indices in later
    // tests rely on this order.
    const GalleryModel model = scanned({module});
    const std::string group = "module.dll\nAPPICON", png = "module.dll\nPNG image LOGO",
                      cursor = "module.dll\nCursor 1", bitmap = "module.dll\nBitmap 5",
                      icon = "module.dll\nIcon 1", lone = "module.dll\nIcon 77";
    struct Case {
        int choice;
        std::vector<std::string> shown;
    };
    // Choices 0 and 1 show the same cell here, and choice 2 shows none of this module's cells.
    // Choices 3 to 6 each show one single kind, and 7 shows all six.
    const Case cases[] = {
        {0, {group}},  // the default: icons only, no flood of single images
        {1, {group}},
        {2, {}},
        {3, {icon, lone}},
        {4, {cursor}},
        {5, {bitmap}},
        {6, {png}},
        {7, {group, png, cursor, bitmap, icon, lone}},
    };
    for (const Case& c : cases) {
        GalleryFilter filter;
        SetKindChoice(filter, c.choice);
        // kGalleryKindChoices gives each choice's name, which is printed when a case fails.
        EXPECT_EQ(shown(model, filter), c.shown) << kGalleryKindChoices[c.choice];
    }
    // Sizes and depths from the headers, for the hover text and the other filters.
    std::vector<std::string> frames;
    for (const GalleryCell& cell : model.cells()) frames.push_back(CellFramesText(cell));
    // The PNG image reports 32 bits and PNG, as a PNG frame in a group does. The lone icon reports
    // the 8 bits from its header.
    EXPECT_EQ(frames, (std::vector<std::string>{"32 x 32, 32 bits", "300 x 150, 32 bits, PNG",
                                                "32 x 32, 1 bit", "40 x 20, 24 bits",
                                                "32 x 32, 32 bits", "48 x 48, 8 bits"}));
    GalleryFilter big;
    SetKindChoice(big, 7);
    big.minSize = 48;
    // With every kind shown, a minimum of 48 keeps the 300 x 150 PNG and the 48-pixel lone icon.
    // The 32-pixel cells and the 40 x 20 bitmap drop out.
    EXPECT_EQ(shown(model, big), (std::vector<std::string>{png, lone}));
    // Without the flag, as `tessarine-cli scan` asks, the record has no single images.
    EXPECT_TRUE(ScanFile(module, true).images.empty());
    // There are five single images: Icon 1, Icon 77, the cursor, the bitmap and the PNG. The group
    // icon is not among them.
    EXPECT_EQ(ScanFile(module, true, {}, true).images.size(), 5u);
}

TEST_F(GallerySingleImagesTest, OneImageInTwoModulesIsOneCellInTwoFiles) {
    const std::string copy = dir.file("copy.dll").string();
    // A byte-for-byte copy, so each of its pictures matches one already in the model.
    fs::copy_file(module, copy);
    const GalleryModel model = scanned({module, copy});
    ASSERT_EQ(model.cells().size(), 6u);
    for (const GalleryCell& cell : model.cells())
        EXPECT_EQ(cell.fileCount(), 2u) << CellCaption(model, cell);
    // The caption keeps the first file's name, module.dll, and adds the count.
    EXPECT_EQ(CellCaption(model, model.cells()[3]), "module.dll\nBitmap 5\nin 2 files");
}

TEST_F(GallerySingleImagesTest, TheFileBudgetsBoundSingleImagesToo) {
    struct Case {
        const char* what;
        ScanLimits limits;
        std::size_t images;
        bool truncated;
        std::size_t digests;  // of the single images
    };
    // Builds limits with only the frame-entry and digest-pixel budgets changed.
    const auto limited = [](std::size_t entries, std::uint64_t pixels) {
        ScanLimits limits;
        limits.frameEntries = entries;
        limits.digestPixels = pixels;
        return limits;
    };
    // The small digest budget is 2,024 pixels. The group frame takes 1,024, the 45,000-pixel PNG
    // exceeds the 1,000 left, and even the 800-pixel bitmap after it gets no digest.
    const Case cases[] = {
        {"no bound reached", {}, 5, false, 5},
        // The group icon takes one entry; two single images fit beside it.
        {"three entries", limited(3, std::uint64_t{1} << 20), 2, true, 2},
        // The group's 32 x 32 frame, then the 300 x 150 PNG passes what is left: no digest
        // from there on.
        {"a small digest budget", limited(1 << 16, 32 * 32 + 1000), 5, false, 0},
    };
    for (const Case& c : cases) {
        // The third argument sets the budgets and the fourth turns single images on.
        const ScanRecord record = ScanFile(module, true, c.limits, true);
        // images holds single images only, so the group is never counted here.
        EXPECT_EQ(record.images.size(), c.images) << c.what;
        EXPECT_EQ(record.truncated, c.truncated) << c.what;
        EXPECT_EQ(std::count_if(record.images.begin(), record.images.end(),
                                [](const ScanImage& image) { return !image.pixels.empty(); }),
                  static_cast<std::ptrdiff_t>(c.digests))
            << c.what;
    }
}

TEST_F(GallerySingleImagesTest, PicturesAreTheDecodedResourceScaledDownNeverUp) {
    const GalleryModel model = scanned({module});
    struct Case {
        std::size_t cell;
        int size;
        int width, height;
        Rgb centre;
    };
    // Cell 1 is the PNG image, cell 3 the bitmap and cell 5 the lone icon. Each size shrinks the
    // image to that width with its aspect kept: 300 x 150 becomes 64 x 32, and 40 x 20 becomes 16
    // x 8. A size above the image's own returns it unchanged.
    const Case cases[] = {
        {1, 64, 64, 32, {0, 0, 0xCC}},     // the PNG image, halved twice and more
        {1, 512, 300, 150, {0, 0, 0xCC}},  // never up
        {3, 16, 16, 8, {0, 0xCC, 0}},      // the bitmap
        {3, 256, 40, 20, {0, 0xCC, 0}},
        {5, 32, 32, 32, {0x80, 0x80, 0x80}},  // the icon no group names
    };
    GalleryPictureSource source;
    for (const Case& c : cases) {
        const GalleryCell& cell = model.cells().at(c.cell);
        const std::optional<Image> picture =
            source.picture(model.files()[cell.file], cell.picture, c.size);
        ASSERT_TRUE(picture) << c.cell << " at " << c.size;
        EXPECT_EQ(picture->width(), c.width) << c.cell << " at " << c.size;
        EXPECT_EQ(picture->height(), c.height) << c.cell << " at " << c.size;
        EXPECT_EQ(picture->pixel(c.width / 2, c.height / 2), c.centre)
            << c.cell << " at " << c.size;
    }
    // Cell 2, the cursor, also draws at 32.
    const GalleryCell& cursor = model.cells()[2];
    EXPECT_TRUE(source.picture(model.files()[cursor.file], cursor.picture, 32));
    // The module changed since the scan: no picture, no crash.
    test::writeFile(module, std::string_view("gone"));
    GalleryPictureSource fresh;
    EXPECT_FALSE(fresh.picture(model.files()[cursor.file], cursor.picture, 32));
}

TEST_F(GallerySingleImagesTest, EachKindSavesInEachFormatForAnIndependentReader) {
    const char* identify = TESS_IM_IDENTIFY;
    if (!test::toolPresent(identify)) GTEST_SKIP() << "ImageMagick identify not installed";
    const GalleryModel model = scanned({module});
    const std::vector<std::size_t> singles{1, 2, 3, 5};  // PNG image, cursor, bitmap, icon
    struct Case {
        GallerySaveFormat format;
        std::string magick;              // identify's name of the format
        std::vector<std::string> files;  // name: identify's frames
        std::vector<std::string> frames;
    };
    // The 300 x 150 PNG is scaled to 256 x 128 in an icon, keeping its 2:1 shape; PNG and BMP keep
    // its full size. File names join the module stem with the lower-cased caption words joined by
    // underscores, with the resource name kept as it is.
    const Case cases[] = {
        {GallerySaveFormat::Ico,
         "ICO",
         {"module_png_image_LOGO.ico", "module_cursor_1.ico", "module_bitmap_5.ico",
          "module_icon_77.ico"},
         {"256x128", "32x32", "40x20", "48x48"}},  // an icon holds at most 256 pixels a side
        {GallerySaveFormat::Png,
         "PNG",
         {"module_png_image_LOGO.png", "module_cursor_1.png", "module_bitmap_5.png",
          "module_icon_77.png"},
         {"300x150", "32x32", "40x20", "48x48"}},
        {GallerySaveFormat::Bmp,
         "BMP3",
         {"module_png_image_LOGO.bmp", "module_cursor_1.bmp", "module_bitmap_5.bmp",
          "module_icon_77.bmp"},
         {"300x150", "32x32", "40x20", "48x48"}},
    };
    for (const Case& c : cases) {
        TempDir out;
        const GallerySaveReport report = SaveCells(model, singles, out.path().string(), c.format);
        EXPECT_TRUE(report.problems.empty()) << report.problems.front();
        ASSERT_EQ(report.written.size(), c.files.size());
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(report.written[i], out.file(c.files[i]).string());
            std::string seen = test::capture(std::string(identify) + " -format '%m %wx%h ' " +
                                             test::quoted(report.written[i]));
            if (!seen.empty()) seen.pop_back();
            EXPECT_EQ(seen, c.magick + " " + c.frames[i]) << c.files[i];
        }
        EXPECT_EQ(test::folderEntries(out.path()).size(), c.files.size());
    }
    // Cell 3 is the bitmap: a single image still gives clipboard PNG bytes.
    const std::vector<std::uint8_t> png = CellPngBytes(model, model.cells()[3]);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    // Only an icon with frames becomes a hicolor set; a bitmap says why not.
    TempDir out;
    const GallerySaveReport hicolor =
        SaveCellHicolor(model, model.cells()[3], out.path().string(), "x");
    EXPECT_TRUE(hicolor.written.empty());
    ASSERT_EQ(hicolor.problems.size(), 1u);
    // The problem names the cell by its caption words.
    EXPECT_NE(hicolor.problems[0].find("Bitmap 5"), std::string::npos);
}

}  // namespace
}  // namespace tess
