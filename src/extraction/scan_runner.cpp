#include "extraction/scan_runner.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "platform/file_queries.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

struct Job {
    std::uint64_t sequence = 0;
    std::string path;
    std::string folderError;  // a folder that could not be listed: its record, unscanned
};

// The shared state of one scan: a queue of jobs bounded by the files in flight, the tasks
// lent to help with the digests of a file being scanned, and the delivery of records, in
// order when asked.
class ScanQueue {
  public:
    ScanQueue(const ScanOptions& options, std::size_t inFlight, const ScanRecordSink& sink)
        : m_options(options), m_limit(inFlight), m_sink(sink) {}

    bool stopRequested() const { return m_options.stop != nullptr && m_options.stop->load(); }

    // Blocks while the files in flight are at the limit.
    void push(std::string path, std::string folderError = {}) {
        std::unique_lock lock(m_mutex);
        m_roomFreed.wait(lock, [&] { return m_inFlight < m_limit; });
        ++m_inFlight;
        m_jobs.push_back({m_nextSequence++, std::move(path), std::move(folderError)});
        m_jobReady.notify_one();
    }

    void close() {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_jobReady.notify_all();
    }

    // Called from a worker scanning a file; never blocks. A worker that scans a file lends
    // at most one task per other worker, so the lent tasks stay bounded.
    void lend(std::function<void()> task) {
        std::lock_guard lock(m_mutex);
        m_lent.push_back(std::move(task));
        m_jobReady.notify_one();
    }

    // The next lent task, which comes first, or else the next file; nothing when the feed
    // is closed and no file is left to scan or being scanned (one still being scanned may
    // lend a task).
    std::optional<std::variant<std::function<void()>, Job>> pop() {
        std::unique_lock lock(m_mutex);
        m_jobReady.wait(lock, [&] {
            return !m_lent.empty() || !m_jobs.empty() || (m_closed && m_scanning == 0);
        });
        if (!m_lent.empty()) {
            std::function<void()> task = std::move(m_lent.front());
            m_lent.pop_front();
            return task;
        }
        if (m_jobs.empty()) return std::nullopt;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_scanning;
        return job;
    }

    // A file taken by pop() is scanned (its record delivered or held for order).
    void scanned() {
        std::lock_guard lock(m_mutex);
        if (--m_scanning == 0 && m_closed) m_jobReady.notify_all();
    }

    void deliver(std::uint64_t sequence, ScanRecord record) {
        std::lock_guard lock(m_deliveryMutex);
        if (!m_options.inOrder) {
            emit(record);
        } else {
            m_waiting.emplace(sequence, std::move(record));
            for (auto it = m_waiting.begin(); it != m_waiting.end() && it->first == m_nextDelivered;
                 it = m_waiting.erase(it), ++m_nextDelivered)
                emit(it->second);
        }
    }

    const ScanSummary& summary() const { return m_summary; }

  private:
    void emit(const ScanRecord& record) {
        ++m_summary.files;
        if (!record.valid) ++m_summary.invalid;
        m_sink(record);
        std::lock_guard lock(m_mutex);
        --m_inFlight;
        m_roomFreed.notify_one();
    }

    const ScanOptions& m_options;
    const std::size_t m_limit;
    const ScanRecordSink& m_sink;

    std::mutex m_mutex;  // the queue and the count in flight
    std::condition_variable m_jobReady;
    std::condition_variable m_roomFreed;
    std::deque<Job> m_jobs;
    std::deque<std::function<void()>> m_lent;
    std::size_t m_scanning = 0;  // files taken from the queue and not yet scanned
    std::size_t m_inFlight = 0;
    std::uint64_t m_nextSequence = 0;
    bool m_closed = false;

    std::mutex m_deliveryMutex;  // the sink, the records held back for order, the summary
    std::map<std::uint64_t, ScanRecord> m_waiting;
    std::uint64_t m_nextDelivered = 0;
    ScanSummary m_summary;
};

// The scan files of one folder, sorted, and its sub-folders, sorted; an error text when the
// folder cannot be listed.
struct FolderListing {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::string error;
};

FolderListing listFolder(const std::string& folder) {
    FolderListing listing;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        const fs::file_status status = it->symlink_status(typeError);
        if (typeError) continue;
        std::string path = it->path().string();
        if (fs::is_directory(status)) {
            listing.folders.push_back(std::move(path));
        } else if (IsScanFileName(it->path().filename().string())) {
            listing.files.push_back(std::move(path));
        }
    }
    if (ec) listing.error = ec.message();
    std::sort(listing.files.begin(), listing.files.end());
    std::sort(listing.folders.begin(), listing.folders.end());
    return listing;
}

// Feeds the files of a folder (and of those below it) depth first, holding one listing per
// level of the walk.
void feedFolder(const std::string& root, bool recursive, ScanQueue& queue) {
    std::vector<std::string> pending{root};
    while (!pending.empty() && !queue.stopRequested()) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        FolderListing listing = listFolder(folder);
        if (!listing.error.empty()) {
            queue.push(folder, listing.error);
            continue;
        }
        for (std::string& file : listing.files) {
            if (queue.stopRequested()) return;
            queue.push(std::move(file));
        }
        if (recursive)
            for (auto it = listing.folders.rbegin(); it != listing.folders.rend(); ++it)
                pending.push_back(std::move(*it));
    }
}

}  // namespace

ScanSummary ScanPaths(const NextScanPath& next, const ScanOptions& options,
                      const ScanRecordSink& sink) {
    const int workers = options.workers > 0
                            ? options.workers
                            : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const std::size_t inFlight =
        options.inFlight > 0 ? options.inFlight : static_cast<std::size_t>(workers) * 4;
    ScanQueue queue(options, inFlight, sink);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers));
    // The other workers join in the digests of a module of many groups, so one large
    // module does not keep a single core busy while the others wait.
    const DigestHelpers helpers{
        workers - 1, [&queue](std::function<void()> task) { queue.lend(std::move(task)); }};
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            while (auto work = queue.pop()) {
                if (auto* task = std::get_if<std::function<void()>>(&*work)) {
                    (*task)();
                    continue;
                }
                Job& job = std::get<Job>(*work);
                ScanRecord record;
                if (!job.folderError.empty()) {
                    record.path = job.path;
                    record.counts.png = record.counts.extractable = -1;
                    record.error = job.folderError;
                } else {
                    record = ScanFile(job.path, options.digests, options.limits, options.singleImages, helpers);
                }
                queue.deliver(job.sequence, std::move(record));
                queue.scanned();
            }
        });
    }
    bool stopped = false;
    while (!(stopped = queue.stopRequested())) {
        std::optional<std::string> path = next();
        if (!path) break;
        if (folderExists(*path))
            feedFolder(*path, options.recursive, queue);
        else
            queue.push(std::move(*path));
    }
    queue.close();
    for (std::thread& t : threads) t.join();
    ScanSummary summary = queue.summary();
    summary.stopped = stopped;
    return summary;
}

}  // namespace tess
