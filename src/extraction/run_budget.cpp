/*
 * Charges a run's decode attempts, decoded pixels, output bytes and memory in flight against
 * allowances fixed at construction, using saturating arithmetic so large inputs clamp instead of
 * wrapping. A run budget takes its allowances from the limits and its input bytes. A module's
 * share takes its own from the run's limits and the module's bytes, and forwards every memory call
 * to the run through m_pool. Each charge is checked and made under the budget's mutex, and nothing
 * is charged on refusal; a MemoryClaim returns its held memory when destroyed or overwritten.
 */
#include "extraction/run_budget.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tess {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
    // The division test detects overflow before multiplying; a zero factor skips the test so it
    // never divides by zero.
    if (a != 0 && b > kMax / a) return kMax;
    return a * b;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    return b > kMax - a ? kMax : a + b;
}

std::string mebibytes(std::uint64_t bytes) {
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB";
}

}  // namespace

std::uint64_t DecodeFootprint(std::uint64_t pixels, const DecodeLimits& limits) {
    // 4 bytes of colour and alpha in the image, 4 for the decoder's rows or the encoder's
    // 24-bit copy, 1 for a palette writer's indices.
    return std::min(saturatingMultiply(pixels, 9), limits.maxBytes);
}

// With default limits and a 1 MiB input this gives 65,536 + 1,024 x 64 = 131,072 attempts and 256
// + 64 = 320 MiB of output; m_limits is declared first, so the later initializers may read it.
RunBudget::RunBudget(RunLimits limits, std::uint64_t inputBytes)
    : m_limits(std::move(limits)),
      m_inputBytes(inputBytes),
      m_attemptAllowance(
          saturatingAdd(m_limits.decodeAttemptsBase,
                        saturatingMultiply(inputBytes / 1024, m_limits.decodeAttemptsPerKiB))),
      m_pixelAllowance(
          saturatingAdd(m_limits.decodedPixelsBase,
                        saturatingMultiply(inputBytes, m_limits.decodedPixelsPerInputByte))),
      m_outputAllowance(
          m_limits.maxOutputBytes
              ? *m_limits.maxOutputBytes
              : saturatingAdd(m_limits.outputBaseBytes,
                              saturatingMultiply(inputBytes, m_limits.outputPerInputByte))) {}

RunBudget::RunBudget(const RunLimits& limits, RunBudget* pool, std::uint64_t attempts,
                     std::uint64_t pixels, std::uint64_t output)
    : m_limits(limits),
      m_pool(pool),
      m_attemptAllowance(attempts),
      m_pixelAllowance(pixels),
      m_outputAllowance(output) {}

namespace {

// `total` split by `part` of `whole`, rounded down; an even split when `whole` is 0.
std::uint64_t shareOf(std::uint64_t total, std::uint64_t part, std::uint64_t whole,
                      std::uint64_t count) {
    if (whole == 0) return total / std::max<std::uint64_t>(count, 1);
    // Clamping part to whole keeps the share at most total, so the 128-bit result fits back into
    // 64 bits; for example, total 100 MiB with part 3 of whole 12 gives 25 MiB.
    part = std::min(part, whole);
    // total * part / whole in 128 bits, so the product cannot overflow.
    __extension__ typedef unsigned __int128 Wide;
    return static_cast<std::uint64_t>(static_cast<Wide>(total) * part / whole);
}

}  // namespace

// Fixed bases are split evenly, with 0 modules counting as 1, and the per-byte parts follow the
// module's own bytes: with 4 modules, one of 1 MiB gets 16,384 + 65,536 = 81,920 attempts.
RunBudget::RunBudget(RunBudget& run, std::uint64_t moduleBytes, std::uint64_t modules)
    : RunBudget(
          run.m_limits, &run,
          saturatingAdd(run.m_limits.decodeAttemptsBase / std::max<std::uint64_t>(modules, 1),
                        saturatingMultiply(moduleBytes / 1024, run.m_limits.decodeAttemptsPerKiB)),
          saturatingAdd(run.m_limits.decodedPixelsBase / std::max<std::uint64_t>(modules, 1),
                        saturatingMultiply(moduleBytes, run.m_limits.decodedPixelsPerInputByte)),
          run.m_limits.maxOutputBytes
              ? shareOf(*run.m_limits.maxOutputBytes, moduleBytes, run.m_inputBytes, modules)
              : saturatingAdd(run.m_limits.outputBaseBytes / std::max<std::uint64_t>(modules, 1),
                              saturatingMultiply(moduleBytes, run.m_limits.outputPerInputByte))) {}

std::optional<std::string> RunBudget::payDecode(std::uint64_t pixels) {
    // A decoder refuses a header beyond its limits before it allocates or reads on.
    if (pixels > m_limits.decode.maxPixels) pixels = 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_attempts >= m_attemptAllowance)
        return "decode budget of the run spent (" + std::to_string(m_attemptAllowance) +
               " decodes)";
    // m_pixels never passes the allowance, so this subtraction cannot wrap.
    if (pixels > m_pixelAllowance - m_pixels)
        return "decode budget of the run spent (" + std::to_string(m_pixelAllowance >> 20) +
               " megapixels decoded)";
    ++m_attempts;
    m_pixels += pixels;
    return std::nullopt;
}

std::optional<std::string> RunBudget::claimOutput(std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A claim of 0 bytes passes even when the allowance is spent.
    if (bytes > m_outputAllowance - m_output)
        return "the run would write more than " + mebibytes(m_outputAllowance) +
               ", its bound for the modules it reads";
    m_output += bytes;
    return std::nullopt;
}

std::uint64_t RunBudget::outputClaimed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_output;
}

std::uint64_t RunBudget::decodeAttempts() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_attempts;
}

std::uint64_t RunBudget::memoryInFlight() const {
    if (m_pool != nullptr) return m_pool->memoryInFlight();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_memory;
}

std::uint64_t RunBudget::peakMemoryInFlight() const {
    if (m_pool != nullptr) return m_pool->peakMemoryInFlight();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peakMemory;
}

RunBudget::MemoryClaim RunBudget::holdMemory(std::uint64_t bytes) {
    // A share forwards the claim, so the returned MemoryClaim points at the pool and the share's
    // own m_memory stays 0.
    if (m_pool != nullptr) return m_pool->holdMemory(bytes);
    if (bytes == 0) return {};
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::uint64_t bound = m_limits.maxMemoryInFlight;
    m_memoryFreed.wait(
        lock, [&] { return m_memory == 0 || (m_memory <= bound && bytes <= bound - m_memory); });
    m_memory = saturatingAdd(m_memory, bytes);
    m_peakMemory = std::max(m_peakMemory, m_memory);
    return MemoryClaim(this, bytes);
}

void RunBudget::releaseMemory(std::uint64_t bytes) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_memory -= std::min(bytes, m_memory);
    }
    // Waiters are woken after the lock is dropped, and all of them, since claims differ in size
    // and several may now fit.
    m_memoryFreed.notify_all();
}

RunBudget::MemoryClaim::MemoryClaim(MemoryClaim&& other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr)), m_bytes(std::exchange(other.m_bytes, 0)) {}

RunBudget::MemoryClaim& RunBudget::MemoryClaim::operator=(MemoryClaim&& other) noexcept {
    if (this != &other) {
        if (m_budget != nullptr) m_budget->releaseMemory(m_bytes);
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

RunBudget::MemoryClaim::~MemoryClaim() {
    if (m_budget != nullptr) m_budget->releaseMemory(m_bytes);
}

}  // namespace tess
