// Fuzzes loading from memory for every format code. The first byte chooses the code
// (bitmap, icon, cursor, PNG, JPEG), bit 3 the resource-data flag and bit 4 the 32-bit
// bitmap alpha option. The same bytes are also loaded as a file of that kind (by its
// extension), which must give the same result as loading them by code without the flag.
#include <cstddef>
#include <cstdint>

#include "fuzz_limits.h"
#include "imaging/image_io.h"

// Keeps the pixel reads from being optimised away.
volatile unsigned g_sink;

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
    if (byCode == tess::LoadResult::Loaded) {
        unsigned sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) sum += image.pixel(x, y).g + image.alpha(x, y);
        g_sink = sum;
    }

    tess::Image fromFile;
    tess::TIOParamsVals fileParams;
    fileParams.decodeLimits = tess::fuzz::smallLimits();
    fileParams.bmpAlphaFromFourthByte = params.bmpAlphaFromFourthByte;
    const tess::LoadResult byName = tess::loadFromFileBytes(kNames[kind], {data + 1, size - 1}, fromFile, fileParams);
    if (!params.isResource) {
        if (byName != byCode) __builtin_trap();
        if (byName == tess::LoadResult::Loaded &&
            (fromFile.width() != image.width() || fromFile.height() != image.height()))
            __builtin_trap();
    }
    return 0;
}
