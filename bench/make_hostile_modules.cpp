// Writes the hostile modules that bench/hostile_modules.sh measures, into FOLDER:
//   many_groups.dll   5,000 group icons of 64 entries each, every entry naming one
//                     256 x 256 PNG icon (320,000 frames from one 5 KB image)
//   wide_bitmap.dll   a bitmap resource that declares 65,535 x 65,535 pixels at 24 bits
//   many_types.dll    20,000 string types of one bitmap each
//   sparse_2gib.dll   a small module followed by a hole up to 2 GiB
// Usage: make_hostile_modules FOLDER
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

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

    ModuleBuilder small;
    small.addGroupIcon(1, {FrameSpec{32, 32, 32}});
    writeFile(folder / "sparse_2gib.dll", small.build().bytes);
    if (::truncate((folder / "sparse_2gib.dll").c_str(), 2LL << 30) != 0) return 1;
    return 0;
}
