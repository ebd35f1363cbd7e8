// Texts of the load results.
#include "imaging/load_result.h"

namespace tess {

std::string loadResultText(LoadResult result) {
    switch (result) {
        case LoadResult::Loaded:
            return "loaded";
        case LoadResult::FrameMissing:
            return "frame missing";
        case LoadResult::Corrupt:
            return "corrupt image";
        case LoadResult::TooLarge:
            return "image too large";
    }
    // Reached only for a value outside the four enumerators, such as an integer cast to
    // LoadResult.
    return "corrupt image";
}

namespace {

constexpr std::uint64_t kMebi = std::uint64_t{1} << 20;

std::string amount(std::uint64_t value, const char* mebiUnit, const char* unit) {
    // Whole multiples of 2^20 switch to the mebi unit: 67108864 gives "64 megapixels", while
    // 1000000 gives "1000000 pixels" and 0 gives "0 pixels".
    if (value != 0 && value % kMebi == 0) return std::to_string(value / kMebi) + " " + mebiUnit;
    return std::to_string(value) + " " + unit;
}

}  // namespace

std::string loadFailureText(LoadResult result, const DecodeLimits& limits) {
    // Only TooLarge has limits worth naming; every other result gets the plain text.
    if (result != LoadResult::TooLarge) return loadResultText(result);
    return loadResultText(result) +
           " (limits: " + amount(limits.maxPixels, "megapixels", "pixels") + ", " +
           amount(limits.maxBytes, "MiB", "bytes") + " of decoded pixels)";
}

}  // namespace tess
