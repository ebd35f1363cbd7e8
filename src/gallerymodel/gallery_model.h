// The pictures of a gallery: scan records in, cells out, one cell per distinct picture.
//
// Records arrive as the scan delivers them; each valid file's group icons become cells in
// the order they arrive, so the grid shows them grouped by file. A group whose pixel digest
// was seen before is not a new cell: it is counted in the first cell's files ("in N
// files"). Invalid files are only counted, for the status line. No widget code: the
// window's list model is a view of this one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "extraction/module_scan.h"

namespace tess {

struct GalleryFile {
    std::string path;
    ScanKind kind = ScanKind::Module;
};

struct GalleryCell {
    std::size_t file = 0;  // index in GalleryModel::files(): where it was found first
    int group = 0;         // index of the group icon in that file's scan record
    std::string name;      // the group's name ("1" or its text name)
    std::vector<IconFrameEntry> frames;
    std::string pixels;                   // the scan's pixel digest ("" when none)
    std::vector<std::size_t> otherFiles;  // further files holding the same picture
    std::size_t fileCount() const { return 1 + otherFiles.size(); }
};

// What one record changed: cells appended at the end, and earlier cells that gained a file.
struct GalleryChange {
    std::size_t firstNewCell = 0;
    std::size_t newCells = 0;
    std::vector<std::size_t> mergedCells;
};

class GalleryModel {
  public:
    GalleryChange add(const ScanRecord& record);
    void clear();

    const std::vector<GalleryFile>& files() const { return m_files; }
    const std::vector<GalleryCell>& cells() const { return m_cells; }
    std::uint64_t filesScanned() const { return m_scanned; }
    std::uint64_t filesInvalid() const { return m_invalid; }

  private:
    std::vector<GalleryFile> m_files;  // valid files only
    std::vector<GalleryCell> m_cells;
    std::unordered_map<std::string, std::size_t> m_cellOfDigest;
    std::uint64_t m_scanned = 0;
    std::uint64_t m_invalid = 0;
};

// The file name (without folder) of a path.
std::string GalleryFileName(const std::string& path);
// The text under a cell: the file name, the group name below it (for a module), and
// "in N files" when found in several.
std::string CellCaption(const GalleryModel& model, const GalleryCell& cell);
// The cell's frames, one a line: "48 x 48, 32 bits, PNG".
std::string CellFramesText(const GalleryCell& cell);
// The status line: "N files scanned, M pictures", with the unreadable or malformed count.
std::string GalleryStatusText(const GalleryModel& model, std::size_t shown, bool running,
                              bool stopped);

}  // namespace tess
