/*
 * Tests path helpers that treat only '/' as a separator, so '\\' and ':' are ordinary name
 * characters, together with case helpers that change and compare ASCII letters only.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(Paths, TrailingSeparatorAddedOnlyWhenMissing) {
    EXPECT_EQ(withTrailingSeparator("/tmp/a"), "/tmp/a/");
    EXPECT_EQ(withTrailingSeparator("/tmp/a/"), "/tmp/a/");
    // A Linux folder may be called "a\\"; its name is not a separator.
    EXPECT_EQ(withTrailingSeparator("/tmp/a\\"), "/tmp/a\\/");
    EXPECT_EQ(withTrailingSeparator(""), "");
}

// All trailing slashes go, but a path made only of slashes is left as "/".
TEST(Paths, TrailingSeparatorsRemovedButRootKept) {
    EXPECT_EQ(withoutTrailingSeparator("/tmp/a//"), "/tmp/a");
    EXPECT_EQ(withoutTrailingSeparator("a\\"), "a\\");
    EXPECT_EQ(withoutTrailingSeparator("/"), "/");
    EXPECT_EQ(withoutTrailingSeparator("//"), "/");
    EXPECT_EQ(withoutTrailingSeparator(""), "");
}

// Exactly one '/' ends up between the parts, whether it came from either side or was added. An
// empty first part gives the second part unchanged. toNativePath turns each backslash into '/'.
TEST(Paths, JoinUsesOneForwardSlash) {
    EXPECT_EQ(joinPath("a", "b"), "a/b");
    EXPECT_EQ(joinPath("a/", "b"), "a/b");
    EXPECT_EQ(joinPath("a\\", "b"), "a\\/b");
    EXPECT_EQ(joinPath("a", "/b"), "a/b");
    EXPECT_EQ(joinPath("", "b"), "b");
    EXPECT_EQ(toNativePath("C:\\x\\y/z"), "C:/x/y/z");
}

struct NamePartCase {
    const char* path;
    const char* fileName;
    const char* parent;
    const char* extension;
};

void PrintTo(const NamePartCase& c, std::ostream* os) { *os << c.path; }

class PathNameParts : public ::testing::TestWithParam<NamePartCase> {};

TEST_P(PathNameParts, SplitAtTheLastSlashOnly) {
    const NamePartCase& c = GetParam();
    EXPECT_EQ(fileNamePart(c.path), c.fileName);
    EXPECT_EQ(parentFolder(c.path), c.parent);
    EXPECT_EQ(extensionOf(c.path), c.extension);
}

// "c:\\x.y\\file" has no '/', so the whole path is the file name and the parent is empty. Its
// extension starts at the last '.', even though a backslash follows it. The parent of "/top" is
// the root "/", and "dir/" has an empty name.
INSTANTIATE_TEST_SUITE_P(
    Table, PathNameParts,
    ::testing::Values(NamePartCase{"/usr/lib/shell32.dll", "shell32.dll", "/usr/lib", ".dll"},
                      // '\\' and ':' are characters of Linux names.
                      NamePartCase{"/m/a\\b.exe", "a\\b.exe", "/m", ".exe"},
                      NamePartCase{"mixed\\dir/file", "file", "mixed\\dir", ""},
                      NamePartCase{"c:\\x.y\\file", "c:\\x.y\\file", "", ".y\\file"},
                      NamePartCase{"/top", "top", "/", ""},
                      NamePartCase{"plain.txt", "plain.txt", "", ".txt"},
                      NamePartCase{"dir/", "", "dir", ""}));

// The UTF-8 bytes of é and É are left unchanged, so those two do not compare equal.
TEST(Paths, AsciiCaseOnlyTouchesAsciiLetters) {
    EXPECT_EQ(asciiUpperCase("abc\xC3\xA9z"), "ABC\xC3\xA9Z");
    EXPECT_EQ(asciiLowerCase("ABC\xC3\x89Z"), "abc\xC3\x89z");
    EXPECT_TRUE(equalsIgnoreAsciiCase("SYSTEM", "system"));
    EXPECT_FALSE(equalsIgnoreAsciiCase("SYSTEM", "SYSTEMS"));
    EXPECT_FALSE(equalsIgnoreAsciiCase("\xC3\xA9", "\xC3\x89"));
}

}  // namespace
}  // namespace tess
