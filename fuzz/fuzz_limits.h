// Decode limits for the fuzz targets: the loaders' public limits, set low so that inputs
// claiming huge images are refused from their headers instead of paying for allocations
// the defaults would allow. The code paths are the product's own.
#pragma once

#include "imaging/io_params.h"

namespace tess::fuzz {

inline DecodeLimits smallLimits() {
    DecodeLimits limits;
    // 512 x 512: room for every real icon size (256 x 256) and the odd wide bitmap, while
    // an input that declares more costs a header read, not a megapixel of writes.
    limits.maxPixels = std::uint64_t{1} << 18;
    limits.maxBytes = std::uint64_t{4} << 20;  // 4 MiB
    return limits;
}

}  // namespace tess::fuzz
