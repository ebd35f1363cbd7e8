/*
 * Provides throwaway folders and whole-file helpers for tests, plus runWithFileSizeLimit. That
 * function forks, so the file-size limit and the ignored SIGXFSZ apply only to the child that runs
 * body, while the parent waits for its status. TempDir makes its folder at construction and
 * removes it in the destructor; the free functions share no state.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tess::test {

TempDir::TempDir() {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "tess-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder below " + base.string());
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;  // a destructor must not throw; a leftover folder is harmless
    std::filesystem::remove_all(m_path, ec);
}

void writeFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    // trunc drops any earlier content, so a shorter write leaves no old tail behind.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A single check after writing catches both a failed open and a failed write, since either
    // leaves the stream failed.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void writeFile(const std::filesystem::path& file, std::string_view text) {
    writeFile(file, std::span<const std::uint8_t>(
                        reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    // istreambuf_iterator copies every byte, whitespace included, up to end of file.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator yields entries in no set order, so sorting makes results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

int runWithFileSizeLimit(std::uint64_t limit, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        // 254 reports that the limit could not be set, and 252 below reports that body threw, both
        // read by the parent as exit statuses.
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(254);
        int status = 253;
        try {
            status = body();
        } catch (...) {
            status = 252;
        }
        ::_exit(status & 0xFF);
    }
    int status = 0;
    // Retries when a signal interrupts the wait.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    // A child killed by signal 9 gives 265, which is above any exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
}

std::set<std::string> filesBelow(const std::filesystem::path& root) {
    std::set<std::string> files;
    // A missing root yields an empty set instead of the exception the iterator would throw.
    if (!std::filesystem::exists(root)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.insert(std::filesystem::relative(entry.path(), root).string());
    return files;
}

}  // namespace tess::test
