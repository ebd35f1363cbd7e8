// Saving the pictures a user picked in the gallery into a folder, every file by
// replacement: .ico (a group icon whole, as save-group-icon writes it; an icon file's bytes
// as they are; a single image as an icon of one frame), .png of the largest frame or of
// every frame, or .bmp of the largest frame (a single image is its own only frame).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gallerymodel/gallery_model.h"

namespace tess {

enum class GallerySaveFormat { Ico, Png, PngEveryFrame, Bmp };

struct GallerySaveReport {
    std::vector<std::string> written;   // full paths, in the order of the cells
    std::vector<std::string> problems;  // one line per picture not saved, with the reason
};

// The start of the names a cell's files get: the file's name without its extension and,
// for a module, "_", the single image's kind ("_bitmap") and the group's or resource's name, kept
// to letters, digits, '-', '_' and '.'.
std::string CellFileStem(const GalleryModel& model, const GalleryCell& cell);

// Saves `cells` (indexes into model.cells()) into `folder`. Names are the stems with
// "_WxH_Nbit" for every frame, and "_2", "_3", ... when two pictures would share one name.
// A picture that cannot be read or written is listed in problems; the others are saved.
GallerySaveReport SaveCells(const GalleryModel& model, const std::vector<std::size_t>& cells,
                            const std::string& folder, GallerySaveFormat format);

// The PNG stream of a cell's largest frame (what the clipboard gets), or empty.
std::vector<std::uint8_t> CellPngBytes(const GalleryModel& model, const GalleryCell& cell);

// Writes the hicolor set of `tessarine-cli icon --hicolor` for the cell:
// DIR/NxN/apps/NAME.png for each desktop size up to its largest frame.
GallerySaveReport SaveCellHicolor(const GalleryModel& model, const GalleryCell& cell,
                                  const std::string& dir, const std::string& name);

}  // namespace tess
