/*
 * Turns scan records into gallery cells. add() counts every record, appends a valid one's file,
 * then makes a cell for each group icon and each single image unless mergedInto finds its digest
 * under the same kind key, in which case the earlier cell gains the file instead. The returned
 * GalleryChange tells a view which cells were appended and which older ones changed. The free
 * functions build captions, frame lists and the status line from the model.
 */
#include "gallery_model.h"

#include <algorithm>

namespace tess {

namespace {

GalleryKind galleryKindOf(ScanImageKind kind) {
    switch (kind) {
        case ScanImageKind::Icon:
            return GalleryKind::Icon;
        case ScanImageKind::Cursor:
            return GalleryKind::Cursor;
        case ScanImageKind::Bitmap:
            return GalleryKind::Bitmap;
        case ScanImageKind::Png:
            return GalleryKind::Png;
    }
    // Fallback for a value outside the enumerators.
    return GalleryKind::Icon;
}

}  // namespace

bool GalleryModel::mergedInto(const std::string& digest, GalleryKind kind, std::size_t file,
                              GalleryChange& change) {
    // An empty digest is never recorded and never merges, so a picture without one always gets a
    // cell of its own.
    if (digest.empty()) return false;
    // A bitmap and a group icon of the same pixels stay two cells: they save differently.
    const std::string key = std::to_string(static_cast<int>(kind)) + ":" + digest;
    const auto seen = m_cellOfDigest.find(key);
    if (seen == m_cellOfDigest.end()) {
        // Records the index of the cell the caller appends next; add() pushes that cell every time
        // this returns false.
        m_cellOfDigest.emplace(key, m_cells.size());
        return false;
    }
    GalleryCell& cell = m_cells[seen->second];
    // One picture held twice by one file still counts that file once.
    if (cell.file != file && (cell.otherFiles.empty() || cell.otherFiles.back() != file)) {
        cell.otherFiles.push_back(file);
        // Cells at or past firstNewCell already count as new in this change, so only older cells
        // are listed, and each at most once per record.
        if (seen->second < change.firstNewCell) change.mergedCells.push_back(seen->second);
    }
    return true;
}

GalleryChange GalleryModel::add(const ScanRecord& record) {
    ++m_scanned;
    // firstNewCell is the cell count before the record, so an invalid record reports no new cells.
    GalleryChange change{m_cells.size(), 0, {}};
    if (!record.valid) {
        ++m_invalid;
        return change;
    }
    const std::size_t file = m_files.size();
    m_files.push_back({record.path, record.kind});
    const GalleryKind groupKind =
        record.kind == ScanKind::Icon ? GalleryKind::IconFile : GalleryKind::GroupIcon;
    // Icon files and modules merge with each other: an .ico saved from a module is the
    // same picture as the module's group icon.
    for (std::size_t g = 0; g < record.groupIcons.size(); ++g) {
        const ScanGroupIcon& group = record.groupIcons[g];
        // Merged under GroupIcon whatever groupKind is, so an .ico and a module's group icon with
        // one digest share a cell.
        if (mergedInto(group.pixels, GalleryKind::GroupIcon, file, change)) continue;
        const GalleryPictureRef picture{groupKind, static_cast<int>(g), -1, -1};
        m_cells.push_back(
            {file, static_cast<int>(g), group.name, group.frames, picture, group.pixels, {}});
        ++change.newCells;
    }
    for (const ScanImage& image : record.images) {
        const GalleryKind kind = galleryKindOf(image.kind);
        if (mergedInto(image.pixels, kind, file, change)) continue;
        const GalleryPictureRef picture{kind, -1, image.type, image.index};
        // A single image's cell has group -1 and one frame built from the image's header fields.
        m_cells.push_back({file,
                           -1,
                           image.name,
                           {{image.width, image.height, image.bitCount, image.png}},
                           picture,
                           image.pixels,
                           {}});
        ++change.newCells;
    }
    return change;
}

void GalleryModel::clear() {
    *this = GalleryModel{};
}

std::string GalleryKindText(GalleryKind kind) {
    switch (kind) {
        case GalleryKind::GroupIcon:
            return "Group icon";
        case GalleryKind::IconFile:
            return "Icon file";
        case GalleryKind::Icon:
            return "Icon";
        case GalleryKind::Cursor:
            return "Cursor";
        case GalleryKind::Bitmap:
            return "Bitmap";
        case GalleryKind::Png:
            return "PNG image";
    }
    return "";
}

std::string GalleryFileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // Only '/' separates; a path with backslashes only comes back whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CellCaption(const GalleryModel& model, const GalleryCell& cell) {
    std::string text = GalleryFileName(model.files()[cell.file].path);
    // A single image adds its kind and name, a module's group icon its name, an icon file nothing;
    // e.g. a bitmap named "5" found in three files reads "file\nBitmap 5\nin 3 files".
    if (cell.picture.single())
        text += "\n" + GalleryKindText(cell.picture.kind) + " " + cell.name;
    else if (model.files()[cell.file].kind == ScanKind::Module)
        text += "\n" + cell.name;
    if (cell.fileCount() > 1) text += "\nin " + std::to_string(cell.fileCount()) + " files";
    return text;
}

std::string CellFramesText(const GalleryCell& cell) {
    std::string text;
    for (const IconFrameEntry& frame : cell.frames) {
        if (!text.empty()) text += '\n';
        // A width of 0 or less marks a frame whose header gave no size.
        if (frame.width <= 0) {
            text += "size not known from its header";
            continue;
        }
        text += std::to_string(frame.width) + " x " + std::to_string(frame.height) + ", " +
                std::to_string(frame.bitCount) + (frame.bitCount == 1 ? " bit" : " bits");
        if (frame.png) text += ", PNG";
    }
    // A cell without frames shows "no frames" rather than empty text.
    return text.empty() ? "no frames" : text;
}

std::string GalleryStatusText(const GalleryModel& model, std::size_t shown, bool running,
                              bool stopped) {
    const auto counted = [](std::uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text = counted(model.filesScanned(), "file", "files") + " scanned, " +
                       counted(model.cells().size(), "picture", "pictures");
    // The shown count appears only when the filter hides cells: "120 files scanned, 300 pictures,
    // 45 shown (scanning)".
    if (shown != model.cells().size()) text += ", " + std::to_string(shown) + " shown";
    if (model.filesInvalid() > 0)
        text += ", " + std::to_string(model.filesInvalid()) + " unreadable or malformed";
    if (running) text += " (scanning)";
    if (stopped) text += ". Stopped before the end";
    return text;
}

}  // namespace tess
