// The pictures of a gallery: scan records in, cells out, one cell per distinct picture.
//
// Records arrive as the scan delivers them; each valid file's group icons, then its single
// images (when the scan listed them), become cells in the order they arrive, so the grid
// shows them grouped by file. A picture whose pixel digest was seen before (in the same
// kind) is not a new cell: it is counted in the first cell's files ("in N files"). Invalid files
// are only counted, for the status line. No widget code: the window's list model is a view of this
// one.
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

// What a cell shows: a module's group icon, an icon file, or a module's single image.
enum class GalleryKind { GroupIcon, IconFile, Icon, Cursor, Bitmap, Png };

// Which picture of its file a cell draws: the group icon at `group` (the scan's order), or
// the single image resource at `type`, `index` of the module's reader.
struct GalleryPictureRef {
    GalleryKind kind = GalleryKind::GroupIcon;
    int group = 0;
    std::int32_t type = -1;
    std::int32_t index = -1;
    bool single() const { return kind != GalleryKind::GroupIcon && kind != GalleryKind::IconFile; }
};

struct GalleryCell {
    std::size_t file = 0;  // index in GalleryModel::files(): where it was found first
    int group = 0;         // index of the group icon in that file's scan record (-1: single)
    std::string name;      // the group's or resource's name ("1" or its text name)
    // A single image's one frame is what its header says (0 x 0 when it says nothing).
    std::vector<IconFrameEntry> frames;
    GalleryPictureRef picture;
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
    // True when `digest` is a picture of `kind` seen before, whose cell now counts `file`;
    // else it is noted as the cell about to be appended.
    bool mergedInto(const std::string& digest, GalleryKind kind, std::size_t file,
                    GalleryChange& change);

    std::vector<GalleryFile> m_files;  // valid files only
    std::vector<GalleryCell> m_cells;
    std::unordered_map<std::string, std::size_t> m_cellOfDigest;
    std::uint64_t m_scanned = 0;
    std::uint64_t m_invalid = 0;
};

// The kind's name as the kind filter and the captions say it: "Icon", "Cursor", ...
std::string GalleryKindText(GalleryKind kind);

// The file name (without folder) of a path.
std::string GalleryFileName(const std::string& path);
// The text under a cell: the file name, the group name below it (for a module; a single
// image's name follows its kind, "Bitmap 5"), and "in N files" when found in several.
std::string CellCaption(const GalleryModel& model, const GalleryCell& cell);
// The cell's frames, one a line: "48 x 48, 32 bits, PNG".
std::string CellFramesText(const GalleryCell& cell);
// The status line: "N files scanned, M pictures", with the unreadable or malformed count.
std::string GalleryStatusText(const GalleryModel& model, std::size_t shown, bool running,
                              bool stopped);

}  // namespace tess
