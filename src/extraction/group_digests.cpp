#include "extraction/group_digests.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "extraction/frame_choice.h"
#include "extraction/module_scan.h"

namespace tess {
namespace {

// Larger than any frame side, so FrameOrderForSize puts the largest frame first.
constexpr int kLargestSize = 0x10000;

// The frame the rule tries first: the largest, FrameOrderForSize's first for any size.
std::int32_t largestFrame(const IconFrames& icon) {
    return icon.entries().empty() ? -1 : FrameOrderForSize(icon.entries(), kLargestSize).front();
}

std::uint64_t claimOf(const IconFrames& icon, std::int32_t largest) {
    if (largest < 0) return 0;
    const IconFrameEntry& entry = icon.entries()[static_cast<std::size_t>(largest)];
    return static_cast<std::uint64_t>(std::max(entry.width, 0)) *
           static_cast<std::uint64_t>(std::max(entry.height, 0));
}

struct Outcome {
    bool decoded = false;
    bool fromLargest = false;  // the largest frame decoded, not one standing in for it
    std::uint64_t pixels = 0;  // decoded
    std::string digest;
    std::exception_ptr failure;
};

// A largest frame that decoded, kept so that a later group whose largest frame holds the
// same bytes takes its result instead of decoding them again (Wine's shell32.dll lists
// 184 groups of 43 pictures, each group with frames of its own). A frame of a module's
// group decodes from its bytes alone, so equal bytes give an equal image.
struct Remembered {
    Bytes bytes;
    std::uint64_t pixels = 0;
    std::string digest;
};

// Only frames no larger than the raw pixels they claim (plus a header's worth) are
// compared, so looking a frame up costs no more than the decoding the budget allows.
bool worthRemembering(Bytes bytes, std::uint64_t claim) {
    return !bytes.empty() && bytes.size() <= 4 * claim + 4096;
}

std::size_t hashOf(Bytes bytes) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool sameBytes(Bytes a, Bytes b) {
    return a.size() == b.size() &&
           (a.data() == b.data() || std::equal(a.begin(), a.end(), b.begin()));
}

// What one group's turn in the rule costs, decoded by whichever thread claimed it.
Outcome digestOf(const IconFrames& icon, std::int32_t largest, const DecodeLimits& limits) {
    Outcome outcome;
    try {
        if (icon.entries().empty()) return outcome;
        const ChosenFrame chosen = DecodeFrameForSize(icon, kLargestSize, limits);
        if (!chosen.image) return outcome;
        outcome.decoded = true;
        outcome.fromLargest = chosen.frame == largest;
        outcome.pixels = static_cast<std::uint64_t>(chosen.image->width()) *
                         static_cast<std::uint64_t>(chosen.image->height());
        outcome.digest = PixelDigest(*chosen.image);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    return outcome;
}

// The groups of one file: [0, m_front) settled by the rule, [m_front, m_next) started
// (running or done), [m_next, n) waiting. m_reserved is what the started groups are
// counted to pay: their claim while running, their price once done.
class DigestRun {
  public:
    DigestRun(const std::vector<IconFrames>& icons, const DecodeLimits& limits,
              std::uint64_t budget)
        : m_icons(icons),
          m_limits(limits),
          m_left(budget),
          m_largest(icons.size()),
          m_claims(icons.size()),
          m_counted(icons.size()),
          m_outcomes(icons.size()),
          m_done(icons.size(), false) {
        for (std::size_t i = 0; i < icons.size(); ++i) {
            m_largest[i] = largestFrame(icons[i]);
            m_claims[i] = claimOf(icons[i], m_largest[i]);
        }
        std::lock_guard lock(m_mutex);
        settle();
    }

    // Runs groups while one may start; a helper leaves when none may.
    void help() {
        while (const std::optional<std::size_t> group = claim()) run(*group);
    }

    // Runs groups until every one is settled (or one failed and nothing runs any more).
    void finish() {
        for (;;) {
            help();
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return finished() || mayStart(); });
            if (finished()) break;
        }
        if (m_failure) std::rethrow_exception(m_failure);
    }

    // The budget the settled groups left (every group is settled once finish() returns).
    std::uint64_t left() {
        std::lock_guard lock(m_mutex);
        return m_left;
    }

    std::vector<std::string> takeDigests() {
        std::vector<std::string> digests;
        digests.reserve(m_outcomes.size());
        for (Outcome& outcome : m_outcomes) digests.push_back(std::move(outcome.digest));
        return digests;
    }

  private:
    bool finished() const { return (m_front == m_claims.size() || m_failure) && m_running == 0; }

    // Whether the next waiting group fits even if every started one pays what it is counted.
    bool mayStart() const {
        return !m_failure && m_next < m_claims.size() && m_reserved <= m_left &&
               m_claims[m_next] <= m_left - m_reserved;
    }

    std::optional<std::size_t> claim() {
        std::lock_guard lock(m_mutex);
        if (!mayStart()) return std::nullopt;
        const std::size_t group = m_next++;
        m_counted[group] = m_claims[group];
        m_reserved += m_counted[group];
        ++m_running;
        return group;
    }

    void run(std::size_t group) {
        const IconFrames& icon = m_icons[group];
        const Bytes bytes = m_largest[group] < 0 ? Bytes() : icon.frameBytes(m_largest[group]);
        const bool comparable = worthRemembering(bytes, m_claims[group]);
        const std::size_t hash = comparable ? hashOf(bytes) : 0;
        std::optional<Outcome> known;
        if (comparable) {
            std::lock_guard lock(m_mutex);
            const auto it = m_remembered.find(hash);
            if (it != m_remembered.end() && sameBytes(it->second.bytes, bytes))
                known = Outcome{true, true, it->second.pixels, it->second.digest, {}};
        }
        Outcome outcome = known ? std::move(*known) : digestOf(icon, m_largest[group], m_limits);
        {
            std::lock_guard lock(m_mutex);
            // One frame per hash value, so a lookup compares the bytes once at most.
            if (comparable && !known && outcome.decoded && outcome.fromLargest)
                m_remembered.try_emplace(hash, Remembered{bytes, outcome.pixels, outcome.digest});
            m_reserved -= m_counted[group];
            m_counted[group] = outcome.decoded ? std::max(outcome.pixels, m_claims[group]) : 0;
            m_reserved += m_counted[group];
            m_outcomes[group] = std::move(outcome);
            m_done[group] = true;
            --m_running;
            settle();
        }
        m_changed.notify_all();
    }

    // Applies the rule to the groups at the front that are done, and ends the digests at
    // a waiting front group past the budget left.
    void settle() {
        while (m_front < m_claims.size() && !m_failure) {
            const std::size_t group = m_front;
            const bool waiting = group == m_next;
            if (!waiting && !m_done[group]) break;
            const bool fits = m_claims[group] <= m_left;
            if (waiting) {
                if (fits) break;  // its turn: some thread starts it
                ++m_next;
            } else {
                m_reserved -= m_counted[group];
            }
            Outcome& outcome = m_outcomes[group];
            if (!fits) {
                m_left = 0;
                outcome = Outcome{};
            } else if (outcome.failure) {
                m_failure = outcome.failure;
            } else if (outcome.decoded) {
                m_left -= std::min(m_counted[group], m_left);
            }
            ++m_front;
        }
    }

    const std::vector<IconFrames>& m_icons;
    const DecodeLimits m_limits;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_left;
    std::uint64_t m_reserved = 0;
    std::vector<std::int32_t> m_largest;
    std::vector<std::uint64_t> m_claims;
    std::vector<std::uint64_t> m_counted;
    std::vector<Outcome> m_outcomes;
    std::vector<bool> m_done;
    std::size_t m_front = 0;
    std::size_t m_next = 0;
    std::size_t m_running = 0;
    std::exception_ptr m_failure;
    std::unordered_map<std::size_t, Remembered> m_remembered;
};

}  // namespace

std::vector<std::string> DigestGroups(const std::vector<IconFrames>& icons,
                                      const DecodeLimits& frameLimits, std::uint64_t pixelBudget,
                                      const DigestHelpers& helpers, std::uint64_t* pixelsLeft) {
    const auto run = std::make_shared<DigestRun>(icons, frameLimits, pixelBudget);
    if (helpers.lend) {
        // A helper that comes late finds every group started and leaves without touching
        // the icons; the run it holds outlives this call.
        const std::size_t asked = std::min(static_cast<std::size_t>(std::max(helpers.count, 0)),
                                           icons.size() > 0 ? icons.size() - 1 : 0);
        try {
            for (std::size_t k = 0; k < asked; ++k) helpers.lend([run] { run->help(); });
        } catch (const std::exception&) {
            // No memory for another task: the helpers already asked and this thread do
            // the work. Leaving here instead would free the icons under a running helper.
        }
    }
    run->finish();
    if (pixelsLeft != nullptr) *pixelsLeft = run->left();
    return run->takeDigests();
}

}  // namespace tess
