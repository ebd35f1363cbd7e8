// ThumbnailModule: a module read in part (headers, resource section) gives the thumbnail a
// reader of the whole file gives, reading less; a group icon outside the parts read makes it
// read the whole file; what is not a readable regular file is refused.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/test_images.h"
#include "resources/module_resources.h"
#include "support/module_builder.h"
#include "support/resource_bytes.h"
#include "support/temp_dir.h"
#include "thumbnailer/module_file.h"
#include "thumbnailer/thumbnail.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::FrameSpec;
using test::TempDir;

constexpr std::size_t kAlwaysWhole = std::numeric_limits<std::size_t>::max();

// The thumbnails of one module at a few sizes, as RGBA bytes and the PNG stream kept.
std::vector<std::vector<std::uint8_t>> thumbnailsOf(const TIEModuleResources& reader) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const int size : {16, 48, 256}) {
        const ThumbnailImage t = MakeThumbnail(reader, size);
        out.push_back(t.image ? test::rgbaOf(*t.image) : std::vector<std::uint8_t>{});
        out.emplace_back(t.png.begin(), t.png.end());
    }
    return out;
}

TEST(ThumbnailModule, PartsReadGiveTheWholeFilesThumbnail) {
    TempDir dir;
    test::ModuleBuilder b;
    b.addBitmap(1, 200, 200, 24);  // bytes outside the group icon, in the resource section
    b.addGroupIcon(1, {FrameSpec{16, 16, 8, 0xFF00FF00}, FrameSpec{48, 48, 32, 0x80FF0000},
                       FrameSpec{256, 256, 32, 0x400000FF, true}});
    std::vector<std::string> modules = {b.writeTo(dir, "built.dll").string()};
    for (const char* name : {"notepad.exe", "shell32.dll"}) {
        const std::string wine = std::string("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/") + name;
        if (::access(wine.c_str(), R_OK) == 0) modules.push_back(wine);
    }
    for (const std::string& module : modules) {
        SCOPED_TRACE(module);
        const ThumbnailModule parts(module, 0);
        const ThumbnailModule whole(module, kAlwaysWhole);
        ASSERT_TRUE(parts.readable());
        ASSERT_TRUE(whole.readable());
        EXPECT_FALSE(parts.readWhole());
        EXPECT_TRUE(whole.readWhole());
        EXPECT_EQ(whole.bytesRead(), fs::file_size(module));
        // The built module is its resource section; Wine's modules hold code besides.
        if (module != modules.front()) {
            EXPECT_LT(parts.bytesRead(), whole.bytesRead());
        }
        const auto expected = thumbnailsOf(whole.reader());
        ASSERT_FALSE(expected[0].empty());
        EXPECT_EQ(thumbnailsOf(parts.reader()), expected);
    }
}

// The group icon's second frame moved behind the resource section, into a section of its own.
TEST(ThumbnailModule, GroupIconOutsideThePartsReadReadsTheWholeFile) {
    TempDir dir;
    test::ModuleBuilder b;
    b.addGroupIcon(1, {FrameSpec{16, 16, 32, 0xFF00FF00}, FrameSpec{32, 32, 32, 0xFFFF0000}});
    test::PeFile file = b.build();
    const auto reader = TIEModuleResources::FromBytes(file.bytes);
    const GroupIconRef group = *GroupIconByNumber(*reader, 1);
    std::int32_t length = 0;
    const std::uint8_t* frame = reader->FrameData(group.type, group.name, 1, length);
    ASSERT_NE(frame, nullptr);
    const std::vector<std::uint8_t> moved(frame, frame + length);
    // The frame's data entry is the one whose data starts at the frame's bytes.
    std::size_t dataEntry = 0;
    for (const test::ResourceLayout& r : file.layout.resources)
        if (r.data == static_cast<std::size_t>(frame - file.bytes.data())) dataEntry = r.dataEntry;
    ASSERT_NE(dataEntry, 0u);
    // The first section header (the empty ".text") now maps RVA 0x80000 to the moved bytes.
    const std::size_t text = file.layout.sectionTable;
    ASSERT_NE(text, file.layout.rsrcSectionHeader);
    const std::uint32_t movedRva = 0x80000;
    const auto movedAt = static_cast<std::uint32_t>(file.bytes.size());
    file.bytes.insert(file.bytes.end(), moved.begin(), moved.end());
    file.put32(text + 8, static_cast<std::uint32_t>(moved.size()));
    file.put32(text + 12, movedRva);
    file.put32(text + 16, static_cast<std::uint32_t>(moved.size()));
    file.put32(text + 20, movedAt);
    file.put32(dataEntry, movedRva);
    file.writeTo(dir.file("moved.dll"));

    const ThumbnailModule module(dir.str("moved.dll"), 0);
    ASSERT_TRUE(module.readable());
    EXPECT_TRUE(module.readWhole());
    const ThumbnailImage thumb = MakeThumbnail(module.reader(), 32);
    ASSERT_TRUE(thumb.image) << thumb.reason;
    EXPECT_EQ(thumb.image->width(), 32);
    EXPECT_EQ(thumb.image->pixel(3, 3), (Rgb{0x00, 0x00, 0xFF}));
}

// Past the read limit nothing is read: a resource section larger than the limit, or a whole
// file to read (small, or with its group icon outside the parts read) larger than it.
TEST(ThumbnailModule, ReadLimitRefusesBeforeReading) {
    TempDir dir;
    test::ModuleBuilder b;
    b.addBitmap(1, 300, 300, 24);  // 270 KB of resource section
    b.addGroupIcon(1, {FrameSpec{16, 16, 32}});
    const std::string module = b.writeTo(dir, "big.dll").string();
    const std::size_t size = fs::file_size(module);
    struct Case {
        std::size_t wholeReadBelow, maxRead;
        bool tooLarge;
    };
    const Case cases[] = {
        {0, 100000, true},              // the section is larger
        {kAlwaysWhole, size - 1, true}, // the whole file is larger
        {kAlwaysWhole, size, false},
        {0, size, false},
    };
    for (const Case& c : cases) {
        const ThumbnailModule m(module, c.wholeReadBelow, c.maxRead);
        EXPECT_EQ(m.tooLarge(), c.tooLarge) << c.wholeReadBelow << " " << c.maxRead;
        EXPECT_EQ(m.readable(), !c.tooLarge);
        EXPECT_EQ(m.reader().IsValid(), !c.tooLarge);
        if (c.tooLarge) {
            EXPECT_LE(m.bytesRead(), 4096u + 24u);  // the headers at most
        }
    }
}

TEST(ThumbnailModule, WhatIsNotARegularFileIsNotRead) {
    TempDir dir;
    test::writeFile(dir.file("empty.dll"), std::string_view(""));
    ASSERT_EQ(::mkfifo(dir.str("fifo.dll").c_str(), 0600), 0);
    fs::create_directories(dir.file("folder.dll"));
    for (const char* name : {"empty.dll", "fifo.dll", "folder.dll", "missing.dll"}) {
        const ThumbnailModule module(dir.str(name), 0);
        EXPECT_FALSE(module.readable()) << name;
        EXPECT_FALSE(module.reader().IsValid()) << name;
    }
}

}  // namespace
}  // namespace tess
