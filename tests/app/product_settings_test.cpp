/*
 * Tests reading the product settings file. In that file each line is stored with every byte
 * inverted, while the line breaks stay plain. The reader splits lines on CR, LF or CRLF, looks for
 * a SYSTEM section in any case, and raises Error for a missing file, a folder or an oversized
 * file. encode() builds such files, and runInvertTool() runs the build tool that makes them from
 * plain INI text. Each test writes its own file, and TearDown resets the global record that
 * reading fills.
 */
#include "app/product_settings.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "app/util_funcs.h"
#include "platform/error.h"
#include "support/temp_dir.h"

// Passed to posix_spawn so the tool inherits this process's environment.
extern char** environ;

namespace tess {
namespace {

using test::TempDir;

// The settings file for plain `lines`: each inverted, then ended with `lineBreak`.
std::string encode(const std::vector<std::string>& lines, const std::string& lineBreak = "\r\n") {
    std::string out;
    for (const std::string& line : lines) out += InvertText(line) + lineBreak;
    return out;
}

int runInvertTool(const std::string& input, const std::string& output) {
    // argv points into the strings held by args, so args must outlive the spawn call.
    std::vector<std::string> args{TESS_INVERT_SETTINGS, input, output};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Returns -1 when the tool cannot start or does not exit normally. That value can never equal
    // a real exit status, which runs from 0 to 255.
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class ProductSettingsTest : public ::testing::Test {
protected:
    std::string write(const std::string& bytes) {
        test::writeFile(m_dir.file("vantrel.dll"), bytes);
        return m_dir.str("vantrel.dll");
    }
    // Reading fills the shared global record, so each test starts from a fresh one.
    void TearDown() override { GlobalVars = TGlobalVars{}; }

    TempDir m_dir;
};

TEST_F(ProductSettingsTest, NamesMatchInAnyCaseAndBlanksAroundEqualsAreDropped) {
    // The ';' line comes before any section and "Unknown line" has no '=', so neither sets a
    // value. SkinName is never given and stays empty.
    const std::string path = write(encode({"; Name=comment", "[system]", "NAME = Viewer",
                                           "Version = 2.0", "copyright=(c) someone",
                                           "HelpHomePageLink=https://x.example", "Unknown line"}));
    EXPECT_EQ(readApplicationTitle(path), "Viewer");
    ReadProductInfo(path);
    EXPECT_EQ(GlobalVars.Version, "2.0");
    EXPECT_EQ(GlobalVars.RightsHolder, "(c) someone");
    EXPECT_EQ(GlobalVars.HelpHomePageLink, "https://x.example");
    EXPECT_EQ(GlobalVars.SkinName, "");
}

TEST_F(ProductSettingsTest, LoneBreaksSplitLinesToo) {
    // The first two lines end in LF only, and the third in CR only.
    const std::string path = write(encode({"[SYSTEM]", "Name=A"}, "\n") + encode({"Version=3"}, "\r"));
    EXPECT_EQ(readApplicationTitle(path), "A");
    ReadProductInfo(path);
    EXPECT_EQ(GlobalVars.Version, "3");
}

TEST_F(ProductSettingsTest, WithoutSystemSectionTitleIsEmpty) {
    EXPECT_EQ(readApplicationTitle(write(encode({"[Other]", "Name=Nope"}))), "");
    // An empty value counts as no title.
    EXPECT_EQ(readApplicationTitle(write(encode({"[SYSTEM]", "Name="}))), "");
    EXPECT_EQ(readApplicationTitle(write("")), "");
    // Plain (not inverted) text is not INI text once inverted.
    EXPECT_EQ(readApplicationTitle(write("[SYSTEM]\r\nName=Plain\r\n")), "");
}

TEST_F(ProductSettingsTest, InvertedNulEndsTheLine) {
    // The stored byte 0xFF inverts to NUL.
    const std::string bytes = InvertText("[SYSTEM]") + "\r\n" + InvertText("Name=Short") + '\xFF' +
                              InvertText("Tail") + "\r\n";
    // Bytes after the NUL, up to the line break, are dropped.
    EXPECT_EQ(readApplicationTitle(write(bytes)), "Short");
}

TEST_F(ProductSettingsTest, MissingFileRaisesCannotOpenWithReason) {
    const std::string path = m_dir.str("absent.dll");
    // The preset Version shows that a failed read leaves the record untouched.
    GlobalVars.Version = "unchanged";
    try {
        ReadProductInfo(path);
        FAIL() << "no error raised";
    } catch (const Error& e) {
        // The message quotes the path and then appends the system's reason text.
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + path + "\". No such file or directory");
    }
    EXPECT_EQ(GlobalVars.Version, "unchanged");
    // A folder path fails the same way a missing file does.
    EXPECT_THROW(readApplicationTitle(m_dir.path().string()), Error);
}

TEST_F(ProductSettingsTest, OversizedFileIsRefused) {
    // One byte over the limit is enough to refuse the file, whatever its content.
    const std::string path = write(std::string(kMaxProductSettingsSize + 1, '\xA4'));
    EXPECT_THROW(readApplicationTitle(path), Error);
}

TEST_F(ProductSettingsTest, BuildToolRoundTrip) {
    // The plain input mixes LF and CRLF breaks, but the tool's output uses CRLF throughout, as
    // encode() does by default.
    test::writeFile(m_dir.file("plain.ini"),
                    std::string_view("[SYSTEM]\nName=Round Trip\r\nVersion=9.9\n"
                                     "HelpHomePageLink=https://example.org/a?b=c\n"));
    ASSERT_EQ(runInvertTool(m_dir.str("plain.ini"), m_dir.str("out.dll")), 0);
    const auto bytes = test::readFile(m_dir.file("out.dll"));
    const std::string raw(bytes.begin(), bytes.end());
    EXPECT_EQ(raw, encode({"[SYSTEM]", "Name=Round Trip", "Version=9.9",
                           "HelpHomePageLink=https://example.org/a?b=c"}));
    EXPECT_EQ(readApplicationTitle(m_dir.str("out.dll")), "Round Trip");
    ReadProductInfo(m_dir.str("out.dll"));
    // The value keeps its own '=' and '?', so only the first '=' on a line separates the key from
    // the value.
    EXPECT_EQ(GlobalVars.HelpHomePageLink, "https://example.org/a?b=c");
}

TEST_F(ProductSettingsTest, BuildToolRejectsBytesThatWouldBreakLines) {
    test::writeFile(m_dir.file("bad.ini"), std::string_view("[SYSTEM]\nName=\xF5\n"));
    // Exit status 1 marks refused input, which stays distinct from the -1 returned when the tool
    // fails to start.
    EXPECT_EQ(runInvertTool(m_dir.str("bad.ini"), m_dir.str("bad.dll")), 1);
}

TEST_F(ProductSettingsTest, ShippedSettingsFileNamesTheProduct) {
    // Reads the settings file that ships beside the test executable, so these values must match
    // the packaged file.
    const std::string path = GetProductSettingsFileName();
    EXPECT_EQ(readApplicationTitle(path), "Tessarine");
    ReadProductInfo(path);
    EXPECT_EQ(GlobalVars.Version, "0.1.0");
    EXPECT_EQ(GlobalVars.RightsHolder, "The Tessarine developers");
    EXPECT_EQ(GlobalVars.HelpHomePageLink, "https://tessarine.example.org");
    EXPECT_EQ(GlobalVars.HelpSupportLink, "");
}

}  // namespace
}  // namespace tess
