// Cost of opening a module and of the counts one file-list selection asks for.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "resources/module_resources.h"
#include "resources/resource_statistics.h"
#include "support/module_builder.h"

namespace tess {
namespace {

const char* const kShell32 = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/shell32.dll";
const char* const kNotepad = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/notepad.exe";

// Modules written once for the whole run.
struct Modules {
    test::TempDir dir;
    std::string large;     // 200 group icons of 10 frames: 2,000 icons
    std::string ordinary;  // 3 group icons of 6 frames, 4 bitmaps, 2 PNG images, a version
    std::string manyTypes;  // 40,000 types, 20,000 of the names one-frame group icons
    std::string padded;     // Wine's notepad.exe padded to 3 GiB (sparse), like an installer
    Modules() {
        test::ModuleBuilder big;
        const std::vector<test::FrameSpec> ten(10, test::FrameSpec{16, 16, 4});
        for (int g = 1; g <= 200; ++g) big.addGroupIcon(g, ten);
        large = big.writeTo(dir, "large.dll").string();
        test::ModuleBuilder small;
        const std::vector<test::FrameSpec> six = {{16, 16, 8}, {24, 24, 8}, {32, 32, 8},
                                                  {16, 16, 32}, {32, 32, 32}, {48, 48, 32}};
        for (int g = 1; g <= 3; ++g) small.addGroupIcon(g, six);
        for (int b = 1; b <= 4; ++b) small.addBitmap(b, 16, 16, 24);
        small.addPng("A", 16, 16).addPng("B", 32, 32).add(test::kRtVersion, 1, test::ByteVec(400, 1));
        ordinary = small.writeTo(dir, "ordinary.dll").string();
        manyTypes = test::manyTypesModule(39'998, 20'000).writeTo(dir, "many_types.dll").string();
        if (std::filesystem::exists(kNotepad)) {
            padded = dir.str("padded_notepad.exe");
            std::filesystem::copy_file(kNotepad, padded);
            std::filesystem::resize_file(padded, std::uint64_t{3} << 30);
        }
    }
};

Modules& modules() {
    static Modules m;
    return m;
}

std::string pathFor(int which) {
    switch (which) {
    case 0: return modules().ordinary;
    case 1: return modules().large;
    case 3: return modules().manyTypes;
    case 4: return modules().padded;
    default: return kShell32;
    }
}

const char* labelFor(int which) {
    switch (which) {
    case 0: return "ordinary";
    case 1: return "large_2000_icons";
    case 3: return "many_types_40000";
    case 4: return "notepad_padded_3GiB";
    default: return "wine_shell32";
    }
}

void BM_Open(benchmark::State& state) {
    const std::string path = pathFor(static_cast<int>(state.range(0)));
    state.SetLabel(labelFor(static_cast<int>(state.range(0))));
    if (path.empty() || !std::filesystem::exists(path)) {
        state.SkipWithError("module not installed");
        return;
    }
    for (auto _ : state) {
        TIEModuleResources reader(path);
        benchmark::DoNotOptimize(reader.TypeCount());
    }
}

// What `tessarine-cli stats` does: one opening, one walk for every count.
void BM_Statistics(benchmark::State& state) {
    const std::string path = pathFor(static_cast<int>(state.range(0)));
    state.SetLabel(labelFor(static_cast<int>(state.range(0))));
    if (path.empty() || !std::filesystem::exists(path)) {
        state.SkipWithError("module not installed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(StatisticsOf(path).resources);
}

// What choosing one module in the file list costs: the thirteen counts and tests, then
// the reader kept for the tree.
void BM_SelectionCounts(benchmark::State& state) {
    const std::string path = pathFor(static_cast<int>(state.range(0)));
    state.SetLabel(labelFor(static_cast<int>(state.range(0))));
    if (path.empty() || !std::filesystem::exists(path)) {
        state.SkipWithError("module not installed");
        return;
    }
    for (auto _ : state) {
        std::int64_t sum = CountResources(path) + CountImages(path) + CountBitmaps(path) +
                           CountPngImages(path) + CountGroupIcons(path) + CountIcons(path) +
                           CountGroupCursorFrames(path) + CountCursors(path) + CountExtractable(path) +
                           HasIcons(path) + HasImages(path) + HasGroupIconType(path) +
                           HasGroupCursorType(path);
        TIEModuleResources reader(path);
        sum += reader.TypeCount();
        benchmark::DoNotOptimize(sum);
    }
}

// The reader reads what it walks with positional reads into a block cache, so that another
// process truncating the file cannot fault its reads (SIGBUS). The price, against reading
// the same module through a read-only mapping of the file, which touches only the pages the
// walk needs:
void BM_OpenFromMapping(benchmark::State& state) {
    const std::string path = pathFor(static_cast<int>(state.range(0)));
    state.SetLabel(labelFor(static_cast<int>(state.range(0))));
    if (path.empty() || !std::filesystem::exists(path)) {
        state.SkipWithError("module not installed");
        return;
    }
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        ::fstat(fd, &info);
        const auto size = static_cast<std::size_t>(info.st_size);
        void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        {
            const auto reader =
                TIEModuleResources::FromBytes({static_cast<const std::uint8_t*>(address), size});
            benchmark::DoNotOptimize(reader->TypeCount());
        }
        ::munmap(address, size);
    }
}

BENCHMARK(BM_Open)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenFromMapping)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Statistics)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
// Case 3 is the module of 40,000 types: its counts (what `tessarine-cli stats` and one
// click in the file list ask for) must stay well under 0.2 s.
BENCHMARK(BM_SelectionCounts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tess
