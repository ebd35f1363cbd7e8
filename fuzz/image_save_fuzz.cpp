// Round-trips images built from arbitrary bytes through every writer and back through our
// own decoders: .bmp at each bit count, PNG (1-bit grey, 8-bit palette, RGB, RGBA), JPEG
// at any quality, and .ico files of several sizes and depths. What a format keeps must
// come back unchanged: 24-bit and true-colour pixels exactly, palette pixels exactly when
// the image has no more colours than the palette holds, PNG alpha exactly; every written
// file decodes at the size it was written.
//
// Input: [writer] [width] [height] [depth] [flags] [quality] then pixel bytes (b, g, r,
// cycled) and, with an alpha plane, alpha bytes after them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz_limits.h"
#include "iconfile/icon_codec.h"
#include "imaging/bitmap_codec.h"
#include "imaging/file_io.h"
#include "imaging/image_io.h"
#include "imaging/jpeg_codec.h"
#include "imaging/png_codec.h"
#include "platform/error.h"
#include "scratch_folder.h"

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t at(std::size_t k) const { return size == 0 ? 0 : data[k % size]; }
};

// An image of the given size from the pixel bytes, cycled; an alpha plane when asked.
tess::Image imageOf(const Input& pixels, int width, int height, bool alpha, bool blackWhite) {
    tess::Image image(width, height, tess::PixelFormat::Bgr24);
    std::size_t k = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, k += 3)
            image.setPixel(x, y, tess::Rgb{pixels.at(k), pixels.at(k + 1), pixels.at(k + 2)});
    if (alpha) {
        image.ensureAlpha();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, ++k) image.alphaRow(y)[x] = pixels.at(k);
    }
    if (blackWhite) image.convertToBlackWhite();
    return image;
}

std::size_t distinctColours(const tess::Image& image) {
    std::set<std::uint32_t> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const tess::Rgb c = image.pixel(x, y);
            colours.insert(c.r << 16 | c.g << 8 | c.b);
        }
    return colours.size();
}

bool samePixels(const tess::Image& a, const tess::Image& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(a.pixel(x, y) == b.pixel(x, y))) return false;
    return true;
}

bool sameAlpha(const tess::Image& a, const tess::Image& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.alpha(x, y) != b.alpha(x, y)) return false;
    return true;
}

tess::Image decoded(const std::vector<std::uint8_t>& bytes, int code, const tess::Image& source) {
    tess::Image back;
    tess::TIOParamsVals params;
    params.decodeLimits = tess::fuzz::smallLimits();
    if (tess::loadFromMemory(bytes.data(), bytes.size(), code, back, params) != tess::LoadResult::Loaded)
        std::abort();
    if (back.width() != source.width() || back.height() != source.height()) std::abort();
    return back;
}

void roundTripBitmap(const tess::Image& image, int bitCount) {
    tess::TIOParamsVals params;
    params.samplesPerPixel = bitCount <= 8 ? 1 : 3;
    params.bitsPerSample = bitCount <= 8 ? bitCount : 8;
    const tess::Image back = decoded(tess::encodeBitmapFile(image, params), tess::FormatCode::Bitmap, image);
    const std::size_t table = bitCount <= 8 ? std::size_t{1} << bitCount : 0;
    if ((table == 0 || distinctColours(image) <= table) && !samePixels(image, back)) std::abort();
}

void roundTripPng(const tess::Image& image, int samplesPerPixel, int bitsPerSample, int level) {
    tess::TIOParamsVals params;
    params.samplesPerPixel = samplesPerPixel;
    params.bitsPerSample = bitsPerSample;
    params.pngCompressionLevel = level;
    const tess::Image back = decoded(tess::encodePng(image, params), tess::FormatCode::Png, image);
    if (samplesPerPixel == 1 && bitsPerSample == 1) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (tess::Image::isLight(image.pixel(x, y)) != tess::Image::isLight(back.pixel(x, y)))
                    std::abort();
        return;
    }
    if (samplesPerPixel == 1) {
        // The palette holds every colour and no alpha to fold into entry 0: exact.
        if (!image.hasAlpha() && !samePixels(image, back)) std::abort();
        return;
    }
    if (!samePixels(image, back) || !sameAlpha(image, back)) std::abort();
}

void roundTripJpeg(const tess::Image& image, int quality) {
    decoded(tess::encodeJpeg(image, tess::TIOParamsVals{}, quality), tess::FormatCode::Jpeg, image);
}

// The image at its own size and at a second size, each at a chosen bit count.
void roundTripIcon(const tess::Image& image, const Input& choice) {
    static const std::string scratchIcon = tess::fuzz::scratchFolder() + "f.ico";
    constexpr int kBitCounts[] = {0, 1, 4, 8, 24, 32, 2, 16};
    tess::TIOParamsVals params;
    params.icoSizes.fill(tess::IconSize{});
    params.icoBitCounts.fill(0);
    params.icoSizes[0] = {image.width(), image.height()};
    params.icoSizes[1] = {1 + choice.at(0) % 15, 1 + choice.at(1) % 15};
    params.icoBitCounts[0] = kBitCounts[choice.at(2) % 8];
    params.icoBitCounts[1] = kBitCounts[choice.at(3) % 8];
    try {
        tess::saveToFile(scratchIcon, tess::FormatCode::Icon, image, params);
    } catch (const tess::Error&) {
        std::abort();  // a size this small always fits an icon
    }
    const std::vector<std::uint8_t> bytes = tess::readFileBytes(scratchIcon);
    if (tess::CountIconFrames(bytes) != 2) std::abort();
    for (int k = 0; k < 2; ++k) {
        tess::Image frame;
        tess::TIOParamsVals read;
        read.imageIndex = k;
        if (tess::loadFromFileBytes(scratchIcon, bytes, frame, read) != tess::LoadResult::Loaded) std::abort();
        if (frame.width() != params.icoSizes[k].width || frame.height() != params.icoSizes[k].height)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const int writer = data[0] % 4;
    // At most 15 x 15 pixels, so fewer than 255 colours, for the writers with 8-bit
    // palettes: beyond that they train a neural-network palette whose cost is fixed per
    // image (about 50,000 samples) and would take most of the run. Its own tests cover it.
    const int side = writer == 2 ? 64 : 15;
    const int width = 1 + data[1] % side, height = 1 + data[2] % side;
    const int depth = data[3];
    const std::uint8_t flags = data[4];
    const Input pixels{data + 6, size - 6};
    const tess::Image image = imageOf(pixels, width, height, (flags & 1) != 0, (flags & 2) != 0);
    switch (writer) {
        case 0: {
            constexpr int kBitCounts[] = {1, 4, 8, 24};
            roundTripBitmap(image, kBitCounts[depth % 4]);
            break;
        }
        case 1: {
            constexpr int kPairs[][2] = {{1, 1}, {1, 8}, {3, 8}, {4, 8}};
            roundTripPng(image, kPairs[depth % 4][0], kPairs[depth % 4][1], data[5] % 11 - 1);
            break;
        }
        case 2: roundTripJpeg(image, 1 + data[5] % 100); break;
        default: roundTripIcon(image, pixels); break;
    }
    return 0;
}
