// Decode limits for the fuzz targets: the loaders' public limits, set low so that inputs
// claiming huge images are refused from their headers instead of paying for allocations
// the defaults would allow. The code paths are the product's own.
#pragma once

#include "imaging/io_params.h"

namespace tess::fuzz {

inline DecodeLimits smallLimits() {
    DecodeLimits limits;
    limits.maxPixels = std::uint64_t{1} << 20;  // 1 megapixel
    limits.maxBytes = std::uint64_t{16} << 20;  // 16 MiB
    return limits;
}

}  // namespace tess::fuzz
