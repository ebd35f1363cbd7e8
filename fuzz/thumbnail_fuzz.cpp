// Feeds arbitrary bytes to the thumbnailer as a module: the frame order of its first group
// icon, then the thumbnail at a small and the default size, encoded as PNG in memory. Every
// input gives a thumbnail or a clean refusal.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "resources/module_resources.h"
#include "thumbnailer/thumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto reader = tess::TIEModuleResources::FromBytes({data, size});
    volatile std::size_t sink = 0;
    if (const auto group = tess::GroupIconByNumber(*reader, 1))
        sink = sink + tess::ThumbnailFrameOrder(*reader, *group, 48).size();
    for (const int thumbnailSize : {16, tess::kDefaultThumbnailSize}) {
        const tess::ThumbnailImage thumb = tess::MakeThumbnail(*reader, thumbnailSize);
        if (!thumb.image) {
            if (thumb.reason.empty()) std::abort();  // a refusal always says why
            continue;
        }
        if (std::max(thumb.image->width(), thumb.image->height()) > thumbnailSize) std::abort();
        sink = sink + tess::ThumbnailPng(*thumb.image).size();
    }
    return 0;
}
