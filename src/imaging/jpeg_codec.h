// JPEG decoding and encoding through libjpeg.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/image.h"
#include "imaging/io_params.h"
#include "imaging/load_result.h"
#include "platform/byte_reader.h"

namespace tess {

// Decodes a JPEG stream into a 24-bit image; params get width, height, 8 bits per sample
// and the component count as samples per pixel (1 grey, 3 colour). A stream libjpeg
// cannot read, or reads only with a warning (cut short, damaged entropy data), gives
// Corrupt; a header beyond params.decodeLimits (3 bytes per pixel, plus the coefficient
// buffer of a progressive stream) gives TooLarge before anything is allocated. Both leave
// `image` and `params` untouched.
LoadResult decodeJpeg(Bytes data, Image& image, TIOParamsVals& params);

// Baseline JPEG of the image's colour (alpha dropped) at `quality` (1..100).
std::vector<std::uint8_t> encodeJpeg(const Image& image, const TIOParamsVals& params, int quality);

}  // namespace tess
