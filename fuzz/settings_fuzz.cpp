// Fuzzes the settings readers: profile-file lookups and rewrites, INI integers, and the
// inverted product-settings lines read through MemIniFile.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/product_settings.h"
#include "app/util_funcs.h"
#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tess::Bytes content(data, size);

    // The file is parsed once; every lookup and rewrite of it works on that parse.
    const tess::IniProfile profile(content);
    const std::string left = profile.readString("Form Main", "Left", "0");
    std::int32_t value = 0;
    (void)tess::parseIniInteger(left, value);
    (void)profile.readString("DestinationFolders", "0", "");

    // A value written is read back unchanged, whatever else the file holds.
    const std::string rewritten = profile.withValue("Form Main", "Left", "1079");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(rewritten.data());
    if (tess::IniProfile({bytes, rewritten.size()}).readString("form main", "LEFT", "") != "1079") {
        std::abort();
    }
    // A section read whole gives each key once, with the value a lookup of it gives, and
    // the one-call form agrees with the parsed profile.
    const auto entries = profile.readSection("Form Main");
    for (const auto& [key, found] : entries)
        if (profile.readString("Form Main", key, "\x01" "absent") != found) std::abort();
    if (!entries.empty() &&
        tess::profileReadString(content, "Form Main", entries.front().first, "\x01" "absent") != entries.front().second)
        std::abort();

    const std::string erased = profile.withoutSection("Form Main");
    const auto* erasedBytes = reinterpret_cast<const std::uint8_t*>(erased.data());
    if (tess::IniProfile({erasedBytes, erased.size()}).readString("Form Main", "Left", "none") != "none") {
        std::abort();
    }

    std::vector<std::string> lines = tess::splitLines(content);
    for (std::string& line : lines) line = tess::InvertText(line);
    const tess::MemIniFile ini(lines);
    (void)ini.readString("SYSTEM", "Name");
    (void)ini.readString("SYSTEM", "HelpHomePageLink");
    (void)ini.sectionExists("SYSTEM");
    return 0;
}
