/*
 * Turns the paths given to a batch command into an ordered list of modules to extract, plus the
 * paths that name nothing. Each given path is classified with fs::status. A folder contributes the
 * module files modulesIn finds in it, an existing file is added whatever its name, and anything
 * else is recorded as missing. The shared add step drops modules already planned and gives each
 * new one a module folder name not yet used in this run. Modules are planned in the order the
 * paths were given, and sorted within each folder.
 */
#include "extraction/batch_plan.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "extraction/name_routines.h"
#include "platform/file_queries.h"

namespace tess {

namespace {

namespace fs = std::filesystem;

// The module files of one folder, sorted; errors (unreadable folders) leave them out.
std::vector<std::string> modulesIn(const fs::path& folder, bool recursive) {
    // An error from the iterator's constructor or from increment ends the walk, but the entries
    // found before it are kept and returned.
    std::vector<std::string> found;
    std::error_code ec;
    auto consider = [&](const fs::directory_entry& entry) {
        std::error_code typeError;
        // With an error code, is_regular_file gives false on failure, so an entry whose type
        // cannot be read is skipped rather than thrown on.
        if (entry.is_regular_file(typeError) && IsModuleFileName(entry.path().filename().string()))
            found.push_back(entry.path().string());
    };
    if (recursive) {
        // skip_permission_denied makes the walk pass over subfolders it may not open, instead of
        // ending with an error there.
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) consider(*it);
    } else {
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) consider(*it);
    }
    // Sorted by the whole path string, so "b/x.dll" after "a/z.dll".
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

BatchPlan PlanBatch(const std::vector<std::string>& paths, bool recursive) {
    BatchPlan plan;
    std::set<std::string> seen;         // canonical paths already planned
    std::set<std::string> usedFolders;  // module folder names taken in this run
    auto add = [&](const std::string& path) {
        std::error_code ec;
        // Resolves ".", ".." and the links in the part that exists, so "dir/../x.dll" and "x.dll"
        // count as one module. When resolving fails, the path as passed is the key.
        const fs::path canonical = fs::weakly_canonical(path, ec);
        if (!seen.insert(ec ? path : canonical.string()).second) return;
        ModuleOutputNames names = OutputNamesOf(path);
        std::string folder = names.moduleFolder;
        // For three modules with the base name "app", the first keeps "app", the second tries "
        // (2)" and gets "app (2)", the third gets "app (3)".
        for (int n = 2; !usedFolders.insert(folder).second; ++n)
            folder = names.moduleFolder + " (" + std::to_string(n) + ")";
        names.moduleFolder = folder;
        plan.modules.push_back({path, std::move(names)});
    };
    for (const std::string& given : paths) {
        // Missing entries keep the text the user gave, not this converted path.
        const std::string path = typedPath(given);
        std::error_code ec;
        // fs::status follows links, so a link to a folder is listed as a folder. A status error
        // leaves a type that is neither folder nor existing, so the path lands in missing.
        const fs::file_status status = fs::status(path, ec);
        if (fs::is_directory(status)) {
            for (const std::string& module : modulesIn(path, recursive)) add(module);
        } else if (fs::exists(status)) {
            add(path);
        } else {
            plan.missing.push_back(given);
        }
    }
    return plan;
}

}  // namespace tess
