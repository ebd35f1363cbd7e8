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
// the report with its reason; nothing is written for it. A file that cannot be written
// raises tess::Error with the platform's reason and ends the run: files written before
// it stay, the partly written one does not. An invalid module writes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // Asked before each file; true ends the run there.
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
    std::vector<std::string> files;  // every path written, in order
    std::vector<SkippedItem> skipped;
};

// Bounds of one run. Every decode is held to `decode`. The images written add up to at
// most `maxOutputPixels` (counted over every frame): a module of a few kilobytes can name
// one 256 x 256 frame from thousands of groups of many entries each, and would otherwise
// write tens of gigabytes. The default, 256 megapixels (about 1 GiB of 32-bit frames), is
// ten times what Wine's shell32.dll, 184 group icons and 1,840 icons, writes. The frames of
// one group icon are held in memory together until its file is written: they add up to at
// most `maxGroupPixels` (16 megapixels: 256 frames of 256 x 256, where real groups have a
// dozen). A run that would pass either ends with an error before the file that would.
struct ExtractionLimits {
    DecodeLimits decode;
    std::uint64_t maxOutputPixels = std::uint64_t{256} << 20;
    std::uint64_t maxGroupPixels = std::uint64_t{16} << 20;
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
// in item order). Raises tess::Error when a folder or file cannot be created or written:
// the items already started finish first, the others are not started.
ExtractionReport ExtractModule(const std::string& modulePath, const std::string& root,
                               ExtractionKind kind, const ExtractionCallbacks& callbacks = {},
                               std::optional<ModuleOutputNames> names = std::nullopt,
                               int workers = 1);

// The same over a reader already open (the module's bytes may come from memory).
ExtractionReport ExtractFromReader(const TIEModuleResources& reader, const ModuleOutputNames& names,
                                   const std::string& root, ExtractionKind kind,
                                   const ExtractionCallbacks& callbacks = {}, int workers = 1,
                                   const ExtractionLimits& limits = {});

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
// Frames that do not decode are left out and listed in the report; when none decodes,
// nothing is written. Raises tess::Error when the file cannot be written, and before
// anything is decoded when `fileName` does not end in ".ico" (IsIconFileName).
ExtractionReport SaveGroupIcon(const TIEModuleResources& reader, GroupIconRef group,
                               const std::string& fileName, const ExtractionLimits& limits = {});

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
