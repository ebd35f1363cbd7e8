// Counts and tests of a module's resources by kind.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "resources/module_resources.h"
#include "resources/resource_statistics.h"
#include "support/module_builder.h"
#include "support/windres_module.h"

namespace tess {
namespace {

using test::ModuleBuilder;
using test::TempDir;

// Expected results for one module, in the order expectCounts checks them. The two flags say
// whether a "GroupIcon" or "GroupCursor" type exists at all, independent of how many groups it
// holds.
struct Counts {
    std::int32_t resources, images, bitmaps, png, groupIcons, icons, groupCursorFrames, cursors,
        extractable;
    bool groupIconType, groupCursorType;
};

// Runs every count and Has* query against one path. Each Has* expectation is derived from its
// count being positive, so a count of -1 expects false. A case therefore only states counts and
// the two type flags.
void expectCounts(const std::string& path, const Counts& c) {
    EXPECT_EQ(CountResources(path), c.resources);
    EXPECT_EQ(CountImages(path), c.images);
    EXPECT_EQ(CountBitmaps(path), c.bitmaps);
    EXPECT_EQ(CountPngImages(path), c.png);
    EXPECT_EQ(CountGroupIcons(path), c.groupIcons);
    EXPECT_EQ(CountIcons(path), c.icons);
    EXPECT_EQ(CountGroupCursorFrames(path), c.groupCursorFrames);
    EXPECT_EQ(CountCursors(path), c.cursors);
    EXPECT_EQ(CountExtractable(path), c.extractable);
    EXPECT_EQ(HasBitmaps(path), c.bitmaps > 0);
    EXPECT_EQ(HasPngImages(path), c.png > 0);
    EXPECT_EQ(HasIcons(path), c.icons > 0);
    EXPECT_EQ(HasGroupIcons(path), c.groupIcons > 0);
    EXPECT_EQ(HasImages(path), c.images > 0);
    EXPECT_EQ(HasGroupIconType(path), c.groupIconType);
    EXPECT_EQ(HasGroupCursorType(path), c.groupCursorType);
}

// label names the generated test, fill adds resources to a fresh builder, and expected is what
// expectCounts must see.
struct StatisticsCase {
    const char* label;
    std::function<void(ModuleBuilder&)> fill;
    Counts expected;
};

class Statistics : public ::testing::TestWithParam<StatisticsCase> {};

// Each parameter gets its own directory and its own builder, so the cases never share files or the
// builder's icon and cursor id counters.
TEST_P(Statistics, CountEachKindByItsTextName) {
    TempDir dir;
    ModuleBuilder b;
    GetParam().fill(b);
    expectCounts(b.writeTo(dir, "m.dll").string(), GetParam().expected);
}

// Width, height and bit count; every other FrameSpec field keeps its default.
const test::FrameSpec k16{16, 16, 8};
const test::FrameSpec k32{32, 32, 32};

// In the four-frame icon case, the group gives 4 frames and the Icon type 4 resources, for 8
// resources and 8 images. One group plus four icons then make 5 extractable. Cursor frames count
// as resources and images but never as extractable.
INSTANTIATE_TEST_SUITE_P(
    Modules, Statistics,
    ::testing::Values(
        // Each icon image counts as a group frame and again as an "Icon" resource.
        StatisticsCase{"GroupIconOfFourFrames",
                       [](ModuleBuilder& b) { b.addGroupIcon("APP", {k16, k32, {48, 48, 32}, {256, 256, 32}}); },
                       {8, 8, 0, 0, 1, 4, 0, 0, 5, true, false}},
        StatisticsCase{"TwoGroupCursorsOfThreeAndTwo",
                       [](ModuleBuilder& b) {
                           // Cursor ids continue across the two groups, 1 to 3 and then 4 and 5.
                           // That gives 5 group frames and 5 Cursor resources, 10 in all.
                           b.addGroupCursor(1, {k16, k32, {48, 48, 1}}).addGroupCursor(2, {k16, k32});
                       },
                       {10, 10, 0, 0, 0, 0, 5, 5, 0, false, true}},
        StatisticsCase{"TwoBitmapsThreePng",
                       [](ModuleBuilder& b) {
                           // Two bitmaps and three PNG streams make 5 resources, and every one of
                           // them counts as an image and as extractable.
                           b.addBitmap(1, 4, 4, 24).addBitmap(2, 8, 8, 8);
                           for (const char* n : {"A", "B", "C"}) b.addPng(n, 2, 2);
                       },
                       {5, 5, 2, 3, 0, 0, 0, 0, 5, false, false}},
        StatisticsCase{"LowerCasePngIsNotPng",
                       [](ModuleBuilder& b) { b.addPng("A", 2, 2, 0xFF000000, "png"); },
                       {1, 0, 0, 0, 0, 0, 0, 0, 0, false, false}},
        StatisticsCase{"ImageCountsButIMAGEDoesNot",
                       [](ModuleBuilder& b) {
                           // Type names are matched case-sensitively. Only "Image" adds to images,
                           // while both resources count as resources and neither counts as PNG or
                           // extractable.
                           b.addPng("A", 2, 2, 0xFF000000, "Image").addPng("B", 2, 2, 0xFF000000, "IMAGE");
                       },
                       {2, 1, 0, 0, 0, 0, 0, 0, 0, false, false}},
        StatisticsCase{"OtherTypesCountAsResourcesOnly",
                       [](ModuleBuilder& b) {
                           // Types with no image meaning add one resource each and affect no other
                           // count.
                           b.add(test::kRtRcData, 1, {1}).add(test::kRtVersion, 1, {2}).add(13, 1, {3});
                       },
                       {3, 0, 0, 0, 0, 0, 0, 0, 0, false, false}},
        StatisticsCase{"EmptyResourceDirectory", [](ModuleBuilder&) {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, false, false}},
        StatisticsCase{"NoResources", [](ModuleBuilder& b) { b.writer().resourceDirectory(false); }, {0, 0, 0, 0, 0, 0, 0, 0, 0, false, false}}),
    [](const auto& info) { return std::string(info.param.label); });

// A text file and a path that does not exist give the same results. Every count is zero except
// CountPngImages and CountExtractable, which report -1, and IsIconLikeType returns false for any
// index instead of throwing.
TEST(StatisticsOfANonModule, AreZeroWithPngAndExtractableMinusOne) {
    TempDir dir;
    test::writeFile(dir.file("notes.dll"), std::string_view("plain text\n"));
    for (const std::string& path : {dir.str("notes.dll"), dir.str("missing.dll")}) {
        expectCounts(path, {0, 0, 0, -1, 0, 0, 0, 0, -1, false, false});
        EXPECT_FALSE(IsIconLikeType(path, 0));
        EXPECT_FALSE(IsIconLikeType(path, -1));
    }
}

// The builder adds six distinct types here. Each index is judged by the text that TypeName
// returns, so the check does not depend on the order of the types.
TEST(IsIconLikeType, HoldsForGroupsIconsAndCursorsAndRaisesForBadIndices) {
    TempDir dir;
    ModuleBuilder b;
    b.addGroupIcon(1, {k16}).addGroupCursor(1, {k16}).addBitmap(1, 2, 2, 24).addPng("P", 1, 1);
    const std::string path = b.writeTo(dir, "m.dll").string();
    const TIEModuleResources r(path);
    // ASSERT stops the test if the count differs, so the loop and the bounds checks never run
    // against a different number of types.
    ASSERT_EQ(r.TypeCount(), 6);
    for (std::int32_t t = 0; t < r.TypeCount(); ++t) {
        const std::string name = r.TypeName(t);
        const bool expected = name == "GroupIcon" || name == "GroupCursor" || name == "Icon" || name == "Cursor";
        EXPECT_EQ(IsIconLikeType(path, t), expected) << name;
    }
    // On a real module, one past the last index and a negative index both throw out_of_range,
    // unlike on a non-module.
    EXPECT_THROW(IsIconLikeType(path, 6), std::out_of_range);
    EXPECT_THROW(IsIconLikeType(path, -1), std::out_of_range);
}

// The directory's count word says 40, but only two entries follow, and no Icon resources back
// them. Counts use the two entries present, so the group alone gives 2 resources and 2 images.
TEST(Statistics, CappedGroupCountsOnlyTheFramesPresent) {
    TempDir dir;
    ModuleBuilder b;
    // Count word 40, two entries present.
    b.add(test::kRtGroupIcon, 1, test::groupIconDirectory({{}, {}}, 40));
    const std::string path = b.writeTo(dir, "m.dll").string();
    EXPECT_EQ(CountResources(path), 2);
    EXPECT_EQ(CountImages(path), 2);
    EXPECT_EQ(CountGroupIcons(path), 1);
}

TEST(Statistics, OfAWindresModuleWithAFourFrameIcon) {
    // Skips instead of failing when windres is absent, so the test only runs where the tool
    // exists.
    if (!test::windresAvailable()) GTEST_SKIP() << "windres not installed";
    TempDir dir;
    std::vector<test::IconFileFrame> frames;
    for (std::uint16_t size : {16, 24, 32, 48})
        frames.push_back({size, size, 32, 0, 0, test::dibIconImage(size, size, 32)});
    test::writeFile(dir.file("app.ico"), test::icoFile(frames));
    std::string error;
    const auto module = test::buildWindresModule(dir, "APP ICON \"app.ico\"\n", &error);
    ASSERT_TRUE(module) << error;
    // A module compiled from an .rc script must give the same counts as the builder's four-frame
    // group.
    expectCounts(module->string(), {8, 8, 0, 0, 1, 4, 0, 0, 5, true, false});
}

}  // namespace
}  // namespace tess

namespace tess {
namespace {

// A module of 40,000 types: every count walks it once per open, whatever the number of
// types, so the work stays within a small multiple of the entries per open. A search of
// the types by text for each group's frame count would examine 40,000 types per group.
TEST(StatisticsWork, StaysLinearInTheEntriesOfAModuleWithManyTypes) {
    constexpr int kStringTypes = 39'998;  // with "Icon" and "GroupIcon": 40,000 types
    constexpr int kGroups = 2'000;
    TempDir dir;
    const std::string path =
        test::manyTypesModule(kStringTypes, kGroups).writeTo(dir, "types.dll").string();

    // Steps are measured as a before/after difference, so lookups done earlier in the process do
    // not affect the bound.
    const std::uint64_t before = ResourceLookupSteps();
    // One resource per string type, one for the Icon, and one frame per group. The image count
    // leaves out the string types.
    EXPECT_EQ(CountResources(path), kStringTypes + 1 + kGroups);
    EXPECT_EQ(CountImages(path), 1 + kGroups);
    EXPECT_EQ(CountGroupIcons(path), kGroups);
    EXPECT_EQ(CountGroupCursorFrames(path), 0);
    // Every group plus the single Icon resource is extractable.
    EXPECT_EQ(CountExtractable(path), kGroups + 1);
    EXPECT_TRUE(HasGroupIconType(path));
    EXPECT_FALSE(IsIconLikeType(path, 0));
    const std::uint64_t steps = ResourceLookupSteps() - before;

    // 10 opens (CountExtractable opens four times), each indexing its 40,000 types and
    // looking up a few things per group.
    constexpr std::uint64_t kEntries = kStringTypes + 2 + kGroups + 1;
    // With kEntries = 39,998 + 2 + 2,000 + 1 = 42,001, the bound is 40 × 42,001 = 1,680,040 steps.
    EXPECT_LE(steps, 10 * 4 * kEntries) << steps << " lookup steps";

    // Frames of every group are found without a search per frame either.
    const TIEModuleResources reader(path);
    const std::int32_t group = reader.FindType("GroupIcon");
    ASSERT_GE(group, 0);
    const std::uint64_t frameStart = ResourceLookupSteps();
    // Reads frame 0 of every group. All of them resolve to the shared Icon 1, which must average
    // at most 4 steps, or 8,000 for 2,000 groups.
    for (std::int32_t n = 0; n < reader.NameCount(group); ++n) {
        std::int32_t size = 0;
        ASSERT_NE(reader.FrameData(group, n, 0, size), nullptr);
        EXPECT_GT(size, 0);
    }
    EXPECT_LE(ResourceLookupSteps() - frameStart, 4u * kGroups);
}

}  // namespace
}  // namespace tess
