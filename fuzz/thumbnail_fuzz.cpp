// Feeds arbitrary bytes to the thumbnailer as a module: the frame order of its first group
// icon, then the thumbnail at a small and the default size, encoded as PNG in memory. Every
// input gives a thumbnail or a clean refusal. The same bytes are also written to a file and
// read in part as the program reads them (ThumbnailModule): the thumbnail must be the one
// the whole bytes give.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "resources/module_resources.h"
#include "scratch_folder.h"
#include "thumbnailer/module_file.h"
#include "thumbnailer/thumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto reader = tess::TIEModuleResources::FromBytes({data, size});
    volatile std::size_t sink = 0;
    if (const auto group = tess::GroupIconByNumber(*reader, 1))
        sink = sink + tess::FrameOrderForSize(tess::IconFrames::OfGroup(*reader, *group).entries(), 48).size();
    tess::ThumbnailImage whole[2];
    int k = 0;
    for (const int thumbnailSize : {16, tess::kDefaultThumbnailSize}) {
        tess::ThumbnailImage& thumb = whole[k++];
        thumb = tess::MakeThumbnail(*reader, thumbnailSize);
        if (!thumb.image) {
            if (thumb.reason.empty()) std::abort();  // a refusal always says why
            continue;
        }
        if (std::max(thumb.image->width(), thumb.image->height()) > thumbnailSize) std::abort();
        sink = sink + tess::ThumbnailPng(*thumb.image).size();
    }

    // Read in part from a file, the thumbnail is the same.
    if (size == 0) return 0;
    static const std::string scratchModule = tess::fuzz::scratchFolder() + "module.dll";
    FILE* f = std::fopen(scratchModule.c_str(), "wb");
    if (!f) std::abort();
    if (std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
    const tess::ThumbnailModule module(scratchModule, 0);
    k = 0;
    for (const int thumbnailSize : {16, tess::kDefaultThumbnailSize}) {
        const tess::ThumbnailImage thumb = tess::MakeThumbnail(module.reader(), thumbnailSize);
        const tess::ThumbnailImage& expected = whole[k++];
        if (thumb.image.has_value() != expected.image.has_value() || thumb.reason != expected.reason ||
            !std::equal(thumb.png.begin(), thumb.png.end(), expected.png.begin(), expected.png.end()))
            std::abort();
        if (thumb.image && (thumb.image->width() != expected.image->width() ||
                            thumb.image->height() != expected.image->height()))
            std::abort();
        for (int y = 0; thumb.image && y < thumb.image->height(); ++y)
            for (int x = 0; x < thumb.image->width(); ++x)
                if (thumb.image->pixel(x, y) != expected.image->pixel(x, y) ||
                    thumb.image->alpha(x, y) != expected.image->alpha(x, y))
                    std::abort();
    }
    return 0;
}
