// Texts of the about box: caption, version line, rights line and legal notice, and the
// current year. Plain functions; nothing here fails.
#pragma once

#include <string>
#include <string_view>

namespace tess {

// "About %s" with the application title.
std::string aboutCaption(std::string_view appTitle);
// "Version %s" with the version; an empty version gives "Version ".
std::string aboutVersionLine(std::string_view version);
// The rights line: the years from the first year of the rights (2026) to the current
// year, and the rights holder.
std::string aboutRightsLine(int currentYear, std::string_view rightsHolder);
// The fixed legal notice about copying and distributing the program.
std::string aboutLegalNotice();

// The year of the system date, in local time.
int currentLocalYear();

}  // namespace tess
