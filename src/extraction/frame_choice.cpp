/*
 * Chooses and prepares one frame of an icon for a requested pixel size. Frames are ranked by one
 * packed sort key each, then tried in that order until one decodes within the run budget. The
 * chosen image is converted to 24-bit BGR and resampled down when its larger side exceeds the
 * size. Failures carry a reason, while a separate helper reports the largest side and depth among
 * the directory entries.
 */
#include "extraction/frame_choice.h"

#include <algorithm>
#include <set>
#include <utility>

#include "imaging/image_extent.h"
#include "imaging/resample.h"

namespace tess {

std::vector<std::int32_t> FrameOrderForSize(std::span<const IconFrameEntry> frames, int size) {
    // Key: large enough first; among those the smaller side first, among the others the
    // larger; then the deeper frame, then directory order. Every field is 16 bits wide
    // (sides up to 65,535 in cursor entries, 16-bit bit counts, at most 65,535 entries),
    // so one 64-bit key per frame sorts them with plain comparisons.
    const std::size_t count = std::min<std::size_t>(frames.size(), 0xFFFF);
    std::vector<std::uint64_t> keys;
    keys.reserve(count);
    for (std::size_t f = 0; f < count; ++f) {
        const auto side = static_cast<std::uint64_t>(
            std::clamp(std::max(frames[f].width, frames[f].height), 0, 0xFFFF));
        const auto bitCount = static_cast<std::uint64_t>(std::clamp(frames[f].bitCount, 0, 0xFFFF));
        const bool fits = side >= static_cast<std::uint64_t>(std::max(size, 0));
        // Bit 48 marks frames too small; the side is inverted for them so the larger sorts first;
        // the inverted bit count puts deeper frames first. For size 32 with f0 16x16 8-bit, f1
        // 48x48 32-bit and f2 32x32 32-bit, the order is 2, 1, 0.
        keys.push_back((fits ? 0 : std::uint64_t{1} << 48) | (fits ? side : 0xFFFF - side) << 32 |
                       (0xFFFF - bitCount) << 16 | static_cast<std::uint64_t>(f));
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::int32_t> order;
    order.reserve(keys.size());
    // The low 16 bits are the directory index, which also breaks every remaining tie.
    for (const std::uint64_t key : keys) order.push_back(static_cast<std::int32_t>(key & 0xFFFF));
    return order;
}

FittedSize FitWithin(int width, int height, int size) {
    const int side = std::max(width, height);
    // For FitWithin(64, 32, 48), side is 64, so width becomes (64*48+32)/64 = 48 and height
    // (32*48+32)/64 = 24.
    if (side <= size || side <= 0) return {width, height};
    // Rounded to the nearest pixel; 64-bit so that no product overflows.
    auto scaled = [&](int v) {
        const std::int64_t s = (static_cast<std::int64_t>(v) * size + side / 2) / side;
        // A very thin image keeps at least one pixel on its short side.
        return static_cast<int>(std::max<std::int64_t>(s, 1));
    };
    return {scaled(width), scaled(height)};
}

ChosenFrame DecodeFrameForSize(const IconFrames& icon, int size, const DecodeLimits& limits,
                               RunBudget* budget) {
    ChosenFrame chosen;
    // Only failures are kept: a frame that decodes ends the search.
    std::set<std::pair<const std::uint8_t*, std::size_t>> failed;
    for (const std::int32_t frame : FrameOrderForSize(icon.entries(), size)) {
        const Bytes bytes = icon.frameBytes(frame);
        // Entries sharing a byte span that already failed are skipped; empty spans are never
        // recorded, so each is still tried.
        if (!bytes.empty() && !failed.insert({bytes.data(), bytes.size()}).second) continue;
        if (budget != nullptr && !bytes.empty()) {
            const std::optional<DeclaredExtent> extent = DeclaredExtentOf(bytes);
            // The declared pixel count (0 when none is declared) is charged before decoding; a
            // returned message means the budget is spent, which ends the search.
            if (std::optional<std::string> spent = budget->payDecode(extent ? extent->pixels() : 0)) {
                chosen.reason = chosen.reason.empty() ? *spent : chosen.reason + "; " + *spent;
                return chosen;
            }
        }
        Image image;
        const LoadResult result = icon.decode(frame, image, limits);
        if (result == LoadResult::Loaded && !image.isEmpty()) {
            chosen.image = std::move(image);
            chosen.frame = frame;
            chosen.reason.clear();
            return chosen;
        }
        // Only the first failure's reason is kept, preferring the read error; a loaded but empty
        // image counts as corrupt.
        if (chosen.reason.empty()) {
            const std::string& readError = icon.readError(frame);
            chosen.reason = !readError.empty()
                                ? readError
                                : loadFailureText(
                                      result == LoadResult::Loaded ? LoadResult::Corrupt : result,
                                      limits);
        }
    }
    // Reached with an empty reason only when the order held no frames.
    if (chosen.reason.empty()) chosen.reason = "it has no frames";
    return chosen;
}

FittedFrame FittedFrameForSize(const IconFrames& icon, int size, const DecodeLimits& limits,
                               RunBudget* budget) {
    ChosenFrame chosen = DecodeFrameForSize(icon, size, limits, budget);
    if (!chosen.image) return {std::nullopt, -1, false, std::move(chosen.reason)};
    Image image = std::move(*chosen.image);
    image.convertToBgr24();
    const FittedSize fit = FitWithin(image.width(), image.height(), size);
    // The third field records whether the image was resampled.
    if (fit.width == image.width() && fit.height == image.height())
        return {std::move(image), chosen.frame, false, ""};
    return {resample(image, fit.width, fit.height), chosen.frame, true, ""};
}

LargestFrame LargestFrameOf(std::span<const IconFrameEntry> frames) {
    LargestFrame largest;
    for (const IconFrameEntry& f : frames) {
        const int side = std::max(f.width, f.height);
        // Equal sides go to the deeper frame; on a full tie the earlier entry stays.
        if (side > largest.side || (side == largest.side && f.bitCount > largest.bitCount))
            largest = {side, f.bitCount};
    }
    return largest;
}

}  // namespace tess
