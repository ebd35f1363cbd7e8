#include "viewer/viewer_settings.h"

#include "platform/error.h"
#include "platform/ini_file.h"
#include "platform/known_folders.h"
#include "platform/paths.h"

namespace tess {

namespace {
constexpr char kSection[] = "ViewIcons";
}  // namespace

std::string viewerSettingsFolder() {
    return joinPath(AppDataFolder(), "Tessarine");
}

std::string viewerSettingsFile() {
    return joinPath(viewerSettingsFolder(), "ViewIcons.ini");
}

std::string defaultViewerStartupFolder() {
    // Many Linux accounts have no desktop folder (minimal installs, servers, some desktop
    // environments): the viewer then starts in the home folder rather than refusing to
    // open with "Could not find Desktop folder location.".
    try {
        return withoutTrailingSeparator(DesktopFolder());
    } catch (const Error&) {
        return HomeFolder();
    }
}

ViewerSettings readViewerSettings(const std::string& fileName, std::int32_t openingWidth) {
    const IniFile ini(fileName);
    ViewerSettings s;
    s.width = openingWidth;
    s.left = ini.readInteger(kSection, "Left", s.left);
    s.top = ini.readInteger(kSection, "Top", s.top);
    s.width = ini.readInteger(kSection, "Width", s.width);
    s.height = ini.readInteger(kSection, "Height", s.height);
    s.state = ini.readInteger(kSection, "State", s.state);
    // The desktop is looked up only when the key is absent, so a missing desktop folder
    // does not stop a viewer that has its folder stored.
    constexpr char kAbsent[] = "\x01";
    s.startupFolder = ini.readString(kSection, "StartupFolder", kAbsent);
    if (s.startupFolder == kAbsent) s.startupFolder = defaultViewerStartupFolder();
    return s;
}

void writeViewerSettings(const std::string& fileName, const ViewerSettings& s) {
    // One replacement of the file for the whole save.
    IniFileUpdate ini(fileName);
    ini.writeInteger(kSection, "Left", s.left);
    ini.writeInteger(kSection, "Top", s.top);
    ini.writeInteger(kSection, "Width", s.width);
    ini.writeInteger(kSection, "Height", s.height);
    ini.writeInteger(kSection, "State", s.state);
    ini.writeString(kSection, "StartupFolder", s.startupFolder);
    ini.commit();
}

}  // namespace tess
