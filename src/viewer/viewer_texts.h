// Texts and frame stepping of the icon viewer: captions, the texts of a frame, and the
// wrap-around of the step buttons. Plain functions of their arguments; nothing here reads
// files or fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tess {

// Caption after a folder was chosen in the tree: "View Icons- " and the folder.
std::string viewerFolderCaption(std::string_view folder);
// Caption after a file was chosen: " View Icons- " and the path (with its leading blank),
// or "Icon Viewer- " and the path when the file's frame count is 0.
std::string viewerFileCaption(std::string_view path, std::int32_t frameCount);

// The texts built for one decoded frame of width x height at colour depth `depth`.
struct FrameTexts {
    std::string sizeText;        // "W pixels x H pixels", status panel 2
    std::string dimensionsText;  // "W x H", the "Dimensions" column and label
    std::string colorText;       // "RGBA 32 bit" / "RGB D bit", the "Colors" column, panel 3
};
FrameTexts frameTexts(std::int32_t width, std::int32_t height, std::int32_t depth);

// The "#" column of row `index` (0-based): index + 1 in plain decimal, no separators.
std::string frameNumberText(int index);

// Label texts: "Frame: " k + 1, "Frames: " n (1 for a file whose count is 0).
std::string frameLabelText(int index);
std::string framesLabelText(std::int32_t frameCount);

// The step buttons' new frame index for a file of `frameCount` frames: next from the last
// frame is the first, previous from the first is the last. A count below 1 keeps frame 0.
int nextFrameIndex(int current, std::int32_t frameCount);
int previousFrameIndex(int current, std::int32_t frameCount);

}  // namespace tess
