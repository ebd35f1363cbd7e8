// What the gallery hands to other programs: the clipboard's picture and a drag's files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "gallerymodel/gallery_model.h"

class QMimeData;

namespace tess {

// The cell's largest frame as "image/png" (the PNG stream) and as an image for programs
// that take Qt's image format; null when the picture no longer decodes.
QMimeData* GalleryClipboardData(const GalleryModel& model, const GalleryCell& cell);

// The cells written as PNG files (the largest frame) into a new folder below `folder`,
// listed as file URLs ("text/uri-list"), the form file managers and other programs take a
// drop of files in. Null when no file could be written.
QMimeData* GalleryDragData(const GalleryModel& model, const std::vector<std::size_t>& cells,
                           const std::string& folder);

}  // namespace tess
