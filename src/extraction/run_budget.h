// The budget of one run: what a batch command, a thumbnail or a frame listing may do in
// all, whatever the number of modules and threads. A module of a megabyte can name one
// frame from tens of thousands of group entries, or one group from thousands of groups;
// the work and output that would take are bounded here, once per run, rather than per
// call.
//
// Decode work: every distinct frame (one span of bytes) is paid for once, by its
// attempt and by the pixels its header declares. Output: the bytes a run writes are at
// most `outputPerInputByte` times the bytes of the modules it reads plus `outputBaseBytes`
// (or `maxOutputBytes` when set): real modules write a few times their size, a module
// built to fill the disk stops early. Memory: the pixels decoded at once by all workers
// add up to at most `maxMemoryInFlight`; a worker waits for what it needs, and one that
// would pass the bound alone runs when nothing else is in flight.
//
// A run of several modules gives each its share (ShareOf): its own bytes' part of the
// proportional bounds and an even part of the fixed ones, so the shares add up to the
// run's bound and a module's output never depends on how far the others have got
// (`--jobs` changes only the speed); memory in flight stays one pool for all of them.
//
// Thread-safe: one budget serves every worker of a run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "imaging/io_params.h"

namespace tess {

struct RunLimits {
    DecodeLimits decode;  // each decode on its own
    // Decode work of the run: attempts and declared pixels, a base plus a share per byte
    // read (a distinct frame takes at least a resource entry of 24 bytes).
    std::uint64_t decodeAttemptsBase = 65536;
    std::uint64_t decodeAttemptsPerKiB = 64;
    std::uint64_t decodedPixelsBase = std::uint64_t{1} << 30;
    std::uint64_t decodedPixelsPerInputByte = 16;
    // Bytes written.
    std::uint64_t outputPerInputByte = 64;
    std::uint64_t outputBaseBytes = std::uint64_t{256} << 20;
    std::optional<std::uint64_t> maxOutputBytes;  // replaces the proportional bound
    // One group icon: its entries, and the pixels of its decoded frames held together until
    // its file is written (real groups have a dozen frames of at most 256 x 256).
    std::uint32_t maxGroupFrames = 256;
    std::uint64_t maxGroupPixels = std::uint64_t{16} << 20;
    // Decoding memory held by all workers at once.
    std::uint64_t maxMemoryInFlight = std::uint64_t{768} << 20;
};

// The decoding memory a frame of `pixels` declared pixels takes, at most what one decode may
// hold: the finished image with its alpha plane, the decoder's rows and an encoder's copy.
std::uint64_t DecodeFootprint(std::uint64_t pixels, const DecodeLimits& limits);

class RunBudget {
  public:
    explicit RunBudget(RunLimits limits = {}, std::uint64_t inputBytes = 0);
    // The share of `run` for one module of `moduleBytes` among `modules` modules that add up
    // to the run's input; its memory claims go to the run's pool.
    RunBudget(RunBudget& run, std::uint64_t moduleBytes, std::uint64_t modules);
    RunBudget(const RunBudget&) = delete;
    RunBudget& operator=(const RunBudget&) = delete;

    const RunLimits& limits() const { return m_limits; }

    // Pays for one decode attempt of `pixels` declared pixels (none beyond the per-decode
    // limit: the header alone refuses those); the reason when the run's decode work is
    // spent (nothing is paid then).
    std::optional<std::string> payDecode(std::uint64_t pixels);
    // Claims `bytes` of output; the error message when they would pass the run's bound
    // (nothing is claimed then).
    std::optional<std::string> claimOutput(std::uint64_t bytes);

    std::uint64_t outputAllowance() const { return m_outputAllowance; }
    std::uint64_t outputClaimed() const;
    std::uint64_t decodeAttempts() const;
    std::uint64_t memoryInFlight() const;
    std::uint64_t peakMemoryInFlight() const;

    // Decoding memory held until the claim goes.
    class MemoryClaim {
      public:
        MemoryClaim() = default;
        MemoryClaim(MemoryClaim&& other) noexcept;
        MemoryClaim& operator=(MemoryClaim&& other) noexcept;
        ~MemoryClaim();

      private:
        friend class RunBudget;
        MemoryClaim(RunBudget* budget, std::uint64_t bytes) : m_budget(budget), m_bytes(bytes) {}
        RunBudget* m_budget = nullptr;
        std::uint64_t m_bytes = 0;
    };
    // Waits until `bytes` fit beside what is in flight (or nothing is), then holds them.
    MemoryClaim holdMemory(std::uint64_t bytes);

  private:
    void releaseMemory(std::uint64_t bytes);

    RunBudget(const RunLimits& limits, RunBudget* pool, std::uint64_t attempts,
              std::uint64_t pixels, std::uint64_t output);

    const RunLimits m_limits;
    const std::uint64_t m_inputBytes = 0;
    RunBudget* const m_pool = nullptr;  // holds the memory claims of a module's share
    const std::uint64_t m_attemptAllowance;
    const std::uint64_t m_pixelAllowance;
    const std::uint64_t m_outputAllowance;
    mutable std::mutex m_mutex;
    std::condition_variable m_memoryFreed;
    std::uint64_t m_attempts = 0;
    std::uint64_t m_pixels = 0;
    std::uint64_t m_output = 0;
    std::uint64_t m_memory = 0;
    std::uint64_t m_peakMemory = 0;
};

}  // namespace tess
