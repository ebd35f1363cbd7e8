/*
 * Tests the settings-file code: IniFile reads and rewrites a file on disk, IniProfile answers from
 * one parse of given bytes, and the profile* functions do the same work in one call each. It also
 * tests splitLines and MemIniFile, which reads from a list of lines. Most tests write a file into
 * a fresh temporary folder, open IniFile on its path, and check either the values read back or the
 * exact bytes left in the file after a write.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <string>

#include "platform/error.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace tess {
namespace {

using test::TempDir;

// Gives the file's bytes back as a string, so a rewrite can be compared byte for byte, with its CR
// LF breaks included.
std::string readText(const TempDir& dir, const char* name) {
    const auto bytes = test::readFile(dir.file(name));
    return std::string(bytes.begin(), bytes.end());
}

class IniFileTest : public ::testing::Test {
protected:
    // Writes the text to s.ini before IniFile is built on that path, so the very first call
    // already sees it; content() reads the same file back after writes.
    IniFile withContent(std::string_view text) {
        test::writeFile(m_dir.file("s.ini"), text);
        return IniFile(m_dir.str("s.ini"));
    }
    std::string content() const { return readText(m_dir, "s.ini"); }

    // Each test gets its own folder, so files left by one test never reach another.
    TempDir m_dir;
};

// Names match whatever their ASCII case. Spaces and tabs around keys and values are trimmed. A
// value loses its quotes only when it starts and ends with the same quote character, so "\"open"
// and 'x" are kept as they stand.
TEST_F(IniFileTest, NamesMatchInAnyAsciiCaseAndValuesAreTrimmed) {
    IniFile ini = withContent("[Form Main]\r\n  left =  12 \t\r\nName=\"quoted value\"\r\n"
                              "Half=\"open\r\nMixed='x\"\r\nSingle='y'\r\n");
    EXPECT_EQ(ini.readString("FORM MAIN", "LEFT", "d"), "12");
    EXPECT_EQ(ini.readString("form main", "name", "d"), "quoted value");
    EXPECT_EQ(ini.readString("Form Main", "Half", "d"), "\"open");
    EXPECT_EQ(ini.readString("Form Main", "Mixed", "d"), "'x\"");
    EXPECT_EQ(ini.readString("Form Main", "Single", "d"), "y");
}

// An empty value is returned as "", not as the default. The default comes back for a line with no
// '=', a line starting with ';', a key placed before any section, a key of another section, and a
// file that does not exist.
TEST_F(IniFileTest, AbsentKeyGivesDefaultButEmptyValueGivesEmpty) {
    IniFile ini = withContent("Outside=1\n[A]\nEmpty=\nNoEquals\n; Comment=2\n[B]\nOther=3\n");
    EXPECT_EQ(ini.readString("A", "Empty", "d"), "");
    EXPECT_EQ(ini.readString("A", "Missing", "d"), "d");
    EXPECT_EQ(ini.readString("A", "NoEquals", "d"), "d");
    EXPECT_EQ(ini.readString("A", "; Comment", "d"), "d");
    EXPECT_EQ(ini.readString("A", "Other", "d"), "d");
    EXPECT_EQ(ini.readString("", "Outside", "d"), "d");
    EXPECT_EQ(ini.readString("Missing", "Other", "d"), "d");
    EXPECT_EQ(IniFile(m_dir.str("none.ini")).readString("A", "Empty", "d"), "d");
}

// [a] is the same section as [A], but only the first copy is searched: j in the second copy is not
// found, and the first k gives 1.
TEST_F(IniFileTest, FirstSectionAndFirstKeyOfANameWin) {
    IniFile ini = withContent("[A]\nk=1\nk=2\n[a]\nk=3\nj=4\n");
    EXPECT_EQ(ini.readString("A", "k", ""), "1");
    EXPECT_EQ(ini.readString("A", "j", "d"), "d");
}

// Only the first [H] is listed. k=y repeats K when case is ignored, so it is dropped, which leaves
// three entries in file order: 1, 0 and K. Each listed value is unquoted and trimmed exactly as
// readString would give it.
TEST_F(IniFileTest, ReadSectionGivesEachKeyOnceAsReadStringWould) {
    IniFile ini = withContent("[H]\n1 = \"b\"\n0=a\nK=x\nk=y\n[h]\n2=c\n");
    const auto entries = ini.readSection("h");
    ASSERT_EQ(entries.size(), 3u);
    for (const auto& [key, value] : entries) EXPECT_EQ(value, ini.readString("H", key, "?"));
    EXPECT_EQ(entries[0].first, "1");
    EXPECT_EQ(entries[0].second, "b");
    EXPECT_EQ(entries[2].second, "x");
    EXPECT_TRUE(ini.readSection("missing").empty());
}

// A value longer than 2047 characters is cut to 2047, and a NUL byte ends it. A default returned
// for a missing key is cut to the same length.
TEST_F(IniFileTest, ValuesAreCutAt2047CharactersAndAtNul) {
    const std::string exact(2047, 'x');
    IniFile ini = withContent("[A]\nExact=" + exact + "\nLong=" + exact + "yz\nNul=ab" +
                              std::string(1, '\0') + "cd\n");
    EXPECT_EQ(ini.readString("A", "Exact", ""), exact);
    EXPECT_EQ(ini.readString("A", "Long", ""), exact);
    EXPECT_EQ(ini.readString("A", "Nul", ""), "ab");
    EXPECT_EQ(ini.readString("A", "Missing", exact + "q"), exact);
}

// A line of kMaxIniLineLength characters plus its key is ignored, and the lines after it still
// read normally. truncate extends the small file with zero bytes to one byte past kMaxIniFileSize,
// so the whole file reads as empty.
TEST_F(IniFileTest, OverlongLinesAndOversizedFilesReadAsAbsent) {
    IniFile ini = withContent("[A]\nHuge=" + std::string(kMaxIniLineLength, 'x') + "\nAfter=1\n");
    EXPECT_EQ(ini.readString("A", "Huge", "d"), "d");
    EXPECT_EQ(ini.readString("A", "After", "d"), "1");

    test::writeFile(m_dir.file("big.ini"), std::string_view("[A]\nk=1\n"));
    ASSERT_EQ(::truncate(m_dir.str("big.ini").c_str(), kMaxIniFileSize + 1), 0);
    IniFile big(m_dir.str("big.ini"));
    EXPECT_EQ(big.readString("A", "k", "d"), "d");
    // Rewriting would drop its contents, so writes are refused.
    EXPECT_THROW(big.writeString("A", "k", "2"), Error);
}

// One row of the readInteger table.
struct IntegerCase {
    const char* text;
    std::int32_t expected;  // kDefault when the text is not an integer
};
constexpr std::int32_t kDefault = 4242;
// Lets gtest show a failing row by its text rather than by its raw bytes.
void PrintTo(const IntegerCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class IniIntegers : public ::testing::TestWithParam<IntegerCase> {};

// Parameterized tests do not use the fixture, so each row makes its own folder and file.
TEST_P(IniIntegers, DecimalOrHexOrDefault) {
    TempDir dir;
    test::writeFile(dir.file("i.ini"), "[N]\nv=" + std::string(GetParam().text) + "\n");
    EXPECT_EQ(IniFile(dir.str("i.ini")).readInteger("N", "v", kDefault), GetParam().expected)
        << "value '" << GetParam().text << "'";
}

// Accepted: surrounding spaces, an optional sign, and 0x or 0X hex. Hex up to 32 bits wraps into
// int32, so 0xFFFFFFFF gives -1, and -0x10 gives -16. The default comes back for decimal outside
// the int32 range, hex wider than 32 bits, a bare 0x, trailing text, an inner space, a decimal
// point, a '$' prefix, a lone sign, and empty text.
INSTANTIATE_TEST_SUITE_P(
    Table, IniIntegers,
    ::testing::Values(IntegerCase{"1079", 1079}, IntegerCase{"  -5 ", -5}, IntegerCase{"+7", 7},
                      IntegerCase{"0", 0}, IntegerCase{"0x1F", 31}, IntegerCase{"0XfF", 255},
                      IntegerCase{"0xFFFFFFFF", -1}, IntegerCase{"-0x10", -16},
                      IntegerCase{"2147483647", 2147483647},
                      IntegerCase{"-2147483648", -2147483647 - 1},
                      IntegerCase{"2147483648", kDefault}, IntegerCase{"0x100000000", kDefault},
                      IntegerCase{"0x", kDefault}, IntegerCase{"12abc", kDefault},
                      IntegerCase{"1 2", kDefault}, IntegerCase{"1.5", kDefault},
                      IntegerCase{"$10", kDefault}, IntegerCase{"-", kDefault},
                      IntegerCase{"", kDefault}, IntegerCase{"99999999999999999999", kDefault}));

// Only the matched line changes: the key keeps its spelling Left, but the spaces around '=' are
// dropped. A new key goes after the section's last entry, before the blank line, and uses the
// file's CR LF break.
TEST_F(IniFileTest, WriteReplacesValueKeepingSpellingCommentsAndLineBreaks) {
    IniFile ini = withContent("; settings\r\n[Form Main]\r\nLeft = 1\r\n  ; note\r\nTop=2\r\n\r\n"
                              "[Other]\r\nx=y\r\n");
    ini.writeString("form main", "LEFT", "15");
    EXPECT_EQ(content(), "; settings\r\n[Form Main]\r\nLeft=15\r\n  ; note\r\nTop=2\r\n\r\n"
                         "[Other]\r\nx=y\r\n");
    ini.writeInteger("FORM MAIN", "Width", -3);
    EXPECT_EQ(content(), "; settings\r\n[Form Main]\r\nLeft=15\r\n  ; note\r\nTop=2\r\nWidth=-3\r\n\r\n"
                         "[Other]\r\nx=y\r\n");
    EXPECT_EQ(ini.readInteger("Form Main", "width", 0), -3);
}

// A missing section is appended after one blank line, and the unterminated last line k=1 gets its
// break first. A file that does not exist is created with no blank line before its first section.
TEST_F(IniFileTest, WriteAddsMissingSectionAtEndAndCreatesFile) {
    IniFile ini = withContent("[A]\nk=1");
    ini.writeString("B", "Folder", "/home/u/x");
    EXPECT_EQ(content(), "[A]\nk=1\n\n[B]\nFolder=/home/u/x\n");

    IniFile fresh(m_dir.str("new.ini"));
    fresh.writeString("DestinationFolders", "0", "a b");
    fresh.writeString("DestinationFolders", "1", "c");
    EXPECT_EQ(readText(m_dir, "new.ini"), "[DestinationFolders]\n0=a b\n1=c\n");
}

// Each CR and each LF in a written value becomes a space, so "\r\n" gives two spaces and the value
// stays on one line.
TEST_F(IniFileTest, WrittenLineBreaksCannotInjectLines) {
    IniFile ini = withContent("");
    ini.writeString("A", "k", "one\r\n[B]\nx=1");
    EXPECT_EQ(ini.readString("B", "x", "d"), "d");
    EXPECT_EQ(ini.readString("A", "k", ""), "one  [B] x=1");
}

// Every section whose name matches in any case is removed, together with its entries and comment
// lines up to the next header. Erasing an absent section leaves the bytes unchanged, and erasing
// in a missing file raises nothing.
TEST_F(IniFileTest, EraseSectionRemovesEveryCopyAndKeepsTheRest) {
    IniFile ini = withContent("[Keep]\na=1\n[Gone]\nb=2\n; c\n[keep2]\n[GONE]\nd=4\n");
    ini.eraseSection("gone");
    EXPECT_EQ(content(), "[Keep]\na=1\n[keep2]\n");
    ini.eraseSection("Missing");
    EXPECT_EQ(content(), "[Keep]\na=1\n[keep2]\n");
    IniFile none(m_dir.str("none.ini"));
    EXPECT_NO_THROW(none.eraseSection("Keep"));
}

// The error text ends with the path. A path inside a missing folder and a path that is a folder
// both fail, for writes and for erases alike.
TEST_F(IniFileTest, UnwritableFileRaisesUnableToWrite) {
    const std::string inMissingFolder = m_dir.str("missing/s.ini");
    IniFile ini(inMissingFolder);
    try {
        ini.writeString("A", "k", "v");
        FAIL() << "no error raised";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + inMissingFolder);
    }
    IniFile folder(m_dir.path().string());
    EXPECT_THROW(folder.writeInteger("A", "k", 1), Error);
    EXPECT_THROW(folder.eraseSection("A"), Error);
}

// On a file system with no space left, a write raises the error and the settings file
// keeps its old content; no temporary file is left behind.
TEST(IniFileOnAFullDisk, WriteFailsAndKeepsTheOldFile) {
    // Skips, reporting disk.reason(), when the small file system cannot be mounted.
    test::SmallDisk disk(64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const std::string file = disk.str("settings.ini");
    test::writeFile(file, std::string_view("[Main]\nKey=old\n"));
    disk.fill();
    IniFile ini(file);
    try {
        ini.writeString("Main", "Key", std::string(8000, 'x'));
        FAIL() << "no error raised";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + file);
    }
    EXPECT_EQ(test::folderEntries(disk.path()), (std::vector<std::string>{"filler", "settings.ini"}));
    const auto bytes = test::readFile(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[Main]\nKey=old\n");
    // The same IniFile still reads the old value after the failed write.
    EXPECT_EQ(ini.readString("Main", "Key", ""), "old");
}

// One parse answers every lookup and rewrite as the one-call forms do, each of which parses
// the bytes again: first section and first key of a name, quotes, comments, line breaks.
TEST(IniProfile, OneParseAnswersAsEachCallWould) {
    // Mixes CR LF, lone CR and lone LF breaks. It has a second [MAIN], a header with spaces inside
    // and around its brackets, and a line that is not an entry.
    const std::string text =
        "; comment\r\n[Main]\r\nLeft = 10\r\nleft=11\r\nName='quoted'\r\n[other]\rK=v\n"
        "[MAIN]\nTop=5\n  [ Spaced ]  \nx = \"y\" \nnot an entry\n";
    const Bytes bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const IniProfile profile(bytes);
    const std::pair<const char*, const char*> lookups[] = {
        {"main", "LEFT"}, {"Main", "Name"}, {"Main", "Top"}, {"other", "k"}, {"Spaced", "x"},
        {"missing", "Left"}, {"Main", "missing"}};
    for (const auto& [section, key] : lookups) {
        SCOPED_TRACE(std::string(section) + "/" + key);
        EXPECT_EQ(profile.readString(section, key, "dflt"), profileReadString(bytes, section, key, "dflt"));
    }
    EXPECT_EQ(profile.readString("Main", "Left", ""), "10");
    EXPECT_EQ(profile.readString("Main", "Name", ""), "quoted");
    EXPECT_EQ(profile.readString("MAIN", "Top", "none"), "none");  // only the first [Main] counts
    EXPECT_EQ(profile.readSection("main"), profileReadSection(bytes, "main"));
    EXPECT_TRUE(profile.hasSection("SPACED"));
    // hasSection matches only section headers, not keys.
    EXPECT_FALSE(profile.hasSection("Top"));
    EXPECT_EQ(profile.withValue("Main", "Left", "7"), profileWithValue(bytes, "Main", "Left", "7"));
    // The rewrite uses the first break found, CR LF, for every line, including the lone CR after
    // [other] and the LF lines.
    EXPECT_EQ(profile.withValue("Main", "Left", "7"),
              "; comment\r\n[Main]\r\nLeft=7\r\nleft=11\r\nName='quoted'\r\n[other]\r\nK=v\r\n"
              "[MAIN]\r\nTop=5\r\n  [ Spaced ]  \r\nx = \"y\" \r\nnot an entry\r\n");
    EXPECT_EQ(profile.withValue("New", "a", "b"), profileWithValue(bytes, "New", "a", "b"));
    EXPECT_EQ(profile.withoutSection("main"), profileWithoutSection(bytes, "main"));
    // Both [Main] and [MAIN] go with their entries, while the spaced header survives.
    EXPECT_EQ(profile.withoutSection("main"),
              "; comment\r\n[other]\r\nK=v\r\n  [ Spaced ]  \r\nx = \"y\" \r\nnot an entry\r\n");
}

// A break at the very end adds no empty last line, but an empty line between two breaks is kept.
// For empty input, firstBreak is set to "", replacing its earlier value.
TEST(SplitLines, BreaksAtCrLfLoneCrAndLoneLf) {
    const std::string text = "a\r\nb\rc\nd\r\n\r\ne";
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_EQ(splitLines({data, text.size()}),
              (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    const std::string terminated = "x\r\n";
    EXPECT_EQ(splitLines({reinterpret_cast<const std::uint8_t*>(terminated.data()), terminated.size()}),
              std::vector<std::string>{"x"});
    EXPECT_TRUE(splitLines({}).empty());
    // The first break found is the one a rewrite of the file uses.
    std::string firstBreak = "?";
    splitLines({data, text.size()}, &firstBreak);
    EXPECT_EQ(firstBreak, "\r\n");
    const std::string lf = "a\nb\r\n";
    splitLines({reinterpret_cast<const std::uint8_t*>(lf.data()), lf.size()}, &firstBreak);
    EXPECT_EQ(firstBreak, "\n");
    splitLines({}, &firstBreak);
    EXPECT_EQ(firstBreak, "");
}

// A FIFO named like the settings file (nothing ever writes to it) reads as empty and is
// neither read from nor replaced by a write, without blocking.
TEST_F(IniFileTest, AFifoReadsAsEmptyAndIsNotOverwritten) {
    const std::string fifo = m_dir.str("Tessarine.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    IniFile ini(fifo);
    EXPECT_EQ(ini.readString("Form Main", "Left", "d"), "d");
    EXPECT_TRUE(ini.readSection("Form Main").empty());
    EXPECT_THROW(ini.writeInteger("Form Main", "Left", 1), Error);
    // Opening an IniFileUpdate on the FIFO raises the error too.
    EXPECT_THROW(IniFileUpdate{fifo}, Error);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// The first key of a name wins, and names and values are trimmed. Unlike IniFile, quotes are kept
// and a later [SYSTEM] merges into the first. A line without '=' reads as an empty value. Header
// names are not trimmed, so " Other " matches only when given with its spaces.
TEST(MemIniFile, ReadsTrimmedLinesWithCaseInsensitiveNames) {
    MemIniFile ini({"  ; Name=commented", "", "Name=before any section", "[system]",
                    "  Version  =  1.2 beta  ", "NAME=Tessarine", "Name=second", "novalue",
                    "Quoted=\"kept\"", "[ Other ]", "Name=other", "[SYSTEM]", "Extra=merged"});
    EXPECT_EQ(ini.readString("SYSTEM", "name"), "Tessarine");
    EXPECT_EQ(ini.readString("System", "VERSION"), "1.2 beta");
    EXPECT_EQ(ini.readString("SYSTEM", "Quoted"), "\"kept\"");
    EXPECT_EQ(ini.readString("SYSTEM", "Extra"), "merged");
    EXPECT_EQ(ini.readString("SYSTEM", "novalue"), "");
    EXPECT_EQ(ini.readString("SYSTEM", "Missing", "d"), "d");
    EXPECT_EQ(ini.readString(" Other ", "Name"), "other");
    EXPECT_FALSE(ini.sectionExists("Other"));
    EXPECT_TRUE(ini.sectionExists("system"));
}

}  // namespace
}  // namespace tess
