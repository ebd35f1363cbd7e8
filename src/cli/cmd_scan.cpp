// tessarine-cli scan: one JSON line per module or icon file, printed as results arrive.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_commands.h"
#include "cli/json_lines.h"
#include "extraction/scan_runner.h"
#include "platform/file_queries.h"

namespace tess::cli {

namespace {

// Printed on stdout for --help and after every usage error on stderr.
constexpr const char* kScanHelp =
    "usage: tessarine-cli scan PATH... [--recursive] [--files-from FILE|-] [-0]\n"
    "\n"
    "Prints one JSON object per module or icon file, a line each, as the results\n"
    "arrive (JSON Lines):\n"
    "  {\"path\": ..., \"kind\": \"module\"|\"icon\", \"valid\": true|false,\n"
    "   \"error\": ... (when not valid), \"counts\": {the nine keys of stats --json},\n"
    "   \"groupIcons\": [{\"name\": \"1\" or the text name,\n"
    "                   \"frames\": [{\"width\", \"height\", \"bits\", \"png\"}],\n"
    "                   \"pixels\": SHA-256 of the largest frame's RGBA or null}],\n"
    "   \"appIcon\": 0 or null}\n"
    "A path that is not valid UTF-8 has each invalid byte replaced by U+FFFD in \"path\",\n"
    "and its exact bytes in \"pathBytes\" (bytes outside printable ASCII, and '%', as %XX).\n"
    "An icon file (.ico) counts as one group icon of its frames. A FOLDER stands for its\n"
    "module and .ico files; any other PATH is scanned whatever its name. Files are scanned\n"
    "on every core; a file that cannot be read gives its line with \"valid\": false.\n"
    "\n"
    "options:\n"
    "  --recursive        take the files of every folder below a FOLDER too\n"
    "  --files-from FILE  read more paths from FILE, one a line ('-': standard input)\n"
    "  -0                 paths in FILE end with a NUL byte instead (find -print0)\n"
    "  --help             show this text\n"
    "\n"
    "exit status: 0 every file valid, 1 some file not valid (its line says why), 2 usage\n"
    "error, a list that cannot be read, or output that cannot be written\n";

// Paths longer than this in a list are cut (the file then cannot be opened, and its line
// says so); a list without separators cannot fill the memory.
constexpr std::size_t kMaxListedPath = 65536;

// Reads the paths of a --files-from list one at a time.
class PathList {
  public:
    // owned says whether the destructor closes the stream. runScan passes false for stdin, which
    // must stay open.
    PathList(std::FILE* file, bool owned, char separator)
        : m_file(file), m_owned(owned), m_separator(separator) {}
    ~PathList() {
        if (m_owned) std::fclose(m_file);
    }
    // A copy would fclose the same stream a second time.
    PathList(const PathList&) = delete;
    PathList& operator=(const PathList&) = delete;

    // The next non-empty path, or nothing at the end of the list.
    std::optional<std::string> next() {
        std::string path;
        for (;;) {
            const int c = std::getc(m_file);
            // Records errno only when the stream reports an error, not at a plain end. A last path
            // with no separator after it is still returned: "a\nb" yields "a", "b", then nothing.
            if (c == EOF) {
                if (std::ferror(m_file)) m_readError = errno;
                if (path.empty()) return std::nullopt;
                return path;
            }
            // Empty entries are skipped, so "a\n\nb" gives two paths. With -0 the separator is
            // '\0'.
            if (static_cast<char>(c) == m_separator) {
                if (path.empty()) continue;
                return path;
            }
            // Bytes past the limit are dropped, but reading goes on to the separator, so the next
            // path still starts in the right place.
            if (path.size() < kMaxListedPath) path += static_cast<char>(c);
        }
    }
    // Stays 0 unless a read failed. runScan checks it only after the whole scan.
    int readError() const { return m_readError; }

  private:
    std::FILE* m_file;
    bool m_owned;
    char m_separator;
    int m_readError = 0;
};

// Opens a list file: a regular file or a pipe (a process substitution), opened without
// blocking and then read normally; nothing else.
std::FILE* openList(const std::string& name, int& error) {
    // O_NONBLOCK keeps the open from waiting on a FIFO or device. O_CLOEXEC keeps the descriptor
    // out of any executed child.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat status {};
    // Anything but a regular file or a FIFO is refused with EINVAL, which runScan prints through
    // systemErrorText.
    if (::fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode))) {
        ::close(fd);
        error = EINVAL;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the stream owns fd. On failure errno is saved before close, which could change
    // it.
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        error = errno;
        ::close(fd);
    }
    return file;
}

}  // namespace

int runScan(const Args& args) {
    auto usage = [](const std::string& message) {
        std::fprintf(stderr, "tessarine-cli scan: %s\n%s", message.c_str(), kScanHelp);
        return 2;
    };
    std::vector<std::string> paths;
    std::optional<std::string> listName;
    bool nulSeparated = false;
    ScanOptions options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Empty arguments, a lone "-" and everything after "--" are paths. Here "-" is a path, not
        // standard input; only --files-from gives it that meaning.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            paths.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kScanHelp, stdout);
            return 0;
        } else if (arg == "--recursive") {
            options.recursive = true;
        } else if (arg == "-0") {
            nulSeparated = true;
        } else if (arg == "--files-from") {
            if (i + 1 >= args.size()) return usage("--files-from needs a value");
            if (listName) return usage("--files-from given twice");
            // The value is taken verbatim even when it starts with '-', which is how "--files-from
            // -" selects standard input.
            listName = args[++i];
        } else {
            return usage("unknown option '" + arg + "'");
        }
    }
    if (paths.empty() && !listName) return usage("no path given");
    if (nulSeparated && !listName) return usage("-0 needs --files-from");

    std::unique_ptr<PathList> list;
    if (listName) {
        int error = 0;
        // Standard input is used as it is, with no type check, and is marked not owned below so it
        // is never closed.
        std::FILE* file = *listName == "-" ? stdin : openList(*listName, error);
        if (file == nullptr) {
            std::fprintf(stderr, "tessarine-cli scan: %s: %s\n", listName->c_str(),
                         systemErrorText(error).c_str());
            return 2;
        }
        list = std::make_unique<PathList>(file, *listName != "-", nulSeparated ? '\0' : '\n');
    }

    // Command-line paths come first, in order, then list entries, then nothing. The lambda keeps
    // this index and the list by reference, and both outlive the ScanPaths call.
    std::size_t argument = 0;
    const NextScanPath next = [&]() -> std::optional<std::string> {
        if (argument < paths.size()) return paths[argument++];
        if (list) return list->next();
        return std::nullopt;
    };
    // A closed or full standard output ends the scan: nobody reads the lines any more.
    std::atomic<bool> outputFailed{false};
    // The scanner gets the address of the flag the output callback sets.
    options.stop = &outputFailed;
    // Each record becomes one line, written and flushed at once so it appears as it arrives. A
    // short write or failed flush sets the flag.
    const ScanSummary summary = ScanPaths(next, options, [&](const ScanRecord& record) {
        const std::string line = ScanRecordLine(record) + "\n";
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
            std::fflush(stdout) != 0)
            outputFailed = true;
    });
    // A list read error outranks everything else: paths read before it were already scanned and
    // printed, but the status is 2.
    if (list && list->readError() != 0) {
        std::fprintf(stderr, "tessarine-cli scan: %s: %s\n", listName->c_str(),
                     systemErrorText(list->readError()).c_str());
        return 2;
    }
    if (outputFailed) return 2;
    // Reached only with the list and the output intact: 1 if any record was invalid, else 0.
    return summary.invalid > 0 ? 1 : 0;
}

}  // namespace tess::cli
