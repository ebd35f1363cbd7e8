// The icon viewer's plain routines: captions, frame texts, stepping, ViewIcons.ini and the
// folder lookup that ignores letter case.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_replacement.h"
#include "platform/ini_file.h"
#include "platform/known_folders.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "viewer/viewer_folders.h"
#include "viewer/viewer_settings.h"
#include "viewer/viewer_texts.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

// A file caption starts with a space and "View Icons- " when the frame count is 1 or more. A count
// of 0 switches it to "Icon Viewer- " with no leading space. The folder caption never has the
// leading space.
TEST(ViewerTexts, CaptionsKeepTheirExactSpelling) {
    EXPECT_EQ(viewerFolderCaption("/home/u/Desktop"), "View Icons- /home/u/Desktop");
    EXPECT_EQ(viewerFileCaption("/a/b.ico", 4), " View Icons- /a/b.ico");
    EXPECT_EQ(viewerFileCaption("/a/b.ico", 1), " View Icons- /a/b.ico");
    EXPECT_EQ(viewerFileCaption("/a/b.ico", 0), "Icon Viewer- /a/b.ico");
}

// Size and dimension texts group thousands, but the one-based frame number does not: 1279 becomes
// "1280". The colour text says RGBA only for 32 bit, so 24 and 4 bit give RGB. framesLabelText
// shows 0 as 1 and 2000 as "2,000".
TEST(ViewerTexts, FrameTextsUseThousandsSeparatorsExceptInTheNumberColumn) {
    std::setlocale(LC_ALL, "C");  // no separator of its own: a comma
    const FrameTexts big = frameTexts(1280, 1280, 32);
    EXPECT_EQ(big.sizeText, "1,280 pixels x 1,280 pixels");
    EXPECT_EQ(big.dimensionsText, "1,280 x 1,280");
    EXPECT_EQ(big.colorText, "RGBA 32 bit");
    EXPECT_EQ(frameTexts(48, 32, 24).colorText, "RGB 24 bit");
    EXPECT_EQ(frameTexts(16, 16, 4).colorText, "RGB 4 bit");
    EXPECT_EQ(frameNumberText(0), "1");
    EXPECT_EQ(frameNumberText(1279), "1280");
    EXPECT_EQ(frameLabelText(3), "Frame: 4");
    EXPECT_EQ(framesLabelText(4), "Frames: 4");
    EXPECT_EQ(framesLabelText(0), "Frames: 1");
    EXPECT_EQ(framesLabelText(2000), "Frames: 2,000");
}

TEST(ViewerTexts, StepButtonsWrapAround) {
    struct Case {
        int current;
        int count;
        int next;
        int previous;
    };
    // Next goes from count-1 back to 0, and previous goes from 0 to count-1. A count of 0 gives 0
    // whatever the index. An index past the end gives 0 going forward and count-1 going back, so 9
    // of 4 gives 0 and 3.
    const Case cases[] = {
        {0, 4, 1, 3}, {1, 4, 2, 0}, {3, 4, 0, 2},  // both ends wrap
        {0, 1, 0, 0},                              // a single frame stays
        {0, 0, 0, 0}, {5, 0, 0, 0},                // no counted frames: frame 0
        {9, 4, 0, 3},                              // an index past the end restarts
    };
    // Both directions are checked for each case, and the streamed text names the failing index and
    // count.
    for (const Case& c : cases) {
        EXPECT_EQ(nextFrameIndex(c.current, c.count), c.next) << c.current << " of " << c.count;
        EXPECT_EQ(previousFrameIndex(c.current, c.count), c.previous)
            << c.current << " of " << c.count;
    }
}

// Points HOME and XDG_CONFIG_HOME into a temporary folder that has a Desktop. m_home is declared
// first, so it is built before the ScopedEnv members that read its path in the initialiser list.
class ViewerSettingsTest : public ::testing::Test {
  protected:
    ViewerSettingsTest()
        : m_homeEnv("HOME", m_home.path().string()),
          m_configEnv("XDG_CONFIG_HOME", (m_home.path() / "config").string()) {
        fs::create_directories(m_home.path() / "Desktop");
    }
    TempDir m_home;
    ScopedEnv m_homeEnv;
    ScopedEnv m_configEnv;
};

// The file path is XDG_CONFIG_HOME/Tessarine/ViewIcons.ini. With no file present, the window gets
// 0,0 at 940 by 475, state 0, and HOME/Desktop with no trailing separator.
TEST_F(ViewerSettingsTest, MissingFileGivesTheDefaultsAndTheDesktopWithoutSeparator) {
    EXPECT_EQ(viewerSettingsFile(),
              (m_home.path() / "config" / "Tessarine" / "ViewIcons.ini").string());
    const ViewerSettings s = readViewerSettings(viewerSettingsFile());
    EXPECT_EQ(s.left, 0);
    EXPECT_EQ(s.top, 0);
    EXPECT_EQ(s.width, 940);
    EXPECT_EQ(s.height, 475);
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(s.startupFolder, (m_home.path() / "Desktop").string());
}

// A negative left edge and a folder name with blanks survive the round trip, and State is stored
// as the plain text "2".
TEST_F(ViewerSettingsTest, RoundTripAndInvalidValues) {
    const std::string file = m_home.str("ViewIcons.ini");
    ViewerSettings written{-20, 35, 1000, 500, 2, "/some/folder with blanks"};
    writeViewerSettings(file, written);
    const ViewerSettings read = readViewerSettings(file);
    EXPECT_EQ(read.left, -20);
    EXPECT_EQ(read.top, 35);
    EXPECT_EQ(read.width, 1000);
    EXPECT_EQ(read.height, 500);
    EXPECT_EQ(read.state, 2);
    EXPECT_EQ(read.startupFolder, written.startupFolder);
    EXPECT_EQ(IniFile(file).readString("ViewIcons", "State", ""), "2");

    // The text "wide" falls back to the default width 940, while "0x100" is read as hexadecimal
    // 256. An empty StartupFolder stays empty instead of taking the Desktop default.
    test::writeFile(file, "[ViewIcons]\nWidth=wide\nHeight=0x100\nStartupFolder=\n");
    const ViewerSettings odd = readViewerSettings(file);
    EXPECT_EQ(odd.width, 940);
    EXPECT_EQ(odd.height, 256);
    EXPECT_EQ(odd.startupFolder, "");  // present but empty: not the default
}

// With Desktop removed, the default startup folder is HOME itself, but a stored folder still takes
// priority.
TEST_F(ViewerSettingsTest, WithoutADesktopFolderTheViewerStartsAtHome) {
    fs::remove(m_home.path() / "Desktop");
    EXPECT_EQ(readViewerSettings(m_home.str("none.ini")).startupFolder, m_home.path().string());
    test::writeFile(m_home.file("stored.ini"), "[ViewIcons]\nStartupFolder=/tmp\n");
    EXPECT_EQ(readViewerSettings(m_home.str("stored.ini")).startupFolder, "/tmp");
}

TEST_F(ViewerSettingsTest, SavingWritesTheFileOnce) {
    // A single save must commit exactly one file replacement, counted as the difference in the
    // global commit counter.
    const std::uint64_t before = FileReplacement::committedCount();
    writeViewerSettings(m_home.str("saved.ini"), ViewerSettings{});
    EXPECT_EQ(FileReplacement::committedCount() - before, 1u);
    EXPECT_EQ(readViewerSettings(m_home.str("saved.ini")).width, ViewerSettings{}.width);
}

// Three folders differ only in letter case, and Plain is a regular file, so the lookup must choose
// among several matches and skip files.
TEST(ViewerFolders, ChildFolderIsFoundWhateverItsCase) {
    TempDir dir;
    fs::create_directories(dir.path() / "shell32");
    fs::create_directories(dir.path() / "Both");
    fs::create_directories(dir.path() / "bOTH");
    fs::create_directories(dir.path() / "BOTH");
    test::writeFile(dir.file("Plain"), "a file, not a folder");
    const std::string root = dir.path().string();

    // The folder is found when only the letter case differs. Files, prefixes such as "shell", an
    // empty name and a missing root all give "".
    EXPECT_EQ(findChildFolderIgnoringCase(root, "Shell32"), (dir.path() / "shell32").string());
    EXPECT_EQ(findChildFolderIgnoringCase(root, "SHELL32"), (dir.path() / "shell32").string());
    EXPECT_EQ(findChildFolderIgnoringCase(root, "Both"),
              (dir.path() / "Both").string());  // exact first
    EXPECT_EQ(findChildFolderIgnoringCase(root, "both"),
              (dir.path() / "BOTH").string());  // then name order
    EXPECT_EQ(findChildFolderIgnoringCase(root, "plain"), "");
    EXPECT_EQ(findChildFolderIgnoringCase(root, "shell"), "");
    EXPECT_EQ(findChildFolderIgnoringCase(root, ""), "");
    EXPECT_EQ(findChildFolderIgnoringCase((dir.path() / "missing").string(), "x"), "");
}

TEST_F(ViewerSettingsTest, GroupIconFolderOfAModuleBelowTheDefaultRoot) {
    // Until GROUPICONS/shell32 exists under the default root the result is empty. After that, the
    // module's base name without extension matches in any case, from any folder, so
    // /other/SHELL32.DLL finds it, while user32 has no folder.
    EXPECT_EQ(groupIconFolderFor("/mods/shell32.dll"), "");
    const fs::path lower = fs::path(DefaultDestinationRoot()) / "GROUPICONS" / "shell32";
    fs::create_directories(lower);
    EXPECT_EQ(groupIconFolderFor("/mods/shell32.dll"), lower.string());
    EXPECT_EQ(groupIconFolderFor("/other/SHELL32.DLL"), lower.string());
    EXPECT_EQ(groupIconFolderFor("/mods/user32.dll"), "");
}

}  // namespace
}  // namespace tess
