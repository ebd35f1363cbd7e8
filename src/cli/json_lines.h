// The JSON Lines that `tessarine-cli scan` and `icon --list` print, built with nlohmann's
// JSON library (Debian's nlohmann-json3-dev).
//
// Paths are bytes, and JSON text must be UTF-8. A path that is valid UTF-8 is written as it
// is in "path". One that is not gets each byte of an invalid sequence replaced by U+FFFD
// in "path" (readable, but no longer unique), and the exact bytes in an added "pathBytes":
// the path with every byte outside printable ASCII, and '%' itself, written as %XX
// (upper-case hexadecimal), so a caller can recover the name and open the file.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "extraction/icon_ranking.h"
#include "extraction/module_scan.h"

namespace tess::cli {

bool IsValidUtf8(std::string_view text);
// `text` with every byte of an invalid UTF-8 sequence replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view text);
// %XX for every byte outside 0x21..0x7E and for '%'.
std::string PercentEscaped(std::string_view bytes);

// Sets "path" (and "pathBytes" when needed) of `object`.
void PutPath(nlohmann::ordered_json& object, const std::string& path);

// One line of a scan, without the newline.
std::string ScanRecordLine(const ScanRecord& record);
// One line of `icon --list`, without the newline.
std::string CandidateLine(const IconCandidate& candidate);

}  // namespace tess::cli
