/*
 * Turns scan results and icon candidates into single-line JSON objects through nlohmann's
 * ordered_json, so keys come out in the order they are set. Paths go through PutPath, which keeps
 * a valid UTF-8 path as it is and otherwise writes a U+FFFD-replaced "path" plus a percent-escaped
 * "pathBytes". Both UTF-8 checks rest on sequenceLength. Both line builders dump with no
 * indentation and with the replace error handler, so each object stays on one output line.
 */
#include "cli/json_lines.h"

namespace tess::cli {
namespace {

// Length of the valid UTF-8 sequence starting at text[at], or 0 when it is not one
// (overlong forms, surrogates and code points beyond U+10FFFF are not valid).
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    // Indexes relative to at. Byte 0 exists because at < size, and later bytes are read only after
    // the length check below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char first = byte(0);
    if (first < 0x80) return 1;
    std::size_t length = 0;
    // The second byte's range is narrowed per lead byte: after E0 it is A0..BF (no overlong
    // three-byte forms), after ED 80..9F (no surrogates), after F0 90..BF (no overlong four-byte
    // forms), and after F4 80..8F (nothing above U+10FFFF).
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    // C0 and C1 are left out because they only start overlong two-byte forms. Lone continuation
    // bytes and F5..FF fall to the else branch.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        if (first == 0xE0) low = 0xA0;
        if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid: a trailing E2 82 returns 0.
    if (text.size() - at < length) return 0;
    // E0 80 80 fails here (0x80 < 0xA0) as an overlong form.
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    return length;
}

const char* kindText(ScanKind kind) {
    return kind == ScanKind::Icon ? "icon" : "module";
}

}  // namespace

// The empty string is valid. The first bad sequence ends the walk.
bool IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// Each byte that starts no valid sequence becomes one U+FFFD, and the walk resumes at the next
// byte: a trailing E2 82 gives two replacement characters.
std::string ReplaceInvalidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

// Only 0x21..0x7E other than '%' pass unchanged. Space, control bytes, '%' and every byte from
// 0x80 become %XX in upper-case hex: "a b%" gives "a%20b%25", and 0xFF gives "%FF".
std::string PercentEscaped(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b > 0x20 && b < 0x7F && b != '%') {
            out += c;
        } else {
            out += '%';
            out += kDigits[b >> 4];
            out += kDigits[b & 15];
        }
    }
    return out;
}

// "pathBytes" appears only when "path" had to be altered, so its presence marks a lossy path.
void PutPath(nlohmann::ordered_json& object, const std::string& path) {
    if (IsValidUtf8(path)) {
        object["path"] = path;
        return;
    }
    object["path"] = ReplaceInvalidUtf8(path);
    object["pathBytes"] = PercentEscaped(path);
}

// Keys come out as path, pathBytes when present, kind, valid, error only when not valid, counts,
// groupIcons, appIcon, and truncated only when set.
std::string ScanRecordLine(const ScanRecord& record) {
    nlohmann::ordered_json line;
    PutPath(line, record.path);
    line["kind"] = kindText(record.kind);
    line["valid"] = record.valid;
    if (!record.valid) line["error"] = record.error;
    const ModuleStatistics& c = record.counts;
    line["counts"] = {{"resources", c.resources},
                      {"images", c.images},
                      {"bitmaps", c.bitmaps},
                      {"png", c.png},
                      {"groupIcons", c.groupIcons},
                      {"icons", c.icons},
                      {"groupCursors", c.groupCursorFrames},
                      {"cursors", c.cursors},
                      {"extractable", c.extractable}};
    nlohmann::ordered_json groups = nlohmann::ordered_json::array();
    for (const ScanGroupIcon& group : record.groupIcons) {
        nlohmann::ordered_json frames = nlohmann::ordered_json::array();
        for (const IconFrameEntry& f : group.frames)
            frames.push_back(
                {{"width", f.width}, {"height", f.height}, {"bits", f.bitCount}, {"png", f.png}});
        nlohmann::ordered_json entry;
        entry["name"] = group.name;
        entry["frames"] = std::move(frames);
        // An empty digest string is written as null.
        entry["pixels"] = group.pixels.empty() ? nlohmann::ordered_json(nullptr)
                                               : nlohmann::ordered_json(group.pixels);
        groups.push_back(std::move(entry));
    }
    line["groupIcons"] = std::move(groups);
    // An empty appIcon becomes null instead of leaving the key out, so the key is always present.
    line["appIcon"] =
        record.appIcon ? nlohmann::ordered_json(*record.appIcon) : nlohmann::ordered_json(nullptr);
    if (record.truncated) line["truncated"] = true;
    // Names and messages come from UTF-8 conversions and system texts; replacing stays the
    // safety net for any byte that is still invalid.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string CandidateLine(const IconCandidate& candidate) {
    // Clamping keeps the index in range: a rank of -1 reads "library" and 5 reads "program".
    static constexpr const char* kKinds[] = {"library", "icon", "program"};
    nlohmann::ordered_json line;
    PutPath(line, candidate.path);
    line["group"] = candidate.group;
    line["largestFrame"] = candidate.largestSide;
    line["bits"] = candidate.bitCount;
    line["kind"] = kKinds[std::clamp(candidate.kindRank, 0, 2)];
    line["nameMatch"] = candidate.nameMatch;
    line["score"] = candidate.score();
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tess::cli
