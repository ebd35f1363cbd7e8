/*
 * Runs ScanPaths on a thread per start(), feeding it the paths one by one and pushing each record
 * into a mutex-guarded deque that the window's thread drains with take(). start() first stops and
 * joins any earlier thread and clears the queue; each thread carries a generation so that a finish
 * posted by a replaced scan is ignored.
 */
#include "gallery_scan.h"

#include <QMetaObject>
#include <optional>

#include "gallery/thread_priority.h"

namespace tess {

GalleryScan::GalleryScan(QObject* parent) : QObject(parent) {}

GalleryScan::~GalleryScan() {
    m_stop = true;
    join();
}

void GalleryScan::join() {
    if (m_thread.joinable()) m_thread.join();
}

void GalleryScan::start(std::vector<std::string> paths, bool recursive) {
    // The old thread is joined before the queue is cleared, so none of its records reach the new
    // scan's queue.
    m_stop = true;
    join();
    {
        const std::lock_guard lock(m_mutex);
        m_queue.clear();
    }
    m_stop = false;
    m_stopped = false;
    m_running = true;
    // Captured by value and compared with m_generation when the finish arrives on the window's
    // thread.
    const std::uint64_t generation = ++m_generation;
    m_thread = std::thread([this, paths = std::move(paths), recursive, generation] {
        LowerThreadPriority();  // the engine's workers inherit it: the window's thread first
        ScanOptions options;
        options.recursive = recursive;
        options.singleImages = true;  // the kind filter offers them
        options.inOrder = true;       // the grid's order is the folder's, whichever file ends first
        // The engine reads the same atomic flag that stop() and the destructor set.
        options.stop = &m_stop;
        std::size_t next = 0;
        const ScanSummary summary = ScanPaths(
            [&]() -> std::optional<std::string> {
                if (next >= paths.size()) return std::nullopt;
                return paths[next++];
            },
            options,
            [this](const ScanRecord& record) {
                bool wasEmpty = false;
                {
                    const std::lock_guard lock(m_mutex);
                    wasEmpty = m_queue.empty();
                    m_queue.push_back(record);
                }
                // Only a push onto an empty queue posts the signal: three records pushed before
                // take() give one recordsReady.
                if (wasEmpty)
                    QMetaObject::invokeMethod(
                        this, [this] { emit recordsReady(); }, Qt::QueuedConnection);
            });
        const bool stopped = summary.stopped;
        QMetaObject::invokeMethod(
            this,
            [this, stopped, generation] {
                if (generation != m_generation) return;  // a later start() took over
                // Posting this call is the thread's last step, so the join waits only for it to
                // exit.
                join();
                m_running = false;
                m_stopped = stopped;
                emit finished();
            },
            Qt::QueuedConnection);
    });
}

void GalleryScan::stop() {
    m_stop = true;
}

std::vector<ScanRecord> GalleryScan::take(std::size_t max) {
    std::vector<ScanRecord> records;
    const std::lock_guard lock(m_mutex);
    while (!m_queue.empty() && records.size() < max) {
        records.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    return records;
}

bool GalleryScan::hasRecords() const {
    const std::lock_guard lock(m_mutex);
    return !m_queue.empty();
}

}  // namespace tess
