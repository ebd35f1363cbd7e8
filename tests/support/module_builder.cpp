/*
 * Builds test modules by turning frame specifications and raw payloads into resource items on the
 * wrapped PeWriter, which lays them out only when build or writeTo is called. The group methods
 * first add one image resource per frame and then the group directory that names those images by
 * integer id. Icon ids and cursor ids come from two separate counters that last as long as the
 * builder, so each later group continues the numbering. Every adding method returns the builder so
 * calls can be chained. manyTypesModule assembles a large module from the same calls.
 */
#include "support/module_builder.h"

#include <cstdio>

namespace tess::test {

ModuleBuilder& ModuleBuilder::addGroupIcon(const ResId& name, const std::vector<FrameSpec>& frames,
                                           std::uint16_t language) {
    return addGroup(name, frames, language, /*cursor=*/false);
}

ModuleBuilder& ModuleBuilder::addGroupCursor(const ResId& name, const std::vector<FrameSpec>& frames,
                                             std::uint16_t language) {
    return addGroup(name, frames, language, /*cursor=*/true);
}

// One image resource per frame, with integer names from the kind's own counter, then the
// group directory naming them.
ModuleBuilder& ModuleBuilder::addGroup(const ResId& name, const std::vector<FrameSpec>& frames,
                                       std::uint16_t language, bool cursor) {
    std::vector<GroupEntry> entries;
    for (const FrameSpec& f : frames) {
        ByteVec image;
        // Cursor frames are always DIB images wrapped with the frame's hotspot, and the png flag
        // is not consulted for them. Icon frames are stored as a PNG stream or as a DIB, depending
        // on the flag.
        if (cursor)
            image = cursorImage(f.hotspotX, f.hotspotY,
                                dibIconImage(f.width, f.height, f.bitCount, f.fill));
        else
            image = f.png ? pngImage(f.width, f.height, f.fill)
                          : dibIconImage(f.width, f.height, f.bitCount, f.fill);
        GroupEntry e;
        e.width = f.width;
        e.height = f.height;
        e.bitCount = f.bitCount;
        // The id counter is post-incremented, so a first icon group of two frames uses ids 1 and
        // 2, and the next icon group starts at 3. Cursor ids run on their own counter.
        e.imageId = cursor ? m_nextCursorId++ : m_nextIconId++;
        // bytesInRes is the exact size of the image that is stored, so each directory entry agrees
        // with the resource it names.
        e.bytesInRes = static_cast<std::uint32_t>(image.size());
        // Each frame takes the group's language, so the group and its images share one language
        // id.
        m_writer.add(cursor ? kRtCursor : kRtIcon, e.imageId, std::move(image), language);
        entries.push_back(e);
    }
    // The directory is added after its frames. When neither type exists yet, the image type is
    // therefore first seen before the group type, and an unsorted build keeps that order.
    m_writer.add(cursor ? kRtGroupCursor : kRtGroupIcon, name,
                 cursor ? groupCursorDirectory(entries) : groupIconDirectory(entries), language);
    return *this;
}

ModuleBuilder& ModuleBuilder::addBitmap(const ResId& name, int width, int height,
                                        std::uint16_t bitCount, std::uint32_t fill) {
    m_writer.add(kRtBitmap, name, dibBitmap(width, height, bitCount, fill));
    return *this;
}

ModuleBuilder& ModuleBuilder::addPng(const ResId& name, int width, int height, std::uint32_t fill,
                                     const ResId& type) {
    m_writer.add(type, name, pngImage(width, height, fill));
    return *this;
}

ModuleBuilder& ModuleBuilder::add(const ResId& type, const ResId& name, ByteVec data,
                                  std::uint16_t language) {
    m_writer.add(type, name, std::move(data), language);
    return *this;
}

std::filesystem::path ModuleBuilder::writeTo(const TempDir& dir, std::string_view fileName) const {
    std::filesystem::path file = dir.file(fileName);
    // Every call builds and writes the whole file again, so resources added after an earlier
    // writeTo still appear.
    build().writeTo(file);
    return file;
}

ModuleBuilder manyTypesModule(int stringTypes, int groups) {
    ModuleBuilder module;
    char name[16];
    for (int t = 0; t < stringTypes; ++t) {
        // The number is zero-padded to five digits, so the names sort as text in numeric order,
        // from "T00000" upward.
        std::snprintf(name, sizeof name, "T%05d", t);
        module.add(std::string_view(name), 1, ByteVec(16, 0x5A));
    }
    GroupEntry entry;
    entry.width = entry.height = 16;
    entry.bitCount = 4;
    // Every group names image id 1, which is the single Icon resource added next. It is added
    // directly, bypassing the builder's id counters.
    entry.imageId = 1;
    const ByteVec image = dibIconImage(16, 16, 4, 0xFF336699);
    entry.bytesInRes = static_cast<std::uint32_t>(image.size());
    module.add(kRtIcon, 1, image);
    const ByteVec directory = groupIconDirectory({entry});
    // The groups get integer names 1 through `groups`, and all of them share one directory
    // payload.
    for (int g = 1; g <= groups; ++g) module.add(kRtGroupIcon, g, directory);
    return module;
}

}  // namespace tess::test
