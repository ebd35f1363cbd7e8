// The icon viewer driven through its real widgets on the offscreen platform: first open,
// settings round trip, the frames of a 4-frame icon with stepping both ways, a file of
// frame count 0, colour texts and backgrounds, the view-style popup, and the main window
// opening it at the module's group-icon folder after a Save All.
#include "viewer/form_view_icons.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/util_funcs.h"
#include "extraction/extraction_engine.h"
#include "extraction/start_arguments.h"
#include "mainwindow/form_tessarine.h"
#include "platform/ini_file.h"
#include "platform/known_folders.h"
#include "support/module_builder.h"
#include "support/resource_bytes.h"
#include "support/scoped_env.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "widgets/dialogs.h"
#include "widgets/preview_view.h"
#include "widgets/shell_views.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

std::string str(const QString& s) {
    return s.toStdString();
}

// Runs `inspect` on the modal window a command opens, once it is shown; `inspect` closes
// it. A window that never closes is rejected after 10 seconds, so a fault cannot hang.
void whenModal(std::function<void(QWidget*)> inspect) {
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            inspect(modal);
            if (modal->isVisible()) {
                ADD_FAILURE() << "the modal window stayed open";
                if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            }
        } else if (clock->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window appeared";
        }
    });
    timer->start();
}

// Four frames of different sizes and depths: 16 x 16 32-bit half-transparent red,
// 24 x 24 24-bit green, 32 x 32 8-bit blue, 48 x 48 4-bit (a 16-colour palette).
test::ByteVec fourFrameIcon() {
    return test::icoFile({
        {16, 16, 32, 0, 0, test::dibIconImage(16, 16, 32, 0x80FF0000)},
        {24, 24, 24, 0, 0, test::dibIconImage(24, 24, 24, 0xFF00FF00)},
        {32, 32, 8, 0, 0, test::dibIconImage(32, 32, 8, 0xFF0000FF)},
        {48, 48, 4, 0, 0, test::dibIconImage(48, 48, 4, 0xFF000080)},
    });
}

// A bitmap file: 14-byte file header ("BM", file size, two reserved words, pixel offset)
// before a 40-byte-header 24-bit DIB. Named .ico, its header's bytes 4-5 (the high half of
// the file size) read as a frame count of 0.
test::ByteVec bitmapFile(int width, int height) {
    return test::bitmapFile(test::dibBitmap(width, height, 24, 0xFF204080));
}

class ViewerTest : public ::testing::Test {
  protected:
    ViewerTest() {
        fs::create_directories(m_home.path() / "Desktop");
        fs::create_directories(m_home.path() / "Documents");
    }

    std::string iniPath() const {
        return (m_home.path() / ".config" / "Tessarine" / "ViewIcons.ini").string();
    }
    void writeIni(const std::string& text) {
        fs::create_directories(fs::path(iniPath()).parent_path());
        test::writeFile(iniPath(), text);
    }
    std::string folder(const std::string& name) {
        const fs::path p = m_files.path() / name;
        fs::create_directories(p);
        return p.string();
    }
    std::string file(const std::string& name, const test::ByteVec& bytes) {
        test::writeFile(m_files.file(name), bytes);
        return m_files.str(name);
    }

    std::unique_ptr<TFormViewIcons> openViewer(QWidget* owner = nullptr) {
        auto viewer = std::make_unique<TFormViewIcons>(m_dialogs, owner);
        viewer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
        return viewer;
    }
    // A viewer open at the folder of `path` with `path` chosen in its file list.
    std::unique_ptr<TFormViewIcons> viewerOn(const std::string& path) {
        auto viewer = openViewer();
        EXPECT_TRUE(viewer->openAtFolder(fs::path(path).parent_path().string()));
        EXPECT_TRUE(viewer->ShellListView1->selectPath(path));
        EXPECT_TRUE(listed(*viewer));
        return viewer;
    }

    // Waits until every frame of the chosen file has its row.
    static bool listed(const TFormViewIcons& v) {
        return QTest::qWaitFor([&] { return v.framesListed(); }, 10000);
    }
    static int selectedRow(const TFormViewIcons& v) {
        const auto rows = v.ListViewFrames1->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.front().row();
    }

    test::ScratchHome m_home;
    TempDir m_files;
    test::ScriptedDialogs m_dialogs;
};

// ---------------------------------------------------------------------------------------
// Opening and settings

TEST_F(ViewerTest, FirstOpenWithoutSettingsUsesDefaultsAndWritesThemBack) {
    const std::string desktop = (m_home.path() / "Desktop").string();
    {
        auto v = openViewer();
        // At least the described 940 pixels, and wide enough for the status panels when
        // the screen allows.
        EXPECT_EQ(v->height(), 475);
        EXPECT_GE(v->width(), 940);
        EXPECT_EQ(v->minimumSize(), QSize(852, 299));
        EXPECT_FALSE(v->isMaximized());
        EXPECT_EQ(v->ShellTreeView1->selectedFolder(), desktop);
        EXPECT_EQ(v->LastFolder, desktop);
        EXPECT_EQ(str(v->windowTitle()), "View Icons- " + desktop);
        EXPECT_EQ(v->ShellListView1->viewStyle(), ViewStyle::Icon);
        EXPECT_TRUE(v->Icon1->isChecked());
        EXPECT_EQ(str(v->Zoom1->currentText()), "100%");
        EXPECT_EQ(str(v->Zoom1->toolTip()), "Zoom");
        EXPECT_EQ(v->Zoom1->count(), 7);
        EXPECT_EQ(str(v->Frame1->text()), "Frame:");
        EXPECT_EQ(str(v->Frames1->text()), "Frames:");
        EXPECT_EQ(str(v->Dimensions1->text()), "Dimensions:");
        EXPECT_EQ(str(v->Colors1->text()), "Colors:");
        EXPECT_EQ(str(v->IncFrame1->toolTip()), "View next frame");
        EXPECT_EQ(str(v->DecFrame1->toolTip()), "View previous frame");
        EXPECT_EQ(str(v->Ok1->text()), "OK");
        EXPECT_EQ(v->ListViewFrames1->columnCount(), 3);
        EXPECT_EQ(str(v->ListViewFrames1->horizontalHeaderItem(0)->text()), "#");
        EXPECT_EQ(str(v->ListViewFrames1->horizontalHeaderItem(1)->text()), "Dimensions");
        EXPECT_EQ(str(v->ListViewFrames1->horizontalHeaderItem(2)->text()), "Colors");
        EXPECT_EQ(v->ListViewFrames1->columnWidth(0), 30);
        for (int i = 0; i < TFormViewIcons::kStatusPanels; ++i)
            EXPECT_EQ(v->StatusPanels[static_cast<std::size_t>(i)]->width(),
                      TFormViewIcons::kPanelWidths[static_cast<std::size_t>(i)]);
        EXPECT_EQ(str(v->panelText(0)), desktop);
        // "OK" closes the window with the OK result.
        QTest::mouseClick(v->Ok1, Qt::LeftButton);
        EXPECT_EQ(v->result(), QDialog::Accepted);
        EXPECT_FALSE(v->isVisible());
    }
    const IniFile ini(iniPath());
    EXPECT_GE(ini.readInteger("ViewIcons", "Width", 0), 940);
    EXPECT_EQ(ini.readInteger("ViewIcons", "Height", 0), 475);
    EXPECT_EQ(ini.readInteger("ViewIcons", "State", -1), 0);
    EXPECT_EQ(ini.readString("ViewIcons", "StartupFolder", ""), desktop);
    EXPECT_TRUE(m_dialogs.errors.empty());
}

// The panels keep their widths and never run into each other or past the window; a
// size text longer than its panel is shortened in the middle, not cut at its end.
TEST_F(ViewerTest, StatusPanelsKeepTheirWidthsAndNeverOverlap) {
    auto v = openViewer();
    for (const int width : {852, 940, 1000}) {
        SCOPED_TRACE(width);
        v->resize(width, 475);
        QApplication::processEvents();
        int right = -1;
        int shown = 0;
        for (int i = 0; i < TFormViewIcons::kStatusPanels; ++i) {
            const QLabel* panel = v->StatusPanels[static_cast<std::size_t>(i)];
            EXPECT_EQ(panel->width(), TFormViewIcons::kPanelWidths[static_cast<std::size_t>(i)]);
            if (!panel->isVisible()) continue;
            ++shown;
            const QRect r(panel->mapTo(v.get(), QPoint(0, 0)), panel->size());
            EXPECT_TRUE(v->rect().contains(r)) << i;
            EXPECT_GT(r.left(), right) << i;
            right = r.right();
        }
        EXPECT_GE(shown, width >= 1000 ? TFormViewIcons::kStatusPanels : 5);
    }
    // "1,280 pixels x 1,280 pixels" is wider than panel 2: both of its ends stay on show.
    QLabel* panel = v->StatusPanels[2];
    panel->setText(QStringLiteral("1,280 pixels x 1,280 pixels"));
    QApplication::processEvents();
    EXPECT_EQ(panel->text(), QStringLiteral("1,280 pixels x 1,280 pixels"));
    const QImage shot = panel->grab().toImage();
    const QColor background = shot.pixelColor(shot.width() - 3, 2);
    int lastInk = 0;
    for (int x = 0; x < shot.width() - 2; ++x)
        for (int y = 2; y < shot.height() - 2; ++y)
            if (shot.pixelColor(x, y) != background) lastInk = std::max(lastInk, x);
    EXPECT_LT(lastInk, shot.width() - 2);
}

TEST_F(ViewerTest, SettingsRoundTripKeepsPlaceFolderAndMaximisedState) {
    const std::string start = folder("start");
    writeIni("[ViewIcons]\nLeft=40\nTop=30\nWidth=900\nHeight=420\nState=2\nStartupFolder=" +
             start + "\n");
    {
        auto v = openViewer();
        EXPECT_TRUE(v->isMaximized());
        EXPECT_EQ(v->ShellTreeView1->selectedFolder(), start);
        EXPECT_EQ(v->normalGeometry().size(), QSize(900, 420));
    }
    const IniFile ini(iniPath());
    EXPECT_EQ(ini.readInteger("ViewIcons", "State", -1), 2);
    EXPECT_EQ(ini.readInteger("ViewIcons", "Width", 0), 900);
    EXPECT_EQ(ini.readInteger("ViewIcons", "Height", 0), 420);
    EXPECT_EQ(ini.readString("ViewIcons", "StartupFolder", ""), start);

    // A normal window at a stored place stays there; a folder chosen in the tree is the
    // next start folder.
    writeIni("[ViewIcons]\nLeft=40\nTop=30\nWidth=900\nHeight=420\nState=0\nStartupFolder=" +
             start + "\n");
    const std::string other = folder("other");
    {
        auto v = openViewer();
        EXPECT_FALSE(v->isMaximized());
        EXPECT_EQ(v->pos(), QPoint(40, 30));
        ASSERT_TRUE(v->ShellTreeView1->navigateTo(other));
    }
    EXPECT_EQ(IniFile(iniPath()).readString("ViewIcons", "StartupFolder", ""), other);
    EXPECT_EQ(IniFile(iniPath()).readInteger("ViewIcons", "Left", 0), 40);
}

TEST_F(ViewerTest, MissingStartupFolderIsIgnored) {
    writeIni("[ViewIcons]\nStartupFolder=" + m_files.str("gone") + "\n");
    auto v = openViewer();
    EXPECT_EQ(v->ShellTreeView1->selectedFolder(), "");
    EXPECT_EQ(v->LastFolder, "");
    EXPECT_TRUE(m_dialogs.errors.empty());
}

// ---------------------------------------------------------------------------------------
// Frames

TEST_F(ViewerTest, FourFrameIconListsRowsAndStepsBothWaysWithWrapAround) {
    const std::string path = file("four.ico", fourFrameIcon());
    auto v = viewerOn(path);

    ASSERT_EQ(v->ListViewFrames1->rowCount(), 4);
    const char* rows[][3] = {{"1", "16 x 16", "RGBA 32 bit"},
                             {"2", "24 x 24", "RGB 24 bit"},
                             {"3", "32 x 32", "RGB 8 bit"},
                             {"4", "48 x 48", "RGB 4 bit"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(str(v->ListViewFrames1->item(r, c)->text()), rows[r][c]) << r << "," << c;
    EXPECT_EQ(str(v->windowTitle()), " View Icons- " + path);
    EXPECT_EQ(str(v->Frames1->text()), "Frames: 4");
    EXPECT_EQ(str(v->Frame1->text()), "Frame: 1");
    EXPECT_EQ(str(v->Dimensions1->text()), "Dimensions: 16 x 16");
    EXPECT_EQ(str(v->Colors1->text()), "Colors: RGBA 32 bit");
    EXPECT_EQ(v->ImageEnView1->image().width(), 16);
    EXPECT_EQ(selectedRow(*v), 0);
    EXPECT_EQ(v->CurrentFrameIndex, 0);
    EXPECT_TRUE(v->IncFrame1->isVisible());
    EXPECT_TRUE(v->DecFrame1->isVisible());
    EXPECT_EQ(str(v->panelText(0)), m_files.path().string());
    EXPECT_EQ(str(v->panelText(1)), "four.ico");
    EXPECT_EQ(str(v->panelText(2)), "16 pixels x 16 pixels");
    EXPECT_EQ(str(v->panelText(3)), "RGBA 32 bit");

    // Each step: the frame shown, the labels, the selected row and the current index agree.
    auto expectFrame = [&](int k, int width, const char* colours) {
        EXPECT_EQ(v->CurrentFrameIndex, k);
        EXPECT_EQ(selectedRow(*v), k);
        EXPECT_EQ(v->ListViewFrames1->currentRow(), k);
        EXPECT_EQ(str(v->Frame1->text()), "Frame: " + std::to_string(k + 1));
        EXPECT_EQ(v->ImageEnView1->image().width(), width);
        EXPECT_EQ(str(v->Colors1->text()), std::string("Colors: ") + colours);
        EXPECT_EQ(str(v->panelText(3)), colours);
    };
    QTest::mouseClick(v->IncFrame1, Qt::LeftButton);
    expectFrame(1, 24, "RGB 24 bit");
    QTest::mouseClick(v->IncFrame1, Qt::LeftButton);
    QTest::mouseClick(v->IncFrame1, Qt::LeftButton);
    expectFrame(3, 48, "RGB 4 bit");
    EXPECT_EQ(str(v->panelText(2)), "48 pixels x 48 pixels");
    QTest::mouseClick(v->IncFrame1, Qt::LeftButton);  // next on the last: the first
    expectFrame(0, 16, "RGBA 32 bit");
    QTest::mouseClick(v->DecFrame1, Qt::LeftButton);  // previous on the first: the last
    expectFrame(3, 48, "RGB 4 bit");
    QTest::mouseClick(v->DecFrame1, Qt::LeftButton);
    expectFrame(2, 32, "RGB 8 bit");
}

// What a person does in each view style: a click, a double click and the arrow keys on
// an item list its frames and show the first, as the report view always did.
TEST_F(ViewerTest, EveryViewStyleListsTheFramesOfAFileChosenByMouseOrKeys) {
    const std::string first = file("a_four.ico", fourFrameIcon());
    const std::string second = file("b_single.bmp", bitmapFile(5, 5));
    // The view-style commands return the tree to the last folder: the files' one.
    writeIni("[ViewIcons]\nStartupFolder=" + m_files.path().string() + "\n");
    auto v = openViewer();
    QAbstractItemModel* model = v->ShellListView1->fileSystemModel();
    const auto indexOf = [&](const std::string& path) {
        return v->ShellListView1->fileSystemModel()->index(QString::fromStdString(path));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(indexOf(m_files.path().string())) == 2; }));
    const std::pair<QAction*, const char*> styles[] = {
        {v->Icon1, "Icon"}, {v->SmallIcon1, "Small Icon"}, {v->List1, "List"}, {v->Report1, "Report"}};
    for (const auto& [action, name] : styles) {
        SCOPED_TRACE(name);
        action->trigger();
        QAbstractItemView* view = v->ShellListView1->currentView();
        v->ShellListView1->clearSelection();
        v->ListViewFrames1->setRowCount(0);
        QRect rect;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            rect = view->visualRect(indexOf(first));
            return rect.isValid() && !rect.isEmpty();
        }));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        EXPECT_EQ(v->ShellListView1->selectedPath(), first);
        EXPECT_TRUE(listed(*v));
        EXPECT_EQ(v->ListViewFrames1->rowCount(), 4);
        EXPECT_EQ(v->ImageEnView1->image().width(), 16);
        EXPECT_EQ(str(v->Frames1->text()), "Frames: 4");

        QTest::keyClick(view, Qt::Key_Down);
        if (v->ShellListView1->selectedPath() == first) QTest::keyClick(view, Qt::Key_Right);
        EXPECT_EQ(v->ShellListView1->selectedPath(), second);
        EXPECT_EQ(v->ListViewFrames1->rowCount(), 1);
        EXPECT_EQ(v->ImageEnView1->image().width(), 5);

        // A double click: the press and release of the first click, then the second.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        EXPECT_EQ(v->ShellListView1->selectedPath(), first);
        EXPECT_TRUE(listed(*v));
        EXPECT_EQ(v->ListViewFrames1->rowCount(), 4);
        EXPECT_EQ(str(v->panelText(1)), "a_four.ico");
    }
    EXPECT_TRUE(m_dialogs.errors.empty());
}

// The icon view draws each icon file as its own picture: the frame that best fits the
// view's 32-pixel cells (here the opaque blue 32 x 32 one, not the red 16 x 16 or the
// green 48 x 48), decoded apart from the event loop.
TEST_F(ViewerTest, IconViewShowsEachIconFileAsItsOwnPicture) {
    const std::string path = file("blue.ico", test::icoFile({
        {16, 16, 32, 0, 0, test::dibIconImage(16, 16, 32, 0xFFFF0000)},
        {32, 32, 32, 0, 0, test::dibIconImage(32, 32, 32, 0xFF0000FF)},
        {48, 48, 32, 0, 0, test::dibIconImage(48, 48, 32, 0xFF00FF00)},
    }));
    writeIni("[ViewIcons]\nStartupFolder=" + m_files.path().string() + "\n");
    auto v = openViewer();
    ASSERT_EQ(v->ShellListView1->viewStyle(), ViewStyle::Icon);
    QListView* view = v->ShellListView1->iconView();
    const QModelIndex index =
        v->ShellListView1->fileSystemModel()->index(QString::fromStdString(path));
    const auto bluePixels = [&] {
        const QRect cell = view->visualRect(index);
        if (cell.isEmpty()) return 0;
        const QImage shot = view->viewport()->grab(cell).toImage();
        int blue = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                blue += shot.pixelColor(x, y) == QColor(0, 0, 255);
        return blue;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return bluePixels() >= 32 * 32; }, 10000)) << bluePixels();
    // The name is not shortened when its cell has room for it.
    EXPECT_GE(view->visualRect(index).width(), view->fontMetrics().horizontalAdvance("blue.ico"));
}

// A file of many large frames: the first frame is on show and listed as soon as the file
// is chosen, before the other frames are decoded; their rows follow from the event loop.
TEST_F(ViewerTest, FirstFrameShowsBeforeTheOtherFramesAreDecoded) {
    constexpr int kFrames = 300;
    std::vector<test::IconFileFrame> frames;
    for (int k = 0; k < kFrames; ++k)
        frames.push_back({256, 256, 32, 0, 0, test::dibIconImage(256, 256, 32, 0xFF000000u + static_cast<std::uint32_t>(k))});
    const std::string path = file("many.ico", test::icoFile(frames));
    auto v = openViewer();
    ASSERT_TRUE(v->openAtFolder(m_files.path().string()));
    ASSERT_TRUE(v->ShellListView1->selectPath(path));
    EXPECT_EQ(v->ImageEnView1->image().width(), 256);
    EXPECT_EQ(str(v->Frames1->text()), "Frames: 300");
    EXPECT_EQ(str(v->Frame1->text()), "Frame: 1");
    EXPECT_LT(v->ListViewFrames1->rowCount(), kFrames);
    EXPECT_GE(v->ListViewFrames1->rowCount(), 1);
    ASSERT_TRUE(listed(*v));
    ASSERT_EQ(v->ListViewFrames1->rowCount(), kFrames);
    EXPECT_EQ(str(v->ListViewFrames1->item(kFrames - 1, 0)->text()), "300");
    EXPECT_EQ(str(v->ListViewFrames1->item(kFrames - 1, 1)->text()), "256 x 256");
    EXPECT_EQ(selectedRow(*v), 0);
}

TEST_F(ViewerTest, ThirtyTwoAndTwentyFourBitFramesTheirColourTextsAndBackgrounds) {
    const std::string path = file("four.ico", fourFrameIcon());
    auto v = viewerOn(path);
    const QColor face = v->palette().color(QPalette::Button);
    const QColor window = v->palette().color(QPalette::Base);

    // Choosing the file shows frame 0 (32-bit) on a button-face chessboard of 8 pixels.
    EXPECT_TRUE(v->ImageEnView1->chessboard());
    EXPECT_EQ(v->ImageEnView1->chessboardSquare(), 8);
    EXPECT_EQ(v->ImageEnView1->background(), face);
    QImage shot = v->ImageEnView1->viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(1, 1)), face);
    EXPECT_EQ(QColor(shot.pixel(9, 1)),
              QColor(255 - face.red(), 255 - face.green(), 255 - face.blue()));

    // The user choosing row 2 (24-bit): solid window colour.
    const QRect row1 = v->ListViewFrames1->visualRect(v->ListViewFrames1->model()->index(1, 1));
    QTest::mouseClick(v->ListViewFrames1->viewport(), Qt::LeftButton, {}, row1.center());
    EXPECT_EQ(v->CurrentFrameIndex, 1);
    EXPECT_EQ(str(v->Frame1->text()), "Frame: 2");
    EXPECT_EQ(str(v->Colors1->text()), "Colors: RGB 24 bit");
    EXPECT_FALSE(v->ImageEnView1->chessboard());
    EXPECT_EQ(v->ImageEnView1->background(), window);
    shot = v->ImageEnView1->viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(1, 1)), window);
    EXPECT_EQ(QColor(shot.pixel(shot.rect().center())), QColor(0, 255, 0));

    // The user choosing row 1 (32-bit): squares of 4.
    const QRect row0 = v->ListViewFrames1->visualRect(v->ListViewFrames1->model()->index(0, 1));
    QTest::mouseClick(v->ListViewFrames1->viewport(), Qt::LeftButton, {}, row0.center());
    EXPECT_EQ(v->CurrentFrameIndex, 0);
    EXPECT_TRUE(v->ImageEnView1->chessboard());
    EXPECT_EQ(v->ImageEnView1->chessboardSquare(), 4);
    EXPECT_EQ(v->ImageEnView1->background(), face);

    // Stepping back onto it draws squares of 8 again.
    QTest::mouseClick(v->IncFrame1, Qt::LeftButton);
    QTest::mouseClick(v->DecFrame1, Qt::LeftButton);
    EXPECT_EQ(v->CurrentFrameIndex, 0);
    EXPECT_EQ(v->ImageEnView1->chessboardSquare(), 8);
}

TEST_F(ViewerTest, FileOfFrameCountZeroIsLoadedOnceWithoutStepButtons) {
    const std::string bitmap = file("picture.ico", bitmapFile(8, 6));
    auto v = viewerOn(bitmap);
    EXPECT_EQ(str(v->windowTitle()), "Icon Viewer- " + bitmap);
    ASSERT_EQ(v->ListViewFrames1->rowCount(), 1);
    EXPECT_EQ(str(v->ListViewFrames1->item(0, 0)->text()), "1");
    EXPECT_EQ(str(v->ListViewFrames1->item(0, 1)->text()), "8 x 6");
    EXPECT_EQ(str(v->ListViewFrames1->item(0, 2)->text()), "RGB 24 bit");
    EXPECT_EQ(str(v->Frames1->text()), "Frames: 1");
    EXPECT_EQ(str(v->Frame1->text()), "Frame: 1");
    EXPECT_EQ(v->ImageEnView1->image().width(), 8);
    EXPECT_FALSE(v->IncFrame1->isVisible());
    EXPECT_FALSE(v->DecFrame1->isVisible());

    // A single-frame file brings the buttons back; stepping keeps frame 1.
    const std::string single = file("single.bmp", bitmapFile(5, 5));
    ASSERT_TRUE(v->ShellListView1->selectPath(single));
    EXPECT_EQ(str(v->windowTitle()), " View Icons- " + single);
    EXPECT_TRUE(v->IncFrame1->isVisible());
    QTest::mouseClick(v->IncFrame1, Qt::LeftButton);
    QTest::mouseClick(v->DecFrame1, Qt::LeftButton);
    EXPECT_EQ(v->CurrentFrameIndex, 0);
    EXPECT_EQ(str(v->Frame1->text()), "Frame: 1");
    EXPECT_EQ(v->ImageEnView1->image().width(), 5);
    EXPECT_TRUE(m_dialogs.errors.empty());
}

TEST_F(ViewerTest, UnreadableFilesAreReportedAndTheViewerStaysUsable) {
    const std::string shortIcon = file("short.ico", test::ByteVec{0, 0, 1});
    const std::string text = file("notes.txt", test::ByteVec{'h', 'i'});
    const std::string icon = file("four.ico", fourFrameIcon());
    auto v = viewerOn(icon);
    ASSERT_EQ(v->ImageEnView1->image().width(), 16);

    // Shorter than a header: frame count 0, the load fails; the view is cleared and says
    // why rather than showing the previous file's picture under the new name.
    ASSERT_TRUE(v->ShellListView1->selectPath(shortIcon));
    EXPECT_EQ(str(v->windowTitle()), "Icon Viewer- " + shortIcon);
    EXPECT_EQ(v->ImageEnView1->image().width(), 0);
    EXPECT_EQ(v->ListViewFrames1->rowCount(), 1);
    EXPECT_EQ(str(v->Dimensions1->text()).find("16"), std::string::npos) << str(v->Dimensions1->text());
    EXPECT_NE(str(v->Dimensions1->text()).find("image"), std::string::npos) << str(v->Dimensions1->text());

    // No image kind at all: the reason reaches the error report.
    ASSERT_TRUE(v->ShellListView1->selectPath(text));
    ASSERT_EQ(m_dialogs.errors.size(), 1u);
    EXPECT_NE(m_dialogs.errors[0].find(text), std::string::npos) << m_dialogs.errors[0];

    // A folder chosen in the list changes nothing; the next file lists as usual.
    const std::string sub = folder("sub");
    ASSERT_TRUE(v->ShellListView1->selectPath(sub));
    ASSERT_TRUE(v->ShellListView1->selectPath(icon));
    ASSERT_TRUE(listed(*v));
    EXPECT_EQ(v->ListViewFrames1->rowCount(), 4);
    EXPECT_EQ(str(v->Frames1->text()), "Frames: 4");
    ASSERT_TRUE(v->ShellListView1->selectPath(sub));
    EXPECT_EQ(v->ListViewFrames1->rowCount(), 4);
    QTest::mouseClick(v->IncFrame1, Qt::LeftButton);  // steps through the listed file
    EXPECT_EQ(v->ImageEnView1->image().width(), 24);
}

TEST_F(ViewerTest, ZoomListFitsZoomsAndLargeImagesShrink) {
    const std::string path = file("four.ico", fourFrameIcon());
    auto v = viewerOn(path);
    v->Zoom1->setCurrentIndex(0);
    EXPECT_TRUE(v->ImageEnView1->autoFit());
    EXPECT_GT(v->ImageEnView1->effectiveScale(), 1.0);  // 16 pixels fitted into the view
    v->Zoom1->setCurrentIndex(6);
    EXPECT_FALSE(v->ImageEnView1->autoFit());
    EXPECT_DOUBLE_EQ(v->ImageEnView1->effectiveScale(), 8.0);

    // An image larger than the view shrinks to fit it at 100%; a smaller zoom still applies.
    const std::string big = file("big.bmp", bitmapFile(900, 900));
    ASSERT_TRUE(v->ShellListView1->selectPath(big));
    v->Zoom1->setCurrentIndex(3);
    const QSize area = v->ImageEnView1->viewport()->size();
    const double scale = v->ImageEnView1->effectiveScale();
    EXPECT_LT(scale, 1.0);
    EXPECT_LE(900 * scale, std::max(area.width(), area.height()) + 1.0);
    v->Zoom1->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(v->ImageEnView1->effectiveScale(), std::min(0.25, scale));
}

// ---------------------------------------------------------------------------------------
// Folder browser

TEST_F(ViewerTest, ViewStylePopupReturnsTheTreeToTheLastFolder) {
    const std::string a = folder("a");
    const std::string b = folder("b");
    writeIni("[ViewIcons]\nStartupFolder=" + a + "\n");
    auto v = openViewer();
    EXPECT_EQ(v->LastFolder, a);

    // A folder reached without a key or click in the tree does not become the last one.
    ASSERT_TRUE(v->ShellTreeView1->navigateTo(b));
    EXPECT_EQ(str(v->windowTitle()), "View Icons- " + b);
    EXPECT_EQ(v->ShellListView1->folder(), b);
    v->Report1->trigger();
    EXPECT_EQ(v->ShellListView1->viewStyle(), ViewStyle::Report);
    EXPECT_TRUE(v->Report1->isChecked());
    EXPECT_FALSE(v->Icon1->isChecked());
    EXPECT_EQ(v->ShellTreeView1->selectedFolder(), a);
    EXPECT_EQ(v->StartupFolder, a);

    // A click in the tree makes its folder the last one.
    ASSERT_TRUE(v->ShellTreeView1->navigateTo(b));
    QTreeView* tree = v->ShellTreeView1;
    const QModelIndex index =
        v->ShellTreeView1->fileSystemModel()->index(QString::fromStdString(b));
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
    QApplication::processEvents();
    EXPECT_EQ(v->LastFolder, b);
    ASSERT_TRUE(v->ShellTreeView1->navigateTo(a));
    v->SmallIcon1->trigger();
    EXPECT_EQ(v->ShellListView1->viewStyle(), ViewStyle::SmallIcon);
    EXPECT_EQ(v->ShellTreeView1->selectedFolder(), b);
}

// ---------------------------------------------------------------------------------------
// Opened by the main window

class OpenedByMainWindowTest : public ViewerTest {
  protected:
    OpenedByMainWindowTest() {
        std::string plain = "[SYSTEM]\r\nName=Tessarine Test\r\nVersion=1.0\r\n";
        std::string inverted;
        for (std::size_t start = 0; start < plain.size();) {
            const std::size_t end = plain.find("\r\n", start);
            inverted += InvertText(plain.substr(start, end - start)) + "\r\n";
            start = end + 2;
        }
        test::writeFile(m_files.file("vantrel.dll"), inverted);
    }
    std::unique_ptr<TFormTessarine> mainWindowAt(const std::string& startFolder) {
        const fs::path ini = m_home.path() / ".config" / "Tessarine" / "Tessarine.ini";
        fs::create_directories(ini.parent_path());
        test::writeFile(ini, "[Form Main]\nStartupFolder=" + startFolder + "\n");
        auto form = std::make_unique<TFormTessarine>(
            FormContext{&m_dialogs, "Tessarine Test", m_files.str("vantrel.dll")});
        form->showAsStored();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
    TempDir m_modules;
};

TEST_F(OpenedByMainWindowTest, ViewOpensAtTheGroupIconFolderThatSaveAllWrote) {
    test::ModuleBuilder builder;
    builder.addGroupIcon(1, {test::FrameSpec{32, 32, 32, 0xFFFF0000}, test::FrameSpec{16, 16, 24},
                             test::FrameSpec{48, 48, 8}});
    const std::string module = builder.writeTo(m_modules, "testmod.dll").string();
    const ExtractionReport report =
        ExtractModule(module, DefaultDestinationRoot(), ExtractionKind::GroupIcons);
    ASSERT_EQ(report.filesWritten, 1);
    // Save All names the folder as the module is spelt on disk; the viewer looks for
    // "Testmod".
    const std::string groupFolder =
        (fs::path(DefaultDestinationRoot()) / "GROUPICONS" / "testmod").string();
    const std::string icon = (fs::path(groupFolder) / "Testmod_GroupIcon_1.ico").string();
    ASSERT_TRUE(fs::exists(icon));

    auto form = mainWindowAt(m_modules.path().string());
    ASSERT_TRUE(form->ShellListView1->selectPath(module));

    bool inspected = false;
    whenModal([&](QWidget* modal) {
        auto* viewer = qobject_cast<TFormViewIcons*>(modal);
        ASSERT_NE(viewer, nullptr);
        inspected = true;
        EXPECT_EQ(viewer->ShellTreeView1->selectedFolder(), groupFolder);
        EXPECT_EQ(str(viewer->windowTitle()), "View Icons- " + groupFolder);
        EXPECT_EQ(viewer->ShellListView1->folder(), groupFolder);
        // Without settings it is centred on the main window.
        EXPECT_GE(viewer->width(), 940);
        const QPoint offset = viewer->frameGeometry().center() - form->frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
        EXPECT_TRUE(viewer->ShellListView1->selectPath(icon));
        EXPECT_TRUE(listed(*viewer));
        EXPECT_EQ(viewer->ListViewFrames1->rowCount(), 3);
        EXPECT_EQ(str(viewer->Frames1->text()), "Frames: 3");
        viewer->Ok1->click();
    });
    form->View1->click();
    EXPECT_TRUE(inspected);
    // The viewer was released and wrote its settings: the group-icon folder is its next
    // start folder.
    EXPECT_EQ(IniFile(iniPath()).readString("ViewIcons", "StartupFolder", ""), groupFolder);

    // Without a selected item in the main list the viewer opens at its stored folder; the
    // menu command opens it too.
    form->ShellListView1->clearSelection();
    const std::string elsewhere = folder("elsewhere");
    writeIni("[ViewIcons]\nStartupFolder=" + elsewhere + "\n");
    inspected = false;
    whenModal([&](QWidget* modal) {
        auto* viewer = qobject_cast<TFormViewIcons*>(modal);
        ASSERT_NE(viewer, nullptr);
        inspected = true;
        EXPECT_EQ(viewer->ShellTreeView1->selectedFolder(), elsewhere);
        viewer->reject();
    });
    form->ViewIcons1->trigger();
    EXPECT_TRUE(inspected);
    EXPECT_TRUE(m_dialogs.errors.empty());
}

// `tessarine ICON.ico`: the main window hands the file to the viewer, which opens at its
// folder with the file chosen and its frames listed.
TEST_F(OpenedByMainWindowTest, IconFileOnTheCommandLineOpensTheViewerAtIt) {
    const std::string icon = file("four.ico", fourFrameIcon());
    const std::string start = folder("start");
    auto form = mainWindowAt(start);
    const StartRequest request = ParseStartArguments({"four.ico"}, m_files.path().string());
    ASSERT_EQ(request.kind, StartFileKind::Image) << request.message;

    bool inspected = false;
    whenModal([&](QWidget* modal) {
        auto* viewer = qobject_cast<TFormViewIcons*>(modal);
        ASSERT_NE(viewer, nullptr);
        inspected = true;
        // The file is chosen once the window's first events have run.
        QElapsedTimer clock;
        clock.start();
        while (viewer->ShellListView1->selectedPath() != icon && clock.elapsed() < 5000)
            QTest::qWait(10);
        EXPECT_EQ(viewer->ShellTreeView1->selectedFolder(), m_files.path().string());
        EXPECT_EQ(viewer->ShellListView1->selectedPath(), icon);
        EXPECT_TRUE(listed(*viewer));
        EXPECT_EQ(viewer->ListViewFrames1->rowCount(), 4);
        EXPECT_EQ(str(viewer->Frames1->text()), "Frames: 4");
        EXPECT_EQ(viewer->ImageEnView1->image().width(), 16);
        viewer->Ok1->click();
    });
    form->OpenStartFile(request);
    EXPECT_TRUE(inspected);
    // The main window went to the file's folder too.
    EXPECT_EQ(form->ShellTreeView1->selectedFolder(), m_files.path().string());
    EXPECT_TRUE(m_dialogs.errors.empty());
}

}  // namespace
}  // namespace tess
