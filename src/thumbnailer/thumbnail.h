// Thumbnails of Windows modules for file managers: the module's application icon (its first
// group icon in resource-directory order), the frame of it that best serves the requested
// size (FrameOrderForSize), scaled down to fit when larger, written as a PNG by replacement.
//
// Trust: the module is untrusted and read only through TIEModuleResources (bounds-checked)
// over the parts ThumbnailModule reads (regular files, at most kThumbnailMaxReadBytes); the frame is decoded by the icon codec within
// kThumbnailDecodeLimits, measured from its header before anything is allocated. A module
// without a group icon, a file that is not a module, or a frame that does not decode gives
// ThumbnailOutcome::Refused and writes nothing; an output that cannot be written gives
// WriteFailed and leaves no file behind (an older file of that name stays whole).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "extraction/extraction_engine.h"
#include "extraction/frame_choice.h"
#include "imaging/image.h"
#include "imaging/io_params.h"

namespace tess {

class TIEModuleResources;

inline constexpr int kDefaultThumbnailSize = 256;
inline constexpr int kMaxThumbnailSize = 4096;
// zlib level of the thumbnail PNG: a thumbnail is written often and read once.
inline constexpr int kThumbnailPngLevel = 1;
// Icon frames are at most 256 pixels wide in an icon directory; a PNG frame may be larger.
// Frames beyond 2048 x 2048 (or 64 MiB of decoding memory) are refused as too large.
inline constexpr DecodeLimits kThumbnailDecodeLimits{std::uint64_t{1} << 22, std::uint64_t{64} << 20};

enum class ThumbnailOutcome {
    Written,      // the PNG is in place
    Refused,      // not a module, no group icon, or no frame decodes: nothing written
    WriteFailed,  // the output could not be written: nothing left behind
};

struct ThumbnailResult {
    ThumbnailOutcome outcome = ThumbnailOutcome::Refused;
    std::string message;  // one line for the user when not Written
    int width = 0;        // of the image written
    int height = 0;
};

// The thumbnail image of an open module (24-bit, alpha kept), or nothing with the reason.
// When the frame taken is a PNG stream of 8-bit RGBA that needs no scaling, `png` holds
// that stream's image and colour chunks (IHDR, IDAT, IEND; gAMA, cHRM, sRGB, iCCP): it
// decoded whole, so it is written without being encoded again. Its other chunks (page
// offsets, resolution, texts) are left out: a viewer that honours a page offset would
// draw the icon off the thumbnail.
struct ThumbnailImage {
    std::optional<Image> image;
    std::string reason;
    std::vector<std::uint8_t> png;
};
ThumbnailImage MakeThumbnail(const TIEModuleResources& reader, int size);

// The PNG stream of a thumbnail image: 8-bit RGB, with alpha when some pixel is not opaque,
// no resolution chunk, zlib level kThumbnailPngLevel. Raises tess::Error when libpng fails.
std::vector<std::uint8_t> ThumbnailPng(const Image& image);

// Writes the thumbnail of an open module to `outputPath` (ThumbnailImage::png when there is
// one, else ThumbnailPng of the image) through a temporary file in its folder and a rename.
// `inputName` names the module in messages.
ThumbnailResult WriteThumbnail(const TIEModuleResources& reader, std::string_view inputName, int size,
                               const std::string& outputPath);
// The same for the module file at `inputPath`, read through ThumbnailModule (its headers,
// resource section and first group icon only, when it is larger than 1 MiB).
ThumbnailResult WriteThumbnailOfFile(const std::string& inputPath, int size, const std::string& outputPath);

// A local path from a command-line argument: a path is taken as it is; a "file:" URI
// ("file:///p", "file://localhost/p") gives its path with percent-escapes decoded. Another
// scheme, a remote host, a bad escape or an escaped NUL give nothing.
std::optional<std::string> LocalPathOfArgument(std::string_view argument);

}  // namespace tess
