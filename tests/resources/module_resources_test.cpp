// The reader on well-formed modules: lists, orders, identifier texts, type text names,
// group frames, data, bookmarks. Modules come from the PE writer and from windres + ld.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "resources/module_bytes.h"
#include "resources/module_resources.h"
#include "support/module_builder.h"
#include "support/windres_module.h"

namespace tess {
namespace {

using test::ByteVec;
using test::ModuleBuilder;
using test::PeFormat;
using test::PeWriter;
using test::TempDir;

// Identifier texts of all types in list order.
std::vector<std::string> typeIds(const TIEModuleResources& r) {
    std::vector<std::string> out;
    for (std::int32_t t = 0; t < r.TypeCount(); ++t) out.push_back(r.TypeId(t));
    return out;
}

// Identifier texts of one type's names in list order.
std::vector<std::string> nameIds(const TIEModuleResources& r, std::int32_t t) {
    std::vector<std::string> out;
    for (std::int32_t n = 0; n < r.NameCount(t); ++n) out.push_back(r.NameId(t, n));
    return out;
}

// `size` by reference: it is read after the data call has set it.
ByteVec bytesOf(const std::uint8_t* data, const std::int32_t& size) {
    // A null pointer gives an empty vector and size is then not read.
    return data ? ByteVec(data, data + size) : ByteVec();
}

// ---------------------------------------------------------------------------------------
// Files that are not PE images.

struct NotAModuleCase {
    // A file that is not a PE image, named for the test output.
    const char* label;
    ByteVec bytes;
};

class NotAModule : public ::testing::TestWithParam<NotAModuleCase> {};

TEST_P(NotAModule, GivesAnInvalidReaderWithNoTypes) {
    TempDir dir;
    test::writeFile(dir.file("m.dll"), GetParam().bytes);
    TIEModuleResources r(dir.str("m.dll"));
    EXPECT_FALSE(r.IsValid());
    EXPECT_EQ(r.TypeCount(), 0);
    EXPECT_EQ(r.FindType("GroupIcon"), -1);
    // A sentinel: failed lookups must leave size untouched.
    std::int32_t size = 5;
    EXPECT_EQ(r.FindResourceData("Icon", "INTRESOURCE:1", size), nullptr);
    EXPECT_EQ(size, 5);
    // Index checks hold on an invalid reader too, so type 0 is out of range.
    EXPECT_THROW(r.TypeName(0), std::out_of_range);
}

ByteVec textBytes(const char* s) { return ByteVec(s, s + std::strlen(s)); }

ByteVec neExecutable() {
    // A 16-bit executable: "MZ" header whose 0x3C field points at an "NE" header.
    ByteVec b(0x100, 0);
    b[0] = 'M';
    b[1] = 'Z';
    // 0x3C holds the offset of the new header, here 0x80, where "NE" stands instead of a PE
    // signature.
    b[0x3C] = 0x80;
    b[0x80] = 'N';
    b[0x81] = 'E';
    return b;
}

ByteVec peWithMagic(std::uint16_t magic) {
    test::PeFile pe = PeWriter().add(test::kRtRcData, 1, {1}).build();
    // The optional header begins with its magic word; 0x107 and 0 are neither the PE32 magic 0x10B
    // nor the PE32+ magic 0x20B.
    pe.put16(pe.layout.optionalHeader, magic);
    return pe.bytes;
}

// Files rejected at the first check up to files that reach the optional header before failing.
INSTANTIATE_TEST_SUITE_P(
    Files, NotAModule,
    ::testing::Values(
        NotAModuleCase{"TextFile", textBytes("just some text, not a module\n")},
        NotAModuleCase{"IconFile", test::icoFile({{16, 16, 32, 0, 0, test::dibIconImage(16, 16, 32)}})},
        NotAModuleCase{"NeExecutable", neExecutable()},
        NotAModuleCase{"OnlyMz", textBytes("MZ")},
        NotAModuleCase{"RomImageMagic", peWithMagic(0x107)},
        NotAModuleCase{"ZeroMagic", peWithMagic(0)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(NotAModuleFile, EmptyMissingAndFolderAreInvalid) {
    TempDir dir;
    test::writeFile(dir.file("empty.dll"), ByteVec{});
    EXPECT_FALSE(TIEModuleResources(dir.str("empty.dll")).IsValid());
    EXPECT_FALSE(TIEModuleResources(dir.str("missing.dll")).IsValid());
    // A directory path is rejected the same way as an empty or missing file.
    EXPECT_FALSE(TIEModuleResources(dir.path().string()).IsValid());
}

TEST(ModuleWithoutResources, IsValidWithNoTypes) {
    TempDir dir;
    // The module has no resource directory at all, which is not an error.
    PeWriter().resourceDirectory(false).build().writeTo(dir.file("m.dll"));
    TIEModuleResources r(dir.str("m.dll"));
    EXPECT_TRUE(r.IsValid());
    EXPECT_EQ(r.TypeCount(), 0);
}

// A module path is taken as it is: "a\\b.dll" is one Linux name, not a folder and a file.
TEST(ModulePath, ABackslashIsPartOfTheName) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("a"));
    PeWriter().add(test::kRtRcData, 1, {1}).build().writeTo(dir.file("a\\b.dll"));
    TIEModuleResources r(dir.str("a\\b.dll"));
    EXPECT_TRUE(r.IsValid());
    EXPECT_EQ(r.TypeCount(), 1);
    // With a slash the name means b.dll inside folder "a", which does not exist.
    EXPECT_FALSE(TIEModuleResources(dir.str("a/b.dll")).IsValid());
}

// ---------------------------------------------------------------------------------------
// Lists and identifier texts.

class BothFormats : public ::testing::TestWithParam<PeFormat> {};

TEST_P(BothFormats, ListsTypesAndNamesInDirectoryOrder) {
    TempDir dir;
    PeWriter w(GetParam());
    // Type 13 has no text name; "Image" and "IMAGE" differ only in case and are listed as two
    // types.
    w.add(13, 5, {1}).add(test::kRtBitmap, 2, {2}).add(test::kRtBitmap, "ZED", {3})
        .add("PNG", "LOGO", {4}).add("Image", 1, {5}).add("IMAGE", 1, {6});
    w.build().writeTo(dir.file("m.dll"));
    TIEModuleResources r(dir.str("m.dll"));
    ASSERT_TRUE(r.IsValid());
    // String ids first, by code unit; then integer ids ascending.
    EXPECT_EQ(typeIds(r), (std::vector<std::string>{"IMAGE", "Image", "PNG", "INTRESOURCE:2",
                                                     "INTRESOURCE:13"}));
    // Within Bitmap, the string name "ZED" comes before the integer name 2.
    EXPECT_EQ(nameIds(r, 3), (std::vector<std::string>{"ZED", "INTRESOURCE:2"}));
    EXPECT_EQ(r.TypeName(3), "Bitmap");
    EXPECT_EQ(r.TypeName(4), "INTRESOURCE:13");
    EXPECT_EQ(r.TypeName(0), "IMAGE");
    // "IMAGE" sorts before "Image" because 'M' (0x4D) is a smaller code unit than 'm' (0x6D).
    EXPECT_EQ(r.TypeName(1), "Image");
}

// The name function gives the test instances readable suffixes.
INSTANTIATE_TEST_SUITE_P(Formats, BothFormats, ::testing::Values(PeFormat::Pe32, PeFormat::Pe32Plus),
                         [](const auto& info) { return info.param == PeFormat::Pe32 ? "Pe32" : "Pe32Plus"; });

TEST(DirectoryOrder, IsKeptEvenWhenTheModuleDoesNotSortIt) {
    TempDir dir;
    PeWriter w;
    // With sorting off, the entries stay in add() order: Icon before Bitmap, and name 9 before
    // name 3.
    w.sortEntries(false).add(test::kRtIcon, 9, {1}).add(test::kRtIcon, 3, {2}).add(test::kRtBitmap, 1, {3});
    w.build().writeTo(dir.file("m.dll"));
    TIEModuleResources r(dir.str("m.dll"));
    // The reader keeps the order stored in the directory and does not sort it.
    EXPECT_EQ(typeIds(r), (std::vector<std::string>{"INTRESOURCE:3", "INTRESOURCE:2"}));
    EXPECT_EQ(nameIds(r, 0), (std::vector<std::string>{"INTRESOURCE:9", "INTRESOURCE:3"}));
}

TEST(TypeTextNames, MapTheIntegerTableAndKeepEverythingElse) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"INTRESOURCE:1", "Cursor"},      {"INTRESOURCE:2", "Bitmap"},     {"INTRESOURCE:3", "Icon"},
        {"INTRESOURCE:4", "Menu"},        {"INTRESOURCE:5", "Dialog"},     {"INTRESOURCE:6", "String"},
        {"INTRESOURCE:7", "FontDir"},     {"INTRESOURCE:8", "Font"},       {"INTRESOURCE:9", "Accelerator"},
        {"INTRESOURCE:10", "RCData"},     {"INTRESOURCE:11", "MessageTable"},
        {"INTRESOURCE:12", "GroupCursor"}, {"INTRESOURCE:14", "GroupIcon"}, {"INTRESOURCE:16", "Version"},
        {"INTRESOURCE:17", "DlgInclude"}, {"INTRESOURCE:19", "PlugPlay"},  {"INTRESOURCE:20", "VXD"},
        {"INTRESOURCE:21", "AniCursor"},  {"INTRESOURCE:22", "AniIcon"},   {"INTRESOURCE:23", "HTML"},
        {"INTRESOURCE:24", "Manifest"},
        // Outside the table, or not a number: the identifier text unchanged.
        {"INTRESOURCE:0", "INTRESOURCE:0"},   {"INTRESOURCE:13", "INTRESOURCE:13"},
        {"INTRESOURCE:15", "INTRESOURCE:15"}, {"INTRESOURCE:18", "INTRESOURCE:18"},
        {"INTRESOURCE:25", "INTRESOURCE:25"}, {"INTRESOURCE:x3", "INTRESOURCE:x3"},
        {"INTRESOURCE:", "INTRESOURCE:"},     {"intresource:3", "intresource:3"},
        {"PNG", "PNG"},                       {"png", "png"},
    };
    // TypeTextName is applied to identifier texts alone, with no module needed.
    for (const auto& [id, name] : cases) EXPECT_EQ(TypeTextName(id), name) << id;
}

TEST(StringTypeSpelledLikeAnIntegerId, KeepsItsNameAndItsOwnData) {
    TempDir dir;
    // A string type spelled exactly like the identifier text of integer type 14.
    PeWriter().add("INTRESOURCE:14", 1, {1}).add(test::kRtGroupIcon, 1, {2}).build().writeTo(dir.file("m.dll"));
    TIEModuleResources r(dir.str("m.dll"));
    ASSERT_EQ(r.TypeCount(), 2);
    // String types come first, so the string type is index 0 and keeps its text as its name.
    EXPECT_EQ(r.TypeName(0), "INTRESOURCE:14");
    // Only the integer type 14 counts as a group, not a string that reads the same.
    EXPECT_FALSE(r.IsGroupType(0));
    EXPECT_EQ(r.TypeName(1), "GroupIcon");
    // Each listed entry hands out its own bytes, though both have the same identifier text.
    std::int32_t size = 0;
    EXPECT_EQ(bytesOf(r.ResourceData(0, 0, size), size), ByteVec{1});
    EXPECT_EQ(bytesOf(r.ResourceData(1, 0, size), size), ByteVec{2});
}

TEST(FindType, MatchesIdentifierTextIgnoringCaseThenTextNameExactly) {
    TempDir dir;
    PeWriter().add(test::kRtBitmap, 1, {1}).add(test::kRtGroupIcon, 1, {2}).add("PNG", 1, {3})
        .build().writeTo(dir.file("m.dll"));
    TIEModuleResources r(dir.str("m.dll"));
    // The list order the following indices depend on.
    ASSERT_EQ(typeIds(r), (std::vector<std::string>{"PNG", "INTRESOURCE:2", "INTRESOURCE:14"}));
    EXPECT_EQ(r.FindType("GroupIcon"), 2);
    EXPECT_EQ(r.FindType("Bitmap"), 1);
    // The text name match is exact, so "bitmap" finds nothing.
    EXPECT_EQ(r.FindType("bitmap"), -1);
    EXPECT_EQ(r.FindType("png"), 0);
    // The identifier text match ignores case, so "intresource:14" finds type 14.
    EXPECT_EQ(r.FindType("intresource:14"), 2);
    // "Icon" is a valid text name, but the module has no icon type.
    EXPECT_EQ(r.FindType("Icon"), -1);
}

TEST(Indices, OutOfRangeRaisesNamingTheIndexAndNegativeNameCountIsZero) {
    TempDir dir;
    PeWriter().add(test::kRtBitmap, 1, {1}).build().writeTo(dir.file("m.dll"));
    TIEModuleResources r(dir.str("m.dll"));
    // A negative type index gives zero names rather than throwing, unlike an index past the end.
    EXPECT_EQ(r.NameCount(-1), 0);
    EXPECT_EQ(r.NameCount(0), 1);
    try {
        r.TypeId(1);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        // The message must name the bad index.
        EXPECT_NE(std::string(e.what()).find("index 1"), std::string::npos) << e.what();
    }
    EXPECT_THROW(r.NameCount(1), std::out_of_range);
    EXPECT_THROW(r.NameId(0, 1), std::out_of_range);
    EXPECT_THROW(r.NameId(0, -1), std::out_of_range);
    std::int32_t size = 0;
    EXPECT_THROW(r.ResourceData(-1, 0, size), std::out_of_range);
    EXPECT_THROW(r.FrameCount(0, 1), std::out_of_range);
}

TEST(StringIds, AreConvertedToUtf8CappedAndRepaired) {
    TempDir dir;
    // 1500 units, more than the 1024 the reader keeps.
    std::u16string longName(1500, u'A');
    PeWriter()
        .add("PNG", "Grüße€", {1})
        .add("PNG", test::ResId::utf16(std::u16string{u'a', 0xD800, u'b'}), {2})  // lone surrogate
        .add("PNG", test::ResId::utf16(std::u16string{0xD83D, 0xDE00}), {3})       // U+1F600
        .add("PNG", test::ResId::utf16(longName), {4})
        .build().writeTo(dir.file("m.dll"));
    TIEModuleResources r(dir.str("m.dll"));
    // Names sort by UTF-16 code unit: 'A' (0x41), 'G', 'a' (0x61), then the high surrogate 0xD83D.
    const auto names = nameIds(r, 0);
    ASSERT_EQ(names.size(), 4u);
    // Capped to 1024 characters; being ASCII, that is 1024 bytes too.
    EXPECT_EQ(names[0], std::string(1024, 'A'));
    EXPECT_EQ(names[1], "Grüße€");
    // The lone surrogate becomes U+FFFD, whose UTF-8 is EF BF BD, and the letters around it are
    // kept.
    EXPECT_EQ(names[2], "a\xEF\xBF\xBD" "b");
    // The surrogate pair is joined into one four-byte UTF-8 character.
    EXPECT_EQ(names[3], "\xF0\x9F\x98\x80");
}

// ---------------------------------------------------------------------------------------
// Data and languages.

TEST(ResourceData, PointsAtTheStoredBytesAndReportsTheirSize) {
    TempDir dir;
    const ByteVec payload = {10, 20, 30, 40, 50};
    PeWriter().add(test::kRtRcData, 1, payload).add(test::kRtRcData, 2, {}).build().writeTo(dir.file("m.dll"));
    TIEModuleResources r(dir.str("m.dll"));
    // A sentinel, to show the call both sets the size and returns the payload.
    std::int32_t size = 77;
    EXPECT_EQ(bytesOf(r.ResourceData(0, 0, size), size), payload);
    EXPECT_EQ(size, 5);
    // Zero-sized: no first byte to point at.
    size = 77;
    // A resource of zero bytes gives null but sets size to 0, unlike a missing resource, which
    // leaves size alone.
    EXPECT_EQ(r.ResourceData(0, 1, size), nullptr);
    EXPECT_EQ(size, 0);
    size = 77;
    // Name lookup ignores case, like type lookup by identifier text.
    EXPECT_EQ(bytesOf(r.FindResourceData("RCData", "intresource:1", size), size), payload);
    size = 77;
    EXPECT_EQ(r.FindResourceData("RCData", "INTRESOURCE:3", size), nullptr);
    // Name 3 does not exist, so size keeps the sentinel.
    EXPECT_EQ(size, 77);
    EXPECT_EQ(r.FindResourceData("Icon", "INTRESOURCE:1", size), nullptr);
    // No Icon type exists, so size still keeps the sentinel.
    EXPECT_EQ(size, 77);
}

// Languages for one name and which one's data the reader must return.
struct LanguageCase {
    const char* label;
    std::vector<std::uint16_t> languages;  // in directory order; data byte = index
    bool sorted;
    std::uint8_t expected;  // index of the language whose data is returned
};

class LanguageChoice : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageChoice, PrefersNeutralThenUsEnglishThenTheFirst) {
    TempDir dir;
    PeWriter w;
    w.sortEntries(GetParam().sorted);
    for (std::size_t i = 0; i < GetParam().languages.size(); ++i)
        w.add(test::kRtRcData, 1, {static_cast<std::uint8_t>(i)}, GetParam().languages[i]);
    // A second name shows the languages of name 1 do not add names.
    w.add(test::kRtRcData, 2, {9});
    w.build().writeTo(dir.file("m.dll"));
    TIEModuleResources r(dir.str("m.dll"));
    ASSERT_EQ(r.NameCount(0), 2);  // one name however many languages
    std::int32_t size = 0;
    const std::uint8_t* data = r.ResourceData(0, 0, size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], GetParam().expected);
}

// 0x0000 is neutral and 0x0409 US English; the cases put the preferred language after the others,
// with sorting off, so it must be found by search, not by position.
INSTANTIATE_TEST_SUITE_P(
    Languages, LanguageChoice,
    ::testing::Values(LanguageCase{"NeutralAfterOthers", {0x0407, 0x0409, 0x0000}, false, 2},
                      LanguageCase{"UsEnglishAfterGerman", {0x0407, 0x0409}, false, 1},
                      LanguageCase{"FirstInDirectoryOrder", {0x040C, 0x0407}, false, 0},
                      LanguageCase{"Single", {0x0411}, true, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------
// Groups and frames.

// The 34-byte group icon of two frames: 32 x 32 and 256 x 256, both 32-bit.
ByteVec twoFrameGroupIcon() {
    return {
        0, 0,        // reserved
        1, 0,        // kind: icon
        2, 0,        // two entries
        32, 32,      // entry 0: width 32, height 32
        0, 0,        //   colour count, reserved
        1, 0,        //   planes
        32, 0,       //   bit count 32
        0, 0, 0, 0,  //   bytes in resource (not read)
        1, 0,        //   image name 1
        0, 0,        // entry 1: width 0 and height 0 mean 256
        0, 0,        //   colour count, reserved
        1, 0,        //   planes
        32, 0,       //   bit count 32
        0, 0, 0, 0,  //   bytes in resource
        2, 0,        //   image name 2
    };
}

// A module with two groups, a bitmap and a cursor; the images are kept so tests can compare frame
// data with them.
struct GroupModule {
    TempDir dir;
    std::string path;
    ByteVec icon1 = test::dibIconImage(32, 32, 32);
    ByteVec icon2 = test::pngImage(256, 256);
    GroupModule() {
        PeWriter w;
        w.add(test::kRtGroupIcon, "APP", twoFrameGroupIcon())
            .add(test::kRtIcon, 1, icon1)
            .add(test::kRtIcon, 2, icon2)
            .add(test::kRtBitmap, 1, test::dibBitmap(4, 4, 24))
            // A group whose frame names image 7, which the module lacks.
            .add(test::kRtGroupIcon, 7, test::groupIconDirectory({{16, 16, 8, 7}}))
            .add(test::kRtGroupCursor, 1, test::groupCursorDirectory({{32, 32, 1, 1}}))
            .add(test::kRtCursor, 1, test::cursorImage(3, 4, test::dibIconImage(32, 32, 1)));
        // Written once per fixture into its own temporary folder.
        path = dir.str("m.dll");
        w.build().writeTo(path);
    }
};

TEST(GroupIcon, TwoFrameDirectoryGivesBothFramesAndTheirImages) {
    GroupModule m;
    TIEModuleResources r(m.path);
    const std::int32_t g = r.FindType("GroupIcon");
    ASSERT_GE(g, 0);
    ASSERT_EQ(r.NameId(g, 0), "APP");
    EXPECT_TRUE(r.IsGroupType(g));
    EXPECT_EQ(r.FrameCount(g, 0), 2);
    // Width, height and bit count come straight from the entry.
    EXPECT_EQ(r.FrameWidth(g, 0, 0), 32);
    EXPECT_EQ(r.FrameHeight(g, 0, 0), 32);
    EXPECT_EQ(r.FrameBitCount(g, 0, 0), 32);
    // A stored 0 for width and height reads as 256.
    EXPECT_EQ(r.FrameWidth(g, 0, 1), 256);
    EXPECT_EQ(r.FrameHeight(g, 0, 1), 256);
    EXPECT_EQ(r.FrameBitCount(g, 0, 1), 32);
    EXPECT_EQ(r.FrameNameId(g, 0, 1), "INTRESOURCE:2");
    std::int32_t size = 0;
    // Frame data is the icon resource the entry names, here image 1.
    EXPECT_EQ(bytesOf(r.FrameData(g, 0, 0, size), size), m.icon1);
    EXPECT_EQ(bytesOf(r.FrameData(g, 0, 1, size), size), m.icon2);
    // Past the last entry: nothing.
    EXPECT_EQ(r.FrameWidth(g, 0, 2), 0);
    EXPECT_EQ(r.FrameNameId(g, 0, 2), "");
    EXPECT_EQ(r.FrameWidth(g, 0, -1), 0);
}

TEST(GroupIcon, FrameNamingAMissingImageHasANameButNoData) {
    GroupModule m;
    TIEModuleResources r(m.path);
    const std::int32_t g = r.FindType("GroupIcon");
    // The second group icon name is integer 7, listed after the string name "APP".
    ASSERT_EQ(r.NameId(g, 1), "INTRESOURCE:7");
    EXPECT_EQ(r.FrameNameId(g, 1, 0), "INTRESOURCE:7");
    std::int32_t size = 55;
    // No icon 7 exists, so no data comes back and size keeps the sentinel.
    EXPECT_EQ(r.FrameData(g, 1, 0, size), nullptr);
    EXPECT_EQ(size, 55);
}

TEST(GroupIcon, BitCountIsTheStoredWordEvenWhenZero) {
    TempDir dir;
    test::GroupEntry entry;
    entry.bitCount = 0;
    // A colour count of 16 must not stand in for the zero bit count.
    entry.colorCount = 16;  // no fallback to the colour count
    PeWriter().add(test::kRtGroupIcon, 1, test::groupIconDirectory({entry})).build().writeTo(dir.file("m.dll"));
    TIEModuleResources r(dir.str("m.dll"));
    EXPECT_EQ(r.FrameCount(0, 0), 1);
    EXPECT_EQ(r.FrameBitCount(0, 0, 0), 0);
}

TEST(GroupCursor, EntryHeightIsHalvedAndImageIsTheCursorResource) {
    GroupModule m;
    TIEModuleResources r(m.path);
    const std::int32_t g = r.FindType("GroupCursor");
    ASSERT_GE(g, 0);
    EXPECT_EQ(r.FrameCount(g, 0), 1);
    EXPECT_EQ(r.FrameWidth(g, 0, 0), 32);
    // A cursor entry stores twice the height, so 64 reads as 32.
    EXPECT_EQ(r.FrameHeight(g, 0, 0), 32);  // stored 64
    EXPECT_EQ(r.FrameBitCount(g, 0, 0), 1);
    std::int32_t size = 0;
    const std::uint8_t* data = r.FrameData(g, 0, 0, size);
    ASSERT_NE(data, nullptr);
    // cursorImage(3, 4, ...) puts the hotspot x first, so the data is the cursor resource itself.
    EXPECT_EQ(data[0], 3);  // hotspot x
    // An entry past the group's bytes reads as nothing, like an icon entry.
    EXPECT_EQ(r.FrameWidth(g, 0, 1), 0);
    EXPECT_EQ(r.FrameHeight(g, 0, 1), 0);
    EXPECT_EQ(r.FrameNameId(g, 0, 1), "");
    EXPECT_EQ(r.FrameData(g, 0, 1, size), nullptr);
}

TEST(NonGroupType, HasNoFrames) {
    GroupModule m;
    TIEModuleResources r(m.path);
    const std::int32_t b = r.FindType("Bitmap");
    ASSERT_GE(b, 0);
    EXPECT_FALSE(r.IsGroupType(b));
    EXPECT_FALSE(r.IsIconOrCursorType(b));
    // Frame accessors on a non-group type give zero and empty results instead of throwing.
    EXPECT_EQ(r.FrameCount(b, 0), 0);
    EXPECT_EQ(r.FrameWidth(b, 0, 0), 0);
    EXPECT_EQ(r.FrameNameId(b, 0, 0), "");
    std::int32_t size = 0;
    EXPECT_EQ(r.FrameData(b, 0, 0, size), nullptr);
    // Icon and cursor image types are told apart from the group types.
    EXPECT_TRUE(r.IsIconOrCursorType(r.FindType("Icon")));
    EXPECT_TRUE(r.IsIconOrCursorType(r.FindType("Cursor")));
}

TEST(Bookmarks, WholeResourceOrOneFrame) {
    TempDir dir;
    ModuleBuilder b;
    // Three frames; the third, 48 x 48 at 32 bits, carries an extra colour argument whose image
    // the third bookmark must return.
    b.addGroupIcon("G", {{16, 16, 8}, {24, 24, 24}, {48, 48, 32, 0x80FF0000}});
    const std::string path = b.writeTo(dir, "m.dll").string();
    TIEModuleResources r(path);
    const std::int32_t g = r.FindType("GroupIcon");
    // Frame index -1 marks the whole resource; 2 marks the third frame.
    TIEResourceBookmark* whole = r.AddBookmark(g, 0, -1);
    TIEResourceBookmark* third = r.AddBookmark(g, 0, 2);
    EXPECT_EQ(whole->TypeIndex, g);
    EXPECT_EQ(third->FrameIndex, 2);
    std::int32_t size = 0;
    std::int32_t expectedSize = 0;
    // A whole-resource bookmark gives the very pointer ResourceData gives.
    EXPECT_EQ(r.BookmarkData(*whole, size), r.ResourceData(g, 0, expectedSize));
    // A 6-byte group header and three 14-byte entries: 48 bytes.
    EXPECT_EQ(size, 6 + 3 * 14);
    EXPECT_EQ(bytesOf(r.BookmarkData(*third, size), size), test::dibIconImage(48, 48, 32, 0x80FF0000));
}

// ---------------------------------------------------------------------------------------
// Modules built by windres + ld from .ico, .cur, .bmp and PNG files.

TEST_P(BothFormats, WindresModuleListsItsImagesAndFrames) {
    // Skipped, not failed, where the external tools are absent.
    if (!test::windresAvailable(GetParam())) GTEST_SKIP() << "windres or the MinGW linker is not installed";
    TempDir dir;
    const ByteVec small = test::dibIconImage(16, 16, 4);
    const ByteVec large = test::pngImage(256, 256, 0xFF00FF00);
    test::writeFile(dir.file("app.ico"), test::icoFile({{16, 16, 4, 0, 0, small}, {256, 256, 32, 0, 0, large}}));
    const ByteVec cursorDib = test::dibIconImage(32, 32, 1);
    test::writeFile(dir.file("arrow.cur"), test::curFile({{32, 32, 1, 5, 6, cursorDib}}));
    const ByteVec bitmapDib = test::dibBitmap(8, 4, 8);
    test::writeFile(dir.file("pic.bmp"), test::bitmapFile(bitmapDib));
    const ByteVec png = test::pngImage(3, 2);
    test::writeFile(dir.file("logo.png"), png);
    std::string error;
    test::WindresOptions options;
    options.format = GetParam();
    // Script lines give an icon, a cursor, a bitmap with integer name 5, a PNG under a string
    // type, and a type 13 resource with an inline string.
    const auto module = test::buildWindresModule(dir,
                                                 "APPICON ICON \"app.ico\"\n"
                                                 "ARROW CURSOR \"arrow.cur\"\n"
                                                 "5 BITMAP \"pic.bmp\"\n"
                                                 "LOGO PNG \"logo.png\"\n"
                                                 "1 13 { \"x\" }\n",
                                                 &error, options);
    ASSERT_TRUE(module) << error;
    TIEModuleResources r(module->string());
    ASSERT_TRUE(r.IsValid());
    std::vector<std::string> names;
    for (std::int32_t t = 0; t < r.TypeCount(); ++t) names.push_back(r.TypeName(t));
    // The string type PNG first, then integer ids ascending: 1, 2, 3, 12, 13, 14.
    EXPECT_EQ(names, (std::vector<std::string>{"PNG", "Cursor", "Bitmap", "Icon", "GroupCursor",
                                                "INTRESOURCE:13", "GroupIcon"}));
    const std::int32_t g = r.FindType("GroupIcon");
    ASSERT_EQ(r.FrameCount(g, 0), 2);
    EXPECT_EQ(r.FrameWidth(g, 0, 0), 16);
    EXPECT_EQ(r.FrameBitCount(g, 0, 0), 4);
    EXPECT_EQ(r.FrameWidth(g, 0, 1), 256);
    std::int32_t size = 0;
    EXPECT_EQ(bytesOf(r.FrameData(g, 0, 0, size), size), small);
    EXPECT_EQ(bytesOf(r.FrameData(g, 0, 1, size), size), large);
    const std::int32_t gc = r.FindType("GroupCursor");
    ASSERT_EQ(r.FrameCount(gc, 0), 1);
    EXPECT_EQ(r.FrameWidth(gc, 0, 0), 32);
    EXPECT_EQ(r.FrameHeight(gc, 0, 0), 32);
    const ByteVec cursor = bytesOf(r.FrameData(gc, 0, 0, size), size);
    // The cursor frame data holds the hotspot 5, 6 written in the .cur file ahead of the image.
    EXPECT_EQ(cursor, test::cursorImage(5, 6, cursorDib));
    EXPECT_EQ(bytesOf(r.FindResourceData("Bitmap", "INTRESOURCE:5", size), size), bitmapDib);
    // "logo" finds the name written "LOGO" because name lookup ignores case.
    EXPECT_EQ(bytesOf(r.FindResourceData("PNG", "logo", size), size), png);
}

}  // namespace
}  // namespace tess

// ---------------------------------------------------------------------------------------
// Files that are not plain, still files.

namespace tess {
namespace {

// Each case runs in a child process with an alarm, so that a hang or a signal fails the
// test instead of stopping the whole run.
TEST(SpecialFile, AFifoNamedLikeAModuleIsNotAModuleAndDoesNotBlock) {
    // The threadsafe style runs the child as a fresh process, not a fork of a process that may
    // have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const std::string fifo = dir.str("x.dll");
    // Opening a FIFO that no writer opens can block; the alarm in the child turns a hang into a
    // signal, which fails the exit check.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer ever opens it
    // Exit code 0 only when the reader is invalid and lists no types.
    EXPECT_EXIT(
        {
            ::alarm(5);
            const TIEModuleResources reader(fifo);
            std::exit(!reader.IsValid() && reader.TypeCount() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The bytes read before the cut stay as they were read; every read after it fails and says
// so, and no byte is made up for what the file no longer holds (nor does a lost page of a
// mapping raise a signal).
TEST(SpecialFile, AModuleTruncatedAfterOpeningFailsTheReadsPastTheCut) {
    // Run in a child so a signal on a lost mapping page fails the test instead of killing the run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    ModuleBuilder builder;
    const std::vector<test::FrameSpec> frames = {{16, 16, 8}, {32, 32, 32}, {48, 48, 32}};
    // Eight groups of three frames and eight 64 x 64 bitmaps make the module large.
    for (int g = 1; g <= 8; ++g) builder.addGroupIcon(g, frames);
    for (int b = 1; b <= 8; ++b) builder.addBitmap(b, 64, 64, 24);
    const std::string path = builder.writeTo(dir, "m.dll").string();
    // The file spans more than two kModuleBlockSize blocks.
    ASSERT_GT(std::filesystem::file_size(path), 2 * kModuleBlockSize);
    EXPECT_EXIT(
        {
            ::alarm(20);
            const TIEModuleResources reader(path);
            if (!reader.IsValid()) std::exit(2);
            // Another process cuts the file to nothing while the reader holds it.
            if (::truncate(path.c_str(), 0) != 0) std::exit(3);
            int failed = 0;
            for (std::int32_t t = 0; t < reader.TypeCount(); ++t) {
                for (std::int32_t n = 0; n < reader.NameCount(t); ++n) {
                    std::int32_t size = 0;
                    std::string error;
                    // The error text is asked for so each failure can be checked against
                    // kModuleChangedText.
                    const std::uint8_t* data = reader.ResourceData(t, n, size, &error);
                    // Each distinct exit code marks one failure: 2 the reader was invalid, 3 the
                    // truncate failed, 4 a failure gave the wrong text, 5 data came with a bad
                    // size or an error, 6 no read failed.
                    if (!data && error != kModuleChangedText) std::exit(4);
                    if (data && (size <= 0 || !error.empty())) std::exit(5);
                    // At least one read must fail, or the cut had no effect the test could see.
                    failed += data == nullptr;
                }
            }
            std::exit(failed > 0 ? 0 : 6);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tess
