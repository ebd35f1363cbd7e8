// The thumbnailer's module, read in part from its file: the thumbnail a reader of the whole
// bytes gives, reading less; a frame in a section of its own is read too; a sparse file whose
// headers lie at its far end is not read up to them; what is not a readable regular file is
// refused.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/test_images.h"
#include "resources/module_resources.h"
#include "support/module_builder.h"
#include "support/resource_bytes.h"
#include "support/temp_dir.h"
#include "platform/byte_source.h"
#include "thumbnailer/thumbnail.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::FrameSpec;
using test::TempDir;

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

TEST(ModuleReading, PartsReadGiveTheWholeBytesThumbnail) {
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
        const std::vector<std::uint8_t> bytes = test::readFile(module);
        const auto whole = TIEModuleResources::FromBytes(bytes);
        const TIEModuleResources parts(module);
        ASSERT_TRUE(parts.IsValid());
        const auto expected = thumbnailsOf(*whole);
        ASSERT_FALSE(expected[0].empty());
        EXPECT_EQ(thumbnailsOf(parts), expected);
        // The built module is its resource section; Wine's modules hold code besides.
        if (module != modules.front()) {
            EXPECT_LT(parts.BytesRead(), bytes.size() / 2);
        }
    }
}

// The group icon's second frame moved behind the resource section, into a section of its own.
TEST(ModuleReading, FrameInASectionOfItsOwnIsReadToo) {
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

    const TIEModuleResources module(dir.str("moved.dll"));
    ASSERT_TRUE(module.IsValid());
    const ThumbnailImage thumb = MakeThumbnail(module, 32);
    ASSERT_TRUE(thumb.image) << thumb.reason;
    EXPECT_EQ(thumb.image->width(), 32);
    EXPECT_EQ(thumb.image->pixel(3, 3), (Rgb{0x00, 0x00, 0xFF}));
}

// A sparse 1 GiB file whose PE header lies 4 KB before its end, its COFF header naming
// 65,535 sections: the file is read where the headers are, never over the empty span.
TEST(ModuleReading, HeadersAtTheFarEndOfASparseFileAreReadAlone) {
    TempDir dir;
    const std::uint64_t size = std::uint64_t{1} << 30;
    const std::uint32_t lfanew = static_cast<std::uint32_t>(size - 4096);
    const std::string module = dir.str("sparse.dll");
    {
        std::ofstream out(module, std::ios::binary);
        std::vector<char> dos(64, 0);
        dos[0] = 'M';
        dos[1] = 'Z';
        for (int i = 0; i < 4; ++i) dos[0x3C + i] = static_cast<char>(lfanew >> (8 * i));
        out.write(dos.data(), static_cast<std::streamsize>(dos.size()));
        out.seekp(lfanew);
        // "PE\0\0", machine, section count 0xFFFF, ..., optional header size 0xF0.
        const char pe[24] = {'P', 'E', 0, 0, 0x64, static_cast<char>(0x86), static_cast<char>(0xFF),
                             static_cast<char>(0xFF), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             static_cast<char>(0xF0), 0, 0x22, 0};
        out.write(pe, sizeof pe);
        const char pe32Plus[2] = {0x0B, 0x02};  // an optional header that says PE32+
        out.write(pe32Plus, sizeof pe32Plus);
        out.close();
        fs::resize_file(module, size);
    }
    const std::uint64_t before = fileByteSourceBytesRead();
    const ThumbnailResult result = WriteThumbnailOfFile(module, 256, dir.str("thumb.png"));
    EXPECT_EQ(result.outcome, ThumbnailOutcome::Refused);
    EXPECT_EQ(result.message, "\"" + module + "\": not a Windows module");
    EXPECT_FALSE(fs::exists(dir.file("thumb.png")));
    // Two blocks of the block cache at most: the DOS header's and the PE header's.
    EXPECT_LE(fileByteSourceBytesRead() - before, 2 * std::uint64_t{64 << 10});
}

TEST(ModuleReading, WhatIsNotARegularFileIsNotRead) {
    TempDir dir;
    test::writeFile(dir.file("empty.dll"), std::string_view(""));
    ASSERT_EQ(::mkfifo(dir.str("fifo.dll").c_str(), 0600), 0);
    fs::create_directories(dir.file("folder.dll"));
    struct Case {
        const char* name;
        const char* reason;  // named by its cause
    };
    for (const Case& c : {Case{"empty.dll", "the file is empty"}, Case{"fifo.dll", "not a regular file"},
                          Case{"folder.dll", "Is a directory"},
                          Case{"missing.dll", "No such file or directory"}}) {
        const TIEModuleResources module(dir.str(c.name));
        EXPECT_FALSE(module.IsValid()) << c.name;
        EXPECT_EQ(module.Opened(), std::string_view(c.name) == "empty.dll") << c.name;
        const ThumbnailResult result = WriteThumbnailOfFile(dir.str(c.name), 48, dir.str("out.png"));
        EXPECT_EQ(result.outcome, ThumbnailOutcome::Refused) << c.name;
        EXPECT_EQ(result.message, "\"" + dir.str(c.name) + "\": " + c.reason);
    }
}

}  // namespace
}  // namespace tess
