/*
 * Builds the display strings of the detail panel, status panels and folder hint from format codes,
 * image sizes, colour depths, load results and the root folder.
 */
#include "extraction/detail_texts.h"

#include "extraction/name_routines.h"
#include "extraction/resource_tree_model.h"
#include "platform/paths.h"

namespace tess {

FormatCode::Code previewFormatCode(std::string_view t) {
    // Tested before the table, so "Image" gives None whatever typeFormatCode would return for it.
    if (t == "Image") return FormatCode::None;
    return typeFormatCode(t);
}

std::string previewKindText(int formatCode) {
    switch (formatCode) {
    case FormatCode::Icon: return "Icon";
    case FormatCode::Cursor: return "Cursor";
    case FormatCode::Bitmap: return "Bitmap";
    case FormatCode::Png: return "PNG";
    default: return {};
    }
}

std::string dimensionText(std::int32_t width, std::int32_t height) {
    return IntToThousands(width) + " pixels x " + IntToThousands(height) + " pixels";
}

std::string shortDimensionText(std::int32_t width, std::int32_t height) {
    return IntToThousands(width) + " x " + IntToThousands(height);
}

std::string colorText(std::int32_t depth) {
    // Depth 32 gives "RGBA 32 bit", depth 8 gives "RGB 8 bit".
    return (depth == 32 ? "RGBA " : "RGB ") + std::to_string(depth) + " bit";
}

std::string failedLoadText(LoadResult result) {
    std::string text = loadResultText(result);
    // Only an ASCII lowercase first byte is raised. An empty text, or one starting with anything
    // else, is returned unchanged.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string rootFolderHint(std::string_view root) {
    // Each "\n\r" ends a line, so the doubled pair after the first sentence leaves a blank line
    // before the folder list.
    const std::string r = root.empty() ? std::string("/") : withTrailingSeparator(root);
    return "The root destination folder is the parent folder for all extracted images.\n\r\n\r"
           "Images will be saved to the following folders: \n\r"
           "Group Icons: " + r + "GROUPICONS" + "\n\r" +
           "Icons: " + r + "ICONS" + "\n\r" +
           "Bitmaps: " + r + "BMP" + "\n\r" +
           "PNG Images: " + r + "PNG";
}

}  // namespace tess
