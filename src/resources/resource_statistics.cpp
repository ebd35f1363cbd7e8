/*
 * Counts a module's resources by kind in one walk over a TIEModuleResources reader's types and
 * names, and answers per-path questions by opening a fresh reader for each call. Types named
 * "GroupIcon" and "GroupCursor" add their frames to the resource and image totals instead of their
 * names. Every other type adds one per name. Sums are kept in 64 bits and clamped to the int32
 * range only at the end. Each path function goes through StatisticsOf(path), so two calls walk the
 * module twice.
 */
#include "resources/resource_statistics.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "resources/module_resources.h"

namespace tess {

namespace {

// Clamps from above only. A sum of 3,000,000,000 frames becomes 2147483647.
std::int32_t saturated(std::int64_t n) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

ModuleStatistics StatisticsOf(const TIEModuleResources& reader) {
    ModuleStatistics s;
    // An invalid reader leaves valid false and every count 0, except png and extractable, which
    // are -1.
    if (!reader.IsValid()) {
        s.png = -1;
        s.extractable = -1;
        return s;
    }
    s.valid = true;
    // Names may share one group's bytes, so a hostile module can list more frames than
    // 32 bits hold: sum wide and saturate.
    std::int64_t resources = 0, images = 0, bitmaps = 0, png = 0, groupIcons = 0, icons = 0,
                 groupCursorFrames = 0, cursors = 0;
    for (std::int32_t t = 0; t < reader.TypeCount(); ++t) {
        const std::string typeName = reader.TypeName(t);
        const std::int64_t names = reader.NameCount(t);
        // Exact, case-sensitive text match, so a type named "groupicon" falls through to the
        // one-per-name branch below.
        const bool groupIcon = typeName == "GroupIcon", groupCursor = typeName == "GroupCursor";
        s.hasGroupIconType = s.hasGroupIconType || groupIcon;
        s.hasGroupCursorType = s.hasGroupCursorType || groupCursor;
        // Two group icons with 3 and 4 frames add 7 to resources and images but only 2 to
        // groupIcons. Group cursors add their 7 frames to groupCursorFrames.
        if (groupIcon || groupCursor) {
            std::int64_t frames = 0;
            for (std::int32_t n = 0; n < names; ++n) frames += reader.FrameCount(t, n);
            resources += frames;
            images += frames;
            if (groupCursor) groupCursorFrames += frames;
            if (groupIcon) groupIcons += names;
            continue;
        }
        // Any non-group type counts one per name, whatever its kind.
        resources += names;
        if (typeName == "Image" || typeName == "Icon" || typeName == "Cursor" ||
            typeName == "Bitmap" || typeName == "PNG")
            images += names;
        if (typeName == "Bitmap") bitmaps += names;
        if (typeName == "PNG") png += names;
        if (typeName == "Icon") icons += names;
        if (typeName == "Cursor") cursors += names;
    }
    s.resources = saturated(resources);
    s.images = saturated(images);
    s.bitmaps = saturated(bitmaps);
    s.png = saturated(png);
    s.groupIcons = saturated(groupIcons);
    s.icons = saturated(icons);
    s.groupCursorFrames = saturated(groupCursorFrames);
    s.cursors = saturated(cursors);
    // Each field is already at most INT32_MAX, so the 64-bit sum of four cannot overflow before it
    // is clamped again.
    s.extractable = saturated(std::int64_t{s.bitmaps} + s.png + s.groupIcons + s.icons);
    return s;
}

ModuleStatistics StatisticsOf(const std::string& path) {
    const TIEModuleResources reader(path);
    return StatisticsOf(reader);
}

std::int32_t CountResources(const std::string& path) { return StatisticsOf(path).resources; }
std::int32_t CountImages(const std::string& path) { return StatisticsOf(path).images; }
std::int32_t CountBitmaps(const std::string& path) { return StatisticsOf(path).bitmaps; }
std::int32_t CountPngImages(const std::string& path) { return StatisticsOf(path).png; }
std::int32_t CountGroupIcons(const std::string& path) { return StatisticsOf(path).groupIcons; }
std::int32_t CountIcons(const std::string& path) { return StatisticsOf(path).icons; }
std::int32_t CountCursors(const std::string& path) { return StatisticsOf(path).cursors; }
std::int32_t CountGroupCursorFrames(const std::string& path) { return StatisticsOf(path).groupCursorFrames; }
std::int32_t CountExtractable(const std::string& path) { return StatisticsOf(path).extractable; }

// The -1 from an invalid module fails the > 0 test, so these give false for it.
bool HasBitmaps(const std::string& path) { return CountBitmaps(path) > 0; }
bool HasPngImages(const std::string& path) { return CountPngImages(path) > 0; }
bool HasIcons(const std::string& path) { return CountIcons(path) > 0; }
bool HasGroupIcons(const std::string& path) { return CountGroupIcons(path) > 0; }
bool HasImages(const std::string& path) { return CountImages(path) > 0; }
bool HasGroupIconType(const std::string& path) { return StatisticsOf(path).hasGroupIconType; }
bool HasGroupCursorType(const std::string& path) { return StatisticsOf(path).hasGroupCursorType; }

// Opens its own reader. The "GroupIcon" name test runs before IsGroupType and IsIconOrCursorType
// and short-circuits them.
bool IsIconLikeType(const std::string& path, std::int32_t typeIndex) {
    const TIEModuleResources reader(path);
    if (!reader.IsValid()) return false;
    return reader.TypeName(typeIndex) == "GroupIcon" || reader.IsGroupType(typeIndex) ||
           reader.IsIconOrCursorType(typeIndex);
}

}  // namespace tess
