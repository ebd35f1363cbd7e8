// The outcome of decoding one image or frame.
#pragma once

#include <string>

#include "imaging/io_params.h"

namespace tess {

enum class LoadResult {
    Loaded,        // the image and its parameters were replaced
    FrameMissing,  // the frame index lies outside the file; nothing was decoded
    Corrupt,       // the bytes are missing, cut short or not a decodable image
    TooLarge,      // the header asks for more than TIOParamsVals::decodeLimits allow
};

// A short lower-case reason for messages: "loaded", "frame missing", "corrupt image",
// "image too large".
std::string loadResultText(LoadResult result);

// loadResultText, with the limits named for TooLarge: "image too large (limits: 64
// megapixels, 512 MiB of decoded pixels)".
std::string loadFailureText(LoadResult result, const DecodeLimits& limits);

}  // namespace tess
