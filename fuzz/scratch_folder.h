// A scratch folder for a fuzz target's files, one per run: in memory under /dev/shm when it
// is writable (a disk file would be written back on every close), else in the temporary
// folder; removed with its contents at exit. The path ends with "/".
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tess::fuzz {

inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        const std::filesystem::path base =
            ::access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
        std::string pattern = (base / "tess-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern + "/";
    }();
    static const bool removeAtExit = (std::atexit([] {
                                          std::error_code ignored;
                                          std::filesystem::remove_all(folder, ignored);
                                      }),
                                      true);
    (void)removeAtExit;
    return folder;
}

}  // namespace tess::fuzz
