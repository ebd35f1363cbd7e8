// Which frame of an icon serves a wanted size, and the size it takes to fit. The
// thumbnailer, `tessarine-cli icon` and the scan's pixel digest choose frames by this one
// rule, so a program's menu icon, its thumbnail and its digest show the same picture.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "extraction/icon_frames.h"
#include "extraction/run_budget.h"
#include "imaging/image.h"
#include "imaging/io_params.h"

namespace tess {

// The frames in the order they serve `size`: first those whose longer side is at least
// `size`, smallest first, then the others, largest first; frames of one size deepest first
// (bit count of the directory), then in directory order. The first is the frame to show;
// the others stand in when it does not decode. At most 65,535 frames (an icon directory's
// count is 16 bits).
std::vector<std::int32_t> FrameOrderForSize(std::span<const IconFrameEntry> frames, int size);

// The size `width` x `height` takes to fit in `size` x `size`, keeping its proportions (each
// side at least 1); the size itself when it fits already. Never larger.
struct FittedSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const FittedSize&, const FittedSize&) = default;
};
FittedSize FitWithin(int width, int height, int size);

// The first frame in FrameOrderForSize order that decodes within `limits`, unscaled; or
// no image and the first failure's reason. Each distinct span of frame bytes is tried once:
// a directory may name one frame that does not decode from all its 65,535 entries. With a
// `budget`, every attempt is paid from it, and the search ends when the run's decode work
// is spent.
struct ChosenFrame {
    std::optional<Image> image;
    std::int32_t frame = -1;
    std::string reason;
};
ChosenFrame DecodeFrameForSize(const IconFrames& icon, int size, const DecodeLimits& limits,
                               RunBudget* budget = nullptr);

// The frame DecodeFrameForSize takes, as 24-bit colour with its alpha, scaled down to fit
// `size` when it is larger (a 1-bit frame is averaged, not picked); `scaled` tells whether
// it was. No image and the reason when no frame decodes.
struct FittedFrame {
    std::optional<Image> image;
    std::int32_t frame = -1;
    bool scaled = false;
    std::string reason;
};
FittedFrame FittedFrameForSize(const IconFrames& icon, int size, const DecodeLimits& limits,
                               RunBudget* budget = nullptr);

// The longer side of the icon's largest frame (0 for none), and the deepest bit count among
// the frames of that side.
struct LargestFrame {
    int side = 0;
    int bitCount = 0;
};
LargestFrame LargestFrameOf(std::span<const IconFrameEntry> frames);

}  // namespace tess
