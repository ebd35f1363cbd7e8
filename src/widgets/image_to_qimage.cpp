/*
 * Copies an imaging-layer image pixel by pixel into a 32-bit QImage for display, first checking
 * its size against the decode limits so that an oversized image is refused before anything is
 * allocated.
 */
#include "widgets/image_to_qimage.h"

#include "imaging/image.h"

namespace tess {

bool screenImageAllowed(const Image& image, const DecodeLimits& limits) {
    // The product is taken in 64 bits so it cannot wrap; at 4 bytes per pixel, 1000 × 1000 gives
    // 1,000,000 pixels and 4,000,000 bytes.
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(image.width()) * static_cast<std::uint64_t>(image.height());
    return limits.allows(pixels, 4 * pixels);
}

QImage toQImage(const Image& image, const DecodeLimits& limits) {
    if (image.isEmpty() || !screenImageAllowed(image, limits)) return {};
    const bool alpha = image.hasAlpha();
    QImage out(image.width(), image.height(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull()) return {};  // allocation refused
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const std::uint8_t* a = alpha ? image.alphaRow(y) : nullptr;
        for (int x = 0; x < image.width(); ++x) {
            const Rgb c = image.pixel(x, y);
            // Without an alpha plane every pixel is written fully opaque (255).
            line[x] = qRgba(c.r, c.g, c.b, a ? a[x] : 255);
        }
    }
    return out;
}

}  // namespace tess
