// The best icon of a folder of programs (a game or an application folder): every module and
// icon file below it is a candidate, and the candidates are ranked by their largest frame,
// then its colour depth, then a program (.exe) before an icon file before a library, then
// how closely the file's name matches the folder's, then by path.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extraction/module_scan.h"

namespace tess {

struct IconCandidate {
    std::string path;
    std::string group;    // the group icon's name ("1" for an icon file)
    int largestSide = 0;  // longer side of the largest frame
    int bitCount = 0;     // deepest bit count at that side
    int kindRank = 0;     // 2 a program (.exe), 1 an icon file, 0 a library
    int nameMatch = 0;    // NameMatch of the file's name and the folder's, 0..100
    // One number that orders candidates as the ranking does (higher is better), apart from
    // the final tie-break by path.
    std::uint64_t score() const;
};

// How closely two names match, 0 (nothing in common) to 100 (equal): letters and digits
// only, ignoring ASCII case and the file name's extension; twice the longest common run
// over the sum of the lengths; a common run shorter than 3 (and
// not a whole name) counts as none.
int NameMatch(std::string_view fileName, std::string_view folderName);

// The candidate a scan record offers (its application icon), or nothing when it has none.
std::optional<IconCandidate> CandidateOf(const ScanRecord& record, std::string_view folderName);

// Every candidate below `folder` (at any depth), best first. Files are scanned on every
// core, without decoding any frame.
std::vector<IconCandidate> RankIconCandidates(const std::string& folder,
                                              const std::atomic<bool>* stop = nullptr);

}  // namespace tess
