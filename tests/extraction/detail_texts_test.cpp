// Texts of the detail panel and the root-folder hint.
#include "extraction/detail_texts.h"

#include <clocale>

#include <gtest/gtest.h>

namespace tess {
namespace {

// The mapping is exact-case: "PNG" gives 8 but "png" gives 0. Group and single forms share one
// code, and unknown types give 0, whose kind text is empty.
TEST(DetailTexts, PreviewFormatCodeIsCaseSensitiveAndSkipsImage) {
    const std::pair<const char*, int> cases[] = {
        {"GroupIcon", 6}, {"Icon", 6},  {"GroupCursor", 7}, {"Cursor", 7}, {"Bitmap", 5},
        {"PNG", 8},       {"png", 0},   {"Image", 0},       {"IMAGE", 0},  {"Menu", 0},
    };
    for (const auto& [type, code] : cases) EXPECT_EQ(previewFormatCode(type), code) << type;
    EXPECT_EQ(previewKindText(6), "Icon");
    EXPECT_EQ(previewKindText(7), "Cursor");
    EXPECT_EQ(previewKindText(5), "Bitmap");
    EXPECT_EQ(previewKindText(8), "PNG");
    EXPECT_EQ(previewKindText(0), "");
}

TEST(DetailTexts, FailedLoadsNameTheirReason) {
    EXPECT_EQ(failedLoadText(LoadResult::Corrupt), "Corrupt image");
    EXPECT_EQ(failedLoadText(LoadResult::TooLarge), "Image too large");
    EXPECT_EQ(failedLoadText(LoadResult::FrameMissing), "Frame missing");
}

TEST(DetailTexts, DimensionsAndColours) {
    // The locale is pinned to "C" so the numbers print the same whatever locale the environment
    // sets.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(dimensionText(256, 256), "256 pixels x 256 pixels");
    EXPECT_EQ(shortDimensionText(48, 32), "48 x 32");
    EXPECT_EQ(colorText(32), "RGBA 32 bit");
    EXPECT_EQ(colorText(24), "RGB 24 bit");
    EXPECT_EQ(colorText(15), "RGB 15 bit");
}

TEST(DetailTexts, RootFolderHintNamesTheFourCategoryFolders) {
    // Lines end in "\n\r", not "\r\n", and the first sentence is followed by two such pairs.
    const std::string expected =
        "The root destination folder is the parent folder for all extracted images.\n\r\n\r"
        "Images will be saved to the following folders: \n\r"
        "Group Icons: /data/out/GROUPICONS\n\r"
        "Icons: /data/out/ICONS\n\r"
        "Bitmaps: /data/out/BMP\n\r"
        "PNG Images: /data/out/PNG";
    EXPECT_EQ(rootFolderHint("/data/out"), expected);
    // A trailing slash on the root gives the same text, with no doubled separator.
    EXPECT_EQ(rootFolderHint("/data/out/"), expected);
    // With an empty root, each category path still begins with "/".
    EXPECT_NE(rootFolderHint("").find("Icons: /ICONS\n\r"), std::string::npos);
}

}  // namespace
}  // namespace tess
