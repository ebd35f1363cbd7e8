#include "extraction/run_budget.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tess {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > kMax / a) return kMax;
    return a * b;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) { return b > kMax - a ? kMax : a + b; }

std::string mebibytes(std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

}  // namespace

std::uint64_t DecodeFootprint(std::uint64_t pixels, const DecodeLimits& limits) {
    // 4 bytes of colour and alpha in the image, 4 for the decoder's rows or the encoder's
    // 24-bit copy, 1 for a palette writer's indices.
    return std::min(saturatingMultiply(pixels, 9), limits.maxBytes);
}

RunBudget::RunBudget(RunLimits limits, std::uint64_t inputBytes)
    : m_limits(std::move(limits)),
      m_attemptAllowance(saturatingAdd(m_limits.decodeAttemptsBase,
                                       saturatingMultiply(inputBytes / 1024, m_limits.decodeAttemptsPerKiB))),
      m_pixelAllowance(saturatingAdd(m_limits.decodedPixelsBase,
                                     saturatingMultiply(inputBytes, m_limits.decodedPixelsPerInputByte))),
      m_outputAllowance(m_limits.maxOutputBytes
                            ? *m_limits.maxOutputBytes
                            : saturatingAdd(m_limits.outputBaseBytes,
                                            saturatingMultiply(inputBytes, m_limits.outputPerInputByte))) {}

std::optional<std::string> RunBudget::payDecode(std::uint64_t pixels) {
    // A decoder refuses a header beyond its limits before it allocates or reads on.
    if (pixels > m_limits.decode.maxPixels) pixels = 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_attempts >= m_attemptAllowance)
        return "decode budget of the run spent (" + std::to_string(m_attemptAllowance) + " images decoded)";
    if (pixels > m_pixelAllowance - m_pixels)
        return "decode budget of the run spent (" + std::to_string(m_pixelAllowance >> 20) + " megapixels decoded)";
    ++m_attempts;
    m_pixels += pixels;
    return std::nullopt;
}

std::optional<std::string> RunBudget::claimOutput(std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (bytes > m_outputAllowance - m_output)
        return "the run would write more than " + mebibytes(m_outputAllowance) +
               ", its bound for the modules it reads (tessarine-cli --max-output raises it)";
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
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_memory;
}

std::uint64_t RunBudget::peakMemoryInFlight() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peakMemory;
}

RunBudget::MemoryClaim RunBudget::holdMemory(std::uint64_t bytes) {
    if (bytes == 0) return {};
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::uint64_t bound = m_limits.maxMemoryInFlight;
    m_memoryFreed.wait(lock, [&] { return m_memory == 0 || (m_memory <= bound && bytes <= bound - m_memory); });
    m_memory = saturatingAdd(m_memory, bytes);
    m_peakMemory = std::max(m_peakMemory, m_memory);
    return MemoryClaim(this, bytes);
}

void RunBudget::releaseMemory(std::uint64_t bytes) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_memory -= std::min(bytes, m_memory);
    }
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
