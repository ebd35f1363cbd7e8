// The Gallery window driven as a user would, under the offscreen platform: a windres-built
// module with known icons, a folder tree with unreadable and malformed files, each filter,
// selections by mouse and keyboard, the three save formats read back by ImageMagick, the
// clipboard, the drag's data and a scan stopped half-way.
#include "gallery/form_gallery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <string>
#include <vector>

#include "app/util_funcs.h"
#include "extraction/scan_runner.h"
#include "gallery/gallery_list_model.h"
#include "gallery/gallery_picture_cache.h"
#include "gallery/gallery_scan.h"
#include "imaging/test_images.h"
#include "mainwindow/form_tessarine.h"
#include "support/module_builder.h"
#include "support/resource_bytes.h"
#include "support/scoped_env.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/windres_module.h"
#include "widgets/shell_views.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::FrameSpec;
using test::ModuleBuilder;
using test::TempDir;

// Opaque fills in the 0xAARRGGBB layout. The checks below read them back through QColor, for
// example kBlue as QColor(0, 0, 0xCC).
constexpr std::uint32_t kRed = 0xFFCC0000;
constexpr std::uint32_t kBlue = 0xFF0000CC;

// Runs the event loop until the scan has ended and every record is in the grid.
void waitForScan(TFormGallery& form) {
    // Waits while the scan runs or while records are still waiting to move into the grid, at most
    // 3000 times 10 ms, which is about 30 seconds. Only "not running" is asserted afterwards.
    for (int i = 0; i < 3000 && (form.scan().running() || form.scan().hasRecords()); ++i)
        QTest::qWait(10);
    ASSERT_FALSE(form.scan().running());
}

// Runs the event loop until every picture asked for is drawn.
void waitForPictures(TFormGallery& form) {
    // At most 1000 times 10 ms. There is no assertion here, so a picture still pending shows up
    // later as a wrong size or a wrong colour in the test's own checks.
    for (int i = 0; i < 1000 && form.pictures().pending() > 0; ++i) QTest::qWait(10);
}

// Returns the display text of each row, in grid order. A caption holds the file name, then the
// group name, and, for a picture shared by several files, an "in N files" line, all separated by
// newlines.
QStringList captions(TFormGallery& form) {
    QStringList texts;
    GalleryListModel& model = form.listModel();
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.data(model.index(row), Qt::DisplayRole).toString();
    return texts;
}

// Asks ImageMagick's identify for "%m %wx%h " once per frame and drops the final space. A
// two-frame ICO thus reads "ICO 16x16 ICO 32x32". A file identify cannot read leaves the text
// empty, because stderr is discarded.
std::string identify(const std::string& file) {
    std::string seen = test::capture(std::string(TESS_IM_IDENTIFY) + " -format '%m %wx%h ' " +
                                     test::quoted(file) + " 2>/dev/null");
    if (!seen.empty()) seen.pop_back();
    return seen;
}

// Each test gets its own TempDir and a ScriptedDialogs object. That object records errors and
// messages and answers folder questions from the folderAnswers queue that a test fills.
class FormGalleryTest : public ::testing::Test {
  protected:
    // known.dll (windres): icon 1 red 16 and 32 pixels; icon 2 blue 48 pixels and 256 PNG.
    std::string windresModule() {
        // The empty string returned here is how every caller knows to skip the test.
        if (!test::windresAvailable()) return {};
        test::writeFile(dir.file("red.ico"),
                        test::icoFile({{16, 16, 32, 0, 0, test::dibIconImage(16, 16, 32, kRed)},
                                       {32, 32, 32, 0, 0, test::dibIconImage(32, 32, 32, kRed)}}));
        test::writeFile(dir.file("blue.ico"),
                        test::icoFile({{48, 48, 32, 0, 0, test::dibIconImage(48, 48, 32, kBlue)},
                                       {256, 256, 32, 0, 0, test::pngImage(256, 256, kBlue)}}));
        std::string error;
        // The resource script names both icon files. PE32+ output named "known" gives the
        // known.dll that the captions and tooltips expect.
        const auto built =
            test::buildWindresModule(dir, "1 ICON \"red.ico\"\n2 ICON \"blue.ico\"\n", &error,
                                     {test::PeFormat::Pe32Plus, "known"});
        // A build failure is recorded here, before the caller turns the empty return into a skip.
        EXPECT_TRUE(built) << error;
        return built ? built->string() : std::string();
    }

    // A folder tree: known.dll, copy.exe (the red picture again, and a green one),
    // sub/app.ico, a module cut short, a text named as a module and a FIFO named as one.
    std::string folderTree() {
        // The tree starts from known.dll, so having no windres means having no tree either.
        if (windresModule().empty()) return {};
        ModuleBuilder copy;
        // Group 5 repeats known.dll's red 16 and 32 pixel frames. This is the picture the grid
        // merges into "copy.exe\n5\nin 2 files".
        copy.addGroupIcon(5, {FrameSpec{16, 16, 32, kRed}, FrameSpec{32, 32, 32, kRed}});
        // A 24-pixel, 8-bit green frame, so both the minimum-size filter and the depth filter
        // leave it out.
        copy.addGroupIcon(6, {FrameSpec{24, 24, 8, 0xFF00CC00}});
        copy.writeTo(dir, "copy.exe");
        fs::create_directory(dir.file("sub"));
        test::writeFile(
            dir.file("sub/app.ico"),
            test::icoFile({{64, 64, 32, 0, 0, test::dibIconImage(64, 64, 32, 0xFF808080)}}));
        // Cutting the built bytes 8 past the root resource directory gives a module whose
        // resources end inside their directory, so it counts as malformed.
        test::PeFile cut = copy.build();
        cut.bytes.resize(cut.layout.rootDirectory + 8);
        cut.writeTo(dir.file("cut.dll"));
        test::writeFile(dir.file("bad.exe"), std::string_view("MZ and nothing more"));
        // Not a regular file: the walk passes it by, so it cannot block the scan.
        ::mkfifo(dir.file("pipe.dll").c_str(), 0600);
        // The windres inputs and outputs are removed so that only the intended files are walked.
        // Otherwise red.ico and blue.ico would show up as icon files of their own.
        for (const char* helper : {"red.ico", "blue.ico", "known.rc", "known.o"})
            fs::remove(dir.file(helper));
        return dir.path().string();
    }

    TempDir dir;
    test::ScriptedDialogs dialogs;
};

TEST_F(FormGalleryTest, GridOfAWindresModuleShowsEachIconAtTheCellSize) {
    const std::string module = windresModule();
    if (module.empty()) GTEST_SKIP() << "windres not available";
    TFormGallery form(dialogs);
    form.show();
    form.openPath(module);
    waitForScan(form);
    EXPECT_EQ(form.windowTitle().toStdString(), "Gallery - " + module);
    EXPECT_EQ(captions(form), (QStringList{"known.dll\n1", "known.dll\n2"}));
    GalleryListModel& model = form.listModel();
    EXPECT_EQ(model.data(model.index(1), Qt::ToolTipRole).toString().toStdString(),
              module + "\n48 x 48, 32 bits\n256 x 256, 32 bits, PNG");
    // Pictures fit the cell: scaled down, never up.
    for (const auto& [size, red, blue] : {std::tuple{16, 16, 16}, {64, 32, 64}, {256, 32, 256}}) {
        form.SizeSlider->setValue(size);
        // The first request for a picture only starts drawing it. The request after
        // waitForPictures returns the drawn pixmap.
        model.data(model.index(0), Qt::DecorationRole);
        model.data(model.index(1), Qt::DecorationRole);
        waitForPictures(form);
        const QPixmap redPicture = model.data(model.index(0), Qt::DecorationRole).value<QPixmap>();
        const QPixmap bluePicture = model.data(model.index(1), Qt::DecorationRole).value<QPixmap>();
        EXPECT_EQ(redPicture.width(), red) << size;
        EXPECT_EQ(bluePicture.width(), blue) << size;
        // The centre pixel shows that the scaled picture is the blue icon and not a placeholder.
        EXPECT_EQ(bluePicture.toImage().pixelColor(blue / 2, blue / 2), QColor(0, 0, 0xCC)) << size;
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(FormGalleryTest, FolderTreeCountsBadFilesAndMergesOnePictureOfTwoFiles) {
    const std::string folder = folderTree();
    if (folder.empty()) GTEST_SKIP() << "windres not available";
    TFormGallery form(dialogs);
    form.show();
    form.openPath(folder);
    waitForScan(form);
    // copy.exe's group 5 and known.dll's icon 1 hold the same red picture, so they appear once,
    // under copy.exe, with "in 2 files".
    EXPECT_EQ(captions(form),
              (QStringList{"copy.exe\n5\nin 2 files", "copy.exe\n6", "known.dll\n2", "app.ico"}));
    // The modules' single icons are counted but left out by the default kind filter.
    EXPECT_EQ(form.statusText().toStdString(),
              "6 files scanned, 9 pictures, 4 shown, 2 unreadable or malformed");
    // The two unreadable or malformed files appear only in the status count, never as error
    // dialogs.
    EXPECT_TRUE(dialogs.errors.empty());  // counted, never shown one by one
    // Not recursive: the sub-folder's icon file is left out.
    form.RecursiveCheck->setChecked(false);
    form.openPath(folder);
    waitForScan(form);
    EXPECT_EQ(captions(form).size(), 3);
}

TEST_F(FormGalleryTest, EachFilterNarrowsTheGrid) {
    const std::string folder = folderTree();
    if (folder.empty()) GTEST_SKIP() << "windres not available";
    TFormGallery form(dialogs);
    form.show();
    form.openPath(folder);
    waitForScan(form);
    const QString red = "copy.exe\n5\nin 2 files", green = "copy.exe\n6", blue = "known.dll\n2",
                  grey = "app.ico";
    struct Case {
        const char* what;
        std::function<void()> set;
        QStringList shown;
    };
    // The combo indexes stand for the choices each case's first string names. The file-name case
    // types "KNOWN" in capitals, so the text filter is expected to ignore case.
    const Case cases[] = {
        {"icon files only", [&] { form.KindCombo->setCurrentIndex(2); }, {grey}},
        {"module icons only", [&] { form.KindCombo->setCurrentIndex(1); }, {red, green, blue}},
        {"32 pixels or larger", [&] { form.MinSizeCombo->setCurrentIndex(3); }, {red, blue, grey}},
        {"a 256-pixel frame", [&] { form.Has256Check->setChecked(true); }, {blue}},
        {"24 bits or more", [&] { form.DepthCombo->setCurrentIndex(3); }, {red, blue, grey}},
        // The red picture is also in known.dll: a file name matches any of its files.
        {"file name", [&] { QTest::keyClicks(form.TextFilter, "KNOWN"); }, {red, blue}},
    };
    // Every case starts from the unfiltered grid. Each filter is reset afterwards and the four
    // pictures are checked again, so a filter left on would not pass unseen into the next case.
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(captions(form), c.shown) << c.what;
        form.KindCombo->setCurrentIndex(0);
        form.MinSizeCombo->setCurrentIndex(0);
        form.Has256Check->setChecked(false);
        form.DepthCombo->setCurrentIndex(0);
        form.TextFilter->clear();
        EXPECT_EQ(captions(form).size(), 4) << c.what;
    }
}

// A windres module with a bitmap (40 x 20, green), a cursor, a PNG image (300 x 150, red) and
// an icon no group names (48 pixels, grey), beside one group icon (blue, 32 pixels).
TEST_F(FormGalleryTest, KindFilterShowsSingleImagesThatDrawSaveCopyAndDrag) {
    if (!test::windresAvailable()) GTEST_SKIP() << "windres not available";
    test::writeFile(dir.file("app.ico"),
                    test::icoFile({{32, 32, 32, 0, 0, test::dibIconImage(32, 32, 32, kBlue)}}));
    test::writeFile(dir.file("arrow.cur"),
                    test::curFile({{32, 32, 1, 5, 6, test::dibIconImage(32, 32, 1)}}));
    test::writeFile(dir.file("pic.bmp"), test::bitmapFile(test::dibBitmap(40, 20, 24, 0xFF00CC00)));
    test::writeFile(dir.file("logo.png"), test::pngImage(300, 150, kRed));
    // A bare DIB with no icon-file header. The script below stores it under resource type 3, id
    // 77.
    test::writeFile(dir.file("lone.bin"), test::dibIconImage(48, 48, 8, 0xFF808080));
    std::string error;
    const auto module = test::buildWindresModule(
        dir,
        "APPICON ICON \"app.ico\"\nARROW CURSOR \"arrow.cur\"\n5 BITMAP \"pic.bmp\"\n"
        "LOGO PNG \"logo.png\"\n77 3 \"lone.bin\"\n",
        &error, {test::PeFormat::Pe32Plus, "art"});
    ASSERT_TRUE(module) << error;
    TFormGallery form(dialogs);
    form.show();
    form.openPath(module->string());
    waitForScan(form);
    // The expected captions for each kind: the group by its name, single resources by kind and
    // name or number.
    const QString group = "art.dll\nAPPICON", png = "art.dll\nPNG image LOGO",
                  cursor = "art.dll\nCursor 1", bitmap = "art.dll\nBitmap 5",
                  icon = "art.dll\nIcon 1", lone = "art.dll\nIcon 77";
    // By default the icons only; each kind when chosen.
    EXPECT_EQ(captions(form), QStringList{group});
    // Six pictures are found, but the default filter shows only the group icon.
    EXPECT_EQ(form.statusText().toStdString(), "1 file scanned, 6 pictures, 1 shown");
    const std::pair<const char*, QStringList> choices[] = {
        {"Icons", {icon, lone}},
        {"Cursors", {cursor}},
        {"Bitmaps", {bitmap}},
        {"PNG images", {png}},
        {"Every kind", {group, png, cursor, bitmap, icon, lone}},
    };
    // setCurrentText on a combo that cannot be edited only moves to an existing item. Checking
    // currentText afterwards proves that each choice is really listed.
    for (const auto& [choice, shown] : choices) {
        form.KindCombo->setCurrentText(choice);
        EXPECT_EQ(form.KindCombo->currentText(), choice);
        EXPECT_EQ(captions(form), shown) << choice;
    }
    GalleryListModel& model = form.listModel();
    // The loop ends on "Every kind", so the rows are group, PNG, cursor, bitmap, icon, lone. Row 1
    // is the 300 x 150 PNG image.
    EXPECT_EQ(model.data(model.index(1), Qt::ToolTipRole).toString().toStdString(),
              module->string() + "\n300 x 150, 32 bits, PNG");
    // Pictures fit the cell: scaled down, never up.
    form.SizeSlider->setValue(64);
    for (int row = 0; row < model.rowCount(); ++row)
        model.data(model.index(row), Qt::DecorationRole);
    waitForPictures(form);
    const auto pictureSize = [&](int row) {
        return model.data(model.index(row), Qt::DecorationRole).value<QPixmap>().size();
    };
    // The PNG keeps its 2:1 shape when it is shrunk into the 64-pixel cell (300 x 150 becomes 64 x
    // 32). The 32, 40 x 20 and 48 pixel pictures are smaller than the cell and keep their size.
    EXPECT_EQ(pictureSize(1), QSize(64, 32));
    EXPECT_EQ(pictureSize(2), QSize(32, 32));
    EXPECT_EQ(pictureSize(3), QSize(40, 20));
    EXPECT_EQ(pictureSize(5), QSize(48, 48));
    // The single images picked and saved in each format, read back by ImageMagick.
    QApplication::setActiveWindow(&form);
    form.Grid->setFocus();
    // Rows 1 to 3 select the PNG image, the cursor and the bitmap.
    form.Grid->selectionModel()->select(QItemSelection(model.index(1), model.index(3)),
                                        QItemSelectionModel::ClearAndSelect);
    if (test::toolPresent(TESS_IM_IDENTIFY)) {
        // The file name is the module stem, then the kind and the name in lower case with
        // underscores. Within ICO the 300 x 150 PNG becomes 256 x 128: it is scaled to a 256-pixel
        // side with its shape kept. PNG and BMP keep the full size.
        const std::pair<QAction*, std::vector<std::pair<std::string, std::string>>> saves[] = {
            {form.SaveIco1,
             {{"art_png_image_LOGO.ico", "ICO 256x128"},
              {"art_cursor_1.ico", "ICO 32x32"},
              {"art_bitmap_5.ico", "ICO 40x20"}}},
            {form.SavePng1,
             {{"art_png_image_LOGO.png", "PNG 300x150"},
              {"art_cursor_1.png", "PNG 32x32"},
              {"art_bitmap_5.png", "PNG 40x20"}}},
            {form.SaveBmp1,
             {{"art_png_image_LOGO.bmp", "BMP3 300x150"},
              {"art_cursor_1.bmp", "BMP3 32x32"},
              {"art_bitmap_5.bmp", "BMP3 40x20"}}},
        };
        for (const auto& [command, files] : saves) {
            TempDir out;
            dialogs.folderAnswers.push_back(out.path().string());
            command->trigger();
            // gtest streams the message only when the expectation fails, that is when errors is
            // not empty, so front() is read only then.
            EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
            EXPECT_EQ(test::folderEntries(out.path()).size(), files.size());
            for (const auto& [name, seen] : files)
                EXPECT_EQ(identify(out.file(name).string()), seen) << name;
        }
    }
    // The drag carries the pictures as PNG files.
    std::unique_ptr<QMimeData> data(model.mimeData(form.Grid->selectionModel()->selectedIndexes()));
    ASSERT_NE(data, nullptr);
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 3);
    EXPECT_EQ(urls[2].fileName(), "art_bitmap_5.png");
    EXPECT_EQ(QImage(urls[2].toLocalFile()).size(), QSize(40, 20));
    // Copy gives the bitmap itself, as PNG.
    form.Grid->selectionModel()->select(model.index(3), QItemSelectionModel::ClearAndSelect);
    form.Copy1->trigger();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    const QImage image = QImage::fromData(copied->data("image/png"), "PNG");
    EXPECT_EQ(image.size(), QSize(40, 20));
    EXPECT_EQ(image.pixelColor(20, 10), QColor(0, 0xCC, 0));
}

class GallerySelectionTest : public FormGalleryTest {
  protected:
    // A skip in SetUp also skips the test body, so form is never used while it is still null.
    // Activating the window and focusing the grid lets the key clicks reach the grid, and
    // processEvents applies both before the test begins.
    void SetUp() override {
        const std::string folder = folderTree();
        if (folder.empty()) GTEST_SKIP() << "windres not available";
        form = std::make_unique<TFormGallery>(dialogs);
        form->show();
        form->openPath(folder);
        waitForScan(*form);
        QApplication::setActiveWindow(form.get());
        form->Grid->setFocus();
        QApplication::processEvents();
    }

    // Mouse events for an item view go to its viewport, at the centre of the cell's visual
    // rectangle.
    void clickCell(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QRect at = form->Grid->visualRect(form->listModel().index(row));
        QTest::mouseClick(form->Grid->viewport(), Qt::LeftButton, modifiers, at.center());
    }

    std::unique_ptr<TFormGallery> form;
};

TEST_F(GallerySelectionTest, MouseAndKeyboardPickRangesSinglesAndAll) {
    // The clicks build 1 selected cell, then 0 to 2 by Shift, then 0 and 2 once Ctrl removes 1.
    // Ctrl+A then selects all four cells. A click on 3 followed by Shift+Left extends the
    // selection back to 2.
    clickCell(0);
    EXPECT_EQ(form->selectedCells().size(), 1u);
    clickCell(2, Qt::ShiftModifier);
    EXPECT_EQ(form->selectedCells().size(), 3u);
    clickCell(1, Qt::ControlModifier);
    const GalleryListModel& rows = form->listModel();
    // selectedCells gives cell numbers, not rows, so the expected values go through cellAt.
    EXPECT_EQ(form->selectedCells(), (std::vector<std::size_t>{rows.cellAt(0), rows.cellAt(2)}));
    QTest::keyClick(form->Grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form->selectedCells().size(), 4u);
    EXPECT_TRUE(form->SaveIco1->isEnabled());
    clickCell(3);
    QTest::keyClick(form->Grid, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(form->selectedCells(), (std::vector<std::size_t>{rows.cellAt(2), rows.cellAt(3)}));
}

TEST_F(GallerySelectionTest, SelectionSavesInEachFormatForAnIndependentReader) {
    if (!test::toolPresent(TESS_IM_IDENTIFY)) GTEST_SKIP() << "ImageMagick identify not installed";
    QTest::keyClick(form->Grid, Qt::Key_A, Qt::ControlModifier);
    struct Case {
        QAction* command;
        std::vector<std::pair<std::string, std::string>> files;  // name, identify's view
    };
    // ICO keeps every frame of a picture (copy_5 holds 16 and 32). PNG and BMP take only the
    // largest frame. Names are the file stem, then the group name. The icon file's picture keeps
    // just its stem, "app".
    const Case cases[] = {
        {form->SaveIco1,
         {{"copy_5.ico", "ICO 16x16 ICO 32x32"},
          {"copy_6.ico", "ICO 24x24"},
          {"known_2.ico", "ICO 48x48 ICO 256x256"},
          {"app.ico", "ICO 64x64"}}},
        {form->SavePng1,
         {{"copy_5.png", "PNG 32x32"},
          {"copy_6.png", "PNG 24x24"},
          {"known_2.png", "PNG 256x256"},
          {"app.png", "PNG 64x64"}}},
        {form->SaveBmp1,
         {{"copy_5.bmp", "BMP3 32x32"},
          {"copy_6.bmp", "BMP3 24x24"},
          {"known_2.bmp", "BMP3 256x256"},
          {"app.bmp", "BMP3 64x64"}}},
    };
    for (const Case& c : cases) {
        TempDir out;
        dialogs.folderAnswers.push_back(out.path().string());
        c.command->trigger();
        // The same guard as above: front() is read only when errors holds something.
        EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
        EXPECT_EQ(dialogs.messages.back(), "4 files saved in \"" + out.path().string() + "\".");
        EXPECT_EQ(test::folderEntries(out.path()).size(), c.files.size());
        for (const auto& [name, seen] : c.files)
            EXPECT_EQ(identify(out.file(name).string()), seen) << name;
    }
    // Cancelled: nothing is asked after the folder, nothing written.
    const std::size_t messages = dialogs.messages.size();
    form->SavePng1->trigger();
    EXPECT_EQ(dialogs.messages.size(), messages);
}

TEST_F(GallerySelectionTest, CopyPutsTheLargestFrameOnTheClipboardAsPng) {
    // Row 2 is known.dll's icon 2. Copy must pick its 256 frame over the 48 one.
    clickCell(2);  // known.dll's blue icon, 48 and 256 pixels
    form->Copy1->trigger();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat("image/png"));
    const QByteArray png = data->data("image/png");
    // The data must begin with PNG's signature bytes, not just decode as some image.
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    const QImage image = QImage::fromData(png, "PNG");
    EXPECT_EQ(image.size(), QSize(256, 256));
    EXPECT_EQ(image.pixelColor(128, 128), QColor(0, 0, 0xCC));
}

TEST_F(GallerySelectionTest, DragCarriesTheSelectedPicturesAsPngFiles) {
    // Rows 1 and 3 are copy.exe's green group 6 and sub/app.ico. Their files are named in the same
    // stem and group form used for saving.
    clickCell(1);
    clickCell(3, Qt::ControlModifier);
    GalleryListModel& model = form->listModel();
    // The drag offers only a URI list, so pictures leave the window as files and not as raw image
    // data.
    EXPECT_EQ(model.mimeTypes(), QStringList{"text/uri-list"});
    // The data the view's drag takes: the model's mimeData for the selected indexes.
    std::unique_ptr<QMimeData> data(
        model.mimeData(form->Grid->selectionModel()->selectedIndexes()));
    ASSERT_NE(data, nullptr);
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].fileName(), "copy_6.png");
    EXPECT_EQ(urls[1].fileName(), "app.png");
    for (const QUrl& url : urls) {
        ASSERT_TRUE(url.isLocalFile());
        const QImage image(url.toLocalFile());
        EXPECT_FALSE(image.isNull()) << url.toLocalFile().toStdString();
    }
    EXPECT_EQ(QImage(urls[1].toLocalFile()).size(), QSize(64, 64));
}

TEST_F(GallerySelectionTest, UseAsApplicationIconWritesTheHicolorSet) {
    clickCell(2);
    TempDir out;
    dialogs.folderAnswers.push_back(out.path().string());
    // The answered folder becomes the root of the set: one PNG per size, at
    // SIZExSIZE/apps/NAME.png, for the seven sizes listed.
    form->UseAsAppIcon1->trigger();
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(test::filesBelow(out.path()),
              (std::set<std::string>{"16x16/apps/known_2.png", "24x24/apps/known_2.png",
                                     "32x32/apps/known_2.png", "48x48/apps/known_2.png",
                                     "64x64/apps/known_2.png", "128x128/apps/known_2.png",
                                     "256x256/apps/known_2.png"}));
}

TEST_F(FormGalleryTest, ScanStoppedHalfWayShowsWholeFilesAndSaysSo) {
    // Many modules, each with two pictures of its own.
    constexpr int kModules = 600;
    // The fills are i * 2 + 1 and that value plus 0x10000. For i = 0 this gives 0xFF000001 and
    // 0xFF010001. Every module's two pictures therefore differ from each other and from every
    // other module's, so no cells are merged across files. The names m1000 to m1599 all have the
    // same length.
    for (int i = 0; i < kModules; ++i) {
        ModuleBuilder m;
        const auto fill = static_cast<std::uint32_t>(0xFF000000 | (i * 2 + 1));
        m.addGroupIcon(1, {FrameSpec{32, 32, 32, fill}});
        m.addGroupIcon(2, {FrameSpec{32, 32, 32, fill + 0x10000}});
        m.writeTo(dir, "m" + std::to_string(1000 + i) + ".dll");
    }
    TFormGallery form(dialogs);
    form.show();
    form.openPath(dir.path().string());
    // Stop is clicked as soon as a first file is counted, up to about one second, so the scan is
    // caught part way through.
    for (int i = 0; i < 1000 && form.listModel().gallery().filesScanned() == 0; ++i)
        QTest::qWait(1);
    QTest::mouseClick(form.StopButton, Qt::LeftButton);
    waitForScan(form);
    const GalleryModel& gallery = form.listModel().gallery();
    EXPECT_GT(gallery.filesScanned(), 0u);
    EXPECT_LT(gallery.filesScanned(), static_cast<std::uint64_t>(kModules));
    // Every file shown is shown whole: both of its group icons and their two single icons.
    EXPECT_EQ(gallery.cells().size(), 4 * gallery.files().size());
    EXPECT_NE(form.statusText().toStdString().find("Stopped before the end"), std::string::npos)
        << form.statusText().toStdString();
    // Stop is turned off once the scan has ended.
    EXPECT_FALSE(form.StopButton->isEnabled());
}

TEST_F(FormGalleryTest, ViewGalleryOfTheMainWindowOpensOnTheSelectedModuleOrTheFolder) {
    // A scratch home with Desktop and Documents folders, where the settings file below is placed.
    test::ScratchHome home;
    fs::create_directories(home.path() / "Desktop");
    fs::create_directories(home.path() / "Documents");
    // Each line is passed through InvertText before it is written. The file's path is handed to
    // FormContext below.
    test::writeFile(dir.file("vantrel.dll"), InvertText("[SYSTEM]") + "\r\n" +
                                                 InvertText("Name=Tessarine Test") + "\r\n" +
                                                 InvertText("Version=1.0") + "\r\n");
    TempDir modules;
    ModuleBuilder m;
    m.addGroupIcon(3, {FrameSpec{32, 32, 32, kRed}});
    const std::string module = m.writeTo(modules, "one.dll").string();
    m.writeTo(modules, "two.dll");
    const fs::path ini = home.path() / ".config" / "Tessarine" / "Tessarine.ini";
    fs::create_directories(ini.parent_path());
    // StartupFolder points the main window's file list at the folder that holds one.dll and
    // two.dll.
    test::writeFile(ini, "[Form Main]\nStartupFolder=" + modules.path().string() + "\n");
    TFormTessarine form(FormContext{&dialogs, "Tessarine Test", dir.file("vantrel.dll").string()});
    form.showAsStored();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // Triggers Gallery1 and takes the newest gallery window among the main window's children,
    // after its scan has ended. It returns null if no gallery was opened.
    const auto openedGallery = [&]() -> TFormGallery* {
        form.Gallery1->trigger();
        const auto galleries = form.findChildren<TFormGallery*>();
        if (galleries.isEmpty()) return nullptr;
        TFormGallery* gallery = galleries.back();
        waitForScan(*gallery);
        return gallery;
    };
    // With a module selected, the gallery opens on that file alone.
    ASSERT_TRUE(form.ShellListView1->selectPath(module));
    TFormGallery* gallery = openedGallery();
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(gallery->windowTitle().toStdString(), "Gallery - " + module);
    EXPECT_EQ(captions(*gallery), QStringList{"one.dll\n3"});
    gallery->close();  // deleted when closed
    // The window is deleted through a deferred deletion, and processEvents lets it run. The next
    // lookup therefore finds only the new gallery.
    QApplication::processEvents();

    // With nothing selected the gallery opens on the listed folder. The two identical modules
    // merge into one cell, "in 2 files".
    form.ShellListView1->clearSelection();
    gallery = openedGallery();
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(gallery->windowTitle().toStdString(), "Gallery - " + modules.path().string());
    EXPECT_EQ(captions(*gallery), QStringList{"one.dll\n3\nin 2 files"});
}

}  // namespace
}  // namespace tess
