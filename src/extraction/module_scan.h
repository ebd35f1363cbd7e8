// One file of a scan: what a module or an icon file holds, as a plain record that the
// command line prints as a JSON line and a window shows as a row.
//
// Trust: the file is untrusted. A module is read through TIEModuleResources, an icon file
// through IconFrames over at most kMaxScanIconFileBytes; frames are decoded within
// ScanLimits::frame, and the pixels decoded for one file's digests are bounded by
// ScanLimits::digestPixels, so a module of many large groups costs a bounded amount of
// work. The groups and frames listed are bounded too (ScanLimits::frameEntries); a record
// cut short says so. Nothing is raised for a bad file: the record is not valid and says why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extraction/group_digests.h"
#include "extraction/icon_frames.h"
#include "imaging/io_params.h"
#include "resources/resource_statistics.h"

namespace tess {

inline constexpr std::size_t kMaxScanIconFileBytes = std::size_t{64} << 20;

struct ScanLimits {
    // A frame of at most 2048 x 2048 pixels or 64 MiB of decoding memory, as a thumbnail.
    DecodeLimits frame{std::uint64_t{1} << 22, std::uint64_t{64} << 20};
    // Pixels decoded for the digests of one file; the groups beyond have no digest.
    std::uint64_t digestPixels = std::uint64_t{32} << 20;
    // Frame entries listed for one file, over all its groups; the rest are left out.
    std::size_t frameEntries = std::size_t{1} << 16;
};

enum class ScanKind { Module, Icon };

struct ScanGroupIcon {
    std::string name;  // "1" for an integer name, else the text name
    std::vector<IconFrameEntry> frames;
    // SHA-256 (hexadecimal) of the RGBA bytes, rows top down, of the largest frame that
    // decodes (FrameOrderForSize's order for the largest size); empty when none decodes,
    // digests were not asked for, or the file's digest budget would be passed by it.
    std::string pixels;
};

// A single image resource of a module: an "Icon", "Cursor", "Bitmap" or "PNG" resource on
// its own (the icons and cursors that group directories name are listed too).
enum class ScanImageKind { Icon, Cursor, Bitmap, Png };

struct ScanImage {
    ScanImageKind kind = ScanImageKind::Icon;
    std::int32_t type = 0;   // indexes in the module's reader (TIEModuleResources) to
    std::int32_t index = 0;  // reopen it by
    std::string name;        // "1" for an integer name, else the text name
    // From the image's header; 0 when the header does not say (not decoded for this).
    int width = 0;
    int height = 0;
    int bitCount = 0;
    bool png = false;  // the bytes are a PNG stream
    // SHA-256 (hexadecimal) of the decoded RGBA bytes, as ScanGroupIcon::pixels; empty when
    // digests were not asked for, it does not decode, or the file's budget is spent.
    std::string pixels;
};

// The kind of a resource type's name (TIEModuleResources::TypeName), if it is one.
std::optional<ScanImageKind> ScanImageKindOf(std::string_view typeName);
// The format code (image_io.h) a single image of `kind` is decoded with.
int FormatCodeOf(ScanImageKind kind);

struct ScanRecord {
    std::string path;  // as given
    ScanKind kind = ScanKind::Module;
    bool valid = false;
    std::string error;  // why not valid
    // A module: what StatisticsOf gives (the counts of `tessarine-cli stats`). An icon
    // file: the file seen as one group icon of N frames: resources, images and icons N,
    // groupIcons 1, extractable N + 1, the others 0.
    ModuleStatistics counts;
    std::vector<ScanGroupIcon> groupIcons;
    std::optional<int> appIcon;  // index in groupIcons of the application icon
    bool truncated = false;      // groups or frames left out by ScanLimits::frameEntries
    // The module's single images, listed only when asked for (ScanFile's `singleImages`).
    std::vector<ScanImage> images;
};

// The kind a file is scanned as: an icon file by its ".ico" extension (any case), else a
// module.
ScanKind ScanKindOf(std::string_view path);
// True for the files a folder contributes to a scan: module files (IsModuleFileName) and
// ".ico" files.
bool IsScanFileName(std::string_view fileName);

// The record of the file at `path`. Without `digests` no frame is decoded. With
// `singleImages` a module's single images are listed as well (ScanRecord::images); they
// share the file's entry and digest budgets with its group icons, after them. With
// `helpers`, free workers of a scan may join in the digests of a module's groups; the
// record is the same as without.
ScanRecord ScanFile(const std::string& path, bool digests, const ScanLimits& limits = {},
                    bool singleImages = false, const DigestHelpers& helpers = {});

// The SHA-256 (hexadecimal) of an image's RGBA bytes, 4 per pixel, rows top down.
std::string PixelDigest(const Image& image);

}  // namespace tess
