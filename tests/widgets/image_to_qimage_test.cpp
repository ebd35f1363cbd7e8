// The preview's screen image: 4 bytes per pixel, refused beyond the decode limits.
#include "widgets/image_to_qimage.h"

#include <gtest/gtest.h>

#include "imaging/image.h"

namespace tess {
namespace {

TEST(ScreenImage, DecodeLimitsHoldExactlyAtTheEdge) {
    Image image(8, 4, PixelFormat::BlackWhite1);
    image.setBit(1, 2, true);
    struct Case {
        std::uint64_t maxPixels, maxBytes;
        bool shown;
    };
    const Case cases[] = {
        {32, 128, true},              // 32 pixels of 4 bytes
        {31, 1 << 20, false},         // one pixel over
        {1 << 20, 127, false},        // one byte over
    };
    for (const Case& c : cases) {
        const DecodeLimits limits{c.maxPixels, c.maxBytes};
        EXPECT_EQ(screenImageAllowed(image, limits), c.shown) << c.maxPixels << " " << c.maxBytes;
        const QImage shown = toQImage(image, limits);
        EXPECT_EQ(!shown.isNull(), c.shown) << c.maxPixels << " " << c.maxBytes;
        if (c.shown) {
            EXPECT_EQ(shown.size(), QSize(8, 4));
            EXPECT_EQ(shown.pixel(1, 2), qRgb(255, 255, 255));
            EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0));
        }
    }
}

}  // namespace
}  // namespace tess
