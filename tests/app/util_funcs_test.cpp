/*
 * Each test calls the helpers directly. The busy tests share one global counter, so BusyTest first
 * checks that it starts at zero. On teardown it ends any section a test left open, then restores
 * the previous cursor hook. The link tests swap in their own opener or PATH and put the old value
 * back before their checks.
 */
#include "app/util_funcs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace tess {
namespace {

TEST(InvertText, ComplementsEveryByteAndUndoesItself) {
    // Builds the 256 byte values in order, so each complement can be checked by its position.
    const std::string all = [] {
        std::string s;
        for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
        return s;
    }();
    const std::string inverted = InvertText(all);
    ASSERT_EQ(inverted.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(static_cast<unsigned char>(inverted[static_cast<std::size_t>(b)]), 255 - b);
    }
    // Applying the function twice gives back the original input.
    EXPECT_EQ(InvertText(inverted), all);
    EXPECT_EQ(InvertText(""), "");
}

TEST(AddTrailingBackslash, AddsSlashUnlessOneEndsThePath) {
    EXPECT_EQ(AddTrailingBackslash("/opt/tessarine"), "/opt/tessarine/");
    EXPECT_EQ(AddTrailingBackslash("/opt/tessarine/"), "/opt/tessarine/");
    // On this system '/' is the folder separator; '\\' is part of a name.
    EXPECT_EQ(AddTrailingBackslash("/opt/a\\"), "/opt/a\\/");
    // An empty path stays empty instead of becoming "/".
    EXPECT_EQ(AddTrailingBackslash(""), "");
}

TEST(ProductSettingsFileName, IsBesideTheExecutable) {
    // The executable's folder comes with symbolic links resolved.
    const std::string binDir = std::filesystem::weakly_canonical(TESS_BIN_DIR).string();
    EXPECT_EQ(GetProductSettingsFileName(), binDir + "/vantrel.dll");
}

// Records cursor changes for one test and leaves the busy state as it found it.
class BusyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A section left open by an earlier test would shift every count below, so the fixture
        // refuses to start.
        ASSERT_EQ(BusyCount(), 0);
        m_previousHook = setBusyCursorHook([this](bool busy) { m_cursor.push_back(busy); });
    }
    void TearDown() override {
        while (BusyCount() > 0) EndBusy();
        // The cleanup loop runs before the hook is restored, so its EndBusy calls reach this
        // fixture's hook and not the previous one.
        setBusyCursorHook(std::move(m_previousHook));
    }

    std::vector<bool> m_cursor;
    BusyCursorHook m_previousHook;
};

TEST_F(BusyTest, NestedSectionsRestoreTheCursorOnlyAtTheLastEnd) {
    BeginBusy();
    BeginBusy();
    EXPECT_EQ(BusyCount(), 2);
    EndBusy();
    EXPECT_EQ(BusyCount(), 1);
    // The hook fires on every BeginBusy but only on the EndBusy that brings the count back to
    // zero.
    EXPECT_EQ(m_cursor, (std::vector<bool>{true, true}));
    EndBusy();
    EXPECT_EQ(BusyCount(), 0);
    EXPECT_EQ(m_cursor, (std::vector<bool>{true, true, false}));
}

TEST_F(BusyTest, UnmatchedEndBusyChangesNothing) {
    // EndBusy at zero neither takes the count below zero nor calls the hook.
    EndBusy();
    EXPECT_EQ(BusyCount(), 0);
    EXPECT_TRUE(m_cursor.empty());
    BeginBusy();
    EndBusy();
    EndBusy();
    EXPECT_EQ(BusyCount(), 0);
    EXPECT_EQ(m_cursor, (std::vector<bool>{true, false}));
}

TEST_F(BusyTest, BusyScopeEndsOnException) {
    try {
        // The scope begins a section when built and ends it when destroyed, which includes
        // unwinding from a throw.
        BusyScope busy;
        EXPECT_EQ(BusyCount(), 1);
        throw std::runtime_error("fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(BusyCount(), 0);
}

TEST_F(BusyTest, OpenLinkIsBusyWhileOpeningAndSwallowsFailures) {
    std::vector<std::string> opened;
    std::vector<std::int32_t> countWhileOpening;
    LinkOpener previous = setLinkOpener([&](const std::string& text) {
        opened.push_back(text);
        countWhileOpening.push_back(BusyCount());
        // OpenLink catches this exception, and its busy section still ends.
        if (text == "bad") throw std::runtime_error("cannot open");
    });
    OpenLink("https://tessarine.example.org");
    EXPECT_NO_THROW(OpenLink("bad"));
    setLinkOpener(std::move(previous));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://tessarine.example.org", "bad"}));
    // Inside the opener the count is 1, so each OpenLink wraps the opener call in exactly one busy
    // section.
    EXPECT_EQ(countWhileOpening, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(BusyCount(), 0);
    // Each call gives one busy and one idle change, including the second call, whose opener threw.
    EXPECT_EQ(m_cursor, (std::vector<bool>{true, false, true, false}));
}

TEST(OpenWithXdgOpen, PassesTheTextAsOneArgumentWithoutAShell) {
    // A stand-in xdg-open found first on PATH records the argument it was given.
    test::TempDir dir;
    // The script writes to a temporary name and then renames the file, so arg.txt appears only
    // once its contents are complete.
    test::writeFile(dir.file("xdg-open"),
                    std::string_view("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/arg.tmp\"\n"
                                     "mv \"$(dirname \"$0\")/arg.tmp\" \"$(dirname \"$0\")/arg.txt\"\n"));
    // The script must be executable to be found on PATH and run.
    ASSERT_EQ(::chmod(dir.str("xdg-open").c_str(), 0700), 0);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", (dir.path().string() + ":/usr/bin:/bin").c_str(), 1);
    // The text mixes a separator, command substitution and quotes. If a shell parsed it, the
    // "pwned" file would appear and the recorded argument would differ.
    const std::string text = "https://x.example/?a=1&b=2; touch " + dir.str("pwned") + " $(id) 'q\"";
    openWithXdgOpen(text);
    ::setenv("PATH", savedPath.c_str(), 1);

    // The opener does not wait for the child; give it time to write its file.
    for (int i = 0; i < 500 && !std::filesystem::exists(dir.file("arg.txt")); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(dir.file("arg.txt")));
    const auto bytes = test::readFile(dir.file("arg.txt"));
    // The whole text must arrive unchanged as the script's first argument.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
}

TEST(OpenWithXdgOpen, MissingOpenerDoesNothing) {
    test::TempDir empty;
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", empty.path().string().c_str(), 1);
    // With no xdg-open on PATH, the call returns without throwing.
    EXPECT_NO_THROW(openWithXdgOpen("https://x.example"));
    ::setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
}  // namespace tess
