// The gallery's folder scan: the scan engine (ScanPaths) on a thread of its own, its
// records queued for the window's thread, which takes them in small batches so that the
// event loop keeps turning. Stop() sets the engine's stop flag; the files in flight finish
// and their records still arrive, so no file is shown in part. The queue holds records
// only (names and frame lists, no pixels), so a window that falls behind holds a few hundred
// bytes per file.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "extraction/scan_runner.h"

namespace tess {

class GalleryScan : public QObject {
    Q_OBJECT

  public:
    explicit GalleryScan(QObject* parent = nullptr);
    ~GalleryScan() override;  // stops the scan and waits for its thread

    // Starts a scan of `paths` (files or folders), ending any scan before it.
    void start(std::vector<std::string> paths, bool recursive);
    void stop();
    bool running() const { return m_running; }
    // True when the last scan was ended by stop() before its end.
    bool stopped() const { return m_stopped; }
    // The records delivered and not yet taken, at most `max`, oldest first.
    std::vector<ScanRecord> take(std::size_t max);
    bool hasRecords() const;

  signals:
    // The queue was empty and has records again.
    void recordsReady();
    // The scan's thread ended; records may still be waiting in the queue.
    void finished();

  private:
    void join();

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::uint64_t m_generation = 0;  // which start() the thread belongs to
    bool m_running = false;
    bool m_stopped = false;
    mutable std::mutex m_mutex;
    std::deque<ScanRecord> m_queue;
};

}  // namespace tess
