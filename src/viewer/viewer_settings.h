// The icon viewer's settings file ViewIcons.ini (section "ViewIcons"): window bounds,
// window state and the folder the tree opens at.
//
// Trust: the file may hold anything; values that are missing or not integers read as
// the defaults (IniFile's rules). Writing raises tess::Error("Unable to write to <file>").
// The desktop folder, the default start folder, raises tess::Error when it is missing.
#pragma once

#include <cstdint>
#include <string>

namespace tess {

struct ViewerSettings {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 940;
    std::int32_t height = 475;
    std::int32_t state = 0;  // 0 normal, 1 minimised, 2 maximised
    std::string startupFolder;
};

// The folder holding both settings files: AppDataFolder() then "Tessarine".
std::string viewerSettingsFolder();
// viewerSettingsFolder() then "ViewIcons.ini".
std::string viewerSettingsFile();

// The desktop folder (DesktopFolder()) without its trailing separator.
std::string defaultViewerStartupFolder();

// Reads every key; a missing "Width" reads as `openingWidth`, a missing "StartupFolder" as
// defaultViewerStartupFolder(), which is only looked up then.
ViewerSettings readViewerSettings(const std::string& fileName,
                                  std::int32_t openingWidth = ViewerSettings{}.width);
// Writes the six keys in table order, each straight to the file.
void writeViewerSettings(const std::string& fileName, const ViewerSettings& settings);

}  // namespace tess
