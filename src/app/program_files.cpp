/*
 * Finds the folder that holds the program's read-only files: the executable's folder when
 * vantrel.dll sits beside it, else the installed data folder reached from it by the relative path
 * the build recorded, else the executable's folder again.
 */
#include "app/program_files.h"

#include <filesystem>

#include "platform/file_queries.h"
#include "platform/known_folders.h"
#include "platform/paths.h"

#ifndef TESS_INSTALLED_DATA_FROM_BINARY
#error "the build defines TESS_INSTALLED_DATA_FROM_BINARY (see src/app/CMakeLists.txt)"
#endif

namespace tess {

const char* const kInstalledDataFromBinary = TESS_INSTALLED_DATA_FROM_BINARY;

std::string ProgramFilesFolder() {
    const std::string executableFolder = ExecutableFolder();
    if (fileExists(joinPath(executableFolder, "vantrel.dll"))) return executableFolder;
    if (!executableFolder.empty()) {
        // "/usr/bin/../share/tessarine" read as "/usr/share/tessarine" in messages.
        std::string installed =
            std::filesystem::path(joinPath(executableFolder, kInstalledDataFromBinary))
                .lexically_normal()
                .string();
        while (installed.size() > 1 && installed.back() == '/') installed.pop_back();
        // The loop above drops trailing slashes but keeps a lone "/". The installed folder is
        // taken only when it exists; otherwise the fallback below applies.
        if (folderExists(installed)) return installed;
    }
    return executableFolder;
}

}  // namespace tess
