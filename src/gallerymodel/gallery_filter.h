// Which cells of a gallery are shown: by kind, by size, by colour depth and by file name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gallerymodel/gallery_model.h"

namespace tess {

struct GalleryFilter {
    // Kinds shown. By default the icons a person looks for (group icons and .ico files):
    // the single icons are mostly the frames of those groups again, and a module's
    // bitmaps and PNG images (toolbar strips, dialog art) would flood the grid; they show
    // when chosen.
    bool moduleIcons = true;  // group icons of modules
    bool iconFiles = true;    // .ico files
    bool icons = false;       // single "Icon" resources
    bool cursors = false;     // single "Cursor" resources
    bool bitmaps = false;
    bool pngImages = false;
    int minSize = 0;        // the largest frame's longer side is at least this
    bool needs256 = false;  // some frame is at least 256 pixels on its longer side
    int minBitCount = 0;    // some frame has at least this many bits per pixel
    std::string text;       // part of a file name, any letter case ("" for any)
};

// The kind filter's choices in the order the window offers them; the first, the default,
// is the icons of GalleryFilter's defaults.
inline constexpr std::string_view kGalleryKindChoices[] = {"All icons",  "Group icons of modules",
                                                           "Icon files", "Icons",
                                                           "Cursors",    "Bitmaps",
                                                           "PNG images", "Every kind"};
// Sets the kinds of `filter` to those of kGalleryKindChoices[choice] (out of range: the
// default).
void SetKindChoice(GalleryFilter& filter, int choice);

// True when the filter shows cells of `kind`.
bool KindPasses(const GalleryFilter& filter, GalleryKind kind);
// True when the filter lets the cell through. The text matches any of the cell's files.
bool CellPasses(const GalleryFilter& filter, const GalleryModel& model, const GalleryCell& cell);

// The indexes of the cells from `first` on that pass, in order.
std::vector<std::size_t> PassingCells(const GalleryFilter& filter, const GalleryModel& model,
                                      std::size_t first = 0);

}  // namespace tess
