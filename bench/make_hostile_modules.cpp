// Writes the hostile modules that bench/hostile_modules.sh measures, into FOLDER:
//   many_groups.dll   5,000 group icons of 64 entries each, every entry naming one
//                     256 x 256 PNG icon (320,000 frames from one 5 KB image)
//   wide_bitmap.dll   a bitmap resource that declares 65,535 x 65,535 pixels at 24 bits
//   many_types.dll    20,000 string types of one bitmap each
//   sparse_2gib.dll   a small module followed by a hole up to 2 GiB
// and the inputs of the review that found decode work, output and memory without a bound:
//   cut_png_2048.dll  one group of 65,535 entries all naming one 2048 x 2048 PNG frame
//                     whose IEND chunk is cut off (the thumbnailer's case)
//   cut_png_8192.dll  the same with an 8192 x 8192 frame (save-group-icons' case)
//   one_frame_8192.ico  an icon file of 65,535 entries naming one 8192 x 8192 PNG frame
//                     (tessarine-cli frames' case)
//   shared_dir.dll    4,200 group icons sharing one directory of 65,535 entries, all
//                     naming one 1 x 1 icon
//   big_first.dll     a group of one 4100 x 4100 PNG frame, then two small groups
//   four_8192.dll     four 8192 x 8192 PNG icons
// Usage: make_hostile_modules FOLDER
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/module_builder.h"
#include "support/pe_writer.h"
#include "support/resource_bytes.h"
#include "support/temp_dir.h"  // writeFile

using namespace tess::test;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hostile_modules FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    PeWriter groups;
    groups.add(3, 1, pngImage(256, 256, 0x80336699));
    const std::vector<GroupEntry> entries(64, GroupEntry{256, 256, 32, 1});
    const ByteVec directory = groupIconDirectory(entries);
    for (int g = 1; g <= 5000; ++g) groups.add(14, g, directory);
    writeFile(folder / "many_groups.dll", groups.build().bytes);

    PeWriter wide;
    ByteVec bitmap = dibBitmap(4, 4, 24);
    setU32(bitmap, 4, 65535);  // width
    setU32(bitmap, 8, 65535);  // height
    wide.add(2, 1, bitmap);
    writeFile(folder / "wide_bitmap.dll", wide.build().bytes);

    PeWriter types;
    for (int t = 0; t < 20000; ++t) {
        const std::string type = "T" + std::to_string(t);
        types.add(ResId(std::string_view(type)), 1, dibBitmap(2, 2, 24));
    }
    writeFile(folder / "many_types.dll", types.build().bytes);

    for (const int side : {2048, 8192}) {
        ByteVec cut = pngImage(side, side);
        cut.resize(cut.size() - 12);  // no IEND chunk
        PeWriter w;
        w.add(3, 1, cut);
        w.add(14, 1, groupIconDirectory(std::vector<GroupEntry>(65535, GroupEntry{0, 0, 32, 1})));
        writeFile(folder / ("cut_png_" + std::to_string(side) + ".dll"), w.build().bytes);
    }

    {
        // Header, 65,535 directory entries of 16 bytes, then the one frame they all name.
        const ByteVec frame = pngImage(8192, 8192);
        std::vector<IconFileFrame> one{IconFileFrame{0, 0, 32, 0, 0, frame}};
        ByteVec ico = icoFile(one);
        const std::uint32_t offset = 6 + 16 * 65535;
        ByteVec out;
        putU16(out, 0);
        putU16(out, 1);
        putU16(out, 65535);
        for (int k = 0; k < 65535; ++k) out.insert(out.end(), ico.begin() + 6, ico.begin() + 22);
        for (int k = 0; k < 65535; ++k) setU32(out, 6 + 16 * static_cast<std::size_t>(k) + 12, offset);
        out.insert(out.end(), frame.begin(), frame.end());
        writeFile(folder / "one_frame_8192.ico", out);
    }

    {
        // The groups' data entries all point at the first group's directory.
        PeWriter w;
        w.add(3, 1, dibIconImage(1, 1, 32));
        w.add(14, 1, groupIconDirectory(std::vector<GroupEntry>(65535, GroupEntry{1, 1, 32, 1})));
        for (int g = 2; g <= 4200; ++g) w.add(14, g, ByteVec{0});
        PeFile pe = w.build();
        const ResourceLayout& first = pe.layout.resources[1];
        for (std::size_t r = 2; r < pe.layout.resources.size(); ++r) {
            pe.put32(pe.layout.resources[r].dataEntry, first.dataRva);
            pe.put32(pe.layout.resources[r].dataEntry + 4, pe.get32(first.dataEntry + 4));
        }
        writeFile(folder / "shared_dir.dll", pe.bytes);
    }

    ModuleBuilder bigFirst;
    bigFirst.addGroupIcon(1, {FrameSpec{4100, 4100, 32, 0xFF336699, true}});
    bigFirst.addGroupIcon(2, {FrameSpec{16, 16, 32}});
    bigFirst.addGroupIcon(3, {FrameSpec{32, 32, 8}});
    writeFile(folder / "big_first.dll", bigFirst.build().bytes);

    ModuleBuilder four;
    for (int i = 1; i <= 4; ++i)
        four.add(3, i, pngImage(8192, 8192, 0xFF000000u + static_cast<std::uint32_t>(i)));
    writeFile(folder / "four_8192.dll", four.build().bytes);

    ModuleBuilder small;
    small.addGroupIcon(1, {FrameSpec{32, 32, 32}});
    writeFile(folder / "sparse_2gib.dll", small.build().bytes);
    if (::truncate((folder / "sparse_2gib.dll").c_str(), 2LL << 30) != 0) return 1;
    return 0;
}
