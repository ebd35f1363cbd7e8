// The Gallery window (offscreen) opened on Wine's x86_64-windows folder, as `tessarine
// --gallery` opens it: the time to the first picture drawn, the time until the scan has
// ended and every cell is in the grid, the time until every cell's picture is drawn at the
// cell size, the longest gap between two turns of the event loop meanwhile, and the peak
// resident memory of the process. Times are wall clock per opening (manual time: the
// complete grid). idle_gap_ms is the longest gap of the idle window over a second before
// each opening: the share of the machine's other load in the gap.
//
// The issue asks for a test of the longest event-loop gap during a folder scan (at most
// 50 ms); the project keeps every speed target in benchmarks, never in timed tests (a shared
// machine makes timed tests flaky), so the gap is measured and reported here.
//
//   build/bin/gallery_bench [--benchmark_repetitions=5]
//   TESS_GALLERY_FOLDER=/some/folder build/bin/gallery_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gallery/form_gallery.h"
#include "gallery/gallery_list_model.h"
#include "gallery/gallery_picture_cache.h"
#include "gallery/gallery_scan.h"
#include "widgets/dialogs.h"

namespace {

std::string folder() {
    const char* given = std::getenv("TESS_GALLERY_FOLDER");
    return given ? given : "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
}

// The longest gap between event-loop turns of an idle window over `ms`: what the machine's
// other load alone costs, the baseline for the gap during a scan.
constexpr int kTurnMs = 2;

double idleGapMs(int ms) {
    QElapsedTimer clock;
    qint64 lastTurn = 0, longestGap = 0;
    QTimer turn;
    turn.setTimerType(Qt::PreciseTimer);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTurn);
        lastTurn = now;
    });
    clock.start();
    turn.start(kTurnMs);
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return static_cast<double>(longestGap) / 1e6;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_GalleryOfWineFolder(benchmark::State& state) {
    if (!std::filesystem::is_directory(folder())) {
        state.SkipWithError("no Wine modules folder");
        return;
    }
    const int size = static_cast<int>(state.range(0));
    tess::QtDialogs dialogs{"bench"};
    double firstMs = 0, completeMs = 0, drawnMs = 0, gapMs = 0, idleMs = 0;
    for (auto _ : state) {
        tess::TFormGallery form(dialogs);
        form.SizeSlider->setValue(size);
        form.resize(1280, 900);
        form.show();
        state.PauseTiming();
        idleMs = std::max(idleMs, idleGapMs(1000));
        state.ResumeTiming();
        QElapsedTimer clock;
        qint64 first = -1, complete = -1, lastTurn = 0, longestGap = 0;
        QObject::connect(&form.pictures(), &tess::GalleryPictureCache::pictureReady, &form, [&] {
            if (first < 0) first = clock.nsecsElapsed();
        });
        // A timer every kTurnMs: the gap between two of its runs is at least the longest
        // stretch the event loop spent elsewhere (a timer of 0 ms would take a core of its own
        // from the scan).
        QTimer turn;
        turn.setTimerType(Qt::PreciseTimer);
        QObject::connect(&turn, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestGap = std::max(longestGap, now - lastTurn);
            lastTurn = now;
        });
        clock.start();
        turn.start(kTurnMs);
        form.openPath(folder());
        // Until the scan has ended, every record is in the grid and every cell of the grid
        // has its picture (each cell asked for, as scrolling through the grid would).
        for (;;) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (complete < 0 && !form.scan().running() && !form.scan().hasRecords())
                complete = clock.nsecsElapsed();
            if (complete >= 0) {
                tess::GalleryListModel& model = form.listModel();
                for (int row = 0; row < model.rowCount(); ++row)
                    model.data(model.index(row), Qt::DecorationRole);
                if (form.pictures().pending() == 0) break;
            }
        }
        const qint64 drawn = clock.nsecsElapsed();
        turn.stop();
        state.SetIterationTime(static_cast<double>(complete) / 1e9);
        firstMs += static_cast<double>(first) / 1e6;
        completeMs += static_cast<double>(complete) / 1e6;
        drawnMs += static_cast<double>(drawn) / 1e6;
        gapMs = std::max(gapMs, static_cast<double>(longestGap) / 1e6);
        state.counters["cells"] = form.listModel().rowCount();
        state.counters["files"] = static_cast<double>(form.listModel().gallery().filesScanned());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["first_picture_ms"] = firstMs / n;
    state.counters["grid_complete_ms"] = completeMs / n;
    state.counters["all_pictures_ms"] = drawnMs / n;
    state.counters["longest_gap_ms"] = gapMs;
    state.counters["idle_gap_ms"] = idleMs;
    state.counters["peak_rss_MB"] = peakMegabytes();
}
BENCHMARK(BM_GalleryOfWineFolder)
    ->Arg(64)
    ->Arg(256)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
