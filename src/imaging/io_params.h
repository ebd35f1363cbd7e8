// Per-image parameters that travel with an image through loading and saving.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/image.h"

namespace tess {

// Image format codes understood by load-from-memory and save-to-file. The values are the
// codes the window keeps in TIOParamsVals::fileType and the name routines map to file
// extensions, so the enumeration is unscoped and converts to int where a code is stored.
namespace FormatCode {
enum Code : int {
    ByExtension = -1,  // save-to-file only: the writer follows the file name's extension
    None = 0,
    Jpeg = 3,
    Bitmap = 5,
    Icon = 6,
    Cursor = 7,
    Png = 8,
};
}  // namespace FormatCode

// Bounds on one decode, measured from the image's header before anything is allocated:
// `maxPixels` bounds width x height, `maxBytes` the pixel memory the decoder holds at
// once (its own working rows or planes plus the finished image and its alpha plane), and
// the preview's screen image. Larger images load as LoadResult::TooLarge.
struct DecodeLimits {
    std::uint64_t maxPixels = std::uint64_t{64} << 20;  // 64 megapixels
    std::uint64_t maxBytes = std::uint64_t{512} << 20;  // 512 MiB
    bool allows(std::uint64_t pixels, std::uint64_t bytes) const {
        return pixels <= maxPixels && bytes <= maxBytes;
    }
};

struct IconSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const IconSize&, const IconSize&) = default;
};

struct TIOParamsVals {
    static constexpr int kIconSlots = 16;

    int width = 0;
    int height = 0;
    int bitsPerSample = 8;
    int samplesPerPixel = 3;
    int dpiX = 300;
    int dpiY = 300;
    std::vector<Rgb> colorMap;
    int imageIndex = 0;       // frame of a multi-frame file to decode
    bool isResource = false;  // buffer is a bare resource: no file header, no icon directory
    int fileType = FormatCode::None;
    std::array<IconSize, kIconSlots> icoSizes{IconSize{64, 64}};
    std::array<int, kIconSlots> icoBitCounts{8};
    // The colour behind transparent pixels where a format has no transparency: masked
    // icon pixels of palette frames, and every transparent pixel written as JPEG.
    Rgb backgroundColor{255, 255, 255};
    // 32-bit bitmaps: take the fourth byte as alpha (only when some pixel has it non-zero).
    bool bmpAlphaFromFourthByte = false;
    int jpegQuality = 90;
    // The zlib level of the PNG writer: 0 (stored) to 9 (smallest), -1 zlib's default
    // (level 6). Values outside -1..9 count as -1.
    int pngCompressionLevel = -1;
    DecodeLimits decodeLimits;

    int colorDepth() const { return bitsPerSample * samplesPerPixel; }
};

}  // namespace tess
