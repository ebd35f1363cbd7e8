// INI files with Win32 private-profile semantics, and the in-memory INI reader.
#include "platform/ini_file.h"

#include <cerrno>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/error.h"
#include "platform/file_queries.h"
#include "platform/paths.h"

namespace tess {

namespace {

// Only space and tab, unlike trimControl, which also strips control bytes.
bool isProfileBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimProfile(std::string_view s) {
    while (!s.empty() && isProfileBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isProfileBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Blanks and control characters, as the in-memory reader trims them.
std::string_view trimControl(std::string_view s) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Cuts at the first NUL, then at kMaxIniValueLength; "ab\0cd" gives "ab".
std::string capValue(std::string_view v) {
    const std::size_t nul = v.find('\0');
    if (nul != std::string_view::npos) v = v.substr(0, nul);
    if (v.size() > kMaxIniValueLength) v = v.substr(0, kMaxIniValueLength);
    return std::string(v);
}

// One line of a profile file as the reader sees it.
struct ProfileLine {
    enum class Kind { Other, Section, Entry };
    Kind kind = Kind::Other;
    std::string_view name;   // section name or key, trimmed
    std::string_view value;  // entry value, trimmed
};

// Turns one raw line into Section, Entry or Other (blank, ';' comment, over-long, or no '=').
// Over-long lines are ignored for lookups but kept for rewriting.
ProfileLine classify(std::string_view raw) {
    ProfileLine line;
    if (raw.size() > kMaxIniLineLength) return line;
    const std::string_view text = trimProfile(raw);
    if (text.empty() || text.front() == ';') return line;
    if (text.front() == '[') {
        std::string_view inner = text.substr(1);
        // The last ']' closes the name, so "[a]b]" names "a]b", and "[abc" with no ']' still names
        // "abc".
        const std::size_t close = inner.rfind(']');
        if (close != std::string_view::npos) inner = inner.substr(0, close);
        line.kind = ProfileLine::Kind::Section;
        line.name = trimProfile(inner);
        return line;
    }
    // Only the first '=' splits, so "k=a=b" has the value "a=b".
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return line;
    line.kind = ProfileLine::Kind::Entry;
    line.name = trimProfile(text.substr(0, eq));
    line.value = trimProfile(text.substr(eq + 1));
    return line;
}

// The file's bytes for a rewrite. A missing file is empty; a file that exists but cannot
// be read whole is not overwritten, since that would lose its contents.
std::vector<std::uint8_t> loadForWriting(const std::string& path) {
    // EFBIG from an oversized file also throws, so a file too large to parse is never truncated.
    FileReadResult read = readWholeFile(path, kMaxIniFileSize);
    if (read.ok) return std::move(read.bytes);
    if (read.errorCode == ENOENT) return {};
    throw Error("Unable to write to " + path);
}

// writeWholeFile leaves the old file whole on failure; any nonzero error becomes an Error.
void save(const std::string& path, const std::string& content) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(content.data());
    if (writeWholeFile(path, {data, content.size()}) != 0) throw Error("Unable to write to " + path);
}

Bytes asBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// CR and LF become spaces, so a key, value or section name can never add lines to the file.
std::string singleLine(std::string_view s) {
    std::string result(s);
    for (char& c : result) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return result;
}

// An entry's value as a lookup returns it: one pair of matching enclosing quotes removed,
// then cut like every value.
std::string entryValue(std::string_view v) {
    // Only a matching pair is removed: "'x'" gives x, while "\"x'" and a lone quote stay as they
    // are.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return capValue(v);
}

}  // namespace

// A CR LF pair counts as one break, and a lone CR or a lone LF as one each. "a\r\nb\n" gives
// ["a","b"]: text after the last break becomes a line, but a trailing break adds no empty line.
// firstBreak receives the kind of the first break, or stays empty when there is none.
std::vector<std::string> splitLines(Bytes bytes, std::string* firstBreak) {
    std::vector<std::string> lines;
    if (firstBreak) firstBreak->clear();
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    std::size_t start = 0;  // each line is copied once, from its start to its break
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        const bool crlf = c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        if (firstBreak && firstBreak->empty()) *firstBreak = crlf ? "\r\n" : std::string(1, c);
        lines.emplace_back(text + start, i - start);
        if (crlf) ++i;
        start = i + 1;
    }
    if (start < bytes.size()) lines.emplace_back(text + start, bytes.size() - start);
    return lines;
}

bool parseIniInteger(std::string_view text, std::int32_t& value) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    std::int64_t magnitude = 0;
    // A hex value of 1 to 8 digits is taken as a 32-bit pattern: "0xFFFFFFFF" gives -1, and "-0x1"
    // also gives -1. "0x" alone falls through to the decimal path and fails at 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        if (text.size() > 8) return false;
        std::uint32_t bits = 0;
        for (char c : text) {
            int digit;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else return false;
            bits = (bits << 4) | static_cast<std::uint32_t>(digit);
        }
        const auto pattern = static_cast<std::int32_t>(bits);
        // Negating INT32_MIN wraps, as the 32-bit arithmetic it stands for does.
        value = negative ? static_cast<std::int32_t>(0u - bits) : pattern;
        return true;
    }
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + (c - '0');
        // Stopping at 2^31 keeps the int64 from overflowing on long digit strings, while still
        // letting "-2147483648" through.
        if (magnitude > 2147483648LL) return false;
    }
    if (negative) magnitude = -magnitude;
    // "2147483648" passes the loop but fails here unless it was negated.
    if (magnitude > 2147483647LL || magnitude < -2147483648LL) return false;
    value = static_cast<std::int32_t>(magnitude);
    return true;
}

// Content over kMaxIniFileSize is still split into lines, but m_oversized makes every lookup
// answer as if the section were missing. Each line keeps its raw text, its parsed name and value,
// and two flags for the section and entry kinds.
IniProfile::IniProfile(Bytes content) : m_oversized(content.size() > kMaxIniFileSize) {
    const auto* text = reinterpret_cast<const char*>(content.data());
    std::size_t start = 0;
    auto addLine = [&](std::size_t end) {
        const std::string_view raw(text + start, end - start);
        const ProfileLine parsed = classify(raw);
        if (parsed.kind == ProfileLine::Kind::Section)
            m_firstSection.emplace(asciiLowerCase(parsed.name), m_lines.size());
        m_lines.push_back({raw, parsed.name, parsed.value, parsed.kind == ProfileLine::Kind::Section,
                           parsed.kind == ProfileLine::Kind::Entry});
    };
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        const bool crlf = c == '\r' && i + 1 < content.size() && text[i + 1] == '\n';
        // Only the first break found sets m_lineBreak; every line written back uses it.
        if (m_lineBreak.empty()) m_lineBreak = crlf ? "\r\n" : std::string(1, c);
        addLine(i);
        if (crlf) ++i;
        start = i + 1;
    }
    if (start < content.size()) addLine(content.size());
    // The first break found decides how the file is written back; a new file uses LF.
    if (m_lineBreak.empty()) m_lineBreak = "\n";
}

// Case-insensitive, through the lower-cased index built by the constructor; returns npos when
// absent.
std::size_t IniProfile::sectionHeader(std::string_view section) const {
    const auto found = m_firstSection.find(asciiLowerCase(section));
    return found == m_firstSection.end() ? npos : found->second;
}

// The index of the next header, whatever its name, or m_lines.size().
std::size_t IniProfile::sectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < m_lines.size() && !m_lines[i].section) ++i;
    return i;
}

bool IniProfile::hasSection(std::string_view section) const { return sectionHeader(section) != npos; }

std::string IniProfile::readString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
    const std::size_t header = m_oversized ? npos : sectionHeader(section);
    if (header == npos) return capValue(defaultValue);
    for (std::size_t i = header + 1; i < m_lines.size() && !m_lines[i].section; ++i)
        if (m_lines[i].entry && equalsIgnoreAsciiCase(m_lines[i].name, key)) return entryValue(m_lines[i].value);
    return capValue(defaultValue);
}

std::vector<std::pair<std::string, std::string>> IniProfile::readSection(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    const std::size_t header = m_oversized ? npos : sectionHeader(section);
    if (header == npos) return entries;
    std::unordered_set<std::string> names;
    for (std::size_t i = header + 1; i < m_lines.size() && !m_lines[i].section; ++i) {
        // The first entry of a name is the one a lookup by that name finds.
        if (m_lines[i].entry && names.insert(asciiLowerCase(m_lines[i].name)).second)
            entries.emplace_back(std::string(m_lines[i].name), entryValue(m_lines[i].value));
    }
    return entries;
}

// Returns the whole file rewritten with one entry set, in one of three ways. If the section is
// missing, it is appended at the end, after a blank line unless the file already ends in one. If
// the key exists, that line is replaced and keeps the key's original spelling. Otherwise the entry
// goes after the section's last entry, or straight after the header, so trailing comments and
// blank lines stay below it. Every line is re-emitted with m_lineBreak, so the result always ends
// with a break.
std::string IniProfile::withValue(std::string_view section, std::string_view key, std::string_view value) const {
    const std::string cleanKey = singleLine(key);
    const std::string cleanValue = singleLine(value);
    std::string out;
    auto append = [&](std::string_view line) {
        out += line;
        out += m_lineBreak;
    };
    auto appendLines = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) append(m_lines[i].raw);
    };
    const std::size_t header = sectionHeader(section);
    if (header == npos) {
        appendLines(0, m_lines.size());
        // Tests the original line, not its trimmed copy, so a last line of only blanks counts as
        // already blank.
        if (!m_lines.empty() && !trimProfile(m_lines.back().raw).empty()) append("");
        append("[" + singleLine(section) + "]");
        append(cleanKey + "=" + cleanValue);
        return out;
    }
    const std::size_t end = sectionEnd(header);
    std::size_t lastEntry = header;
    for (std::size_t i = header + 1; i < end; ++i) {
        if (!m_lines[i].entry) continue;
        if (equalsIgnoreAsciiCase(m_lines[i].name, cleanKey)) {
            appendLines(0, i);
            append(std::string(m_lines[i].name) + "=" + cleanValue);
            appendLines(i + 1, m_lines.size());
            return out;
        }
        lastEntry = i;
    }
    appendLines(0, lastEntry + 1);
    append(cleanKey + "=" + cleanValue);
    appendLines(lastEntry + 1, m_lines.size());
    return out;
}

// Drops every section of that name, duplicates included, and keeps the lines before the first
// header.
std::string IniProfile::withoutSection(std::string_view section) const {
    // One pass: a header of that name starts skipping, any other header stops it.
    std::string out;
    bool skipping = false;
    for (const Line& line : m_lines) {
        // A header line sets the flag before the skip test, so a matching header is dropped along
        // with its entries.
        if (line.section) skipping = equalsIgnoreAsciiCase(line.name, section);
        if (skipping) continue;
        out += line.raw;
        out += m_lineBreak;
    }
    return out;
}

// Each of these helpers parses the content afresh; callers that do several operations keep an
// IniProfile instead.
std::string profileReadString(Bytes content, std::string_view section, std::string_view key,
                              std::string_view defaultValue) {
    return IniProfile(content).readString(section, key, defaultValue);
}

std::vector<std::pair<std::string, std::string>> profileReadSection(Bytes content,
                                                                    std::string_view section) {
    return IniProfile(content).readSection(section);
}

std::string profileWithValue(Bytes content, std::string_view section, std::string_view key,
                             std::string_view value) {
    return IniProfile(content).withValue(section, key, value);
}

std::string profileWithoutSection(Bytes content, std::string_view section) {
    return IniProfile(content).withoutSection(section);
}

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

// Reads the file again on every call.
std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    // Anything unreadable or too large reads as empty.
    const FileReadResult read = readWholeFile(m_path, kMaxIniFileSize);
    return profileReadString(read.ok ? Bytes(read.bytes) : Bytes(), section, key, defaultValue);
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
    std::int32_t value = 0;
    // A missing key comes back as an empty string, which fails to parse, so the default is used.
    if (!parseIniInteger(readString(section, key, {}), value)) return defaultValue;
    return value;
}

std::vector<std::pair<std::string, std::string>> IniFile::readSection(
    std::string_view section) const {
    const FileReadResult read = readWholeFile(m_path, kMaxIniFileSize);
    return profileReadSection(read.ok ? Bytes(read.bytes) : Bytes(), section);
}

void IniFile::writeString(std::string_view section, std::string_view key,
                          std::string_view value) {
    // Each call is a full read, modify and replace of the file; IniFileUpdate batches several
    // changes into one replacement.
    IniFileUpdate update(m_path);
    update.writeString(section, key, value);
    update.commit();
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::eraseSection(std::string_view section) {
    IniFileUpdate update(m_path);
    update.eraseSection(section);
    update.commit();
}

IniFileUpdate::IniFileUpdate(std::string path) : m_path(std::move(path)) {
    // May throw when the file exists but cannot be read whole, before anything is changed.
    const std::vector<std::uint8_t> bytes = loadForWriting(m_path);
    m_content.assign(bytes.begin(), bytes.end());
}

void IniFileUpdate::writeString(std::string_view section, std::string_view key,
                                std::string_view value) {
    // Reparses the current text on each write, so writes see one another.
    m_content = profileWithValue(asBytes(m_content), section, key, value);
    m_changed = true;
}

void IniFileUpdate::writeInteger(std::string_view section, std::string_view key,
                                 std::int32_t value) {
    writeString(section, key, std::to_string(value));
}

void IniFileUpdate::eraseSection(std::string_view section) {
    const IniProfile profile(asBytes(m_content));
    // A missing section leaves the file as it is.
    if (!profile.hasSection(section)) return;
    m_content = profile.withoutSection(section);
    m_changed = true;
}

void IniFileUpdate::commit() {
    // Nothing is written when nothing changed; if save throws, m_changed stays true.
    if (!m_changed) return;
    save(m_path, m_content);
    m_changed = false;
}

// Uses looser rules than IniProfile. Control bytes are trimmed too, and a header counts only when
// the line ends with ']'. Sections of the same name merge into the first, entries before any
// header are dropped, and values are neither unquoted nor capped.
MemIniFile::MemIniFile(const std::vector<std::string>& lines) {
    // Section lookup by lower-cased name keeps a file of many sections linear to load.
    std::unordered_map<std::string, std::size_t> byName;
    std::size_t current = std::string::npos;
    for (const std::string& raw : lines) {
        const std::string_view line = trimControl(raw);
        if (line.empty() || line.front() == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string_view name = line.substr(1, line.size() - 2);
            // The lower-cased name maps to the section's index; a repeated header reuses the
            // existing section instead of adding one.
            const auto [it, added] = byName.emplace(asciiLowerCase(name), m_sections.size());
            if (added) m_sections.push_back({std::string(name), {}});
            current = it->second;
            continue;
        }
        if (current == std::string::npos) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        m_sections[current].entries.emplace_back(std::string(trimControl(line.substr(0, eq))),
                                                 std::string(trimControl(line.substr(eq + 1))));
    }
}

std::string MemIniFile::readString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
    for (const Section& s : m_sections) {
        if (!equalsIgnoreAsciiCase(s.name, section)) continue;
        for (const auto& [name, value] : s.entries) {
            if (equalsIgnoreAsciiCase(name, key)) return value;
        }
        // Section names are unique after loading, so the search ends at the first match.
        break;
    }
    return std::string(defaultValue);
}

bool MemIniFile::sectionExists(std::string_view section) const {
    for (const Section& s : m_sections) {
        if (equalsIgnoreAsciiCase(s.name, section)) return true;
    }
    return false;
}

}  // namespace tess
