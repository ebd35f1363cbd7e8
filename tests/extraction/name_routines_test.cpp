/*
 * Tests the text helpers behind extracted-file names and module descriptions: path splitting,
 * capitalisation, reversal, thousands grouping, size labels, format extensions, colour-depth
 * labels and the module-extension check. Most checks are parameterised tables of TextCase or
 * SizeCase rows. Formatting tests first switch to the C locale with setlocale, because the locale
 * is process-wide and decides the separators the helpers produce.
 */
#include "extraction/name_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>

#include "support/temp_dir.h"

namespace tess {
namespace {

struct TextCase {
    const char* input;
    const char* expected;
};
// gtest finds this overload by argument-dependent lookup and prints only the row's input when a
// case fails.
void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class ModuleBaseNameCases : public ::testing::TestWithParam<TextCase> {};
TEST_P(ModuleBaseNameCases, LastPartCutAtFirstDot) {
    EXPECT_EQ(ModuleBaseName(GetParam().input), GetParam().expected);
}
// A name is taken after the last '/' and cut at its first dot, so "/x/.hidden.dll" gives an empty
// name, and a dot in a directory, as in "dir.v2/file", is never reached.
INSTANTIATE_TEST_SUITE_P(
    Table, ModuleBaseNameCases,
    ::testing::Values(TextCase{"/apps/My.Tool.exe", "My"}, TextCase{"setup", "setup"},
                      TextCase{"/usr/lib/wine/x86_64-windows/shell32.dll", "shell32"},
                      TextCase{"/x/.hidden.dll", ""}, TextCase{"archive.tar.dll", "archive"},
                      // Linux names: '\\' and ':' belong to the name.
                      TextCase{"x:notepad.exe", "x:notepad"}, TextCase{"dir/a\\b.exe", "a\\b"},
                      TextCase{"dir.v2/file", "file"}));

class LastPathPartCases : public ::testing::TestWithParam<TextCase> {};
TEST_P(LastPathPartCases, AfterTheLastSlash) {
    EXPECT_EQ(LastPathPart(GetParam().input), GetParam().expected);
}
// Only '/' splits a path: "a/b\\c" keeps "b\\c", and a trailing slash leaves an empty last part.
INSTANTIATE_TEST_SUITE_P(
    Table, LastPathPartCases,
    ::testing::Values(TextCase{"C:notepad.exe", "C:notepad.exe"}, TextCase{"a\\b/c", "c"},
                      TextCase{"a/b\\c", "b\\c"}, TextCase{"/m/x:y\\z", "x:y\\z"},
                      TextCase{"plain", "plain"}, TextCase{"dir/", ""}, TextCase{"", ""}));

class CapitalizeWordsCases : public ::testing::TestWithParam<TextCase> {};
TEST_P(CapitalizeWordsCases, UpperAfterSeparatorsLowerElsewhere) {
    EXPECT_EQ(CapitalizeWords(GetParam().input), GetParam().expected);
}
// Space, '\\', '/', '.', ',', ';' and ':' each start a word, '-' does not ("x-ray" gives "X-ray").
// Bytes outside ASCII pass through unchanged, while the ASCII 'T' between them is lowered.
INSTANTIATE_TEST_SUITE_P(
    Table, CapitalizeWordsCases,
    ::testing::Values(TextCase{"shell32", "Shell32"}, TextCase{"IMAGERES", "Imageres"},
                      TextCase{"my icons", "My Icons"}, TextCase{"c:\\tools\\app", "C:\\Tools\\App"},
                      TextCase{"/usr/lib", "/Usr/Lib"}, TextCase{"a.b", "A.B"},
                      TextCase{"x-ray", "X-ray"}, TextCase{"a,b;c:d", "A,B;C:D"},
                      // The test looks at the input: two separators in a row both count.
                      TextCase{"a  b", "A  B"}, TextCase{"\xC3\xA9T\xC3\x89", "\xC3\xA9t\xC3\x89"},
                      TextCase{"", ""}));

TEST(NameRoutines, ReverseAndDropFirstChar) {
    EXPECT_EQ(ReverseText("abc"), "cba");
    EXPECT_EQ(ReverseText(""), "");
    // Dropping the first character of a one-character or empty string gives an empty string rather
    // than failing.
    EXPECT_EQ(DropFirstChar(".dll"), "dll");
    EXPECT_EQ(DropFirstChar("x"), "");
    EXPECT_EQ(DropFirstChar(""), "");
}

class ThousandsCases : public ::testing::TestWithParam<TextCase> {};
TEST_P(ThousandsCases, SeparatorEveryThreeDigitsFromTheRight) {
    EXPECT_EQ(InsertThousandSeparators(GetParam().input, ","), GetParam().expected);
}
// Groups are counted from the right over every character, and the sign counts as one: "-1234" has
// five characters, so the separator falls after "-1", and "-123" splits after the "-".
INSTANTIATE_TEST_SUITE_P(
    Table, ThousandsCases,
    ::testing::Values(TextCase{"", ""}, TextCase{"7", "7"}, TextCase{"999", "999"},
                      TextCase{"1000", "1,000"}, TextCase{"123456", "123,456"},
                      TextCase{"1234567", "1,234,567"}, TextCase{"2147483647", "2,147,483,647"},
                      TextCase{"-1234", "-1,234"}, TextCase{"-123", "-,123"}));

// The separator is inserted whole, so a three-byte separator does not shift or split the digit
// groups.
TEST(NameRoutines, MultiByteSeparatorsKeepDigitsInPlace) {
    // U+202F, the narrow no-break space some locales group with.
    EXPECT_EQ(InsertThousandSeparators("1234567", "\xE2\x80\xAF"),
              "1\xE2\x80\xAF" "234\xE2\x80\xAF" "567");
}

TEST(NameRoutines, CLocaleGroupsWithComma) {
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    EXPECT_EQ(IntToThousands(0), "0");
    EXPECT_EQ(IntToThousands(1234567), "1,234,567");
    // The smallest int is written as -2147483647 - 1 because 2147483648 alone does not fit in an
    // int, so negating that literal would not give an int.
    EXPECT_EQ(IntToThousands(-2147483647 - 1), "-2,147,483,648");
    EXPECT_EQ(FormatThousands("1000"), "1,000");
}

struct SizeCase {
    std::int64_t bytes;
    const char* expected;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.bytes; }

class FileSizeTextCases : public ::testing::TestWithParam<SizeCase> {};
TEST_P(FileSizeTextCases, UnitAndTwoDecimals) {
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    EXPECT_EQ(FileSizeText(GetParam().bytes), GetParam().expected);
}
// Below 1024 the count is printed as whole bytes, negatives included. Above that, the unit is
// picked by threshold before rounding to two decimals with trailing zeros dropped, so 1048575
// bytes becomes 1023.999 KB, printed "1024 KB", and 5000000 bytes is 4.768 MB, printed "4.77 MB".
INSTANTIATE_TEST_SUITE_P(
    Table, FileSizeTextCases,
    ::testing::Values(SizeCase{0, "0 Bytes"}, SizeCase{1, "1 Bytes"}, SizeCase{1023, "1023 Bytes"},
                      SizeCase{1024, "1 KB"}, SizeCase{1536, "1.5 KB"},
                      // 1.125 is exact in binary and rounds half up.
                      SizeCase{1152, "1.13 KB"}, SizeCase{1048575, "1024 KB"},
                      SizeCase{1048576, "1 MB"}, SizeCase{5000000, "4.77 MB"},
                      SizeCase{1073741823, "1024 MB"}, SizeCase{1073741824, "1 GB"},
                      SizeCase{2147483648LL, "2 GB"}, SizeCase{5905580032LL, "5.5 GB"},
                      SizeCase{-5, "-5 Bytes"}));

// Locales other than C are optional on a build machine.
TEST(NameRoutines, LocaleSeparatorsFollowTheLocale) {
    // Installed German locales go by different spellings, so each is tried until setlocale accepts
    // one.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
    const char* found = nullptr;
    for (const char* name : names) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            found = name;
            break;
        }
    }
    if (found == nullptr) GTEST_SKIP() << "no German locale installed";
    // Under the German locale the decimal mark is a comma and the grouping mark a dot.
    EXPECT_EQ(FileSizeText(1536), "1,5 KB");
    EXPECT_EQ(IntToThousands(1234567), "1.234.567");
    // Reset to C, so later tests in the same process see the default separators; a failed EXPECT
    // does not stop the test before this line.
    std::setlocale(LC_ALL, "C");
}

TEST(NameRoutines, FormatExtensionCoversTheCodeTable) {
    // The code is the table index; code 0 and any code outside 0 to 29 give an empty extension.
    const char* table[] = {"",      ".tif", ".gif", ".jpg", ".pcx",  ".bmp", ".ico", ".cur",
                           ".png",  ".wmf", ".emf", ".tga", ".ppm",  ".jp2", ".j2k", ".avi",
                           ".wbmp", ".ps",  ".pdf", ".dcx", ".raw",  ".braw", ".wmv", ".mpeg",
                           ".psd",  ".iev", ".lyr", ".all", ".dcm",  ".wdp"};
    for (int code = 0; code <= 29; ++code) EXPECT_EQ(FormatExtension(code), table[code]) << code;
    EXPECT_EQ(FormatExtension(30), "");
    EXPECT_EQ(FormatExtension(-1), "");
}

TEST(NameRoutines, ColorDepthTextTable) {
    // Only one sample of 8, 4 or 2 bits, three of 8 and four of 8 get labels; any other pair,
    // 1-bit included, is "Unknown".
    struct Case {
        int samples, bits;
        const char* label;
    } cases[] = {{4, 8, "RGBA 32-Bit"}, {3, 8, "RGB 24-Bit"}, {1, 8, "RGB 8-Bit"},
                 {1, 4, "RGB 4-Bit"},   {1, 2, "RGB 2-Bit"},  {1, 1, "Unknown"},
                 {3, 5, "Unknown"},     {1, 32, "Unknown"},   {2, 8, "Unknown"},
                 {8, 4, "Unknown"},     {0, 0, "Unknown"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ColorDepthText(c.samples, c.bits), c.label) << c.samples << "," << c.bits;
    }
}

TEST(NameRoutines, IsModuleFileNameChecksTheLastPartsExtension) {
    // Only the extension after the last dot of the last '/'-part counts, matched regardless of
    // case; '\\' and ':' are part of the name. So "x.dll.bak" and "dir.dll/file" are rejected.
    for (const char* yes : {"EXPLORER.EXE", "a\\b.Dll", "x.icl", "x.bpl", "x.ocx", "x.scr",
                            "x.cpl", "/usr/lib/shell32.dll", "C:x.exe"}) {
        EXPECT_TRUE(IsModuleFileName(yes)) << yes;
    }
    for (const char* no : {"x.mui", "x.ime", "x.dll.bak", "readme", "c:\\x.y\\file",
                           "dir.dll/file", ".dllx", "x.dl", ""}) {
        EXPECT_FALSE(IsModuleFileName(no)) << no;
    }
}

// Every pattern the Open dialog offers names a file the open command accepts, and the
// reverse.
TEST(NameRoutines, OpenFilterOffersExactlyTheModuleFileNames) {
    // The filter alternates descriptions and patterns, all separated by '|'.
    const std::string filter = ModuleOpenFilter();
    EXPECT_EQ(filter, "PE module (*.exe;*.dll;*.ocx;*.cpl;*.scr;*.bpl;*.icl)|"
                      "*.exe;*.dll;*.ocx;*.cpl;*.scr;*.bpl;*.icl|All Files|*.*");
    // The second field, between the first and second '|', holds the module patterns.
    const std::size_t start = filter.find('|') + 1;
    const std::string patterns = filter.substr(start, filter.find('|', start) - start);
    std::size_t offered = 0;
    for (std::size_t at = 0; at < patterns.size();) {
        // The last pattern has no ';' after it, so find returns npos and min clamps the end to the
        // string size.
        const std::size_t end = std::min(patterns.find(';', at), patterns.size());
        const std::string pattern = patterns.substr(at, end - at);
        ASSERT_EQ(pattern.substr(0, 2), "*.");
        EXPECT_TRUE(IsModuleFileName("name" + pattern.substr(1))) << pattern;
        ++offered;
        at = end + 1;
    }
    // Each offered pattern must be accepted, and their count must equal the extension list, so no
    // accepted extension is missing from the dialog.
    EXPECT_EQ(offered, kModuleExtensions.size());
}

TEST(NameRoutines, FileSizeOfIsReexported) {
    test::TempDir dir;
    test::writeFile(dir.file("m.dll"), std::string_view("MZ"));
    EXPECT_EQ(FileSizeOf(dir.str("m.dll")), 2);
    // A file that does not exist gives a size of -1.
    EXPECT_EQ(FileSizeOf(dir.str("none.dll")), -1);
}

}  // namespace
}  // namespace tess
