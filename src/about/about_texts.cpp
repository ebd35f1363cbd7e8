#include "about/about_texts.h"

#include <ctime>

namespace tess {

namespace {
// The year the rights in the program began. In that year itself the line names it once
// rather than as a range of one year.
constexpr int kFirstRightsYear = 2026;
}  // namespace

std::string aboutCaption(std::string_view appTitle) {
    return "About " + std::string(appTitle);
}

std::string aboutVersionLine(std::string_view version) {
    return "Version " + std::string(version);
}

std::string aboutRightsLine(int currentYear, std::string_view rightsHolder) {
    const std::string years = currentYear > kFirstRightsYear ? std::to_string(kFirstRightsYear) +
                                                                   "-" + std::to_string(currentYear)
                                                             : std::to_string(currentYear);
    return "Copyright \xC2\xA9 " + years + " " + std::string(rightsHolder) +
           ". All rights reserved.";
}

std::string aboutLegalNotice() {
    return "This program is protected by copyright law. You may use it freely, but you may "
           "not sell it, or copy or distribute changed versions of it, without the written "
           "permission of the rights holder.";
}

int currentLocalYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 1970;
    return local.tm_year + 1900;
}

}  // namespace tess
