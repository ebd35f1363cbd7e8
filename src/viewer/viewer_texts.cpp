/*
 * Builds the viewer's caption, label and column strings and the wrapping frame indices, each from
 * its arguments alone.
 */
#include "viewer/viewer_texts.h"

#include "extraction/detail_texts.h"
#include "extraction/name_routines.h"

namespace tess {

std::string viewerFolderCaption(std::string_view folder) {
    return "View Icons- " + std::string(folder);
}

std::string viewerFileCaption(std::string_view path, std::int32_t frameCount) {
    // The file caption keeps its leading blank; only a count of exactly 0 switches the prefix.
    return (frameCount == 0 ? "Icon Viewer- " : " View Icons- ") + std::string(path);
}

FrameTexts frameTexts(std::int32_t width, std::int32_t height, std::int32_t depth) {
    return {dimensionText(width, height), shortDimensionText(width, height), colorText(depth)};
}

std::string frameNumberText(int index) {
    // Widening before adding 1 keeps INT_MAX from overflowing.
    return std::to_string(static_cast<long long>(index) + 1);
}

std::string frameLabelText(int index) {
    return "Frame: " + frameNumberText(index);
}

std::string framesLabelText(std::int32_t frameCount) {
    return "Frames: " + IntToThousands(frameCount == 0 ? 1 : frameCount);
}

int nextFrameIndex(int current, std::int32_t frameCount) {
    if (frameCount < 1) return 0;
    // With 3 frames: 2 wraps to 0, 0 gives 1, and any index past the end also gives 0.
    return current >= frameCount - 1 ? 0 : current + 1;
}

int previousFrameIndex(int current, std::int32_t frameCount) {
    if (frameCount < 1) return 0;
    // With 3 frames: 0 or an out-of-range 7 gives 2, while 2 gives 1.
    return current <= 0 || current > frameCount - 1 ? frameCount - 1 : current - 1;
}

}  // namespace tess
