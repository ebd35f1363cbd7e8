// Save All Group Icons and Save All on a built module of 50 group icons (six frames each,
// 256 x 256 PNG frames among them) and on Wine's shell32.dll (skipped when absent), with
// one and two worker threads. Each iteration writes every file into a fresh folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "extraction/extraction_engine.h"
#include "support/module_builder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tess::ExtractionKind;
using tess::test::FrameSpec;

const std::string kShell32 = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/shell32.dll";

const std::string& builtModule() {
    static tess::test::TempDir dir;
    static const std::string path = [] {
        tess::test::ModuleBuilder b;
        for (int g = 1; g <= 50; ++g)
            b.addGroupIcon(g, {FrameSpec{16, 16, 4}, FrameSpec{16, 16, 8}, FrameSpec{32, 32, 8},
                               FrameSpec{32, 32, 32}, FrameSpec{48, 48, 32},
                               FrameSpec{256, 256, 32, 0x80336699, true}});
        return b.writeTo(dir, "built.dll").string();
    }();
    return path;
}

void run(benchmark::State& state, const std::string& module, ExtractionKind kind) {
    if (!fs::exists(module)) {
        state.SkipWithError("module not installed");
        return;
    }
    tess::test::TempDir out;
    int files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out.path() / "root");
        state.ResumeTiming();
        files = tess::ExtractModule(module, out.str("root") + "/", kind, {}, std::nullopt,
                                    static_cast<int>(state.range(0)))
                    .filesWritten;
    }
    state.counters["files"] = files;
}

void BM_BuiltGroupIcons(benchmark::State& s) { run(s, builtModule(), ExtractionKind::GroupIcons); }
void BM_BuiltSaveAll(benchmark::State& s) { run(s, builtModule(), ExtractionKind::All); }
void BM_Shell32GroupIcons(benchmark::State& s) { run(s, kShell32, ExtractionKind::GroupIcons); }
void BM_Shell32SaveAll(benchmark::State& s) { run(s, kShell32, ExtractionKind::All); }

}  // namespace

BENCHMARK(BM_BuiltGroupIcons)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuiltSaveAll)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Shell32GroupIcons)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Shell32SaveAll)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
