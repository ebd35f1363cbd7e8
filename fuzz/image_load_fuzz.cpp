// Fuzzes loading from memory for every format code. The first byte chooses the code
// (bitmap, icon, cursor, PNG, JPEG), bit 3 the resource-data flag and bit 4 the 32-bit
// bitmap alpha option. The same bytes are also loaded as a file of that kind (by its
// extension), which must give the same result and the same pixels as loading them by code
// without the flag.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_limits.h"
#include "imaging/image_io.h"

namespace {

// The same pixels, alpha plane included.
bool samePixels(const tess::Image& a, const tess::Image& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format() ||
        a.hasAlpha() != b.hasAlpha())
        return false;
    const auto rowBytes = static_cast<std::size_t>(a.rowBytes());
    const auto width = static_cast<std::size_t>(a.width());
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.row(y), b.row(y), rowBytes) != 0) return false;
        if (a.hasAlpha() && std::memcmp(a.alphaRow(y), b.alphaRow(y), width) != 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    constexpr int kCodes[] = {tess::FormatCode::Bitmap, tess::FormatCode::Icon, tess::FormatCode::Cursor,
                              tess::FormatCode::Png, tess::FormatCode::Jpeg};
    constexpr const char* kNames[] = {"f.bmp", "f.ico", "f.cur", "f.png", "f.jpg"};
    const int kind = (data[0] & 7) % 5;
    tess::Image image;
    tess::TIOParamsVals params;
    params.decodeLimits = tess::fuzz::smallLimits();
    params.isResource = (data[0] & 8) != 0;
    params.bmpAlphaFromFourthByte = (data[0] & 16) != 0;
    const tess::LoadResult byCode = tess::loadFromMemory(data + 1, size - 1, kCodes[kind], image, params);
    if (params.isResource) return 0;

    tess::Image fromFile;
    tess::TIOParamsVals fileParams;
    fileParams.decodeLimits = tess::fuzz::smallLimits();
    fileParams.bmpAlphaFromFourthByte = params.bmpAlphaFromFourthByte;
    const tess::LoadResult byName = tess::loadFromFileBytes(kNames[kind], {data + 1, size - 1}, fromFile, fileParams);
    if (byName != byCode) __builtin_trap();
    if (byName == tess::LoadResult::Loaded && !samePixels(fromFile, image)) __builtin_trap();
    return 0;
}
