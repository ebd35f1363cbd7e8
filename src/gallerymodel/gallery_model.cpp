#include "gallery_model.h"

#include <algorithm>

namespace tess {

GalleryChange GalleryModel::add(const ScanRecord& record) {
    ++m_scanned;
    GalleryChange change{m_cells.size(), 0, {}};
    if (!record.valid) {
        ++m_invalid;
        return change;
    }
    const std::size_t file = m_files.size();
    m_files.push_back({record.path, record.kind});
    for (std::size_t g = 0; g < record.groupIcons.size(); ++g) {
        const ScanGroupIcon& group = record.groupIcons[g];
        if (!group.pixels.empty()) {
            const auto seen = m_cellOfDigest.find(group.pixels);
            if (seen != m_cellOfDigest.end()) {
                GalleryCell& cell = m_cells[seen->second];
                // One picture held twice by one file still counts that file once.
                if (cell.file != file &&
                    (cell.otherFiles.empty() || cell.otherFiles.back() != file)) {
                    cell.otherFiles.push_back(file);
                    if (seen->second < change.firstNewCell)
                        change.mergedCells.push_back(seen->second);
                }
                continue;
            }
            m_cellOfDigest.emplace(group.pixels, m_cells.size());
        }
        m_cells.push_back({file, static_cast<int>(g), group.name, group.frames, group.pixels, {}});
        ++change.newCells;
    }
    return change;
}

void GalleryModel::clear() {
    *this = GalleryModel{};
}

std::string GalleryFileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CellCaption(const GalleryModel& model, const GalleryCell& cell) {
    std::string text = GalleryFileName(model.files()[cell.file].path);
    if (model.files()[cell.file].kind == ScanKind::Module) text += "\n" + cell.name;
    if (cell.fileCount() > 1) text += "\nin " + std::to_string(cell.fileCount()) + " files";
    return text;
}

std::string CellFramesText(const GalleryCell& cell) {
    std::string text;
    for (const IconFrameEntry& frame : cell.frames) {
        if (!text.empty()) text += '\n';
        text += std::to_string(frame.width) + " x " + std::to_string(frame.height) + ", " +
                std::to_string(frame.bitCount) + (frame.bitCount == 1 ? " bit" : " bits");
        if (frame.png) text += ", PNG";
    }
    return text.empty() ? "no frames" : text;
}

std::string GalleryStatusText(const GalleryModel& model, std::size_t shown, bool running,
                              bool stopped) {
    const auto counted = [](std::uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text = counted(model.filesScanned(), "file", "files") + " scanned, " +
                       counted(model.cells().size(), "picture", "pictures");
    if (shown != model.cells().size()) text += ", " + std::to_string(shown) + " shown";
    if (model.filesInvalid() > 0)
        text += ", " + std::to_string(model.filesInvalid()) + " unreadable or malformed";
    if (running) text += " (scanning)";
    if (stopped) text += ". Stopped before the end";
    return text;
}

}  // namespace tess
