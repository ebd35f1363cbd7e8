// Which cells of a gallery are shown: by kind, by size, by colour depth and by file name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "gallerymodel/gallery_model.h"

namespace tess {

struct GalleryFilter {
    bool moduleIcons = true;  // group icons of modules
    bool iconFiles = true;    // .ico files
    int minSize = 0;          // the largest frame's longer side is at least this
    bool needs256 = false;    // some frame is at least 256 pixels on its longer side
    int minBitCount = 0;      // some frame has at least this many bits per pixel
    std::string text;         // part of a file name, any letter case ("" for any)
};

// True when the filter lets the cell through. The text matches any of the cell's files.
bool CellPasses(const GalleryFilter& filter, const GalleryModel& model, const GalleryCell& cell);

// The indexes of the cells from `first` on that pass, in order.
std::vector<std::size_t> PassingCells(const GalleryFilter& filter, const GalleryModel& model,
                                      std::size_t first = 0);

}  // namespace tess
