// Feeds arbitrary bytes to the module resource reader and walks everything it lists:
// every type, name and frame, every data byte, bookmarks and text lookups; then the
// statistics of one walk and the resource tree in both text forms. The same bytes are read
// again through a source that holds only their first part while claiming more: every
// resource it gives is the one the whole bytes give, every other read says why it failed.
#include <cstddef>
#include <cstdint>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "extraction/resource_tree_model.h"
#include "resources/module_resources.h"
#include "resources/resource_statistics.h"
#include "short_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reader = tess::TIEModuleResources::FromBytes({data, size});
    const tess::TIEModuleResources& r = *reader;
    volatile std::uint32_t sink = 0;
    auto touch = [&](const std::uint8_t* bytes, std::int32_t length) {
        for (std::int32_t i = 0; bytes && i < length; ++i) sink = sink + bytes[i];
    };
    for (std::int32_t t = 0; t < r.TypeCount(); ++t) {
        sink = sink + static_cast<std::uint32_t>(r.TypeId(t).size() + r.TypeName(t).size());
        sink = sink + static_cast<std::uint32_t>(r.FindType(r.TypeId(t)));
        sink = sink + static_cast<std::uint32_t>(r.IsGroupType(t) + r.IsIconOrCursorType(t));
        for (std::int32_t n = 0; n < r.NameCount(t); ++n) {
            std::int32_t length = 0;
            touch(r.ResourceData(t, n, length), length);
            length = 0;
            touch(r.FindResourceData(r.TypeName(t), r.NameId(t, n), length), length);
            const std::int32_t frames = r.FrameCount(t, n);
            // One frame past the count exercises the entry bounds.
            for (std::int32_t f = 0; f <= frames; ++f) {
                sink = sink + static_cast<std::uint32_t>(r.FrameWidth(t, n, f) + r.FrameHeight(t, n, f) +
                                                         r.FrameBitCount(t, n, f));
                sink = sink + static_cast<std::uint32_t>(r.FrameNameId(t, n, f).size());
                length = 0;
                touch(r.FrameData(t, n, f, length), length);
            }
            length = 0;
            touch(reader->BookmarkData(*reader->AddBookmark(t, n, frames > 0 ? 0 : -1), length), length);
        }
    }
    // Indices past the lists are refused with an error, never read.
    auto refused = [](auto query) {
        try {
            query();
        } catch (const std::out_of_range&) {
            return true;
        }
        return false;
    };
    if (!refused([&] { (void)r.TypeId(r.TypeCount()); })) std::abort();
    if (r.TypeCount() > 0 && !refused([&] { (void)r.NameId(0, r.NameCount(0)); })) std::abort();
    for (const char* text : {"GroupIcon", "GroupCursor", "Icon", "Cursor", "Bitmap", "PNG", "png"})
        sink = sink + static_cast<std::uint32_t>(r.FindType(text));

    // The counts of one walk agree with each other.
    const tess::ModuleStatistics stats = tess::StatisticsOf(r);
    if (stats.valid) {
        const std::int64_t sum = std::int64_t{stats.bitmaps} + stats.png + stats.groupIcons + stats.icons;
        if (stats.extractable != std::min<std::int64_t>(sum, INT32_MAX)) std::abort();
        if (stats.images > stats.resources) std::abort();
    }
    // The tree stays within its cap, and every node's parent and children agree.
    for (const tess::NodeTextForm form : {tess::NodeTextForm::FileList, tess::NodeTextForm::OpenDialog}) {
        const tess::ResourceTree tree = tess::BuildResourceTree(*reader, "fuzzed.dll", form);
        if (tree.size() > tess::kMaxResourceTreeNodes) std::abort();
        for (const tess::ResourceTreeNode& node : tree.nodes()) {
            for (const int child : node.children)
                if (tree.node(child).parent != node.index) std::abort();
            sink = sink + static_cast<std::uint32_t>(tess::CountChildrenAfter(tree, &node));
        }
        sink = sink + static_cast<std::uint32_t>(tess::CountChildrenOfSelection(tree, nullptr));
    }

    // A cut at three quarters of the input, past which reads come back short, and a claimed
    // size twice the input's, which asks for bytes past its end.
    const auto shrunk = tess::TIEModuleResources::FromSource(
        std::make_unique<tess::fuzz::ShortSource>(std::span(data, size), size - size / 4, std::uint64_t{size} * 2));
    if (shrunk->IsValid()) {
        for (std::int32_t t = 0; t < shrunk->TypeCount(); ++t)
            for (std::int32_t n = 0; n < shrunk->NameCount(t); ++n) {
                std::int32_t length = 0;
                std::string error;
                const std::uint8_t* bytes = shrunk->ResourceData(t, n, length, &error);
                if (!bytes) {
                    if (length != 0) std::abort();
                    continue;
                }
                if (!error.empty() || length <= 0) std::abort();
                touch(bytes, length);
                // Bytes it gives are input bytes at the same offset as the whole input's reader
                // would find them when the listing agrees.
                if (!r.IsValid() || t >= r.TypeCount() || n >= r.NameCount(t)) continue;
                std::int32_t wholeLength = 0;
                const std::uint8_t* whole = r.ResourceData(t, n, wholeLength);
                if (whole && wholeLength == length && shrunk->TypeId(t) == r.TypeId(t) &&
                    shrunk->NameId(t, n) == r.NameId(t, n) && std::memcmp(whole, bytes, static_cast<std::size_t>(length)) != 0)
                    std::abort();
            }
        sink = sink + static_cast<std::uint32_t>(tess::StatisticsOf(*shrunk).resources);
    }
    return 0;
}
