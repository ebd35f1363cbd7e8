/*
 * Resolves a child folder by name without regard to ASCII case: the exact joined path is tried
 * first, and only then is the parent listed once, entry by entry. groupIconFolderFor chains two
 * such lookups (root, then "GROUPICONS", then the capitalised module name) and returns "" as soon
 * as either step finds nothing.
 */
#include "viewer/viewer_folders.h"

#include <filesystem>
#include <system_error>

#include "extraction/name_routines.h"
#include "platform/file_queries.h"
#include "platform/known_folders.h"
#include "platform/paths.h"

namespace tess {

std::string findChildFolderIgnoringCase(std::string_view parent, std::string_view name) {
    if (parent.empty() || name.empty()) return {};
    const std::string exact = joinPath(parent, name);
    // The exact spelling wins without listing the parent, so a folder holding both "Shell32" and
    // "shell32" gives the one asked for.
    if (folderExists(exact)) return exact;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(fs::path(std::string(parent)), ec);
    if (ec) return {};
    std::string best;
    // A failed step ends the scan but keeps any match found so far.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string entry = it->path().filename().string();
        if (!equalsIgnoreAsciiCase(entry, name)) continue;
        std::error_code kind;
        // is_directory follows symbolic links; an entry whose kind cannot be read is skipped.
        if (!fs::is_directory(it->path(), kind)) continue;
        // Keeps the byte-wise smallest match, e.g. "Shell32" over "shell32" since 'S' sorts before
        // 's'.
        if (best.empty() || entry < best) best = entry;
    }
    return best.empty() ? std::string() : joinPath(parent, best);
}

std::string groupIconFolderFor(std::string_view modulePath) {
    const std::string category = findChildFolderIgnoringCase(
        withoutTrailingSeparator(DefaultDestinationRoot()), "GROUPICONS");
    if (category.empty()) return {};
    return findChildFolderIgnoringCase(category, CapitalizeWords(ModuleBaseName(modulePath)));
}

}  // namespace tess
