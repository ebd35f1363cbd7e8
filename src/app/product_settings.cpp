// The product-settings file.
#include "app/product_settings.h"

#include "app/globals.h"
#include "app/util_funcs.h"
#include "platform/error.h"
#include "platform/file_queries.h"

namespace tess {

namespace {
// Every key read in this file comes from this one section.
constexpr const char* kSystemSection = "SYSTEM";
}  // namespace

// Reads the whole file, capped at kMaxProductSettingsSize, and splits it into lines in stored form
// before inverting each one. A read failure throws Error naming the path and the system's text.
// Each call reads the file again.
MemIniFile readProductSettings(const std::string& path) {
    const FileReadResult file = readWholeFile(path, kMaxProductSettingsSize);
    if (!file.ok) {
        throw Error("Cannot open file \"" + path + "\". " + systemErrorText(file.errorCode));
    }
    std::vector<std::string> lines = splitLines(file.bytes);
    for (std::string& line : lines) {
        // Line breaks are found before inversion, so they are matched as stored, not as inverted
        // bytes.
        line = InvertText(line);
        // An inverted 0xFF is a NUL, which ends the line's text.
        const std::size_t nul = line.find('\0');
        if (nul != std::string::npos) line.resize(nul);
    }
    return MemIniFile(lines);
}

std::string readApplicationTitle(const std::string& path) {
    // Parses the whole file just to get the one Name key.
    return readProductSettings(path).readString(kSystemSection, "Name");
}

// Reads the file once and overwrites each of these GlobalVars fields with the value its key holds
// in the SYSTEM section.
void ReadProductInfo(const std::string& path) {
    const MemIniFile ini = readProductSettings(path);
    TGlobalVars& g = GlobalVars;
    g.Version = ini.readString(kSystemSection, "Version");
    g.RightsHolder = ini.readString(kSystemSection, "Copyright");
    g.SkinName = ini.readString(kSystemSection, "SkinName");
    g.HelpContectLink = ini.readString(kSystemSection, "HelpContectLink");
    g.HelpHowTosTutorialVideosLink = ini.readString(kSystemSection, "HelpHowTosTutorialVideosLink");
    g.HelpHomePageLink = ini.readString(kSystemSection, "HelpHomePageLink");
    g.HelpMoreFreeToolsLink = ini.readString(kSystemSection, "HelpMoreFreeToolsLink");
    g.HelpCheckForUpdatesLink = ini.readString(kSystemSection, "HelpCheckForUpdatesLink");
    g.HelpSupportLink = ini.readString(kSystemSection, "HelpSupportLink");
}

}  // namespace tess
