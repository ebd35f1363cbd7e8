/*
 * Ranks the program files and icon files under a folder as candidates for its icon.
 * RankIconCandidates scans the folder recursively without pixel digests. For each valid record,
 * CandidateOf turns its application icon's largest frame into a candidate, together with a kind
 * rank and NameMatch's similarity between the file's name and the folder's. The candidates are
 * then sorted by one packed score, highest first, with ties broken by path.
 */
#include "extraction/icon_ranking.h"

#include <algorithm>
#include <mutex>
#include <tuple>

#include "extraction/frame_choice.h"
#include "extraction/scan_runner.h"
#include "platform/paths.h"

namespace tess {
namespace {

// Letters and digits of the name part before the extension, lower case.
std::string nameKey(std::string_view name, bool dropExtension) {
    // A dot at position 0 is not treated as an extension, so ".config" stays whole.
    if (dropExtension) {
        const std::size_t dot = name.rfind('.');
        if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    }
    std::string key;
    for (const char c : name) {
        const char lower = asciiLower(c);
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) key += lower;
    }
    return key;
}

std::string_view lastComponent(std::string_view path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Each field is clamped into its own bit range, so a larger side always outranks everything below
// it. For example, side 256, 32 bits, kind 2 and match 50 pack as (256 << 24) | (32 << 16) | (2 <<
// 8) | 50.
std::uint64_t IconCandidate::score() const {
    // Sides up to 65,535, bit counts up to 255 counted, three kinds, matches 0..100.
    return static_cast<std::uint64_t>(std::clamp(largestSide, 0, 0xFFFF)) << 24 |
           static_cast<std::uint64_t>(std::clamp(bitCount, 0, 0xFF)) << 16 |
           static_cast<std::uint64_t>(std::clamp(kindRank, 0, 2)) << 8 |
           static_cast<std::uint64_t>(std::clamp(nameMatch, 0, 100));
}

int NameMatch(std::string_view fileName, std::string_view folderName) {
    const std::string a = nameKey(lastComponent(fileName), true);
    const std::string b = nameKey(lastComponent(folderName), false);
    if (a.empty() || b.empty()) return 0;
    // Longest common run by dynamic programming over one row; names are short, and a
    // pathological one is cut to 255 characters to keep this bounded.
    const std::size_t n = std::min<std::size_t>(a.size(), 255),
                      m = std::min<std::size_t>(b.size(), 255);
    // current[j] is the length of the common run ending at a[i-1] and b[j-1]. Index 0 stays 0 in
    // both rows, and every other index is rewritten on each pass.
    std::vector<std::size_t> previous(m + 1, 0), current(m + 1, 0);
    std::size_t longest = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            current[j] = a[i - 1] == b[j - 1] ? previous[j - 1] + 1 : 0;
            longest = std::max(longest, current[j]);
        }
        std::swap(previous, current);
    }
    // A run of one or two letters shared by chance says nothing, unless it is a whole name.
    if (longest < 3 && longest < std::min(n, m)) return 0;
    // The score runs from 0 to 100 and reaches 100 only for identical keys. For example,
    // "firefox.exe" in "Mozilla Firefox" gives 200 * 7 / (7 + 14) = 66.
    return static_cast<int>(200 * longest / (n + m));
}

std::optional<IconCandidate> CandidateOf(const ScanRecord& record, std::string_view folderName) {
    if (!record.valid || !record.appIcon) return std::nullopt;
    const ScanGroupIcon& group = record.groupIcons[static_cast<std::size_t>(*record.appIcon)];
    const LargestFrame largest = LargestFrameOf(group.frames);
    // An icon whose frames all have a side of 0 or less is no candidate.
    if (largest.side <= 0) return std::nullopt;
    IconCandidate candidate;
    candidate.path = record.path;
    candidate.group = group.name;
    candidate.largestSide = largest.side;
    candidate.bitCount = largest.bitCount;
    // The kind ranks are 2 for a module ending ".exe" in any case, 1 for an icon file, and 0 for
    // any other module.
    if (record.kind == ScanKind::Icon)
        candidate.kindRank = 1;
    else
        candidate.kindRank = equalsIgnoreAsciiCase(extensionOf(record.path), ".exe") ? 2 : 0;
    candidate.nameMatch = NameMatch(record.path, folderName);
    return candidate;
}

std::vector<IconCandidate> RankIconCandidates(const std::string& folder,
                                              const std::atomic<bool>* stop) {
    ScanOptions options;
    options.recursive = true;
    options.digests = false;
    options.stop = stop;
    const std::string_view folderName = lastComponent(folder);
    std::vector<IconCandidate> candidates;
    std::mutex mutex;
    bool given = false;
    ScanPaths(
        [&]() -> std::optional<std::string> {
            if (given) return std::nullopt;
            given = true;
            return folder;
        },
        options,
        [&](const ScanRecord& record) {
            std::optional<IconCandidate> candidate = CandidateOf(record, folderName);
            // Every callback call pushes into one shared vector, so pushes are serialized under
            // the mutex.
            std::lock_guard lock(mutex);
            if (candidate) candidates.push_back(std::move(*candidate));
        });
    std::sort(candidates.begin(), candidates.end(),
              [](const IconCandidate& a, const IconCandidate& b) {
                  // Swapping the scores sorts them in descending order, while equal scores keep
                  // the paths ascending.
                  return std::make_tuple(b.score(), a.path) < std::make_tuple(a.score(), b.path);
              });
    return candidates;
}

}  // namespace tess
