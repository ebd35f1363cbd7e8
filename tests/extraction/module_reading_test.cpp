// The engine over a module read in part: a module cut short between the directory walk and
// the reading of its data, and one opening per command.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "extraction/extraction_engine.h"
#include "extraction/run_budget.h"
#include "platform/byte_source.h"
#include "resources/module_bytes.h"
#include "resources/module_resources.h"
#include "resources/resource_statistics.h"
#include "support/module_builder.h"
#include "support/temp_dir.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::FrameSpec;
using test::TempDir;

test::ModuleBuilder mixedModule() {
    test::ModuleBuilder b;
    b.addBitmap(1, 8, 8, 24);
    b.addGroupIcon(1, {FrameSpec{16, 16, 32}, FrameSpec{32, 32, 8}});
    b.addBitmap(2, 300, 300, 24);  // 270 KB: read on its own, not from a cached block
    return b;
}

// Where the resource (type, name) lies in `bytes`.
std::pair<std::size_t, std::size_t> spanOf(const std::vector<std::uint8_t>& bytes, const char* type,
                                           std::int32_t name) {
    const auto reader = TIEModuleResources::FromBytes(bytes);
    std::int32_t size = 0;
    const std::uint8_t* data = reader->ResourceData(reader->FindType(type), name, size);
    return {static_cast<std::size_t>(data - bytes.data()), static_cast<std::size_t>(size)};
}

TEST(ModuleReading, ACutBetweenTheWalkAndTheDataFailsTheResourcesCutAndSavesTheOthers) {
    TempDir dir;
    const std::string module = mixedModule().writeTo(dir, "m.dll").string();
    const std::vector<std::uint8_t> bytes = test::readFile(module);
    // The bitmaps' bytes come first, the small one's before the large one's; the icons'
    // and the group's follow, blocks away.
    const auto [smallAt, smallSize] = spanOf(bytes, "Bitmap", 0);
    const auto [bigAt, bigSize] = spanOf(bytes, "Bitmap", 1);
    ASSERT_GT(bigSize, 200000u);
    ASSERT_LE(smallAt + smallSize, bigAt);
    ASSERT_GE(spanOf(bytes, "GroupIcon", 0).first, bigAt + bigSize);
    ASSERT_GE(spanOf(bytes, "Icon", 0).first, bigAt + bigSize);

    const TIEModuleResources reader(module);
    ASSERT_TRUE(reader.IsValid());
    fs::resize_file(module, bigAt + bigSize / 2);  // another process cuts the file
    RunBudget budget;
    const ExtractionReport report =
        ExtractFromReader(reader, OutputNamesOf(module), dir.str("out"), ExtractionKind::All, budget);
    std::set<std::pair<std::string, std::string>> skipped;
    for (const SkippedItem& s : report.skipped) skipped.insert({s.what, s.reason});
    EXPECT_EQ(skipped, (std::set<std::pair<std::string, std::string>>{{"Bitmap 2", kModuleChangedText},
                                                                     {"Icon 1", kModuleChangedText},
                                                                     {"Icon 2", kModuleChangedText},
                                                                     {"GroupIcon 1", kModuleChangedText}}));
    // The bitmap before the cut is saved; nothing is written for the others.
    EXPECT_EQ(test::filesBelow(dir.file("out")), (std::set<std::string>{"BMP/m/M_8x8_RGB 24-Bit_1.bmp"}));
    EXPECT_EQ(report.filesWritten, 1);
}

TEST(ModuleReading, EachUseOpensTheModuleOnce) {
    TempDir dir;
    const std::string module = mixedModule().writeTo(dir, "m.dll").string();
    std::uint64_t before = fileByteSourceOpens();
    EXPECT_EQ(StatisticsOf(module).resources, 6);
    EXPECT_EQ(fileByteSourceOpens() - before, 1u);
    before = fileByteSourceOpens();
    EXPECT_EQ(ExtractModule(module, dir.str("out"), ExtractionKind::All).filesWritten, 5);
    EXPECT_EQ(fileByteSourceOpens() - before, 1u);
}

}  // namespace
}  // namespace tess
