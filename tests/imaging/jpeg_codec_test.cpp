// JPEG decoding: a stream libjpeg only gets through with a warning is damaged. JPEG
// encoding: transparent pixels come out as the background colour.
#include "imaging/jpeg_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "imaging/image_io.h"
#include "support/temp_dir.h"
#include "test_images.h"

namespace tess {
namespace {

TEST(JpegDecode, StreamCutShortIsCorruptNotAGreyFilledImage) {
    TIOParamsVals wp;
    const std::vector<std::uint8_t> whole = encodeJpeg(test::photoImage(64, 48), wp, 90);
    Image img;
    TIOParamsVals p;
    ASSERT_EQ(decodeJpeg(whole, img, p), LoadResult::Loaded);
    EXPECT_EQ(img.width(), 64);

    // Cut inside the entropy-coded rows: libjpeg pads the rest with grey and warns.
    for (const std::size_t keep : {whole.size() / 2, whole.size() - 64}) {
        const std::vector<std::uint8_t> cut(whole.begin(),
                                            whole.begin() + static_cast<std::ptrdiff_t>(keep));
        Image kept = test::gradientImage(3, 2);
        TIOParamsVals q;
        EXPECT_EQ(decodeJpeg(cut, kept, q), LoadResult::Corrupt) << keep;
        EXPECT_EQ(kept.width(), 3) << keep;
        EXPECT_EQ(q.width, 0) << keep;
    }

    // The same through a file.
    test::TempDir dir;
    const std::vector<std::uint8_t> half(
        whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    test::writeFile(dir.file("cut.jpg"), half);
    EXPECT_EQ(loadFromFile(dir.str("cut.jpg"), img, p), LoadResult::Corrupt);
}

// An icon-like image: a black square whose left half is fully transparent, whose right
// half is opaque red, with a half-transparent red column at x = 8.
Image halfTransparent() {
    Image image(16, 16, PixelFormat::Bgr24);
    image.ensureAlpha(255);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            image.setPixel(x, y, x < 8 ? Rgb{0, 0, 0} : Rgb{0, 0, 255});
            image.alphaRow(y)[x] = x < 8 ? 0 : x == 8 ? 128 : 255;
        }
    return image;
}

bool near(Rgb a, Rgb b) {
    const auto close = [](int x, int y) { return std::abs(x - y) <= 12; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

TEST(JpegEncode, TransparentPixelsTakeTheBackgroundColour) {
    struct Case {
        const char* name;
        std::optional<Rgb> background;  // the default when unset
        Rgb expected;
    };
    const Case cases[] = {{"default white", std::nullopt, Rgb{255, 255, 255}},
                          {"chosen green", Rgb{0, 200, 0}, Rgb{0, 200, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals wp;
        if (c.background) wp.backgroundColor = *c.background;
        const std::vector<std::uint8_t> bytes = encodeJpeg(halfTransparent(), wp, 95);
        Image out;
        TIOParamsVals p;
        ASSERT_EQ(decodeJpeg(bytes, out, p), LoadResult::Loaded);
        EXPECT_TRUE(near(out.pixel(2, 8), c.expected));
        EXPECT_TRUE(near(out.pixel(13, 8), (Rgb{0, 0, 255})));
    }
    // Blending by alpha: half red over white is pink, each channel halfway.
    Image flat = halfTransparent();
    flat.flattenOnto(Rgb{255, 255, 255});
    EXPECT_FALSE(flat.hasAlpha());
    EXPECT_EQ(flat.pixel(8, 0), (Rgb{127, 127, 255}));
    EXPECT_EQ(flat.pixel(0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(flat.pixel(15, 0), (Rgb{0, 0, 255}));
}

}  // namespace
}  // namespace tess
