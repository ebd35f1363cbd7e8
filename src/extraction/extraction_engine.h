// The batch extraction engine: writes a module's bitmaps, PNG images, icons and group
// icons into the fixed folder layout below a root destination folder, or one group icon
// to a named file. The main window's save commands and tessarine-cli both run it; it has
// no widget code and no pauses (the window paces itself in its callbacks).
//
// Layout below a root R (with its trailing separator), for a module whose folder name is
// m (ModuleBaseName) and whose output base name is B (CapitalizeWords of m):
//   R "BMP/" m "/"            B "_" W "x" H "_" D "_" n ".bmp"
//   R "PNG/" m "/"            B "_" W "x" H "_" D "_" n ".png"
//   R "ICONS/" m "/" W "x" H "/"  B "_" W "x" H "_" D "_" n ".ico"
//   R "GROUPICONS/" m "/"     B "_GroupIcon_" n ".ico"
// where D is ColorDepthText of the decoded image and n the resource's position within
// its type, counted from 1.
//
// Trust: module bytes are untrusted; they reach the decoders only through the reader.
// A resource or frame that cannot be found or does not decode is skipped and listed in
// the report with its reason; nothing is written for it. A group icon beyond the run's
// bounds (more entries than RunLimits::maxGroupFrames, decoded pixels beyond
// maxGroupPixels) is skipped the same way. A file that cannot be written, or a run that
// reaches its output bound, ends the run: the report carries the error beside the files
// written before it, which stay; the partly written one does not. An invalid module
// writes nothing.
//
// Work: the bytes of one frame (the same span, read as the same format) are decoded once
// per module run, and every decode, byte written and byte of decoding memory is paid from
// the RunBudget of the run (one for all modules of a CLI invocation). Items are admitted
// to the budget in item order, so the files a run writes never depend on its workers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extraction/run_budget.h"
#include "imaging/io_params.h"

namespace tess {

class TIEModuleResources;
class ResourceTree;
struct ResourceTreeNode;

// Which batch command runs.
enum class ExtractionKind {
    All,         // bitmaps, PNG images, icons and group icons
    Icons,       // single icons only
    GroupIcons,  // group icons only
};

// What a written file holds, so the window can pace per kind.
enum class ExtractedItem { Bitmap, Png, Icon, GroupIcon };

struct ExtractionCallbacks {
    // After each file written: its path and the folder shown for it (the category
    // folder; for icons the size folder).
    std::function<void(const std::string& file, const std::string& folder, ExtractedItem item)>
        fileWritten;
    // After a resource or frame was skipped (the progress still advances).
    std::function<void()> itemSkipped;
    // After each resource type of the module, whatever its name (Save All only).
    std::function<void()> typeFinished;
    // Asked before each file and before each frame of a group icon; true ends the run
    // there (the group being decoded is not written).
    std::function<bool()> stopRequested;
};

struct SkippedItem {
    std::string what;    // "Icon 7", "GroupIcon 3 frame 2"
    std::string reason;  // "no data", "corrupt image", "image too large" …
};

struct ExtractionReport {
    bool moduleValid = false;
    bool stopped = false;  // stopRequested ended the run early
    int filesWritten = 0;
    std::vector<std::string> files;  // every path written, in item order
    std::vector<SkippedItem> skipped;
    // Why the run ended early (a file or folder that could not be written, the run's output
    // bound reached); empty when it ran to its end. `files` still lists what was written.
    std::string error;
};

// The names of one module's output.
struct ModuleOutputNames {
    std::string moduleFolder;  // m
    std::string baseName;      // B
};
ModuleOutputNames OutputNamesOf(std::string_view modulePath);

// The category folder of a module below `root` ("BMP", "PNG", "ICONS", "GROUPICONS"),
// with a trailing separator.
std::string CategoryFolder(std::string_view root, std::string_view category,
                           std::string_view moduleFolder);
// B "_" W "x" H "_" D "_" n ext.
std::string SingleImageFileName(std::string_view baseName, std::int32_t width, std::int32_t height,
                                std::string_view depthText, int number, std::string_view extension);
// B "_GroupIcon_" n ".ico".
std::string GroupIconFileName(std::string_view baseName, int number);

// The gauge maximum of a command for the module (counts over the open reader): icons +
// bitmaps + PNG images + group icons for All, icons for Icons, group icons for GroupIcons.
int ExtractionTotal(const TIEModuleResources& reader, ExtractionKind kind);

// Runs one batch command on the module at `modulePath` below `root`. `names` overrides
// the module folder and base name (the CLI keeps modules of the same base name apart);
// by default they follow the module path. With `workers` above 1, that many threads
// decode and write the items of a type at once; the callbacks are then called from those
// threads, one at a time, in the order items finish (report.files and report.skipped stay
// in item order). When a folder or file cannot be created or written, the items already
// started finish, the others are not started, and report.error says why. `budget` is the
// run's; without one the module runs on a budget of its own, sized by its file.
ExtractionReport ExtractModule(const std::string& modulePath, const std::string& root,
                               ExtractionKind kind, const ExtractionCallbacks& callbacks = {},
                               std::optional<ModuleOutputNames> names = std::nullopt,
                               int workers = 1, RunBudget* budget = nullptr);

// The same over a reader already open (the module's bytes may come from memory); the
// budget's input should count the module's bytes.
ExtractionReport ExtractFromReader(const TIEModuleResources& reader, const ModuleOutputNames& names,
                                   const std::string& root, ExtractionKind kind, RunBudget& budget,
                                   const ExtractionCallbacks& callbacks = {}, int workers = 1);

// One group icon of the reader: the type index of a "GroupIcon" type and the resource's
// index in that type's name list.
struct GroupIconRef {
    std::int32_t type = -1;
    std::int32_t name = -1;
};

// The group icon a resource-tree node stands for: a group node below the type node
// "GroupIcon", or a frame node below such a group node. Anything else gives nothing.
std::optional<GroupIconRef> GroupIconOfNode(const ResourceTree& tree, const ResourceTreeNode* node,
                                            const TIEModuleResources& reader);

// The 1-based `number`th group icon of the module, counted over every "GroupIcon" type in
// type order as the resource tree shows them.
std::optional<GroupIconRef> GroupIconByNumber(const TIEModuleResources& reader, int number);

// Writes one group icon to `fileName` as a multi-frame icon file, its frames in order.
// Frames that do not decode are left out and listed in the report; when none decodes, or
// the group passes the budget's group bounds, nothing is written. report.error says why
// the file could not be written, and is set before anything is decoded when `fileName`
// does not end in ".ico" (IsIconFileName): icon bytes never go under another format's name.
ExtractionReport SaveGroupIcon(const TIEModuleResources& reader, GroupIconRef group,
                               const std::string& fileName, RunBudget& budget);

// The root for a batch command: `destinationFolder` when that folder exists, else the
// default root (DefaultDestinationRoot); created with its parents when missing. When it cannot be
// created, `pickFolder` is asked for another (it returns "" when the user cancels); nothing is
// returned when there is no usable folder. The root ends with a separator.
struct ResolvedRoot {
    std::string root;
    bool picked = false;  // the root came from pickFolder
};
std::optional<ResolvedRoot> ResolveRoot(const std::string& destinationFolder,
                                        const std::function<std::string()>& pickFolder);

}  // namespace tess
