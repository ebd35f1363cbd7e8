// tessarine-thumbnailer's work without the process start: a 256-pixel thumbnail from the
// module file to the written PNG, and the parts after opening (pick, decode, scale, encode)
// over a reader already open. Modules: a built one whose group icon holds 16 to 256-pixel
// frames (the 256 one a PNG stream), Wine's notepad.exe, winemine.exe and shell32.dll
// (skipped when absent). Sizes 256 (a frame of that size) and 128 (a 256 frame scaled).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "resources/module_resources.h"
#include "support/module_builder.h"
#include "support/temp_dir.h"
#include "thumbnailer/thumbnail.h"

namespace {

namespace fs = std::filesystem;
using tess::test::FrameSpec;

const std::string kWine = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/";

const std::string& builtModule() {
    static tess::test::TempDir dir;
    static const std::string path = [] {
        tess::test::ModuleBuilder b;
        b.addGroupIcon(1, {FrameSpec{16, 16, 32}, FrameSpec{32, 32, 32}, FrameSpec{48, 48, 32},
                           FrameSpec{256, 256, 32, 0x80336699, true}});
        return b.writeTo(dir, "built.dll").string();
    }();
    return path;
}

std::string moduleOf(const std::string& name) { return name == "built" ? builtModule() : kWine + name; }

void BM_ThumbnailFile(benchmark::State& state, const std::string& name) {
    const std::string module = moduleOf(name);
    if (!fs::exists(module)) {
        state.SkipWithError("module not installed");
        return;
    }
    tess::test::TempDir out;
    const std::string target = out.str("thumb.png");
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const tess::ThumbnailResult r = tess::WriteThumbnailOfFile(module, size, target);
        if (r.outcome != tess::ThumbnailOutcome::Written) {
            state.SkipWithError(r.message.c_str());
            return;
        }
    }
}

void BM_ThumbnailOpenReader(benchmark::State& state, const std::string& name) {
    const std::string module = moduleOf(name);
    if (!fs::exists(module)) {
        state.SkipWithError("module not installed");
        return;
    }
    const tess::TIEModuleResources reader(module);
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const tess::ThumbnailImage thumb = tess::MakeThumbnail(reader, size);
        if (!thumb.image) {
            state.SkipWithError(thumb.reason.c_str());
            return;
        }
        // As WriteThumbnail does: a PNG frame that needs no scaling is not encoded again.
        if (thumb.png.empty()) benchmark::DoNotOptimize(tess::ThumbnailPng(*thumb.image));
        benchmark::DoNotOptimize(thumb.png.data());
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_ThumbnailFile, built, std::string("built"))->Arg(256)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ThumbnailFile, notepad, std::string("notepad.exe"))->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ThumbnailFile, winemine, std::string("winemine.exe"))->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ThumbnailFile, shell32, std::string("shell32.dll"))->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ThumbnailOpenReader, notepad, std::string("notepad.exe"))->Arg(256)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ThumbnailOpenReader, shell32, std::string("shell32.dll"))->Arg(256)->Unit(benchmark::kMillisecond);
