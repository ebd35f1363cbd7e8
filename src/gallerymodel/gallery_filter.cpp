/*
 * Decides which gallery cells a GalleryFilter lets through. CellPasses applies its tests in order,
 * kind, largest side, colour depth and then file-name text, and PassingCells runs it over the
 * cells from an index on. SetKindChoice maps a position in kGalleryKindChoices onto the six kind
 * flags.
 */
#include "gallery_filter.h"

#include <algorithm>

#include "extraction/frame_choice.h"

namespace tess {
namespace {

char lowerAscii(char c) {
    // Only ASCII A to Z fold; any other byte, including those of UTF-8 sequences, compares as it
    // is.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool containsIgnoringCase(const std::string& text, const std::string& part) {
    // CellPasses never calls this with empty text.
    const auto at = std::search(text.begin(), text.end(), part.begin(), part.end(),
                                [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
    return at != text.end();
}

bool fileNameMatches(const GalleryModel& model, std::size_t file, const std::string& text) {
    return containsIgnoringCase(GalleryFileName(model.files()[file].path), text);
}

}  // namespace

// Choice 1 to 6 turns on only the flag in that position of the field order, 7 turns on all six,
// and 0 or anything out of range restores the defaults, group icons and icon files; choice 4 shows
// cursors only.
void SetKindChoice(GalleryFilter& filter, int choice) {
    const GalleryFilter defaults;
    filter.moduleIcons = choice == 1 || choice == 7;
    filter.iconFiles = choice == 2 || choice == 7;
    filter.icons = choice == 3 || choice == 7;
    filter.cursors = choice == 4 || choice == 7;
    filter.bitmaps = choice == 5 || choice == 7;
    filter.pngImages = choice == 6 || choice == 7;
    if (choice <= 0 || choice > 7) {
        filter.moduleIcons = defaults.moduleIcons;
        filter.iconFiles = defaults.iconFiles;
        filter.icons = defaults.icons;
        filter.cursors = defaults.cursors;
        filter.bitmaps = defaults.bitmaps;
        filter.pngImages = defaults.pngImages;
    }
}

bool KindPasses(const GalleryFilter& filter, GalleryKind kind) {
    switch (kind) {
        case GalleryKind::GroupIcon:
            return filter.moduleIcons;
        case GalleryKind::IconFile:
            return filter.iconFiles;
        case GalleryKind::Icon:
            return filter.icons;
        case GalleryKind::Cursor:
            return filter.cursors;
        case GalleryKind::Bitmap:
            return filter.bitmaps;
        case GalleryKind::Png:
            return filter.pngImages;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

bool CellPasses(const GalleryFilter& filter, const GalleryModel& model, const GalleryCell& cell) {
    if (!KindPasses(filter, cell.picture.kind)) return false;
    // The side LargestFrameOf reports serves both minSize and the 256 test.
    const int side = LargestFrameOf(cell.frames).side;
    if (side < filter.minSize) return false;
    if (filter.needs256 && side < 256) return false;
    // One frame reaching the depth is enough: frames of 4 and 32 bits pass minBitCount 24, while a
    // cell with no frames fails.
    if (filter.minBitCount > 0 &&
        std::none_of(cell.frames.begin(), cell.frames.end(),
                     [&](const IconFrameEntry& f) { return f.bitCount >= filter.minBitCount; }))
        return false;
    if (filter.text.empty()) return true;
    // The text is tried against file names only, never the cell's own name.
    if (fileNameMatches(model, cell.file, filter.text)) return true;
    return std::any_of(cell.otherFiles.begin(), cell.otherFiles.end(),
                       [&](std::size_t file) { return fileNameMatches(model, file, filter.text); });
}

std::vector<std::size_t> PassingCells(const GalleryFilter& filter, const GalleryModel& model,
                                      std::size_t first) {
    std::vector<std::size_t> passing;
    // Starting at `first` lets a caller test only the cells appended since an earlier call.
    for (std::size_t i = first; i < model.cells().size(); ++i)
        if (CellPasses(filter, model, model.cells()[i])) passing.push_back(i);
    return passing;
}

}  // namespace tess
