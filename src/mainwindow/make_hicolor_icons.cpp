// Build tool: the application icons of the desktop's hicolor theme, made from the program's
// own icon file with the program's own codecs.
//
// Usage: make_hicolor_icons ICON.ico OUTPUT_FOLDER
// Writes OUTPUT_FOLDER/<N>x<N>/apps/tessarine.png for N = 16, 32, 48, 64, 128, 256: the
// frame of that size when the icon has one, else its largest frame resampled.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "iconfile/icon_codec.h"
#include "imaging/file_io.h"
#include "imaging/image.h"
#include "imaging/io_params.h"
#include "imaging/png_codec.h"
#include "imaging/resample.h"
#include "platform/error.h"

namespace {

// A decoded frame of the icon, with the params that chose it by index and that the decoder filled
// in.
struct Frame {
    tess::Image image;
    tess::TIOParamsVals params;
};

std::vector<Frame> readFrames(const std::string& iconFile) {
    const std::vector<std::uint8_t> bytes = tess::readFileBytes(iconFile);
    const std::int32_t count = tess::CountIconFrames(bytes);
    std::vector<Frame> frames;
    for (std::int32_t i = 0; i < count; ++i) {
        Frame frame;
        // ReadIconFrame decodes the frame whose index is set here, so it must be set before the
        // call.
        frame.params.imageIndex = i;
        // Any frame that fails to decode stops the whole tool; a broken frame is never skipped.
        if (tess::ReadIconFrame(bytes, frame.image, frame.params) != tess::LoadResult::Loaded)
            throw tess::Error("frame " + std::to_string(i) + " of \"" + iconFile +
                              "\" does not decode");
        frames.push_back(std::move(frame));
    }
    // An icon with zero frames is an error here, so main can take frames.front() without a check.
    if (frames.empty()) throw tess::Error("\"" + iconFile + "\" has no frames");
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_hicolor_icons ICON.ico OUTPUT_FOLDER\n");
        return 2;
    }
    try {
        const std::vector<Frame> frames = readFrames(argv[1]);
        // The largest frame is chosen by width alone, and on a tie the earlier frame stays.
        const Frame* largest = &frames.front();
        for (const Frame& f : frames)
            if (f.image.width() > largest->image.width()) largest = &f;
        for (int size : {16, 32, 48, 64, 128, 256}) {
            const Frame* exact = nullptr;
            // When several frames share a size, for example at different colour depths, the last
            // one wins.
            for (const Frame& f : frames)
                if (f.image.width() == size && f.image.height() == size) exact = &f;
            const tess::Image image =
                exact ? exact->image : tess::resample(largest->image, size, size);
            tess::TIOParamsVals params;
            params.width = size;
            params.height = size;
            params.bitsPerSample = 8;
            // A frame with alpha is written as RGBA and one without as RGB, both at 8 bits per
            // sample.
            params.samplesPerPixel = image.hasAlpha() ? 4 : 3;
            const std::string sizeName = std::to_string(size) + "x" + std::to_string(size);
            const std::filesystem::path folder = std::filesystem::path(argv[2]) / sizeName / "apps";
            // On failure this throws filesystem_error, which the catch below reports with exit
            // code 1.
            std::filesystem::create_directories(folder);
            tess::writeFileBytes((folder / "tessarine.png").string(),
                                 tess::encodePng(image, params));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_hicolor_icons: %s\n", e.what());
        return 1;
    }
    return 0;
}
