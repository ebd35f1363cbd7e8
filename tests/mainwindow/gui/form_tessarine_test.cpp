// The main window driven through its real widgets on the offscreen platform: first start,
// settings round trip, scans from the file list and the open dialog, the preview of each
// kind of node, zoom, the tree popup and the destination folder commands.
#include "mainwindow/form_tessarine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/util_funcs.h"
#include "extraction/detail_texts.h"
#include "extraction/name_routines.h"
#include "extraction/start_arguments.h"
#include "mainwindow/close_up_combo_box.h"
#include "platform/byte_source.h"
#include "platform/error.h"
#include "platform/file_queries.h"
#include "platform/file_replacement.h"
#include "platform/ini_file.h"
#include "platform/known_folders.h"
#include "resources/module_resources.h"
#include "support/module_builder.h"
#include "support/resource_bytes.h"
#include "support/scoped_env.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/windres_module.h"
#include "widgets/dialogs.h"
#include "widgets/path_shortening.h"
#include "widgets/preview_view.h"
#include "widgets/shell_views.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::FrameSpec;
using test::ModuleBuilder;
using test::TempDir;

using test::ScriptedDialogs;

using test::ScopedEnv;

// Converts a Qt string so it can be compared with the std::string values the expectations build.
std::string str(const QString& s) { return s.toStdString(); }

// Each test gets its own scratch home, which holds the settings file and the Documents folder; a
// folder of files the form browses; a separate folder where modules are built before being copied
// in; and scripted dialogs that record messages, requests and filters and hand out queued answers.
class FormTest : public ::testing::Test {
protected:
    FormTest() {
        // Created up front so that the documents-folder lookup succeeds;
        // BrowseWithoutDocumentsFolderIsReported removes it to reach the error path.
        fs::create_directories(m_home.path() / "Documents");
        // The text is passed through InvertText line by line and rejoined with CRLF; the resulting
        // file's path is what createForm passes in the FormContext.
        std::string plain = "[SYSTEM]\r\nName=Tessarine Test\r\nVersion=1.0\r\n";
        std::string inverted;
        std::size_t start = 0;
        // Splits at each CRLF; the text ends with one, so the last find lands at the end, start
        // becomes equal to the size, and the loop ends.
        while (start < plain.size()) {
            const std::size_t end = plain.find("\r\n", start);
            inverted += InvertText(plain.substr(start, end - start)) + "\r\n";
            start = end + 2;
        }
        test::writeFile(m_files.file("vantrel.dll"), inverted);
    }

    // The path the form is expected to use under the scratch home;
    // FirstStartUsesDefaultsAndCreatesTheDefaultRoot compares IniFileName with it.
    std::string iniPath() const {
        return (m_home.path() / ".config" / "Tessarine" / "Tessarine.ini").string();
    }
    // Creates the settings folder first, so settings can be seeded before the form has ever
    // started.
    void writeIni(const std::string& text) {
        fs::create_directories(fs::path(iniPath()).parent_path());
        test::writeFile(iniPath(), text);
    }
    // Creates the folder, with any missing parents, under the files folder and returns its path;
    // calling it again for an existing folder just returns the path.
    std::string folder(const std::string& name) {
        const fs::path p = m_files.path() / name;
        fs::create_directories(p);
        return p.string();
    }

    // Every form gets the same scripted dialogs, title and text file, is shown with its stored
    // state, and is waited on until exposed, so geometry, grabs and mouse clicks see a mapped
    // window. EXPECT is used because ASSERT cannot return from a function that returns a value.
    std::unique_ptr<TFormTessarine> createForm() {
        auto form = std::make_unique<TFormTessarine>(
            FormContext{&m_dialogs, "Tessarine Test", m_files.str("vantrel.dll")});
        form->showAsStored();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // A module with a two-frame group icon, a one-frame group cursor and a bitmap, in a
    // folder of its own that the settings open at start.
    std::string writeModule(const std::string& name = "testmod.dll") {
        // A group icon of a 32x32 32-bit frame and a 16x16 24-bit frame, a group cursor of one
        // 32x32 32-bit frame, and an 8x8 24-bit bitmap; the preview tests rely on these sizes and
        // depths.
        ModuleBuilder builder;
        builder.addGroupIcon(1, {FrameSpec{32, 32, 32, 0x80FF0000}, FrameSpec{16, 16, 24, 0xFF00FF00}});
        builder.addGroupCursor(1, {FrameSpec{32, 32, 32, 0xFF0000FF}});
        builder.addBitmap(1, 8, 8, 24, 0xFF123456);
        // Built in m_modulesDir and then copied into the browsed "modules" folder, overwriting any
        // copy left by an earlier call with the same name.
        const std::string moduleFolder = folder("modules");
        builder.writeTo(m_modulesDir, name);
        const fs::path target = fs::path(moduleFolder) / name;
        fs::copy_file(m_modulesDir.file(name), target, fs::copy_options::overwrite_existing);
        return target.string();
    }
    // Replaces the whole settings file, so any earlier settings are gone and only the startup
    // folder is stored.
    void startIn(const std::string& startup) {
        writeIni("[Form Main]\nStartupFolder=" + startup + "\n");
    }

    // The form, scanned from the file list on a fixture module.
    std::unique_ptr<TFormTessarine> scanFromList(std::string& module) {
        // Writes the fixture module, starts in its folder and selects it in the file list; that
        // selection runs the scan, so the tree must have nodes when the form is returned. The
        // module's path comes back through the out parameter.
        module = writeModule();
        startIn(fs::path(module).parent_path().string());
        auto form = createForm();
        EXPECT_TRUE(form->ShellListView1->selectPath(module));
        EXPECT_GT(form->TreeView1->topLevelItemCount(), 0);
        return form;
    }

    // findItems without Qt::MatchRecursive looks at top-level items only, so this finds type nodes
    // and returns null when the scan produced no node of that type.
    static QTreeWidgetItem* typeNode(TFormTessarine& form, const QString& type) {
        const auto found = form.TreeView1->findItems(type, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }

    // The home under which the form resolves its settings file and Documents folder, as iniPath
    // and the Documents checks assume.
    test::ScratchHome m_home;
    TempDir m_files;
    TempDir m_modulesDir;
    // Records each error message, filter and folder request, answers open and folder pickers from
    // queues, and fails the open dialog while failOpen is set.
    ScriptedDialogs m_dialogs;
};

// ---------------------------------------------------------------------------------------
// Start and settings

TEST_F(FormTest, FirstStartUsesDefaultsAndCreatesTheDefaultRoot) {
    // The default root must not exist beforehand, so the later check that it is a directory proves
    // the first start creates it.
    const std::string defaultRoot = DefaultDestinationRoot();
    ASSERT_FALSE(fs::exists(defaultRoot));
    {
        auto form = createForm();
        // Wide enough for every status panel, within the screen, never below 1079.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Each panel is counted with 2 extra pixels, the same sum the status-panel test uses to
        // fit all panels.
        int panels = 0;
        for (const int w : TFormTessarine::kPanelWidths) panels += w + 2;
        EXPECT_EQ(form->height(), 654);
        EXPECT_GE(form->width(), 1079);
        EXPECT_GE(form->width(), std::min(panels, available.width()));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = form->frameGeometry();
        // Centred before the platform adds its frame, so to within the frame's margins.
        const int slackX = frame.width() - form->width() + 1;
        const int slackY = frame.height() - form->height() + 1;
        EXPECT_NEAR(frame.left() - screen.left(), screen.right() - frame.right(), slackX);
        EXPECT_NEAR(frame.top() - screen.top(), screen.bottom() - frame.bottom(), slackY);
        EXPECT_FALSE(form->isMaximized());
        EXPECT_FALSE(form->isMinimized());
        // The minimum width is 961, below the 1079 the window opens at.
        EXPECT_EQ(form->minimumWidth(), 961);

        // The settings file path lies under the scratch home, and its folder exists right after
        // start, before any write.
        EXPECT_EQ(form->IniFileName, iniPath());
        EXPECT_TRUE(fs::is_directory(fs::path(iniPath()).parent_path()));
        EXPECT_TRUE(fs::is_directory(defaultRoot));
        // With no history, the default root becomes the single entry and is selected; it also
        // fills the tooltip, shows in panel 10 shortened to 250 pixels, and Label3's hint names
        // it.
        ASSERT_EQ(form->DestinationFolderComboBox1->count(), 1);
        EXPECT_EQ(form->DestinationFolderComboBox1->currentIndex(), 0);
        EXPECT_EQ(str(form->DestinationFolderComboBox1->itemText(0)), defaultRoot);
        EXPECT_EQ(form->DestinationFolder, defaultRoot);
        EXPECT_EQ(str(form->DestinationFolderComboBox1->toolTip()), defaultRoot);
        EXPECT_EQ(form->panelText(10),
                  shortenPath(QString::fromStdString(defaultRoot), 250, form->fontMetrics()));
        EXPECT_EQ(str(form->Label3->toolTip()), rootFolderHint(defaultRoot));

        // With no stored startup folder, the System32 folder is used by the tree, the list, the
        // title and panel 0, which shortens it to 150 pixels.
        EXPECT_EQ(form->StartupFolder, System32Folder());
        EXPECT_EQ(form->ShellTreeView1->selectedFolder(), System32Folder());
        EXPECT_EQ(form->ShellListView1->folder(), System32Folder());
        EXPECT_EQ(str(form->windowTitle()), "Tessarine Test - " + System32Folder());
        EXPECT_EQ(form->panelText(0),
                  shortenPath(QString::fromStdString(System32Folder()), 150, form->fontMetrics()));
        EXPECT_TRUE(m_dialogs.errors.empty());
    }
    // Read after the form is destroyed: closing stores the size, state 0 for a normal window, the
    // one history entry and the startup folder.
    const IniFile ini(iniPath());
    EXPECT_GE(ini.readInteger("Form Main", "Width", -1), 1079);
    EXPECT_EQ(ini.readInteger("Form Main", "Height", -1), 654);
    EXPECT_EQ(ini.readInteger("Form Main", "State", -1), 0);
    EXPECT_EQ(ini.readInteger("Form Main", "DestinationFolderCount", -1), 1);
    EXPECT_EQ(ini.readString("Form Main", "DestinationFolder", "?"), defaultRoot);
    EXPECT_EQ(ini.readString("Form Main", "StartupFolder", "?"), System32Folder());
    EXPECT_EQ(ini.readString("DestinationFolders", "0", "?"), defaultRoot);
}

// Status panels keep their widths; a panel is either shown whole inside the window,
// apart from its neighbours, or hidden; a window as wide as the panels shows them all.
TEST_F(FormTest, StatusPanelsKeepTheirWidthsLieInsideTheWindowAndNeverOverlap) {
    // Resizes to the given width at the default height, lets the layout settle, then walks the
    // panels in order and returns how many are visible.
    auto form = createForm();
    const auto check = [&](int width) {
        SCOPED_TRACE(width);
        form->resize(width, 654);
        QApplication::processEvents();
        int shown = 0;
        int right = -1;
        for (int i = 0; i < TFormTessarine::kStatusPanels; ++i) {
            const QLabel* panel = form->StatusPanels[static_cast<std::size_t>(i)];
            // A panel keeps its fixed width whether shown or hidden; the layout hides panels
            // rather than narrowing them.
            EXPECT_EQ(panel->width(), TFormTessarine::kPanelWidths[static_cast<std::size_t>(i)]) << i;
            if (!panel->isVisible()) continue;
            ++shown;
            // Mapped to form coordinates; each visible panel must lie inside the window and start
            // to the right of the previous visible panel's right edge.
            const QRect r(panel->mapTo(form.get(), QPoint(0, 0)), panel->size());
            EXPECT_TRUE(form->rect().contains(r)) << i;
            EXPECT_GT(r.left(), right) << i;
            right = r.right();
        }
        return shown;
    };
    // At the window's opening width of 1079, at least 8 panels fit.
    EXPECT_GE(check(1079), 8);
    int all = 0;
    // The summed widths plus 40 pixels is enough room for every panel.
    for (const int w : TFormTessarine::kPanelWidths) all += w + 2;
    EXPECT_EQ(check(all + 40), TFormTessarine::kStatusPanels);

    // A long path in the file label does not widen the detail panel.
    const int before = form->Panel2->width();
    // Twenty repetitions of a long folder name make a label far wider than the detail panel.
    form->Filename1->setText(QString("Filename: /") + QString("very long folder name/").repeated(20));
    QApplication::processEvents();
    EXPECT_EQ(form->Panel2->width(), before);
}

// The save commands start disabled and are enabled by a scan; View, Open, Exit and the
// destination-folder commands work from the start.
TEST_F(FormTest, ComponentsCarryTheirCaptionsHintsAndStartStates) {
    auto form = createForm();
    struct ButtonCase {
        QPushButton* button;
        const char* caption;
        const char* hint;
        bool enabled;
    };
    // Captions, hints and start states of the button row, in left-to-right order; Exit has no
    // hint.
    const ButtonCase buttons[] = {
        {form->View1, "View", "Open icon viewer", true},
        {form->SaveAs1, "Save As...", "Save selected image to a file...", false},
        {form->ExtractAll1, "Save All", "Save all images in the selected resource file to a folder", false},
        {form->SaveAllIcons1, "Save All Icons", "Save all icons to a file", false},
        {form->SaveGroupIcons1, "Save All Group Icons", "Save all group icons to multi-frame icon file", false},
        {form->SaveSelectedGroupIcon1, "Save Selected Group Icon...", "Save selected group icon as a multi-frame icon", false},
        {form->Exit2, "Exit", "", true},
    };
    // Starts left of any button, so each geometry check compares with the button before it.
    int previousRight = -1;
    for (const ButtonCase& b : buttons) {
        SCOPED_TRACE(b.caption);
        EXPECT_EQ(str(b.button->text()), b.caption);
        EXPECT_EQ(str(b.button->toolTip()), b.hint);
        EXPECT_EQ(b.button->isEnabled(), b.enabled);
        const QRect r = b.button->geometry();
        EXPECT_GT(r.left(), previousRight);  // left to right in this order
        previousRight = r.right();
    }
    // The button row keeps its distance to the right edge when the window grows.
    const int gap = form->width() - form->Exit2->mapTo(form.get(), QPoint(form->Exit2->width(), 0)).x();
    // The gap from Exit's right edge to the window's right edge, measured before the resize, must
    // be the same at 1300 x 700, so the row is anchored to the right.
    form->resize(1300, 700);
    QApplication::processEvents();
    EXPECT_EQ(form->width() - form->Exit2->mapTo(form.get(), QPoint(form->Exit2->width(), 0)).x(), gap);

    struct ActionCase {
        QAction* action;
        const char* caption;
        bool enabled;
    };
    // Menu and popup actions; "&" marks the mnemonic and is part of the stored text.
    const ActionCase actions[] = {
        {form->Open1, "&Open...", true},
        {form->SaveImageAs1, "&Save image as...", false},
        {form->SaveAllImages1, "Save all images", false},
        {form->SaveAllIcons2, "Save all icons", false},
        {form->SaveAllGroupIcons1, "Save all group icons", false},
        {form->SaveSelectedGroupIcon2, "Save selected group icon...", false},
        {form->Exit1, "&Exit", true},
        {form->ViewIcons1, "View Icons", true},
        {form->DefaultDestinationFolder1, "Default Destination Folder", true},
        {form->ReturnToTheSystem32Folder1, "Return To The System32 Folder", true},
        {form->About1, "About", true},
        {form->SaveSelectedImage1, "Save Selected Image", false},
        {form->SaveAllImagesToAFolder1, "Save All Images To A Folder", false},
        {form->SaveAllGroupIconsToMultiframeIconFile1, "Save All Group Icons To Multiframe Icon File", false},
        {form->SaveSelectedGroupIconToMultiFrameIcon1, "Save Selected Group Icon To MultiFrame Icon", false},
        {form->Delete1, "Delete", true},
        {form->Clear1, "Clear", true},
    };
    for (const ActionCase& a : actions) {
        SCOPED_TRACE(a.caption);
        EXPECT_EQ(str(a.action->text()), a.caption);
        EXPECT_EQ(a.action->isEnabled(), a.enabled);
    }
    // Only the top-level menus, in menu-bar order.
    QStringList menus;
    for (QAction* menu : form->menuBar()->actions()) menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&View", "&Options", "&Help"}));

    // Each status panel already has its fixed width at start.
    for (int i = 0; i < TFormTessarine::kStatusPanels; ++i)
        EXPECT_EQ(form->StatusPanels[static_cast<std::size_t>(i)]->width(),
                  TFormTessarine::kPanelWidths[static_cast<std::size_t>(i)]) << i;
    // Progress bar size and start value, the bold heading, 7 zoom entries starting at 100%, the
    // tree's indentation, the splitter handle and its four panes (the first three with fixed start
    // sizes), and the report view style checked.
    EXPECT_EQ(form->Gauge1->size(), QSize(179, 19));
    EXPECT_EQ(form->Gauge1->value(), 0);
    EXPECT_TRUE(form->Label1->font().bold());
    EXPECT_EQ(str(form->Label1->text()), "Image Resources");
    EXPECT_EQ(form->Zoom1->count(), 7);
    EXPECT_EQ(str(form->Zoom1->currentText()), "100%");
    EXPECT_EQ(form->TreeView1->indentation(), 19);
    EXPECT_EQ(form->Splitter1->handleWidth(), 5);
    const QList<int> sizes = form->Splitter1->sizes();
    ASSERT_EQ(sizes.size(), 4);
    EXPECT_EQ(sizes[0], 271);
    EXPECT_EQ(sizes[1], 250);
    EXPECT_EQ(sizes[2], 212);
    EXPECT_TRUE(form->Report1->isChecked());
}

TEST_F(FormTest, SettingsRoundTripDropsGoneAndCaseDuplicateHistoryEntries) {
    // Dest and DEST are two real folders here; Gone is never created, so the form must drop it.
    const std::string kept = folder("Dest");
    const std::string caseTwin = folder("DEST");
    const std::string gone = (m_files.path() / "Gone").string();
    const std::string startup = folder("start");
    // Lower-case section and key names are accepted and Left is given in hexadecimal (0x28 = 40);
    // State=2 asks for a maximised window; the count claims 4 entries while only keys 0 to 2
    // exist.
    writeIni("[form main]\n"
             "left=0x28\nTop=30\nWidth=1000\nHeight=600\nState=2\n"
             "StartupFolder=" + startup + "\n"
             "DestinationFolderCount=4\n"
             "DestinationFolder=" + caseTwin + "\n"
             "[DestinationFolders]\n"
             "0=" + kept + "\n1=" + gone + "\n2=" + caseTwin + "\n");
    {
        auto form = createForm();
        EXPECT_TRUE(form->isMaximized());
        EXPECT_EQ(form->StartupFolder, startup);
        // Only Dest survives: Gone does not exist, and DEST repeats it when case is ignored, so
        // the list holds one entry and the stored count of 4 is not used as the number of entries.
        ASSERT_EQ(form->DestinationFolderComboBox1->count(), 1);
        EXPECT_EQ(str(form->DestinationFolderComboBox1->itemText(0)), kept);
        // The root matches the kept entry without regard to case, which selects it.
        EXPECT_EQ(form->DestinationFolder, caseTwin);
        EXPECT_EQ(form->DestinationFolderComboBox1->currentIndex(), 0);
        EXPECT_TRUE(m_dialogs.errors.empty());
    }
    // Written back under the canonical section and key names, with Left in decimal, the count
    // reduced to the entries kept, and DestinationFolder naming the kept entry rather than its
    // case twin.
    const IniFile ini(iniPath());
    EXPECT_EQ(ini.readInteger("Form Main", "State", -1), 2);
    EXPECT_EQ(ini.readInteger("Form Main", "Left", -1), 40);
    EXPECT_EQ(ini.readInteger("Form Main", "Top", -1), 30);
    EXPECT_EQ(ini.readInteger("Form Main", "Width", -1), 1000);
    EXPECT_EQ(ini.readInteger("Form Main", "Height", -1), 600);
    EXPECT_EQ(ini.readInteger("Form Main", "DestinationFolderCount", -1), 1);
    EXPECT_EQ(ini.readString("Form Main", "DestinationFolder", "?"), kept);
    EXPECT_EQ(ini.readString("DestinationFolders", "0", "?"), kept);
    // Only index 0 is written; key 1 from the old file is gone.
    EXPECT_EQ(ini.readString("DestinationFolders", "1", "absent"), "absent");

    // The next start opens maximised again, at the stored normal bounds underneath.
    auto again = createForm();
    // The state was saved as maximised and the normal bounds from the file were kept beneath it,
    // so restoring the window gives 1000 x 600.
    EXPECT_TRUE(again->isMaximized());
    EXPECT_EQ(again->normalGeometry().size(), QSize(1000, 600));
}

TEST_F(FormTest, HugeHistoryCountReadsOnlyTheKeysPresentInIndexOrder) {
    const std::string first = folder("first");
    const std::string second = folder("second");
    const std::string beyond = folder("beyond");
    // Keys out of file order, one spelled "01" (not an index key), one past a smaller count
    // would be: the full 32-bit count must neither hang the start nor lose entries.
    writeIni("[Form Main]\nDestinationFolderCount=2147483647\nDestinationFolder=" + first +
             "\n[DestinationFolders]\n7=" + second + "\n01=" + beyond + "\n0=" + first + "\n");
    // Only keys 0 and 7 are read, in index order; "01" is not taken as index 1, so the third
    // folder never appears.
    auto form = createForm();
    ASSERT_EQ(form->DestinationFolderComboBox1->count(), 2);
    EXPECT_EQ(str(form->DestinationFolderComboBox1->itemText(0)), first);
    EXPECT_EQ(str(form->DestinationFolderComboBox1->itemText(1)), second);
}

// FileReplacement::committedCount counts completed file replacements for the whole process;
// writing twenty history entries must still replace the settings file once.
TEST_F(FormTest, SettingsAreSavedInOneWrite) {
    std::string history;
    for (int i = 0; i < 20; ++i)
        history += std::to_string(i) + "=" + folder("dest" + std::to_string(i)) + "\n";
    writeIni("[Form Main]\nDestinationFolderCount=20\n[DestinationFolders]\n" + history);
    std::uint64_t before = 0;
    {
        auto form = createForm();
        ASSERT_EQ(form->DestinationFolderComboBox1->count(), 20);
        // Taken after start, so only the writes made while the form is destroyed are counted.
        before = FileReplacement::committedCount();
    }
    EXPECT_TRUE(m_dialogs.errors.empty());
    EXPECT_EQ(FileReplacement::committedCount() - before, 1u);
    // The last of the twenty entries reaches the file, so the single write holds them all.
    EXPECT_EQ(IniFile(iniPath()).readString("DestinationFolders", "19", "?"), folder("dest19"));
}

// A folder put where the settings file goes makes the closing write fail; one message is reported,
// starting with "Unable to write to" and naming the file.
TEST_F(FormTest, SettingsThatCannotBeWrittenAreReportedAtExit) {
    {
        auto form = createForm();
        fs::create_directories(iniPath());  // a folder where the file should be
    }
    ASSERT_EQ(m_dialogs.errors.size(), 1u);
    EXPECT_EQ(m_dialogs.errors[0].rfind("Unable to write to", 0), 0u) << m_dialogs.errors[0];
    EXPECT_NE(m_dialogs.errors[0].find("Tessarine.ini"), std::string::npos);
}

TEST_F(FormTest, StoredPositionIsKeptAndNormalStateRestored) {
    // Top=0 is a stored value like any other; 970 lies above the 961 minimum width, so the stored
    // size can be met as given.
    writeIni("[Form Main]\nLeft=12\nTop=0\nWidth=970\nHeight=500\nState=0\n");
    auto form = createForm();
    EXPECT_EQ(form->pos(), QPoint(12, 0));
    EXPECT_EQ(form->size(), QSize(970, 500));
    EXPECT_FALSE(form->isMaximized());
}

// One message quotes the path; panel 10 stays empty, so the show steps after the failed folder are
// skipped, yet the window is shown.
TEST_F(FormTest, StartupFolderThatCannotBeOpenedIsReportedAndEndsTheShowSteps) {
    const std::string missing = (m_files.path() / "missing").string();
    writeIni("[Form Main]\nStartupFolder=" + missing + "\n");
    auto form = createForm();
    ASSERT_EQ(m_dialogs.errors.size(), 1u);
    EXPECT_EQ(m_dialogs.errors[0], "Error setting path: \"" + missing + "\"");
    EXPECT_EQ(form->panelText(10), QString());
    EXPECT_TRUE(form->isVisible());
}

// ---------------------------------------------------------------------------------------
// Folder browser

TEST_F(FormTest, FolderTreeAndFileListAreLinkedBothWays) {
    // Activating a subfolder row in the list moves the tree there, makes it the startup folder and
    // lists it; the System32 command moves both back.
    const std::string start = folder("browse");
    const std::string sub = folder("browse/inner");
    startIn(start);
    auto form = createForm();
    EXPECT_EQ(form->ShellListView1->folder(), start);
    EXPECT_EQ(str(form->windowTitle()), "Tessarine Test - " + start);

    const QModelIndex index = form->ShellListView1->fileSystemModel()->index(QString::fromStdString(sub));
    // activated is what a double click or Enter emits in an item view; emitting it directly avoids
    // depending on the platform's activation gesture.
    emit form->ShellListView1->reportView()->activated(index);
    EXPECT_EQ(form->ShellTreeView1->selectedFolder(), sub);
    EXPECT_EQ(form->StartupFolder, sub);
    EXPECT_EQ(form->ShellListView1->folder(), sub);

    form->ReturnToTheSystem32Folder1->trigger();
    EXPECT_EQ(form->ShellTreeView1->selectedFolder(), System32Folder());
    EXPECT_EQ(form->StartupFolder, System32Folder());
}

// A click selects in two steps (the current index on press, the selection after it); the
// folder must follow the click as it follows the arrow keys.
TEST_F(FormTest, ClickAndArrowKeysInTheFolderTreeChangeFolder) {
    const std::string start = folder("walk");
    const std::string first = folder("walk/first");
    const std::string second = folder("walk/second");
    startIn(start);
    auto form = createForm();
    QTreeView* tree = form->ShellTreeView1;
    // QFileSystemModel fills folders in the background, so the test waits until the expanded start
    // folder shows its two subfolders.
    const QModelIndex startIndex = form->ShellTreeView1->fileSystemModel()->index(QString::fromStdString(start));
    tree->expand(startIndex);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->model()->rowCount(startIndex) == 2; }));
    const QModelIndex firstIndex = form->ShellTreeView1->fileSystemModel()->index(QString::fromStdString(first));
    QRect rect;
    // Retries scrolling and layout until the row has a non-empty rectangle whose centre lies in
    // the viewport; a click anywhere else would miss the row.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        tree->scrollTo(firstIndex);
        rect = tree->visualRect(firstIndex);
        return !rect.isEmpty() && tree->viewport()->rect().contains(rect.center());
    }));
    // A single click must change the folder, title, list and startup folder at once.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(form->ShellTreeView1->selectedFolder(), first);
    EXPECT_EQ(str(form->windowTitle()), "Tessarine Test - " + first);
    EXPECT_EQ(form->ShellListView1->folder(), first);
    EXPECT_EQ(form->StartupFolder, first);

    // The tree lists folders in the order the file system gives them.
    QTest::keyClick(tree, firstIndex.row() == 0 ? Qt::Key_Down : Qt::Key_Up);
    // The key moves from first to its sibling, and every linked view follows the keyboard as it
    // followed the click.
    EXPECT_EQ(form->ShellTreeView1->selectedFolder(), second);
    EXPECT_EQ(str(form->windowTitle()), "Tessarine Test - " + second);
    EXPECT_EQ(form->ShellListView1->folder(), second);

    // A double click (press, release, press, release) lands on the folder and stays there.
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // not a second click of the first
    // Scrolled again because the key press may have moved the view.
    tree->scrollTo(firstIndex);
    rect = tree->visualRect(firstIndex);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    // After a click and then a double click on the same row, the list still shows first and panel
    // 0 names it.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(form->ShellListView1->folder(), first);
    EXPECT_EQ(form->panelText(0), shortenPath(QString::fromStdString(first), 150, form->fontMetrics()));
}

// Icon, List and Report act as one exclusive group, so triggering one unchecks the others. Icon
// puts the list view in icon mode, List changes the same view's flow, and Report switches to the
// sortable report view.
TEST_F(FormTest, ViewStylePopupIsOneRadioGroup) {
    auto form = createForm();
    form->Icon1->trigger();
    EXPECT_EQ(form->ShellListView1->viewStyle(), ViewStyle::Icon);
    EXPECT_EQ(form->ShellListView1->currentWidget(), form->ShellListView1->iconView());
    EXPECT_EQ(form->ShellListView1->iconView()->viewMode(), QListView::IconMode);
    EXPECT_TRUE(form->Icon1->isChecked());
    EXPECT_FALSE(form->Report1->isChecked());
    form->List1->trigger();
    EXPECT_EQ(form->ShellListView1->iconView()->flow(), QListView::TopToBottom);
    EXPECT_FALSE(form->Icon1->isChecked());
    form->Report1->trigger();
    EXPECT_EQ(form->ShellListView1->currentWidget(), form->ShellListView1->reportView());
    EXPECT_TRUE(form->ShellListView1->reportView()->isSortingEnabled());
}

// ---------------------------------------------------------------------------------------
// Scan

TEST_F(FormTest, ScanFromTheFileListFillsTreeCountsPanelsAndCommands) {
    // The scan lists type nodes in this fixed order, not alphabetically; group items hold one
    // child per frame.
    std::string module;
    auto form = scanFromList(module);

    QStringList types;
    for (int i = 0; i < form->TreeView1->topLevelItemCount(); ++i)
        types << form->TreeView1->topLevelItem(i)->text(0);
    EXPECT_EQ(types, (QStringList{"Cursor", "Bitmap", "Icon", "GroupCursor", "GroupIcon"}));

    QTreeWidgetItem* groupIcons = typeNode(*form, "GroupIcon");
    ASSERT_TRUE(groupIcons);
    ASSERT_EQ(groupIcons->childCount(), 1);
    // Items are named from the module's file name, the type and the id; a group item adds the kind
    // of its members.
    EXPECT_EQ(str(groupIcons->child(0)->text(0)), "TestmodDLL GroupIcon Icon 1");
    ASSERT_EQ(groupIcons->child(0)->childCount(), 2);
    // Frame items are named by width x height and bit count, in the group's frame order.
    EXPECT_EQ(str(groupIcons->child(0)->child(0)->text(0)), "32 x 32 32-bit");
    EXPECT_EQ(str(groupIcons->child(0)->child(1)->text(0)), "16 x 16 24-bit");
    EXPECT_EQ(str(typeNode(*form, "GroupCursor")->child(0)->text(0)), "TestmodDLL GroupCursor Cursor 1");
    EXPECT_EQ(str(typeNode(*form, "Bitmap")->child(0)->text(0)), "TestmodDLL Bitmap 1");
    // Both frames of the group are also separate Icon resources, so the Icon node has two
    // children.
    EXPECT_EQ(typeNode(*form, "Icon")->childCount(), 2);
    EXPECT_EQ(str(typeNode(*form, "Icon")->child(1)->text(0)), "TestmodDLL Icon 2");

    const std::pair<QLabel*, const char*> labels[] = {
        {form->NoResources1, "Resources: 7"}, {form->NoImages1, "Images: 7"},
        {form->NoBitmaps1, "Bitmaps: 1"},     {form->NoPNG1, "PNG: 0"},
        {form->NoGroupIcons1, "Group Icons: 1"}, {form->NoIcons1, "Icons: 2"},
        {form->NoGroupCursors1, "Group Cursors: 1"}, {form->NoCursors1, "Cursors: 1"},
    };
    for (const auto& [label, text] : labels) EXPECT_EQ(str(label->text()), text);
    // The file labels change only through a key or mouse press in the list.
    EXPECT_EQ(str(form->Filename1->text()), "Filename:");

    // The title and panels 1 to 6 follow the scan; panel 5 spells "GroupIcons" without the space
    // the label uses.
    EXPECT_EQ(str(form->windowTitle()), "Tessarine Test - " + module);
    EXPECT_EQ(str(form->panelText(1)), "testmod.dll");
    EXPECT_EQ(str(form->panelText(2)), FileSizeText(static_cast<std::int64_t>(fs::file_size(module))));
    EXPECT_EQ(str(form->panelText(3)), "Resources: 7");
    EXPECT_EQ(str(form->panelText(4)), "Images: 7");
    EXPECT_EQ(str(form->panelText(5)), "GroupIcons: 1");
    EXPECT_EQ(str(form->panelText(6)), "Icons: 2");

    // Every save command that works on the whole module is enabled; the two selected-group
    // commands wait until a group or frame is selected.
    EXPECT_TRUE(form->SaveAs1->isEnabled());
    EXPECT_TRUE(form->SaveImageAs1->isEnabled());
    EXPECT_TRUE(form->ExtractAll1->isEnabled());
    EXPECT_TRUE(form->SaveAllImages1->isEnabled());
    EXPECT_TRUE(form->SaveAllIcons1->isEnabled());
    EXPECT_TRUE(form->SaveAllIcons2->isEnabled());
    EXPECT_TRUE(form->SaveGroupIcons1->isEnabled());
    EXPECT_TRUE(form->SaveAllGroupIcons1->isEnabled());
    EXPECT_FALSE(form->SaveSelectedGroupIcon1->isEnabled());
    EXPECT_FALSE(form->SaveSelectedGroupIcon2->isEnabled());
    // The form keeps the opened module's resources after the scan.
    EXPECT_TRUE(form->ModuleResources && form->ModuleResources->IsValid());
}

TEST_F(FormTest, AClickOpensTheModuleOnce) {
    // One opening serves every count and the tree's reader; a tree node then opens it once
    // at most for the command states. Opening a large module a dozen times per click would
    // be felt.
    std::string module;
    auto form = scanFromList(module);
    // Reselecting the folder first makes the module a new choice, so the scan runs again and can
    // be counted; exactly one open is allowed for it.
    const std::uint64_t before = fileByteSourceOpens();
    ASSERT_TRUE(form->ShellListView1->selectPath(form->ShellTreeView1->selectedFolder()));
    ASSERT_TRUE(form->ShellListView1->selectPath(module));
    EXPECT_EQ(fileByteSourceOpens() - before, 1u);
    QTreeWidgetItem* groupIcons = typeNode(*form, "GroupIcon");
    ASSERT_TRUE(groupIcons);
    const std::uint64_t beforeNode = fileByteSourceOpens();
    // Selecting a frame may open the module once more for the command states, and no more.
    form->TreeView1->setCurrentItem(groupIcons->child(0)->child(0));
    EXPECT_LE(fileByteSourceOpens() - beforeNode, 1u);
}

// An installer's payload appended behind the image (sparse: no disk taken) changes neither
// the counts nor the tree a click shows.
TEST_F(FormTest, AClickOnAModuleWithGigabytesAppendedFillsCountsAndTree) {
    std::string module;
    auto form = scanFromList(module);
    // Collects every text a scan shows: the eight count labels, panels 3 to 6, and each tree item
    // indented one space per depth.
    auto shown = [&] {
        std::vector<std::string> texts;
        for (QLabel* label : {form->NoResources1, form->NoImages1, form->NoBitmaps1, form->NoPNG1,
                              form->NoGroupIcons1, form->NoIcons1, form->NoGroupCursors1, form->NoCursors1})
            texts.push_back(str(label->text()));
        for (int panel : {3, 4, 5, 6}) texts.push_back(str(form->panelText(panel)));
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            texts.push_back(std::string(static_cast<std::size_t>(depth), ' ') + str(item->text(0)));
            for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < form->TreeView1->topLevelItemCount(); ++i) walk(form->TreeView1->topLevelItem(i), 0);
        return texts;
    };
    const std::vector<std::string> bare = shown();
    // More than 20 texts proves the tree was filled, since the labels and panels alone give 12.
    ASSERT_GT(bare.size(), 20u);
    // 4 << 30 is 4 GiB; resize_file extends the module with zeros after its existing bytes.
    fs::resize_file(module, std::uint64_t{4} << 30);
    // Folder then module, so the larger file is scanned anew.
    ASSERT_TRUE(form->ShellListView1->selectPath(form->ShellTreeView1->selectedFolder()));
    ASSERT_TRUE(form->ShellListView1->selectPath(module));
    EXPECT_EQ(shown(), bare);
    // Panel 2, outside the compared texts, shows the new size.
    EXPECT_EQ(str(form->panelText(2)), FileSizeText(std::int64_t{4} << 30));
}

TEST_F(FormTest, ScanShowsTheBusyCursorAndRestoresDrawing) {
    std::vector<bool> cursor;
    // The hook records each switch of the busy cursor; the previous hook is put back before any
    // check, so no later code calls a lambda that holds a reference to this local vector.
    const BusyCursorHook previous = setBusyCursorHook([&](bool busy) { cursor.push_back(busy); });
    std::string module;
    auto form = scanFromList(module);
    setBusyCursorHook(previous);
    // At least one on and one off: the scan starts busy and ends idle, the busy nesting count
    // returns to 0, and drawing is enabled again on the tree and the preview.
    ASSERT_GE(cursor.size(), 2u);
    EXPECT_TRUE(cursor.front());
    EXPECT_FALSE(cursor.back());
    EXPECT_EQ(BusyCount(), 0);
    EXPECT_TRUE(form->TreeView1->updatesEnabled());
    EXPECT_TRUE(form->ImageEnView1->viewport()->updatesEnabled());
}

TEST_F(FormTest, ExceptionInAnEventIsReportedAndTheWindowCarriesOn) {
    auto form = createForm();
    // failOpen makes the open dialog fail; the exception raised inside the action's handler
    // reaches the user as one message instead of ending the program.
    m_dialogs.failOpen = true;
    form->Open1->trigger();
    ASSERT_EQ(m_dialogs.errors.size(), 1u);
    EXPECT_EQ(m_dialogs.errors[0], "The dialog could not be shown.");
    m_dialogs.failOpen = false;
    // The same action then works normally with a queued answer.
    const std::string module = writeModule();
    m_dialogs.openAnswers.push_back(module);
    form->Open1->trigger();
    EXPECT_GT(form->TreeView1->topLevelItemCount(), 0);
}

// A file that is no module leaves the tree, count labels and title from the last module, but panel
// 3 drops to zero and panels 2 and 4 to 6 are emptied.
TEST_F(FormTest, NonModuleItemLeavesTreeAndLabelsButResetsPanels) {
    std::string module;
    auto form = scanFromList(module);
    const std::string text = (fs::path(module).parent_path() / "readme.txt").string();
    test::writeFile(text, "not a module");
    ASSERT_TRUE(form->ShellListView1->selectPath(text));
    EXPECT_GT(form->TreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(str(form->NoResources1->text()), "Resources: 7");
    EXPECT_EQ(str(form->panelText(3)), "Resources: 0");
    for (int panel : {2, 4, 5, 6}) EXPECT_EQ(form->panelText(panel), QString()) << panel;
    EXPECT_EQ(str(form->windowTitle()), "Tessarine Test - " + module);
}

// A frame is previewed so the figures are filled; then an empty file is chosen and the list's key
// handler is called directly.
TEST_F(FormTest, AFileThatIsNoModuleClearsThePreviousImagesFigures) {
    std::string module;
    auto form = scanFromList(module);
    form->TreeView1->setCurrentItem(typeNode(*form, "GroupIcon")->child(0)->child(0));
    ASSERT_EQ(str(form->Frames1->text()), "Frames: 2");
    ASSERT_NE(str(form->Dimensions1->text()), "Dimensions:");

    const std::string empty = (fs::path(module).parent_path() / "empty.exe").string();
    test::writeFile(empty, std::string());
    ASSERT_TRUE(form->ShellListView1->selectPath(empty));
    // The handler refreshes the file labels: the empty file clears the tree, every image figure
    // and panels 7 to 9, and reports a size of 0 bytes.
    form->ShellListView1KeyDown();
    EXPECT_EQ(form->TreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(str(form->Frames1->text()), "Frames:");
    EXPECT_EQ(str(form->Dimensions1->text()), "Dimensions:");
    EXPECT_EQ(str(form->Colors1->text()), "Colors:");
    for (int panel : {7, 8, 9}) EXPECT_EQ(form->panelText(panel), QString()) << panel;
    EXPECT_EQ(str(form->FileSize1->text()), "Filesize: 0 Bytes");
    EXPECT_EQ(str(form->panelText(2)), "0 Bytes");
    // The counts of a file that is no module, as they are described.
    EXPECT_EQ(str(form->NoPNG1->text()), "PNG: -1");
    EXPECT_EQ(str(form->NoResources1->text()), "Resources: 0");
}

// Resource types without images still get type nodes, but only the Image type gets a child; its
// PNG data counts as an image yet is neither previewed nor saveable.
TEST_F(FormTest, TypesWithoutImagesGetEmptyTypeNodesAndImageResourcesAreNotPreviewed) {
    ModuleBuilder builder;
    builder.add(4, 1, test::ByteVec(16, 0));    // Menu
    builder.add(16, 1, test::ByteVec(32, 0));   // Version
    // A resource type given by name rather than by number.
    builder.add("Image", 1, test::pngImage(4, 4));
    const std::string module = (fs::path(folder("plain")) / "plain.exe").string();
    builder.writeTo(m_modulesDir, "plain.exe");
    fs::copy_file(m_modulesDir.file("plain.exe"), module);
    startIn(fs::path(module).parent_path().string());
    auto form = createForm();
    ASSERT_TRUE(form->ShellListView1->selectPath(module));

    QTreeWidgetItem* menu = typeNode(*form, "Menu");
    QTreeWidgetItem* version = typeNode(*form, "Version");
    QTreeWidgetItem* image = typeNode(*form, "Image");
    ASSERT_TRUE(menu && version && image);
    EXPECT_EQ(menu->childCount(), 0);
    EXPECT_EQ(version->childCount(), 0);
    ASSERT_EQ(image->childCount(), 1);
    // The named type appears as given, and the item name follows the module's file name, the type
    // and the id as for numbered types.
    EXPECT_EQ(str(image->child(0)->text(0)), "PlainEXE Image 1");
    EXPECT_EQ(str(form->NoImages1->text()), "Images: 1");
    EXPECT_FALSE(form->SaveAs1->isEnabled());
    EXPECT_FALSE(form->ExtractAll1->isEnabled());

    // Selecting the image's item leaves the preview empty and the save command off; panel 6 stays
    // empty while Frames still reads 1.
    form->TreeView1->setCurrentItem(image->child(0));
    EXPECT_TRUE(form->ImageEnView1->image().isEmpty());
    EXPECT_FALSE(form->SaveAs1->isEnabled());
    EXPECT_EQ(form->panelText(6), QString());
    EXPECT_EQ(str(form->Frames1->text()), "Frames: 1");
}

// A short text file with a module extension scans to no tree and zero counts; PNG reads -1 as for
// a file that is no module, and the save commands stay off.
TEST_F(FormTest, TextFileWithModuleExtensionScansToZeroCounts) {
    const std::string fake = (fs::path(folder("fake")) / "fake.dll").string();
    test::writeFile(fake, "MZ but nothing more");
    startIn(fs::path(fake).parent_path().string());
    auto form = createForm();
    ASSERT_TRUE(form->ShellListView1->selectPath(fake));
    EXPECT_EQ(form->TreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(str(form->NoResources1->text()), "Resources: 0");
    EXPECT_EQ(str(form->NoPNG1->text()), "PNG: -1");
    EXPECT_FALSE(form->SaveAs1->isEnabled());
    EXPECT_FALSE(form->ExtractAll1->isEnabled());
    EXPECT_FALSE(form->SaveGroupIcons1->isEnabled());
}

// A FIFO named like a module (nothing ever writes to it) chosen in the file list is no
// module: the scan names it and stops, without waiting for a writer. An alarm turns a
// hang into a failure.
TEST_F(FormTest, AFifoNamedLikeAModuleIsNotScannedAndDoesNotBlock) {
    // The FIFO gets a module's extension so the file list offers it like one.
    const std::string fifo = (fs::path(folder("fifo")) / "x.dll").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    startIn(fs::path(fifo).parent_path().string());
    auto form = createForm();
    ::alarm(20);
    // If opening the FIFO blocked, the 20-second alarm's default action would end the process; the
    // alarm(0) right after cancels it once selectPath returns.
    ASSERT_TRUE(form->ShellListView1->selectPath(fifo));
    ::alarm(0);
    // The name reaches panel 1, but no module is kept, the tree stays empty, no save command is
    // enabled and no message is shown.
    EXPECT_EQ(str(form->panelText(1)), "x.dll");
    EXPECT_EQ(form->TreeView1->topLevelItemCount(), 0);
    EXPECT_FALSE(form->ModuleResources);
    EXPECT_FALSE(form->SaveAs1->isEnabled());
    EXPECT_TRUE(m_dialogs.errors.empty());
}

// Shift alone changes nothing in the list, so any label change comes from the key handler;
// QTRY_COMPARE polls until the label shows the full path.
TEST_F(FormTest, KeyPressInTheListRefreshesFileLabels) {
    std::string module;
    auto form = scanFromList(module);
    QTreeView* report = form->ShellListView1->reportView();
    QTest::keyClick(report, Qt::Key_Shift);
    QTRY_COMPARE(form->Filename1->text(), QString::fromStdString("Filename: " + module));
    EXPECT_EQ(str(form->NoGroupIcons1->text()), "Group Icons: 1");
    EXPECT_EQ(str(form->panelText(3)), "Resources: 7");
}

// The row's rectangle exists only once the model has loaded the folder, so QTRY_VERIFY polls until
// it is valid and not empty before the click.
TEST_F(FormTest, MousePressInTheListRefreshesFileLabels) {
    std::string module;
    auto form = scanFromList(module);
    QTreeView* report = form->ShellListView1->reportView();
    const QModelIndex index = form->ShellListView1->fileSystemModel()->index(QString::fromStdString(module));
    QRect rect;
    QTRY_VERIFY((rect = report->visualRect(index)).isValid() && !rect.isEmpty());
    QTest::mouseClick(report->viewport(), Qt::LeftButton, {}, rect.center());
    QTRY_COMPARE(form->Filename1->text(), QString::fromStdString("Filename: " + module));
    // The size text uses the same formatting as panel 2.
    EXPECT_EQ(str(form->FileSize1->text()),
              "Filesize: " + FileSizeText(static_cast<std::int64_t>(fs::file_size(module))));
    EXPECT_EQ(str(form->NoIcons1->text()), "Icons: 2");
}

// A module opened through the dialog is chosen in the file list at its folder, so the
// preview and the save commands work on it as on a module clicked there.
TEST_F(FormTest, OpenDialogChoosesTheModuleInTheFileListSoEveryCommandWorks) {
    // The module sits outside the folder the form starts in, so opening it has to move the tree
    // and the list.
    const std::string module = writeModule();
    const std::string elsewhere = folder("elsewhere");
    startIn(elsewhere);
    auto form = createForm();
    m_dialogs.openAnswers.push_back(module);
    // Triggers the action with the queued answer; the scripted dialog records the filter it was
    // given.
    form->Open1->trigger();
    ASSERT_EQ(m_dialogs.filters.size(), 1u);
    // The dialog offers exactly the files the command then opens.
    EXPECT_EQ(m_dialogs.filters[0],
              "PE module (*.exe;*.dll;*.ocx;*.cpl;*.scr;*.bpl;*.icl)|"
              "*.exe;*.dll;*.ocx;*.cpl;*.scr;*.bpl;*.icl|All Files|*.*");

    // The tree moves to the module's folder, the list selects the module, and the scan fills the
    // tree, title and panels as a click in the list would.
    EXPECT_EQ(form->ShellTreeView1->selectedFolder(), fs::path(module).parent_path().string());
    EXPECT_EQ(form->ShellListView1->selectedPath(), module);
    EXPECT_EQ(str(form->windowTitle()), "Tessarine Test - " + module);
    QTreeWidgetItem* groupIcons = typeNode(*form, "GroupIcon");
    ASSERT_TRUE(groupIcons);
    EXPECT_EQ(str(groupIcons->child(0)->text(0)), "TestmodDLL GroupIcon Icon 1");
    EXPECT_EQ(str(form->panelText(1)), "testmod.dll");
    EXPECT_EQ(str(form->panelText(3)), "Resources: 7");
    EXPECT_EQ(str(form->panelText(5)), "GroupIcons: 1");

    // A frame previews, the group can be saved, Save All writes the module's images.
    form->TreeView1->setCurrentItem(groupIcons->child(0)->child(0));
    // Selecting a frame previews it; selecting its group then enables the selected-group command.
    EXPECT_EQ(form->ImageEnView1->image().width(), 32);
    EXPECT_EQ(str(form->Colors1->text()), "Colors: RGBA 32 bit");
    form->TreeView1->setCurrentItem(groupIcons->child(0));
    EXPECT_TRUE(form->SaveSelectedGroupIcon1->isEnabled());
    // Save All writes under the current destination root, and any regular file found below it
    // counts as written output.
    const std::string root = form->DestinationFolder;
    form->ExtractAll1->click();
    std::size_t written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) written += entry.is_regular_file();
    EXPECT_GT(written, 0u);

    // Opening the same module again scans it again; a cancelled dialog changes nothing; a
    // .mui file, chosen through "All Files", empties the tree and stops.
    m_dialogs.openAnswers.push_back(module);
    // The same path again runs a new scan.
    form->Open1->trigger();
    EXPECT_TRUE(typeNode(*form, "GroupIcon"));
    // With the answer queue empty the dialog yields no choice, and the tree keeps its nodes.
    form->Open1->trigger();
    EXPECT_GT(form->TreeView1->topLevelItemCount(), 0);
    // A byte-for-byte copy of the module with a .mui extension: the extension keeps it from being
    // scanned, and the tree is emptied without a message.
    const std::string mui = (fs::path(module).parent_path() / "testmod.mui").string();
    fs::copy_file(module, mui);
    m_dialogs.openAnswers.push_back(mui);
    form->Open1->trigger();
    EXPECT_EQ(form->TreeView1->topLevelItemCount(), 0);
    EXPECT_FALSE(form->ModuleResources);
    EXPECT_TRUE(m_dialogs.errors.empty());
}

// Builds a real module with windres from an icon holding a 256-pixel PNG frame and a 48-pixel
// 8-bit frame; skipped when the tools are missing.
TEST_F(FormTest, WindresModuleWithA256PixelPngFrame) {
    if (!test::windresAvailable()) GTEST_SKIP() << "windres or ld not found";
    TempDir build;
    test::writeFile(build.file("app.ico"),
                    test::icoFile({{256, 256, 32, 0, 0, test::pngImage(256, 256, 0xC0204080)},
                                   {48, 48, 8, 0, 0, test::dibIconImage(48, 48, 8, 0xFF808000)}}));
    std::string error;
    test::WindresOptions options;
    // A stem with a space and an extra dot checks how item names and paths cope with both.
    options.stem = "my tool.beta";
    const auto built = test::buildWindresModule(build, "1 ICON \"app.ico\"\n", &error, options);
    ASSERT_TRUE(built) << error;
    const std::string module = (fs::path(folder("windres")) / "my tool.beta.dll").string();
    fs::copy_file(*built, module);
    startIn(fs::path(module).parent_path().string());
    auto form = createForm();
    ASSERT_TRUE(form->ShellListView1->selectPath(module));

    QTreeWidgetItem* group = typeNode(*form, "GroupIcon")->child(0);
    // The group's item name is derived from "my tool.beta.dll" as "My ToolDLL".
    EXPECT_EQ(str(group->text(0)), "My ToolDLL GroupIcon Icon 1");
    ASSERT_EQ(group->childCount(), 2);
    // The PNG frame is listed at its real 256 x 256 size and 32 bits.
    EXPECT_EQ(str(group->child(0)->text(0)), "256 x 256 32-bit");
    EXPECT_EQ(str(form->NoGroupIcons1->text()), "Group Icons: 1");
    EXPECT_EQ(str(form->NoIcons1->text()), "Icons: 2");
    // Panel 0 names the module's folder, shortened to 150 pixels.
    EXPECT_EQ(str(form->panelText(0)), str(shortenPath(QString::fromStdString(fs::path(module).parent_path().string()), 150, form->fontMetrics())));

    // The 32-bit PNG frame is drawn on the chessboard and the 8-bit frame is not; the dimension
    // and colour texts follow each frame.
    form->TreeView1->setCurrentItem(group->child(0));
    EXPECT_EQ(str(form->Dimensions1->text()), "Dimensions: 256 x 256");
    EXPECT_EQ(str(form->panelText(8)), "256 pixels x 256 pixels");
    EXPECT_EQ(str(form->Colors1->text()), "Colors: RGBA 32 bit");
    EXPECT_TRUE(form->ImageEnView1->chessboard());

    form->TreeView1->setCurrentItem(group->child(1));
    EXPECT_EQ(str(form->Dimensions1->text()), "Dimensions: 48 x 48");
    EXPECT_EQ(str(form->Colors1->text()), "Colors: RGB 8 bit");
    EXPECT_FALSE(form->ImageEnView1->chessboard());
}

// ---------------------------------------------------------------------------------------
// A file named on the command line

// `tessarine MODULE`: the window starts at its stored folder, then the parsed command line
// takes the tree to the module's folder, selects the module in the file list and scans it
// as a choice there.
TEST_F(FormTest, ModuleOnTheCommandLineIsSelectedAndScanned) {
    // Skipped without windres and ld, which build the module.
    if (!test::windresAvailable()) GTEST_SKIP() << "windres or ld not found";
    TempDir build;
    test::writeFile(build.file("app.ico"),
                    test::icoFile({{32, 32, 32, 0, 0, test::dibIconImage(32, 32, 32, 0xC0204080)},
                                   {16, 16, 8, 0, 0, test::dibIconImage(16, 16, 8, 0xFF808000)}}));
    std::string error;
    test::WindresOptions options;
    options.stem = "cmdline";
    const auto built = test::buildWindresModule(build, "1 ICON \"app.ico\"\n", &error, options);
    ASSERT_TRUE(built) << error;
    const std::string moduleFolder = folder("given");
    fs::copy_file(*built, fs::path(moduleFolder) / "cmdline.dll");
    startIn(folder("elsewhere"));
    auto form = createForm();
    // The stored folder is opened first; the command line moves away from it afterwards.
    ASSERT_EQ(form->ShellTreeView1->selectedFolder(), m_files.str("elsewhere"));

    // Given relative to the current folder, as a shell passes it.
    const StartRequest request =
        ParseStartArguments({"given/cmdline.dll"}, m_files.path().string());
    // Resolved against the files folder, the relative path names a module; the parser's message is
    // printed on failure.
    ASSERT_EQ(request.kind, StartFileKind::Module) << request.message;
    // Runs the path that a start with an argument takes once the window is shown.
    form->OpenStartFile(request);

    const std::string module = (fs::path(moduleFolder) / "cmdline.dll").string();
    // The tree, list and selection move to the module's folder, and the scan leaves the resources,
    // tree, labels, title and save commands as a click would.
    EXPECT_EQ(form->ShellTreeView1->selectedFolder(), moduleFolder);
    EXPECT_EQ(form->ShellListView1->folder(), moduleFolder);
    EXPECT_EQ(form->ShellListView1->selectedPath(), module);
    ASSERT_TRUE(form->ModuleResources);
    EXPECT_TRUE(form->ModuleResources->IsValid());
    QTreeWidgetItem* group = typeNode(*form, "GroupIcon");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(str(group->child(0)->text(0)), "CmdlineDLL GroupIcon Icon 1");
    EXPECT_EQ(str(form->NoGroupIcons1->text()), "Group Icons: 1");
    EXPECT_EQ(str(form->NoIcons1->text()), "Icons: 2");
    EXPECT_EQ(str(form->windowTitle()), "Tessarine Test - " + module);
    EXPECT_TRUE(form->SaveGroupIcons1->isEnabled());
    EXPECT_TRUE(m_dialogs.errors.empty());
    // The next start opens at the module's folder.
    form.reset();
    // The form was destroyed before this read, so its settings are written, and the startup folder
    // is now the module's folder.
    EXPECT_EQ(IniFile(iniPath()).readString("Form Main", "StartupFolder", "?"), moduleFolder);
}

// In a large folder the list fills and sorts in the background: the module stays in view.
TEST_F(FormTest, ModuleOnTheCommandLineIsScrolledIntoViewInALargeFolder) {
    // "zz_" makes the module sort after every file from "a1000.txt" to "a1399.txt", placing it on
    // the last row.
    const std::string module = writeModule("zz_last.dll");
    const fs::path moduleFolder = fs::path(module).parent_path();
    for (int i = 0; i < 400; ++i)
        test::writeFile(moduleFolder / ("a" + std::to_string(1000 + i) + ".txt"), "x");
    startIn(folder("elsewhere"));
    auto form = createForm();
    // An absolute path needs no current folder; "/" only fills the parameter.
    form->OpenStartFile(ParseStartArguments({module}, "/"));
    // Selected at once, before the folder has loaded.
    ASSERT_EQ(form->ShellListView1->selectedPath(), module);

    QAbstractItemView* view = form->ShellListView1->currentView();
    QFileSystemModel* model = form->ShellListView1->fileSystemModel();
    // The index is looked up afresh each time because rows move while the folder loads and sorts.
    auto index = [&] { return model->index(QString::fromStdString(module)); };
    auto visible = [&] {
        return view->viewport()->rect().contains(view->visualRect(index()).center());
    };
    // Until the folder has loaded, sorted and settled (at most a few seconds).
    QElapsedTimer clock;
    // A fixed wait rather than a condition, since a late sort could move the row out of view after
    // it first showed.
    clock.start();
    while (clock.elapsed() < 2000) QTest::qWait(50);
    // 401 rows: the 400 text files and the module.
    EXPECT_EQ(model->rowCount(index().parent()), 401);
    EXPECT_EQ(index().row(), 400);  // sorted by name: the last row
    // Visible means the row's centre lies within the viewport.
    EXPECT_TRUE(visible());
    EXPECT_TRUE(m_dialogs.errors.empty());
}

// A missing or unreadable argument is named in a message and the window stays as it
// started.
TEST_F(FormTest, UnreadableFileOnTheCommandLineIsReportedAndTheWindowStaysUsable) {
    // A missing file and a folder with a module extension; each case starts a fresh window with
    // its messages cleared.
    const std::string start = folder("start");
    const std::string missing = m_files.str("missing.dll");
    const std::string aFolder = folder("folder.dll");
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {{missing, "No such file or directory"},
                          {aFolder, "It is a folder, not a file."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_dialogs.errors.clear();
        startIn(start);
        auto form = createForm();
        form->OpenStartFile(ParseStartArguments({c.path}, "/"));
        ASSERT_EQ(m_dialogs.errors.size(), 1u);
        // A missing file gets the system's reason; a folder gets its own sentence.
        EXPECT_EQ(m_dialogs.errors.front(), "Cannot open file \"" + c.path + "\". " + c.reason);
        // The tree stays at the start folder, no module is kept and Open still works.
        EXPECT_EQ(form->ShellTreeView1->selectedFolder(), start);
        EXPECT_FALSE(form->ModuleResources);
        EXPECT_TRUE(form->Open1->isEnabled());
    }
}

// ---------------------------------------------------------------------------------------
// Preview

TEST_F(FormTest, ThirtyTwoBitFrameIsShownOnAChessboard) {
    // The 32-bit frame reports the icon format code 6, its colour and size texts, its group's
    // frame count, and panels 6 to 9.
    std::string module;
    auto form = scanFromList(module);
    QTreeWidgetItem* frame = typeNode(*form, "GroupIcon")->child(0)->child(0);
    form->TreeView1->setCurrentItem(frame);

    EXPECT_EQ(form->ImageEnView1->image().width(), 32);
    EXPECT_EQ(form->ImageEnView1->params().fileType, 6);
    EXPECT_EQ(str(form->Colors1->text()), "Colors: RGBA 32 bit");
    EXPECT_EQ(str(form->Dimensions1->text()), "Dimensions: 32 x 32");
    EXPECT_EQ(str(form->Frames1->text()), "Frames: 2");
    EXPECT_EQ(str(form->panelText(6)), "Icon");
    EXPECT_EQ(str(form->panelText(7)), "Frames: 2");
    EXPECT_EQ(str(form->panelText(8)), "32 pixels x 32 pixels");
    EXPECT_EQ(str(form->panelText(9)), "RGBA 32 bit");
    // Both selected-group commands are enabled for a frame inside a group.
    EXPECT_TRUE(form->SaveAs1->isEnabled());
    EXPECT_TRUE(form->SaveSelectedGroupIcon1->isEnabled());
    EXPECT_TRUE(form->SaveSelectedGroupIcon2->isEnabled());
    EXPECT_TRUE(form->SaveGroupIcons1->isEnabled());
    EXPECT_EQ(form->Gauge1->value(), 0);

    // Half-transparent red over the chessboard of the button face and its complement.
    EXPECT_TRUE(form->ImageEnView1->chessboard());
    // Squares are 4 pixels wide, so (1,1) lies in the first square, drawn in the button face, and
    // (5,1) in the next, drawn in the face's complement.
    EXPECT_EQ(form->ImageEnView1->chessboardSquare(), 4);
    const QColor face = form->palette().color(QPalette::Button);
    EXPECT_EQ(form->ImageEnView1->background(), face);
    const QImage shot = form->ImageEnView1->viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(1, 1)), face);
    EXPECT_EQ(QColor(shot.pixel(5, 1)), QColor(255 - face.red(), 255 - face.green(), 255 - face.blue()));
    // The frame sits centred in the viewport; red well above green shows the half-transparent red
    // over the squares.
    const QPoint centre = shot.rect().center();
    const QColor drawn(shot.pixel(centre));
    EXPECT_GT(drawn.red(), drawn.green() + 60);
    // The displayed image keeps the frame's alpha of 0x80 rather than flattening it.
    EXPECT_EQ(qAlpha(form->ImageEnView1->displayImage().pixel(3, 3)), 0x80);
}

// The 32-bit frame is shown first, so this checks that choosing the 24-bit frame turns the
// chessboard off again.
TEST_F(FormTest, TwentyFourBitFrameIsShownOnTheWindowColour) {
    std::string module;
    auto form = scanFromList(module);
    form->TreeView1->setCurrentItem(typeNode(*form, "GroupIcon")->child(0)->child(0));
    form->TreeView1->setCurrentItem(typeNode(*form, "GroupIcon")->child(0)->child(1));
    EXPECT_EQ(str(form->Colors1->text()), "Colors: RGB 24 bit");
    EXPECT_EQ(str(form->Dimensions1->text()), "Dimensions: 16 x 16");
    EXPECT_FALSE(form->ImageEnView1->chessboard());
    // Without alpha, the view's background is the Base colour: both sampled squares have it, and
    // the centre shows the frame's pure green.
    const QColor window = form->palette().color(QPalette::Base);
    EXPECT_EQ(form->ImageEnView1->background(), window);
    const QImage shot = form->ImageEnView1->viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(1, 1)), window);
    EXPECT_EQ(QColor(shot.pixel(5, 1)), window);
    EXPECT_EQ(QColor(shot.pixel(shot.rect().center())), QColor(0, 255, 0));
}

// The cursor frame previews with code 7, but the save commands for a selection are off; saving
// group icons still works on the whole module.
TEST_F(FormTest, CursorFrameIsPreviewedButNotSavable) {
    std::string module;
    auto form = scanFromList(module);
    form->TreeView1->setCurrentItem(typeNode(*form, "GroupIcon")->child(0)->child(0));
    form->TreeView1->setCurrentItem(typeNode(*form, "GroupCursor")->child(0)->child(0));
    EXPECT_EQ(form->ImageEnView1->image().width(), 32);
    EXPECT_EQ(form->ImageEnView1->params().fileType, 7);
    EXPECT_EQ(str(form->panelText(6)), "Cursor");
    EXPECT_EQ(str(form->Frames1->text()), "Frames: 1");
    EXPECT_FALSE(form->SaveAs1->isEnabled());
    EXPECT_FALSE(form->SaveImageAs1->isEnabled());
    EXPECT_FALSE(form->SaveSelectedGroupIcon1->isEnabled());
    EXPECT_FALSE(form->SaveSelectedGroupIcon2->isEnabled());
    EXPECT_TRUE(form->SaveGroupIcons1->isEnabled());
}

// A bitmap has no group, so it counts one frame, names its type in panel 6 and leaves the group
// command off.
TEST_F(FormTest, SingleBitmapCountsOneFrameAndItsTypeInPanelSeven) {
    std::string module;
    auto form = scanFromList(module);
    form->TreeView1->setCurrentItem(typeNode(*form, "Bitmap")->child(0));
    EXPECT_EQ(str(form->Frames1->text()), "Frames: 1");
    EXPECT_EQ(str(form->panelText(7)), "Frames: 1");
    EXPECT_EQ(str(form->panelText(6)), "Bitmap");
    EXPECT_EQ(str(form->Colors1->text()), "Colors: RGB 24 bit");
    EXPECT_EQ(str(form->Dimensions1->text()), "Dimensions: 8 x 8");
    EXPECT_TRUE(form->SaveAs1->isEnabled());
    EXPECT_FALSE(form->SaveSelectedGroupIcon1->isEnabled());
}

TEST_F(FormTest, FailedDecodeClearsThePreviewAndSaysWhyOnTheDetailPanel) {
    // One good bitmap and one with a bit count no decoder accepts, as ids 1 and 2.
    ModuleBuilder builder;
    builder.addBitmap(1, 8, 8, 24, 0xFF123456);
    test::ByteVec corrupt = test::dibBitmap(8, 8, 24, 0xFF123456);
    // Offset 14 of a BITMAPINFOHEADER is its 16-bit bit-count field, after 4 bytes of size, 4 of
    // width, 4 of height and 2 of planes.
    test::setU16(corrupt, 14, 7);  // bit count 7: no bitmap has it
    builder.add(2, 2, corrupt);    // RT_BITMAP
    const std::string module = (fs::path(folder("bad")) / "bad.dll").string();
    builder.writeTo(m_modulesDir, "bad.dll");
    fs::copy_file(m_modulesDir.file("bad.dll"), module);
    startIn(fs::path(module).parent_path().string());
    auto form = createForm();
    ASSERT_TRUE(form->ShellListView1->selectPath(module));
    QTreeWidgetItem* bitmaps = typeNode(*form, "Bitmap");
    ASSERT_TRUE(bitmaps);
    ASSERT_EQ(bitmaps->childCount(), 2);
    const QColor window = form->palette().color(QPalette::Base);

    form->TreeView1->setCurrentItem(bitmaps->child(0));
    ASSERT_EQ(form->ImageEnView1->image().width(), 8);
    EXPECT_EQ(str(form->Dimensions1->text()), "Dimensions: 8 x 8");
    const QImage good = form->ImageEnView1->viewport()->grab().toImage();
    // The good bitmap fills the centre with its own colour.
    EXPECT_EQ(QColor(good.pixel(good.rect().center())), QColor(0x12, 0x34, 0x56));

    // The corrupt bitmap: nothing of the good one stays on show.
    form->TreeView1->setCurrentItem(bitmaps->child(1));
    // The image and the display image are emptied, the dimension texts say "Corrupt image", the
    // colour texts are cleared, the frame and type texts remain, and the view shows only its
    // background.
    EXPECT_TRUE(form->ImageEnView1->image().isEmpty());
    EXPECT_TRUE(form->ImageEnView1->displayImage().isNull());
    EXPECT_EQ(str(form->Dimensions1->text()), "Dimensions: Corrupt image");
    EXPECT_EQ(str(form->Colors1->text()), "Colors:");
    EXPECT_EQ(str(form->Frames1->text()), "Frames: 1");
    EXPECT_EQ(str(form->panelText(6)), "Bitmap");
    EXPECT_EQ(str(form->panelText(8)), "Corrupt image");
    EXPECT_EQ(form->panelText(9), QString());
    const QImage shot = form->ImageEnView1->viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(shot.rect().center())), window);

    // The good bitmap again, under limits one pixel below its size: refused as too large.
    form->ImageEnView1->params().decodeLimits.maxPixels = 63;
    // 8 x 8 = 64 pixels, one above the limit of 63, so the same good bitmap is refused and named
    // too large.
    form->TreeView1->setCurrentItem(bitmaps->child(0));
    EXPECT_TRUE(form->ImageEnView1->image().isEmpty());
    EXPECT_EQ(str(form->Dimensions1->text()), "Dimensions: Image too large");
    EXPECT_EQ(str(form->panelText(8)), "Image too large");
    // Limits are reset to their defaults; moving to the other bitmap and back makes the view
    // decode the good one again, since setting the current item to itself is not a change.
    form->ImageEnView1->params().decodeLimits = DecodeLimits{};
    form->TreeView1->setCurrentItem(bitmaps->child(1));
    form->TreeView1->setCurrentItem(bitmaps->child(0));
    EXPECT_EQ(form->ImageEnView1->image().width(), 8);
    EXPECT_EQ(str(form->Colors1->text()), "Colors: RGB 24 bit");
    EXPECT_EQ(str(form->panelText(8)), "8 pixels x 8 pixels");
}

// A group node clears the image but keeps the frame count and the last frame's size; a type node
// clears every figure and disables the commands for a selection.
TEST_F(FormTest, GroupAndTypeNodesClearThePreview) {
    std::string module;
    auto form = scanFromList(module);
    QTreeWidgetItem* type = typeNode(*form, "GroupIcon");
    form->TreeView1->setCurrentItem(type->child(0)->child(0));
    ASSERT_FALSE(form->ImageEnView1->image().isEmpty());

    form->TreeView1->setCurrentItem(type->child(0));
    EXPECT_TRUE(form->ImageEnView1->image().isEmpty());
    EXPECT_EQ(str(form->Frames1->text()), "Frames: 2");
    EXPECT_EQ(str(form->Dimensions1->text()), "Dimensions:");
    EXPECT_EQ(str(form->Colors1->text()), "Colors:");
    EXPECT_EQ(str(form->panelText(6)), "GroupIcon");
    EXPECT_EQ(str(form->panelText(7)), "Frames: 2");
    EXPECT_EQ(str(form->panelText(8)), "32 pixels x 32 pixels");  // the last frame shown
    EXPECT_TRUE(form->SaveAs1->isEnabled());
    EXPECT_TRUE(form->SaveSelectedGroupIcon1->isEnabled());

    // Collapsed first, so the expansion that follows shows that selecting a type node expands it.
    type->setExpanded(false);
    form->TreeView1->setCurrentItem(type);
    EXPECT_TRUE(type->isExpanded());
    EXPECT_FALSE(form->SaveAs1->isEnabled());
    EXPECT_FALSE(form->SaveSelectedGroupIcon1->isEnabled());
    EXPECT_FALSE(form->SaveSelectedGroupIcon2->isEnabled());
    EXPECT_TRUE(form->SaveGroupIcons1->isEnabled());
    EXPECT_EQ(str(form->panelText(6)), "GroupIcon");
    for (int panel : {7, 8, 9}) EXPECT_EQ(form->panelText(panel), QString()) << panel;
    EXPECT_EQ(str(form->Frames1->text()), "Frames:");

    // A group cursor cannot be saved as a selection and shows no frame count.
    form->TreeView1->setCurrentItem(typeNode(*form, "GroupCursor")->child(0));
    EXPECT_EQ(str(form->panelText(6)), "GroupCursor");
    EXPECT_FALSE(form->SaveAs1->isEnabled());
    EXPECT_EQ(str(form->Frames1->text()), "Frames:");
}

// Each zoom entry maps to a scale, and entry 0 fits the frame to the viewport.
TEST_F(FormTest, ZoomListScalesTheFrame) {
    std::string module;
    auto form = scanFromList(module);
    form->TreeView1->setCurrentItem(typeNode(*form, "GroupIcon")->child(0)->child(0));
    PreviewView* view = form->ImageEnView1;
    EXPECT_DOUBLE_EQ(view->effectiveScale(), 1.0);

    form->Zoom1->setCurrentIndex(0);
    EXPECT_TRUE(view->autoFit());
    const QSize area = view->viewport()->size();
    // Fitting uses the smaller of the two ratios of the viewport to the 32-pixel frame.
    EXPECT_DOUBLE_EQ(view->effectiveScale(), std::min(area.width() / 32.0, area.height() / 32.0));

    // Index to scale: 1 is 25%, 2 is 50%, 3 is 100%, 4 is 200%, 5 is 400% and 6 is 800%; ending on
    // 3 restores the start zoom.
    const std::pair<int, double> zooms[] = {{1, 0.25}, {2, 0.5}, {4, 2.0}, {5, 4.0}, {6, 8.0}, {3, 1.0}};
    for (const auto& [index, scale] : zooms) {
        form->Zoom1->setCurrentIndex(index);
        EXPECT_FALSE(view->autoFit());
        EXPECT_DOUBLE_EQ(view->effectiveScale(), scale) << index;
    }
    // The zoom stays for the next preview.
    form->Zoom1->setCurrentIndex(5);
    form->TreeView1->setCurrentItem(typeNode(*form, "Bitmap")->child(0));
    EXPECT_DOUBLE_EQ(view->effectiveScale(), 4.0);
}

TEST_F(FormTest, TreePopupTestsTheSelectedNodesOwnType) {
    std::string module;
    auto form = scanFromList(module);
    // The bitmap is the first of its siblings; type 0 of the module is "Cursor", which a
    // sibling-index test would take for the node's type.
    form->TreeView1->setCurrentItem(typeNode(*form, "Bitmap")->child(0));
    // Emitting aboutToShow runs the popup's update without opening the menu.
    emit form->PopupMenu1->aboutToShow();
    EXPECT_FALSE(form->SaveSelectedGroupIconToMultiFrameIcon1->isEnabled());
    EXPECT_TRUE(form->SaveAllGroupIconsToMultiframeIconFile1->isEnabled());
    EXPECT_TRUE(form->SaveSelectedImage1->isEnabled());
    EXPECT_TRUE(form->SaveAllImagesToAFolder1->isEnabled());

    // The second frame of the group icon: sibling index 1 would name "Bitmap".
    form->TreeView1->setCurrentItem(typeNode(*form, "GroupIcon")->child(0)->child(1));
    emit form->PopupMenu1->aboutToShow();
    EXPECT_TRUE(form->SaveSelectedGroupIconToMultiFrameIcon1->isEnabled());
    EXPECT_TRUE(m_dialogs.errors.empty());
}

// ---------------------------------------------------------------------------------------
// Destination folders

TEST_F(FormTest, BrowseSelectsThePickedRootAddingItOnce) {
    // The picker starts at the current root with the caption "Select Folder"; the answer's
    // trailing slash is dropped before it becomes the root and the new history entry.
    auto form = createForm();
    const std::string root = form->DestinationFolder;
    const std::string chosen = folder("out");
    const std::string chosenUpper = folder("OUT");

    m_dialogs.folderAnswers.push_back(chosen + "/");
    QTest::mouseClick(form->BrowseForFolder1, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.folderRequests.size(), 1u);
    EXPECT_EQ(m_dialogs.folderRequests[0], std::make_pair(root, std::string("Select Folder")));
    EXPECT_EQ(form->DestinationFolder, chosen);
    ASSERT_EQ(form->DestinationFolderComboBox1->count(), 2);
    EXPECT_EQ(form->DestinationFolderComboBox1->currentIndex(), 1);
    EXPECT_EQ(str(form->DestinationFolderComboBox1->toolTip()), chosen);
    EXPECT_EQ(form->panelText(10), shortenPath(QString::fromStdString(chosen), 250, form->fontMetrics()));

    // A folder the list holds already is selected there, not added again: the list
    // always shows the root the commands write to.
    form->DestinationFolderComboBox1->setCurrentIndex(0);
    // The list now shows the first entry, yet the root is still chosen, so the picker opens there;
    // picking it again selects its existing entry.
    m_dialogs.folderAnswers.push_back(chosen);
    form->DefaultDestinationFolder1->trigger();
    EXPECT_EQ(m_dialogs.folderRequests.back().first, chosen);
    EXPECT_EQ(form->DestinationFolderComboBox1->count(), 2);
    EXPECT_EQ(form->DestinationFolderComboBox1->currentIndex(), 1);
    EXPECT_EQ(str(form->Label3->toolTip()), rootFolderHint(chosen));

    // "OUT" beside "out" is another folder on this system: it gets its own entry.
    m_dialogs.folderAnswers.push_back(chosenUpper);
    // Added as a third entry and selected.
    form->DefaultDestinationFolder1->trigger();
    EXPECT_EQ(form->DestinationFolder, chosenUpper);
    EXPECT_EQ(form->DestinationFolderComboBox1->count(), 3);
    EXPECT_EQ(form->DestinationFolderComboBox1->currentIndex(), 2);
    EXPECT_EQ(str(form->DestinationFolderComboBox1->currentText()), chosenUpper);
    EXPECT_EQ(str(form->DestinationFolderComboBox1->toolTip()), chosenUpper);

    // Cancelled: the root stays, panel 10 is refreshed from it.
    form->StatusPanels[10]->clear();
    // No answer is queued, so the picker returns nothing; panel 10 was cleared by hand so it shows
    // that the cancel path fills it again.
    QTest::mouseClick(form->BrowseForFolder1, Qt::LeftButton);
    EXPECT_EQ(form->DestinationFolder, chosenUpper);
    EXPECT_EQ(form->panelText(10), shortenPath(QString::fromStdString(chosenUpper), 250, form->fontMetrics()));

    // A root that is gone starts the picker in the documents folder.
    form->DestinationFolder = (m_files.path() / "gone").string();
    // The root's folder is missing, so the picker starts in Documents instead.
    QTest::mouseClick(form->BrowseForFolder1, Qt::LeftButton);
    EXPECT_EQ(m_dialogs.folderRequests.back().first, DocumentsFolder());
    EXPECT_TRUE(m_dialogs.errors.empty());
}

// With no Documents folder and a root that is gone, the error is reported before any picker opens,
// and the root stays as it was.
TEST_F(FormTest, BrowseWithoutDocumentsFolderIsReported) {
    fs::remove_all(m_home.path() / "Documents");
    auto form = createForm();
    form->DestinationFolder = (m_files.path() / "gone").string();
    QTest::mouseClick(form->BrowseForFolder1, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.errors.size(), 1u);
    EXPECT_EQ(m_dialogs.errors[0], "Could not find Documents folder location.");
    EXPECT_TRUE(m_dialogs.folderRequests.empty());
    EXPECT_EQ(form->DestinationFolder, (m_files.path() / "gone").string());
}

// A missing or empty start folder returns an empty string without asking; an existing start folder
// asks, and the trailing slash of the answer is dropped.
TEST_F(FormTest, SelectFolderAsksNothingForAMissingStartFolder) {
    EXPECT_EQ(SelectFolder(m_dialogs, nullptr, (m_files.path() / "missing").string()), "");
    EXPECT_EQ(SelectFolder(m_dialogs, nullptr, ""), "");
    EXPECT_TRUE(m_dialogs.folderRequests.empty());
    m_dialogs.folderAnswers.push_back("/srv/pictures/");
    EXPECT_EQ(SelectFolder(m_dialogs, nullptr, m_files.path().string()), "/srv/pictures");
    EXPECT_EQ(m_dialogs.folderRequests.back().second, "Select Folder");
}

TEST_F(FormTest, CloseUpDeleteAndClear) {
    const std::string first = folder("first");
    const std::string second = folder("second");
    writeIni("[Form Main]\nDestinationFolderCount=2\nDestinationFolder=" + first +
             "\n[DestinationFolders]\n0=" + first + "\n1=" + second + "\n");
    {
        auto form = createForm();
        EXPECT_EQ(form->DestinationFolderComboBox1->currentIndex(), 0);

        // Changing the index alone does not change the root; the close-up run when the popup hides
        // applies the selection.
        form->DestinationFolderComboBox1->setCurrentIndex(1);
        form->DestinationFolderComboBox1->showPopup();
        form->DestinationFolderComboBox1->hidePopup();
        EXPECT_EQ(form->DestinationFolder, second);
        EXPECT_EQ(str(form->DestinationFolderComboBox1->toolTip()), second);
        EXPECT_EQ(form->panelText(10), shortenPath(QString::fromStdString(second), 250, form->fontMetrics()));
        EXPECT_EQ(str(form->Label3->toolTip()), rootFolderHint(second));

        // Delete removes the selected entry and leaves nothing selected.
        form->Delete1->trigger();
        ASSERT_EQ(form->DestinationFolderComboBox1->count(), 1);
        EXPECT_EQ(form->DestinationFolderComboBox1->currentIndex(), -1);
        EXPECT_EQ(form->DestinationFolder, second);  // until the next close-up
        form->Delete1->trigger();                       // nothing selected: nothing removed
        EXPECT_EQ(form->DestinationFolderComboBox1->count(), 1);
        // Calling the close-up handler with nothing selected sets the root to empty.
        form->DestinationFolderComboBox1CloseUp();
        EXPECT_EQ(form->DestinationFolder, "");

        // Clear empties the list but leaves panel 10 as it was.
        const QString panel10 = form->panelText(10);
        form->Clear1->trigger();
        EXPECT_EQ(form->DestinationFolderComboBox1->count(), 0);
        EXPECT_EQ(form->DestinationFolderComboBox1->currentText(), QString());
        EXPECT_EQ(form->DestinationFolder, "");
        EXPECT_EQ(form->panelText(10), panel10);
    }
    // With nothing left, the count and the root are both stored empty.
    const IniFile ini(iniPath());
    EXPECT_EQ(ini.readInteger("Form Main", "DestinationFolderCount", -1), 0);
    EXPECT_EQ(ini.readString("Form Main", "DestinationFolder", "?"), "");
    // The next start falls back to the default root.
    auto again = createForm();
    // An empty stored history makes the next start fall back to the default root as its single
    // entry.
    EXPECT_EQ(again->DestinationFolder, DefaultDestinationRoot());
    EXPECT_EQ(again->DestinationFolderComboBox1->count(), 1);
}

}  // namespace
}  // namespace tess
