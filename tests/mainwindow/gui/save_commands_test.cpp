// The window's save commands on windres-built modules, with the dialogs answered through
// the scripted test interface: the folder layout and names of the batch commands, the
// gauge, status panel 10, the busy cursor and the focus, root resolution, re-entry and
// closing during a batch, Save As with its suggested names, format pages and refusals,
// Save image as, Save Selected Group Icon, and the "Parameters preview" dialog itself.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/util_funcs.h"
#include "extraction/detail_texts.h"
#include "imaging/image_io.h"
#include "mainwindow/close_up_combo_box.h"
#include "mainwindow/form_tessarine.h"
#include "platform/known_folders.h"
#include "support/resource_bytes.h"
#include "support/scoped_env.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/windres_module.h"
#include "widgets/parameters_dialog.h"
#include "widgets/path_shortening.h"
#include "widgets/preview_view.h"
#include "widgets/shell_views.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::ScopedEnv;

std::string str(const QString& s) {
    return s.toStdString();
}

using test::filesBelow;


// The window on sample.dll, built by windres:
//   group icon 1: 32 x 32 32-bit and 16 x 16 8-bit frames (icons 1 and 2);
//   group icon 2: one 24 x 24 PNG frame (icon 3);
//   bitmap 3 (8 x 8, 24-bit), PNG 4 (10 x 6) and PNG 5 whose bytes are no PNG at all;
//   cursor 6.
// The settings start the file list in the module's folder with the root `root()`.
class SaveCommandsTest : public ::testing::Test {
  protected:
    SaveCommandsTest() {
        fs::create_directories(m_home.path() / "Documents");
        fs::create_directories(m_home.path() / "Desktop");
        test::writeFile(
            m_files.file("vantrel.dll"),
            InvertText("[SYSTEM]") + "\r\n" + InvertText("Name=Tessarine Test") + "\r\n");
    }

    void SetUp() override {
        if (!test::windresAvailable()) GTEST_SKIP() << "windres or ld not found";
        TempDir build;
        test::writeFile(
            build.file("one.ico"),
            test::icoFile({{32, 32, 32, 0, 0, test::dibIconImage(32, 32, 32, 0x80FF0000)},
                           {16, 16, 8, 0, 0, test::dibIconImage(16, 16, 8, 0xFF00FF00)}}));
        test::writeFile(build.file("two.ico"),
                        test::icoFile({{24, 24, 32, 0, 0, test::pngImage(24, 24, 0xC0204080)}}));
        test::writeFile(build.file("pic.bmp"), test::bitmapFile(test::dibBitmap(8, 8, 24, 0xFF123456)));
        test::writeFile(build.file("pic.png"), test::pngImage(10, 6, 0xFF00A0FF));
        test::writeFile(build.file("bad.png"), std::string("these bytes are no image"));
        test::writeFile(
            build.file("arrow.cur"),
            test::curFile({{32, 32, 32, 3, 4, test::dibIconImage(32, 32, 32, 0xFF0000FF)}}));
        std::string error;
        test::WindresOptions options;
        options.stem = "sample";
        const auto built = test::buildWindresModule(build,
                                                    "1 ICON \"one.ico\"\n"
                                                    "2 ICON \"two.ico\"\n"
                                                    "3 BITMAP \"pic.bmp\"\n"
                                                    "4 PNG \"pic.png\"\n"
                                                    "5 PNG \"bad.png\"\n"
                                                    "6 CURSOR \"arrow.cur\"\n",
                                                    &error, options);
        ASSERT_TRUE(built) << error;
        fs::create_directories(m_files.path() / "modules");
        m_module = (m_files.path() / "modules" / "sample.dll").string();
        fs::copy_file(*built, m_module);
        fs::create_directories(root());
        writeIni("[Form Main]\nStartupFolder=" + (m_files.path() / "modules").string() +
                 "\nDestinationFolder=" + root().string() +
                 "\nDestinationFolderCount=1\n"
                 "[DestinationFolders]\n0=" +
                 root().string() + "\n");
    }

    fs::path root() const { return m_files.path() / "out"; }
    void writeIni(const std::string& text) {
        const fs::path ini = m_home.path() / ".config" / "Tessarine" / "Tessarine.ini";
        fs::create_directories(ini.parent_path());
        test::writeFile(ini, text);
    }

    // The window with the module selected in the file list and the focus in the tree.
    std::unique_ptr<TFormTessarine> openWindow() {
        auto form = std::make_unique<TFormTessarine>(
            FormContext{&m_dialogs, "Tessarine Test", m_files.str("vantrel.dll")});
        form->showAsStored();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        EXPECT_TRUE(form->ShellListView1->selectPath(m_module));
        EXPECT_GT(form->TreeView1->topLevelItemCount(), 0);
        form->TreeView1->setFocus();
        return form;
    }

    static QTreeWidgetItem* typeNode(TFormTessarine& form, const char* type) {
        const auto found = form.TreeView1->findItems(QString::fromLatin1(type), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    static bool focusInFileList(TFormTessarine& form) {
        return QApplication::focusWidget() == form.ShellListView1->currentView();
    }
    QString shortened(TFormTessarine& form, const std::string& folder) {
        return shortenPath(QString::fromStdString(folder), 250, form.fontMetrics());
    }

    test::ScratchHome m_home;
    TempDir m_files;
    test::ScriptedDialogs m_dialogs;
    std::string m_module;
};

const std::set<std::string> kGroupIconFiles = {"GROUPICONS/sample/Sample_GroupIcon_1.ico",
                                               "GROUPICONS/sample/Sample_GroupIcon_2.ico"};
const std::set<std::string> kIconFiles = {"ICONS/sample/32x32/Sample_32x32_RGBA 32-Bit_1.ico",
                                          "ICONS/sample/16x16/Sample_16x16_RGB 8-Bit_2.ico",
                                          "ICONS/sample/24x24/Sample_24x24_RGBA 32-Bit_3.ico"};
const std::set<std::string> kSingleFiles = {"BMP/sample/Sample_8x8_RGB 24-Bit_1.bmp",
                                            "PNG/sample/Sample_10x6_RGBA 32-Bit_1.png"};

// ---------------------------------------------------------------------------------------
// Batch commands

TEST_F(SaveCommandsTest, SaveAllWritesTheLayoutWithGaugeStatusCursorAndFocus) {
    auto form = openWindow();
    std::vector<std::pair<int, QString>> steps;  // gauge value and panel 10 at each change
    QObject::connect(form->Gauge1, &QProgressBar::valueChanged,
                     [&](int v) { steps.emplace_back(v, form->panelText(10)); });
    std::vector<bool> cursor;
    const BusyCursorHook previous = setBusyCursorHook([&](bool busy) { cursor.push_back(busy); });
    QTest::mouseClick(form->ExtractAll1, Qt::LeftButton);
    setBusyCursorHook(previous);

    std::set<std::string> expected = kGroupIconFiles;
    expected.insert(kIconFiles.begin(), kIconFiles.end());
    expected.insert(kSingleFiles.begin(), kSingleFiles.end());
    EXPECT_EQ(filesBelow(root()), expected);
    // Each file opens in the imaging layer as what its name says.
    Image image;
    TIOParamsVals params;
    ASSERT_EQ(loadFromFile((root() / "ICONS/sample/24x24/Sample_24x24_RGBA 32-Bit_3.ico").string(),
                           image, params),
              LoadResult::Loaded);
    EXPECT_EQ(image.width(), 24);
    EXPECT_EQ(params.colorDepth(), 32);

    // Maximum: 3 icons + 1 bitmap + 2 PNG + 2 group icons; each file and each type steps.
    EXPECT_EQ(form->Gauge1->maximum(), 8);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().first, 0);
    int highest = 0;
    std::set<QString> folders;
    for (const auto& [value, panel] : steps) {
        highest = std::max(highest, value);
        folders.insert(panel);
    }
    EXPECT_EQ(highest, 8);
    for (const char* folder :
         {"BMP/sample/", "PNG/sample/", "ICONS/sample/32x32/", "GROUPICONS/sample/"})
        EXPECT_TRUE(folders.count(shortened(*form, (root() / folder).string()))) << folder;
    // Panel 10 is back at the root; the status line says what was written where.
    EXPECT_EQ(form->panelText(10), shortened(*form, root().string()));
    EXPECT_EQ(str(form->statusBar()->currentMessage()).rfind("7 files written to ", 0), 0u)
        << str(form->statusBar()->currentMessage());
    EXPECT_TRUE(focusInFileList(*form));
    ASSERT_GE(cursor.size(), 2u);
    EXPECT_TRUE(cursor.front());
    EXPECT_FALSE(cursor.back());
    EXPECT_EQ(BusyCount(), 0);

    // The PNG resource that is no PNG was skipped, and the user is told why.
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_NE(m_dialogs.messages[0].find("1 image was skipped"), std::string::npos)
        << m_dialogs.messages[0];
    EXPECT_NE(m_dialogs.messages[0].find("PNG"), std::string::npos) << m_dialogs.messages[0];
    EXPECT_TRUE(m_dialogs.errors.empty());
    EXPECT_TRUE(m_dialogs.saveRequests.empty());
    EXPECT_TRUE(form->ExtractAll1->isEnabled());
}

TEST_F(SaveCommandsTest, EveryBindingRunsItsCommand) {
    struct Case {
        const char* name;
        std::function<void(TFormTessarine&)> run;
        std::set<std::string> files;
        bool panelEmptied;
    };
    std::set<std::string> all = kGroupIconFiles;
    all.insert(kIconFiles.begin(), kIconFiles.end());
    all.insert(kSingleFiles.begin(), kSingleFiles.end());
    const Case cases[] = {
        {"Save all images", [](TFormTessarine& f) { f.SaveAllImages1->trigger(); }, all, true},
        // The tree popup's item runs Save All, not the save dialog.
        {"Save All Images To A Folder",
         [](TFormTessarine& f) { f.SaveAllImagesToAFolder1->trigger(); }, all, true},
        {"Save All Icons",
         [](TFormTessarine& f) { QTest::mouseClick(f.SaveAllIcons1, Qt::LeftButton); }, kIconFiles,
         false},
        {"Save all icons", [](TFormTessarine& f) { f.SaveAllIcons2->trigger(); }, kIconFiles,
         false},
        {"Save All Group Icons",
         [](TFormTessarine& f) { QTest::mouseClick(f.SaveGroupIcons1, Qt::LeftButton); },
         kGroupIconFiles, true},
        {"Save all group icons", [](TFormTessarine& f) { f.SaveAllGroupIcons1->trigger(); },
         kGroupIconFiles, true},
        {"Save All Group Icons To Multiframe Icon File",
         [](TFormTessarine& f) { f.SaveAllGroupIconsToMultiframeIconFile1->trigger(); },
         kGroupIconFiles, true},
    };
    auto form = openWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root());
        fs::create_directories(root());
        form->StatusPanels[10]->setText(QStringLiteral("before"));
        form->TreeView1->setFocus();
        // Buttons and items are enabled by the window's own rules; the test forces them
        // so that each binding can be clicked.
        for (QAction* a : {form->SaveAllImages1, form->SaveAllImagesToAFolder1, form->SaveAllIcons2,
                           form->SaveAllGroupIcons1, form->SaveAllGroupIconsToMultiframeIconFile1})
            a->setEnabled(true);
        form->SaveAllIcons1->setEnabled(true);
        form->SaveGroupIcons1->setEnabled(true);
        c.run(*form);
        EXPECT_EQ(filesBelow(root()), c.files);
        EXPECT_EQ(form->Gauge1->value(), 0);
        // Panel 10 ends at the root, whatever the command showed while it wrote.
        EXPECT_EQ(form->panelText(10), shortened(*form, root().string())) << c.panelEmptied;
        EXPECT_TRUE(focusInFileList(*form));
    }
    EXPECT_TRUE(m_dialogs.saveRequests.empty());
    EXPECT_TRUE(m_dialogs.errors.empty());
}

TEST_F(SaveCommandsTest, FailedWriteEndsTheCommandWithItsReasonAndCleansUp) {
    auto form = openWindow();
    // A file where the group icons' category folder must go: the run ends there.
    test::writeFile(root() / "GROUPICONS", std::string("in the way"));
    form->StatusPanels[10]->setText(QStringLiteral("before"));
    QTest::mouseClick(form->SaveGroupIcons1, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.errors.size(), 1u);
    EXPECT_NE(m_dialogs.errors[0].find("GROUPICONS"), std::string::npos) << m_dialogs.errors[0];
    EXPECT_EQ(filesBelow(root()), std::set<std::string>{"GROUPICONS"});
    EXPECT_EQ(form->Gauge1->value(), 0);
    EXPECT_EQ(form->panelText(10), shortened(*form, root().string()));
    EXPECT_TRUE(focusInFileList(*form));
    EXPECT_FALSE(form->batchRunning());
    EXPECT_TRUE(form->SaveGroupIcons1->isEnabled());
    EXPECT_EQ(BusyCount(), 0);
}

TEST_F(SaveCommandsTest, AModuleGoneSinceTheScanIsReportedAndNothingIsWritten) {
    auto form = openWindow();
    fs::remove(m_module);
    for (QPushButton* command : {form->ExtractAll1, form->SaveAllIcons1, form->SaveGroupIcons1}) {
        m_dialogs.errors.clear();
        QTest::mouseClick(command, Qt::LeftButton);
        ASSERT_EQ(m_dialogs.errors.size(), 1u) << str(command->text());
        EXPECT_NE(m_dialogs.errors[0].find("sample.dll"), std::string::npos) << m_dialogs.errors[0];
        EXPECT_NE(m_dialogs.errors[0].find("nothing was saved"), std::string::npos) << m_dialogs.errors[0];
    }
    EXPECT_TRUE(filesBelow(root()).empty());
    EXPECT_EQ(form->Gauge1->value(), 0);
    EXPECT_FALSE(form->batchRunning());
}

TEST_F(SaveCommandsTest, RootThatCannotBeCreatedAsksForAFolderAtTheDesktop) {
    // The stored root is gone and the default root lies below a file.
    writeIni("[Form Main]\nStartupFolder=" + (m_files.path() / "modules").string() +
             "\nDestinationFolderCount=0\nDestinationFolder=" + (m_files.path() / "gone").string() +
             "\n");
    auto form = openWindow();
    fs::remove_all(m_home.path() / "Images");
    test::writeFile(m_home.path() / "Images", std::string("a file"));
    form->DestinationFolder = (m_files.path() / "gone").string();

    QTest::mouseClick(form->SaveGroupIcons1, Qt::LeftButton);  // picker cancelled
    ASSERT_EQ(m_dialogs.folderRequests.size(), 1u);
    EXPECT_EQ(m_dialogs.folderRequests[0].first, DesktopFolder());
    EXPECT_EQ(form->DestinationFolder, (m_files.path() / "gone").string());
    EXPECT_TRUE(filesBelow(root()).empty());

    const fs::path picked = m_files.path() / "picked";
    fs::create_directories(picked);
    m_dialogs.folderAnswers.push_back(picked.string());
    QTest::mouseClick(form->SaveGroupIcons1, Qt::LeftButton);
    EXPECT_EQ(filesBelow(picked), kGroupIconFiles);
    // Save All Group Icons keeps the picked folder as the picker returned it.
    EXPECT_EQ(form->DestinationFolder, picked.string());
    EXPECT_TRUE(m_dialogs.errors.empty());
}

TEST_F(SaveCommandsTest, BatchDisablesTheSaveCommandsAndIgnoresReentry) {
    auto form = openWindow();
    bool checked = false;
    QTimer::singleShot(0, form.get(), [&] {
        checked = true;
        EXPECT_TRUE(form->batchRunning());
        for (QPushButton* b : {form->SaveAs1, form->ExtractAll1, form->SaveAllIcons1,
                               form->SaveGroupIcons1, form->SaveSelectedGroupIcon1})
            EXPECT_FALSE(b->isEnabled()) << str(b->text());
        for (QAction* a : {form->SaveImageAs1, form->SaveAllImages1, form->SaveAllImagesToAFolder1,
                           form->SaveSelectedImage1})
            EXPECT_FALSE(a->isEnabled()) << str(a->text());
        // Started anyway (a queued click), the commands return at once: a second run
        // would set the gauge to its own maximum of 2 group icons.
        form->SaveGroupIcons1Click();
        form->SaveAs1Click();
        EXPECT_EQ(form->Gauge1->maximum(), 8);
        // A module picked meanwhile decides states that wait for the end of the run.
        form->ShellListView1->clearSelection();
        EXPECT_TRUE(form->ShellListView1->selectPath(m_module));
        EXPECT_FALSE(form->ExtractAll1->isEnabled());
    });
    QTest::mouseClick(form->ExtractAll1, Qt::LeftButton);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(form->batchRunning());
    EXPECT_TRUE(form->ExtractAll1->isEnabled());
    EXPECT_TRUE(form->SaveGroupIcons1->isEnabled());
    EXPECT_EQ(filesBelow(root()).size(), 7u);
    EXPECT_TRUE(m_dialogs.saveRequests.empty());
}

TEST_F(SaveCommandsTest, ClosingDuringABatchAsksAndStopsAfterTheCurrentFile) {
    auto form = openWindow();
    // "No": the command goes on and the window stays.
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    QTest::mouseClick(form->SaveAllIcons1, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.questions.size(), 1u);
    EXPECT_EQ(filesBelow(root()), kIconFiles);
    EXPECT_TRUE(form->isVisible());

    // "Yes": the run ends after the file being written, then the window closes.
    fs::remove_all(root());
    fs::create_directories(root());
    m_dialogs.yesNoAnswers.push_back(true);
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    QTest::mouseClick(form->SaveAllIcons1, Qt::LeftButton);
    EXPECT_EQ(m_dialogs.questions.size(), 2u);
    EXPECT_EQ(filesBelow(root()).size(), 1u);
    EXPECT_EQ(form->Gauge1->value(), 0);
    QTRY_VERIFY(!form->isVisible());
}

// ---------------------------------------------------------------------------------------
// Save As

TEST_F(SaveCommandsTest, SaveAsOfAFrameSuggestsGroupAndFrameNamesAndWritesOneIcon) {
    auto form = openWindow();
    QTreeWidgetItem* frame = typeNode(*form, "GroupIcon")->child(0)->child(0);
    form->TreeView1->setCurrentItem(frame);
    const std::string target = (m_files.path() / "frame.ICO").string();
    m_dialogs.saveAnswers.push_back(target);
    QTest::mouseClick(form->SaveAs1, Qt::LeftButton);

    ASSERT_EQ(m_dialogs.saveRequests.size(), 1u);
    const SavePictureSettings& asked = m_dialogs.saveRequests[0];
    EXPECT_EQ(asked.initialFolder, root().string() + "/");
    EXPECT_EQ(asked.fileName, "SampleDLL GroupIcon Icon 1 32 x 32 32-bit.ico");
    EXPECT_EQ(asked.defaultExtension, "ico");
    EXPECT_EQ(asked.fileTypes, InitialSavePictureSettings().fileTypes);
    EXPECT_TRUE(asked.askBeforeOverwrite);
    EXPECT_TRUE(m_dialogs.parameterRequests.empty());

    // An icon file of one image at the frame's size and depth (directory entry fields).
    const test::ByteVec ico = test::readFile(target);
    ASSERT_GE(ico.size(), 22u);
    EXPECT_EQ(test::getU16(ico, 4), 1);    // image count
    EXPECT_EQ(ico[6], 32);                 // width
    EXPECT_EQ(test::getU16(ico, 12), 32);  // bit count
    EXPECT_TRUE(focusInFileList(*form));
    EXPECT_TRUE(m_dialogs.errors.empty());
}

TEST_F(SaveCommandsTest, SaveAsShowsThePageOfTheChosenExtensionAndWritesOnlyWhenConfirmed) {
    auto form = openWindow();
    form->TreeView1->setCurrentItem(typeNode(*form, "Bitmap")->child(0));
    struct Case {
        const char* file;
        int page;  // 0: no parameters page
        bool confirm;
        bool written;
    };
    // An icon previewed as .png now passes through the PNG page and is written.
    const Case cases[] = {
        {"cancelled.bmp", 5, false, false}, {"confirmed.bmp", 5, true, true},
        {"bitmap.png", 8, true, true},      {"bitmap.jpg", 3, true, true},
        {"bitmap.ico", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        m_dialogs.parameterRequests.clear();
        m_dialogs.parametersAnswer = [&](int code, const Image& image, TIOParamsVals& params) {
            // The real dialog, set as a user would: 8-bit palette, or quality 40.
            ParametersDialog dialog(code, image, params);
            if (code == 5) dialog.BitmapDepth->setCurrentIndex(2);
            if (code == 3) dialog.JpegQuality->setValue(40);
            if (!c.confirm) return false;
            params = dialog.params();
            return true;
        };
        const std::string target = (m_files.path() / c.file).string();
        m_dialogs.saveAnswers.push_back(target);
        QTest::mouseClick(form->SaveAs1, Qt::LeftButton);
        EXPECT_EQ(m_dialogs.saveRequests.back().fileName, "SampleDLL Bitmap 1.bmp");
        if (c.page)
            EXPECT_EQ(m_dialogs.parameterRequests, std::vector<int>{c.page});
        else
            EXPECT_TRUE(m_dialogs.parameterRequests.empty());
        EXPECT_EQ(fs::exists(target), c.written);
        EXPECT_TRUE(focusInFileList(*form));
    }
    // The confirmed 8-bit choice reached the bitmap writer.
    EXPECT_EQ(test::getU16(test::readFile(m_files.path() / "confirmed.bmp"), 28), 8);
    Image image;
    TIOParamsVals params;
    ASSERT_EQ(loadFromFile((m_files.path() / "bitmap.png").string(), image, params), LoadResult::Loaded);
    EXPECT_EQ(image.width(), 8);
    // The suggestion for an icon resource is the node's text alone.
    form->TreeView1->setCurrentItem(typeNode(*form, "Icon")->child(1));
    QTest::mouseClick(form->SaveAs1, Qt::LeftButton);
    EXPECT_EQ(m_dialogs.saveRequests.back().fileName, "SampleDLL Icon 2.ico");
    EXPECT_TRUE(m_dialogs.errors.empty());
}

TEST_F(SaveCommandsTest, SaveAsRefusesCursorsTypeNodesAndImagesThatAreNotThere) {
    auto form = openWindow();
    // As an event of the window, whatever the command's enabled state.
    const auto run = [&](void (TFormTessarine::*handler)()) {
        form->guarded([&] { ((*form).*handler)(); });
    };
    const auto nothingWritten = [&] { return filesBelow(m_files.path() / "saved").empty(); };
    fs::create_directories(m_files.path() / "saved");

    // A previewed cursor: the warning, and no save dialog.
    QTreeWidgetItem* cursorFrame = typeNode(*form, "Cursor")->child(0);
    form->TreeView1->setCurrentItem(cursorFrame);
    run(&TFormTessarine::SaveAs1Click);
    EXPECT_EQ(m_dialogs.cursorWarnings, 1);
    EXPECT_TRUE(m_dialogs.saveRequests.empty());

    // An icon saved under ".cur": the warning after the dialog; nothing written.
    form->TreeView1->setCurrentItem(typeNode(*form, "Icon")->child(0));
    m_dialogs.saveAnswers.push_back((m_files.path() / "saved" / "x.cur").string());
    run(&TFormTessarine::SaveAs1Click);
    EXPECT_EQ(m_dialogs.cursorWarnings, 2);

    // A type node: no dialog and nothing written, and the user is told why.
    form->TreeView1->setCurrentItem(typeNode(*form, "Bitmap"));
    const std::size_t asked = m_dialogs.saveRequests.size();
    run(&TFormTessarine::SaveAs1Click);
    EXPECT_EQ(m_dialogs.saveRequests.size(), asked);
    ASSERT_EQ(m_dialogs.errors.size(), 1u);
    EXPECT_NE(m_dialogs.errors[0].find("Select an image"), std::string::npos)
        << m_dialogs.errors[0];
    m_dialogs.errors.clear();

    // A PNG resource that did not decode: the icon shown before must not be written.
    form->TreeView1->setCurrentItem(typeNode(*form, "Icon")->child(0));
    form->TreeView1->setCurrentItem(typeNode(*form, "PNG")->child(1));
    run(&TFormTessarine::SaveAs1Click);
    run(&TFormTessarine::Saveimageas1Click);
    EXPECT_EQ(m_dialogs.saveRequests.size(), asked);
    ASSERT_EQ(m_dialogs.errors.size(), 2u);
    EXPECT_NE(m_dialogs.errors[0].find("could not be decoded"), std::string::npos)
        << m_dialogs.errors[0];

    // A format the program cannot write, and a folder that is not there: the reason.
    form->TreeView1->setCurrentItem(typeNode(*form, "Bitmap")->child(0));
    m_dialogs.saveAnswers.push_back((m_files.path() / "saved" / "x.emf").string());
    run(&TFormTessarine::SaveAs1Click);
    m_dialogs.saveAnswers.push_back((m_files.path() / "missing" / "x.ico").string());
    run(&TFormTessarine::SaveAs1Click);
    ASSERT_EQ(m_dialogs.errors.size(), 4u);
    EXPECT_NE(m_dialogs.errors[2].find("x.emf"), std::string::npos) << m_dialogs.errors[2];
    EXPECT_NE(m_dialogs.errors[3].find("x.ico"), std::string::npos) << m_dialogs.errors[3];
    EXPECT_TRUE(nothingWritten());
    EXPECT_FALSE(fs::exists(m_files.path() / "missing"));
    EXPECT_EQ(BusyCount(), 0);
}

// ---------------------------------------------------------------------------------------
// Save image as and Save Selected Group Icon

TEST_F(SaveCommandsTest, SaveImageAsWritesThePreviewByExtension) {
    auto form = openWindow();
    form->TreeView1->setCurrentItem(typeNode(*form, "PNG")->child(0));
    const std::string target = (m_files.path() / "copy.bmp").string();
    m_dialogs.saveAnswers.push_back(target);
    form->SaveImageAs1->setEnabled(true);
    form->SaveImageAs1->trigger();
    Image image;
    TIOParamsVals params;
    ASSERT_EQ(loadFromFile(target, image, params), LoadResult::Loaded);
    EXPECT_EQ(image.width(), 10);
    EXPECT_EQ(image.height(), 6);
    EXPECT_TRUE(m_dialogs.parameterRequests.empty());
    EXPECT_EQ(m_dialogs.cursorWarnings, 0);
}

TEST_F(SaveCommandsTest, SaveSelectedGroupIconWritesTheGroupOfTheSelectedNode) {
    const fs::path groupFolder = fs::path(DefaultDestinationRoot()) / "GROUPICONS" / "sample";
    fs::create_directories(groupFolder);
    auto form = openWindow();

    // A bitmap node names no group icon: no dialog, nothing written, and the reason.
    form->TreeView1->setCurrentItem(typeNode(*form, "Bitmap")->child(0));
    form->guarded([&] { form->SaveSelectedGroupIcon1Click(); });
    EXPECT_TRUE(m_dialogs.saveRequests.empty());
    ASSERT_EQ(m_dialogs.errors.size(), 1u);
    EXPECT_NE(m_dialogs.errors[0].find("Select a group icon"), std::string::npos)
        << m_dialogs.errors[0];
    m_dialogs.errors.clear();

    // A frame of the first group writes the whole first group.
    form->TreeView1->setCurrentItem(typeNode(*form, "GroupIcon")->child(0)->child(1));
    const fs::path target = m_files.path() / "chosen" / "group.ico";
    fs::create_directories(target.parent_path());
    m_dialogs.saveAnswers.push_back(target.string());
    QTest::mouseClick(form->SaveSelectedGroupIcon1, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.saveRequests.size(), 1u);
    const SavePictureSettings& asked = m_dialogs.saveRequests[0];
    EXPECT_EQ(asked.initialFolder, groupFolder.string() + "/");
    EXPECT_EQ(asked.defaultExtension, "ico");
    EXPECT_EQ(asked.fileTypes, (std::vector<FileTypeEntry>{{"Icons (*.ico)", "*.ico"}}));
    const test::ByteVec ico = test::readFile(target);
    ASSERT_GE(ico.size(), 38u);
    EXPECT_EQ(test::getU16(ico, 4), 2);
    EXPECT_EQ(ico[6], 32);
    EXPECT_EQ(ico[6 + 16], 16);
    EXPECT_EQ(form->DestinationFolder, target.parent_path().string());
    EXPECT_EQ(form->panelText(10), shortened(*form, target.parent_path().string()));

    // The group node of the second group through the popup item; the dialog keeps the
    // icon-only file type from now on, also for Save image as.
    form->TreeView1->setCurrentItem(typeNode(*form, "GroupIcon")->child(1));
    m_dialogs.saveAnswers.push_back((m_files.path() / "chosen" / "second.ico").string());
    form->SaveSelectedGroupIconToMultiFrameIcon1->setEnabled(true);
    form->SaveSelectedGroupIconToMultiFrameIcon1->trigger();
    EXPECT_EQ(test::getU16(test::readFile(m_files.path() / "chosen" / "second.ico"), 4), 1);
    form->TreeView1->setCurrentItem(typeNode(*form, "Icon")->child(0));
    form->guarded([&] { form->Saveimageas1Click(); });
    EXPECT_EQ(m_dialogs.saveRequests.back().fileTypes.size(), 1u);
    EXPECT_TRUE(m_dialogs.errors.empty());
}

TEST_F(SaveCommandsTest, BatchCommandsWriteBelowTheRootTheWindowShowsAndSayWhere) {
    auto form = openWindow();
    // Save Selected Group Icon into another folder makes that folder the root: the list,
    // its hint, the label's hint and panel 10 all show it before any batch runs.
    const fs::path elsewhere = m_files.path() / "elsewhere";
    fs::create_directories(elsewhere);
    form->TreeView1->setCurrentItem(typeNode(*form, "GroupIcon")->child(0));
    m_dialogs.saveAnswers.push_back((elsewhere / "group.ico").string());
    QTest::mouseClick(form->SaveSelectedGroupIcon1, Qt::LeftButton);
    ASSERT_TRUE(fs::exists(elsewhere / "group.ico"));
    EXPECT_EQ(form->DestinationFolder, elsewhere.string());
    EXPECT_EQ(str(form->DestinationFolderComboBox1->currentText()), elsewhere.string());
    EXPECT_EQ(str(form->DestinationFolderComboBox1->toolTip()), elsewhere.string());
    EXPECT_EQ(str(form->Label3->toolTip()), rootFolderHint(elsewhere.string()));
    EXPECT_EQ(form->panelText(10), shortened(*form, elsewhere.string()));
    EXPECT_EQ(str(form->statusBar()->currentMessage()).rfind("1 file written to ", 0), 0u);

    // The picker opens at the folder on screen.
    QTest::mouseClick(form->BrowseForFolder1, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.folderRequests.size(), 1u);
    EXPECT_EQ(m_dialogs.folderRequests[0].first, elsewhere.string());

    // Save All Group Icons writes below it, and the status line names how many files
    // went where; a click on it hands that folder to the file manager.
    QTest::mouseClick(form->SaveGroupIcons1, Qt::LeftButton);
    EXPECT_EQ(
        filesBelow(elsewhere / "GROUPICONS"),
        (std::set<std::string>{"sample/Sample_GroupIcon_1.ico", "sample/Sample_GroupIcon_2.ico"}));
    EXPECT_TRUE(filesBelow(root()).empty());
    EXPECT_EQ(str(form->DestinationFolderComboBox1->currentText()), elsewhere.string());
    const fs::path written = elsewhere / "GROUPICONS" / "sample";
    const std::string summary = str(form->statusBar()->currentMessage());
    EXPECT_EQ(summary.rfind("2 files written to ", 0), 0u) << summary;
    EXPECT_NE(summary.find("sample"), std::string::npos) << summary;
    EXPECT_EQ(str(form->statusBar()->toolTip()),
              "Click to open " + written.string() + " in the file manager");
    QTest::mouseClick(form->statusBar(), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.openedFolders, std::vector<std::string>{written.string()});

    // The next selection brings the panels back; a click then opens nothing.
    form->TreeView1->setCurrentItem(typeNode(*form, "Bitmap")->child(0));
    EXPECT_TRUE(form->statusBar()->currentMessage().isEmpty());
    QTest::mouseClick(form->statusBar(), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.openedFolders.size(), 1u);
    EXPECT_TRUE(m_dialogs.errors.empty());
}

TEST_F(SaveCommandsTest, SaveSelectedGroupIconSuggestsTheGroupsNameAndWritesOnlyIcoFiles) {
    auto form = openWindow();
    // A Save As before leaves its name and extension in the shared dialog settings.
    form->TreeView1->setCurrentItem(typeNode(*form, "Bitmap")->child(0));
    QTest::mouseClick(form->SaveAs1, Qt::LeftButton);  // cancelled
    ASSERT_EQ(m_dialogs.saveRequests.back().fileName, "SampleDLL Bitmap 1.bmp");

    // From a frame node or the group node: the group's own name as an icon file.
    for (QTreeWidgetItem* node : {typeNode(*form, "GroupIcon")->child(0)->child(1),
                                  typeNode(*form, "GroupIcon")->child(0)}) {
        form->TreeView1->setCurrentItem(node);
        QTest::mouseClick(form->SaveSelectedGroupIcon1, Qt::LeftButton);  // cancelled
        EXPECT_EQ(m_dialogs.saveRequests.back().fileName,
                  str(typeNode(*form, "GroupIcon")->child(0)->text(0)) + ".ico");
    }
    EXPECT_EQ(m_dialogs.saveRequests.back().fileName, "SampleDLL GroupIcon Icon 1.ico");

    // A name with another format's extension is refused with the reason; nothing is
    // written and the root stays.
    const std::string bmp = (m_files.path() / "group.bmp").string();
    m_dialogs.saveAnswers.push_back(bmp);
    QTest::mouseClick(form->SaveSelectedGroupIcon1, Qt::LeftButton);
    EXPECT_FALSE(fs::exists(bmp));
    ASSERT_EQ(m_dialogs.errors.size(), 1u);
    EXPECT_NE(m_dialogs.errors[0].find("only as icon files (.ico)"), std::string::npos)
        << m_dialogs.errors[0];
    EXPECT_EQ(form->DestinationFolder, root().string());
}

TEST_F(SaveCommandsTest, EnabledCommandsActOrSayWhyNot) {
    auto form = openWindow();
    // A single icon: Save Selected Group Icon is enabled and writes it as a one-frame icon.
    form->TreeView1->setCurrentItem(typeNode(*form, "Icon")->child(0));
    ASSERT_TRUE(form->SaveSelectedGroupIcon1->isEnabled());
    const fs::path target = m_files.path() / "single.ico";
    m_dialogs.saveAnswers.push_back(target.string());
    QTest::mouseClick(form->SaveSelectedGroupIcon1, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(m_dialogs.saveRequests.back().fileName, "SampleDLL Icon 1.ico");
    const test::ByteVec ico = test::readFile(target);
    ASSERT_GE(ico.size(), 22u);
    EXPECT_EQ(test::getU16(ico, 4), 1);    // image count
    EXPECT_EQ(ico[6], 32);                 // width
    EXPECT_EQ(test::getU16(ico, 12), 32);  // bit count

    // The tree's popup on a type node offers no command for one image or one group.
    for (const char* type : {"Bitmap", "GroupIcon", "Icon"}) {
        SCOPED_TRACE(type);
        form->TreeView1->setCurrentItem(typeNode(*form, type));
        form->PopupMenu1Popup();
        EXPECT_FALSE(form->SaveSelectedImage1->isEnabled());
        EXPECT_FALSE(form->SaveAs1->isEnabled());
        EXPECT_FALSE(form->SaveImageAs1->isEnabled());
        EXPECT_FALSE(form->SaveSelectedGroupIconToMultiFrameIcon1->isEnabled());
        EXPECT_TRUE(form->SaveAllImagesToAFolder1->isEnabled());
    }
    EXPECT_TRUE(m_dialogs.errors.empty());
}

// ---------------------------------------------------------------------------------------
// The "Parameters preview" dialog

Image filled(int w, int h, bool alpha) {
    Image image(w, h, PixelFormat::Bgr24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(
                x, y, Rgb{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8), 200});
    if (alpha) {
        image.ensureAlpha(255);
        image.alphaRow(0)[0] = 0;
    }
    return image;
}

TEST(ParametersDialogTest, PagesOfferWhatTheWritersHonour) {
    const Image opaque = filled(16, 16, false);
    const Image transparent = filled(16, 16, true);
    TIOParamsVals params;
    params.bitsPerSample = 8;
    params.samplesPerPixel = 3;

    ParametersDialog bmp(5, transparent, params);
    EXPECT_EQ(str(bmp.windowTitle()), "Parameters preview");
    EXPECT_EQ(bmp.Pages->currentWidget(), bmp.BitmapPage);
    ASSERT_EQ(bmp.BitmapDepth->count(), 4);
    EXPECT_EQ(str(bmp.BitmapDepth->itemText(3)), "32 bit (with alpha)");
    EXPECT_EQ(bmp.BitmapDepth->currentIndex(), 3);
    // Each depth reaches the writer: the bit count field of the previewed file's header.
    const std::pair<int, int> depths[] = {{0, 1}, {1, 4}, {2, 8}, {3, 32}};
    for (const auto& [index, bitCount] : depths) {
        bmp.BitmapDepth->setCurrentIndex(index);
        const std::vector<std::uint8_t> bytes = [&] {
            TempDir dir;
            saveToFile(dir.str("x.bmp"), -1, transparent, bmp.params());
            return test::readFile(dir.file("x.bmp"));
        }();
        EXPECT_EQ(test::getU16(bytes, 28), bitCount) << index;
        EXPECT_GT(bmp.encodedSize(), 54u);
    }
    ParametersDialog bmpOpaque(5, opaque, params);
    EXPECT_EQ(str(bmpOpaque.BitmapDepth->itemText(3)), "24 bit (true colour)");

    ParametersDialog png(8, opaque, params);
    EXPECT_EQ(png.Pages->currentWidget(), png.PngPage);
    EXPECT_EQ(png.PngDepth->count(), 3);
    png.PngDepth->setCurrentIndex(0);
    EXPECT_EQ(png.params().bitsPerSample, 1);
    EXPECT_EQ(png.params().samplesPerPixel, 1);
    // The preview shows the image as written: black and white only.
    for (int x = 0; x < 16; ++x) {
        const Rgb c = png.previewImage().pixel(x, 8);
        EXPECT_TRUE(c == (Rgb{0, 0, 0}) || c == (Rgb{255, 255, 255})) << x;
    }

    ParametersDialog jpeg(3, filled(64, 64, false), params);
    EXPECT_EQ(jpeg.Pages->currentWidget(), jpeg.JpegPage);
    EXPECT_EQ(jpeg.JpegQuality->value(), params.jpegQuality);
    jpeg.JpegQuality->setValue(100);
    const std::size_t best = jpeg.encodedSize();
    jpeg.JpegQualitySlider->setValue(5);
    EXPECT_EQ(jpeg.params().jpegQuality, 5);
    EXPECT_LT(jpeg.encodedSize(), best);
    jpeg.Resolution->setValue(150);
    EXPECT_EQ(jpeg.params().dpiX, 150);
    EXPECT_EQ(jpeg.params().dpiY, 150);
}

TEST(ParametersDialogTest, JpegSliderStartsAtTheQualityTheBoxShows) {
    for (const int quality : {90, 1, 100, 37}) {
        TIOParamsVals params;
        params.jpegQuality = quality;
        ParametersDialog jpeg(3, filled(8, 8, false), params);
        EXPECT_EQ(jpeg.JpegQuality->value(), quality);
        EXPECT_EQ(jpeg.JpegQualitySlider->value(), quality);
    }
}

TEST(ParametersDialogTest, JpegBackgroundColourReachesThePreviewAndTheWriter) {
    Image image = filled(16, 16, false);
    image.ensureAlpha(255);
    for (int y = 0; y < 16; ++y) image.alphaRow(y)[0] = image.alphaRow(y)[1] = 0;
    TIOParamsVals params;
    ParametersDialog jpeg(3, image, params);
    EXPECT_EQ(str(jpeg.JpegBackground->text()), "#ffffff");
    const auto near = [](Rgb a, Rgb b) {
        return std::abs(a.r - b.r) < 16 && std::abs(a.g - b.g) < 16 && std::abs(a.b - b.b) < 16;
    };
    EXPECT_TRUE(near(jpeg.previewImage().pixel(0, 8), Rgb{255, 255, 255}));
    jpeg.setJpegBackground(Rgb{0, 160, 0});
    EXPECT_EQ(str(jpeg.JpegBackground->text()), "#00a000");
    EXPECT_EQ(jpeg.params().backgroundColor, (Rgb{0, 160, 0}));
    EXPECT_TRUE(near(jpeg.previewImage().pixel(0, 8), Rgb{0, 160, 0}));
}

TEST(ParametersDialogTest, OkAcceptsAndCancelRejects) {
    TIOParamsVals params;
    ParametersDialog ok(8, filled(4, 4, false), params);
    QTimer::singleShot(0, &ok, [&] { ok.Buttons->button(QDialogButtonBox::Ok)->click(); });
    EXPECT_EQ(ok.exec(), QDialog::Accepted);
    ParametersDialog cancel(8, filled(4, 4, false), params);
    QTimer::singleShot(0, &cancel,
                       [&] { cancel.Buttons->button(QDialogButtonBox::Cancel)->click(); });
    EXPECT_EQ(cancel.exec(), QDialog::Rejected);
}

}  // namespace
}  // namespace tess
