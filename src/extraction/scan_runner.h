// A scan of many files on every core: paths come in one at a time, each file's record goes
// out through a callback as soon as it is ready (or in input order), with a bounded number
// of files in flight, so memory stays bounded whatever the number of paths.
//
// The command line prints each record as a JSON line; a window passes a callback that
// hands the record to its own thread and a stop flag that its Stop button sets. The
// callback is called from worker threads, one call at a time, never concurrently.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "extraction/module_scan.h"

namespace tess {

// The next path to scan, or nothing at the end. Called from the thread that runs
// ScanPaths only.
using NextScanPath = std::function<std::optional<std::string>()>;
using ScanRecordSink = std::function<void(const ScanRecord&)>;

struct ScanOptions {
    int workers = 0;           // 0: one per core
    bool recursive = false;    // a folder's sub-folders too
    bool digests = true;       // the pixel digest of each group icon
    bool inOrder = false;      // records in input order instead of as they finish
    std::size_t inFlight = 0;  // files taken but not yet delivered; 0: four per worker
    const std::atomic<bool>* stop = nullptr;  // set to end the scan early
    ScanLimits limits;
    // Each module's single images too (ScanRecord::images); the command line leaves them out.
    bool singleImages = false;
};

struct ScanSummary {
    std::uint64_t files = 0;    // records delivered
    std::uint64_t invalid = 0;  // of which not valid
    bool stopped = false;       // the stop flag ended the scan before its end
};

// Scans every path `next` gives. A path naming a folder stands for its module and icon
// files (IsScanFileName), sorted by name, and with `recursive` those of every folder below
// it (symbolic links to folders are not followed, so a link loop cannot trap the walk); a
// folder that cannot be listed gives a record that is not valid. Any other path is scanned
// as a file whatever its name. Returns when every record is delivered or, after a stop
// request, when the files in flight are done (their records are still delivered).
ScanSummary ScanPaths(const NextScanPath& next, const ScanOptions& options,
                      const ScanRecordSink& sink);

}  // namespace tess
