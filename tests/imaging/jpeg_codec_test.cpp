// JPEG decoding: a stream libjpeg only gets through with a warning is damaged.
#include "imaging/jpeg_codec.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tess
