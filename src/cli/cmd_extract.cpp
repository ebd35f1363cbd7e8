// tessarine-cli save-all, save-icons, save-group-icons and save-group-icon: the batch
// extraction of the main window for scripts, over many modules at once.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_commands.h"
#include "extraction/batch_plan.h"
#include "extraction/extraction_engine.h"
#include "extraction/run_budget.h"
#include "extraction/name_routines.h"
#include "platform/error.h"
#include "platform/file_queries.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "platform/stop_signals.h"
#include "resources/module_resources.h"

namespace tess::cli {

namespace {

// The help of a batch command: its usage line and summary, then this text.
constexpr const char* kBatchHelpBody =
    "Files go below the root folder:\n"
    "  BMP/<module>/<Module>_WxH_<depth>_N.bmp       bitmaps\n"
    "  PNG/<module>/<Module>_WxH_<depth>_N.png       PNG images\n"
    "  ICONS/<module>/WxH/<Module>_WxH_<depth>_N.ico icons, one folder per size\n"
    "  GROUPICONS/<module>/<Module>_GroupIcon_N.ico  group icons with all their frames\n"
    "where <module> is the file name up to its first dot. A FOLDER stands for the module\n"
    "files in it (.exe .dll .icl .bpl .ocx .scr .cpl). When two modules of one run share\n"
    "a name, the later one's folder gets \" (2)\", \" (3)\" … so nothing is overwritten.\n"
    "Resources that cannot be decoded are skipped and named on standard error.\n"
    "A run writes at most 64 times the bytes of the modules it reads plus 256 MiB (each\n"
    "module its own bytes' part and an even part of the 256 MiB), and skips group icons\n"
    "of more than 256 frames: a module made to fill the disk stops early, with the files\n"
    "written before it kept and counted.\n"
    "\n"
    "options:\n"
    "  --root DIR          the root folder (default: ~/Images/Extracted Images)\n"
    "  --recursive         take the modules of every folder below a FOLDER too\n"
    "  --jobs N            extract N modules at once (default: the number of cores)\n"
    "  --max-output MIB    let the run write up to MIB mebibytes in all instead (shared\n"
    "                      by the modules in proportion to their size)\n"
    "  --list              print each written file's path, in the order written\n"
    "  --quiet             no progress bar, no summary, no skipped-resource notes\n"
    "  --help              show this text\n"
    "\n"
    "exit status: 0 every module extracted, 1 some module could not be read or written\n"
    "(the others are still extracted), 2 usage error or a root that cannot be created\n";

// Printed to stdout for --help, and after the message of every usage error of save-group-icon.
constexpr const char* kGroupIconHelp =
    "usage: tessarine-cli save-group-icon MODULE INDEX OUTPUT.ico\n"
    "\n"
    "Writes group icon INDEX of MODULE (counted from 1, as the resource tree numbers\n"
    "them) to OUTPUT as one icon file with all its frames. Frames that cannot be\n"
    "decoded are left out and named on standard error.\n"
    "\n"
    "exit status: 0 written, 1 not a valid module or no such group icon (or no frame\n"
    "decodes), 2 usage error or OUTPUT cannot be written\n";

// The options of one batch command. jobs 0 means the core count, an empty root means the default
// destination, and an empty maxOutputMiB keeps the default limit.
struct BatchArgs {
    std::vector<std::string> paths;
    std::string root;
    bool recursive = false;
    bool list = false;
    bool quiet = false;
    bool help = false;
    unsigned jobs = 0;
    std::optional<std::uint64_t> maxOutputMiB;
};

// A decimal count of mebibytes from 1 to 2^40 (a petabyte).
std::optional<std::uint64_t> parseMebibytes(const std::string& text) {
    // Anything over 13 digits is refused before the loop, so value * 10 stays far below 2^64. The
    // bound 2^40 = 1099511627776 itself has 13 digits.
    if (text.empty() || text.size() > 13) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Zero is refused. For example, "1048576" passes, while "1099511627777" is one over 2^40 and
    // fails.
    if (value == 0 || value > (std::uint64_t{1} << 40)) return std::nullopt;
    return value;
}

// A decimal number from 1 to `max`, digits only.
std::optional<unsigned> parseNumber(const std::string& text, unsigned max) {
    unsigned value = 0;
    // The conversion must use up the whole text. Trailing text such as "4x" leaves end short, an
    // overflowing value comes back as an error, and a leading '+' is refused explicitly.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text[0] == '+' || error != std::errc() || end != text.data() + text.size() ||
        value == 0 || value > max)
        return std::nullopt;
    return value;
}

// The upper bound of --jobs, and so the largest thread count a run can ask for.
constexpr unsigned kMaxJobs = 9999;
// Group icons are numbered over every group icon type, as the resource tree numbers them;
// the engine numbers them with an int.
constexpr unsigned kMaxGroupIconNumber = std::numeric_limits<std::int32_t>::max();

// Walks the arguments once. On any error it prints the message and the full help to stderr and
// returns nullopt, which runBatch turns into exit status 2.
std::optional<BatchArgs> parseBatchArgs(const std::string& command, const Args& args,
                                        const std::string& help) {
    BatchArgs parsed;
    bool optionsEnded = false;
    auto usage = [&](const std::string& message) -> std::optional<BatchArgs> {
        std::fprintf(stderr, "tessarine-cli %s: %s\n%s", command.c_str(), message.c_str(),
                     help.c_str());
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is a path, not an option. After "--", every argument is a path, even one
        // starting with '-'.
        const bool option = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (option && (arg == "--help" || arg == "-h")) {
            parsed.help = true;
        } else if (option && (arg == "--root" || arg == "--jobs" || arg == "--max-output")) {
            // The value is always the next argument, even when it starts with '-', so "--root
            // --list" sets the root to "--list".
            if (i + 1 >= args.size()) return usage(arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "--root") {
                if (value.empty()) return usage("--root needs a folder");
                parsed.root = value;
            } else if (arg == "--max-output") {
                parsed.maxOutputMiB = parseMebibytes(value);
                if (!parsed.maxOutputMiB) return usage("--max-output takes a number of mebibytes from 1");
            } else {
                const auto jobs = parseNumber(value, kMaxJobs);
                if (!jobs) return usage("--jobs takes a number from 1 to " + std::to_string(kMaxJobs));
                parsed.jobs = *jobs;
            }
        } else if (option && arg == "--recursive") {
            parsed.recursive = true;
        } else if (option && arg == "--list") {
            parsed.list = true;
        } else if (option && arg == "--quiet") {
            parsed.quiet = true;
        } else if (option) {
            return usage("unknown option '" + arg + "'");
        } else {
            parsed.paths.push_back(arg);
        }
    }
    // --help alone is enough. Otherwise at least one path must be given.
    if (!parsed.help && parsed.paths.empty()) return usage("no module given");
    return parsed;
}

// A one-line progress bar on standard error, redrawn at most ten times a second.
class ProgressLine {
public:
    // The total is at least 1 so that draw never divides by zero. A run counted as 0 images still
    // draws a full bar at finish.
    ProgressLine(bool enabled, long total, std::size_t modules)
        : m_enabled(enabled), m_total(std::max(total, 1L)), m_modules(modules) {}

    void advance(std::size_t modulesDone, bool force = false) {
        // The count rises even when the bar is hidden or the redraw is skipped, so the next drawn
        // frame includes every step.
        const long done = ++m_done;
        if (!m_enabled) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        // Draws at most once per 100 ms unless forced. m_last is read and written only under the
        // mutex.
        if (!force && now - m_last < std::chrono::milliseconds(100)) return;
        m_last = now;
        // done is clamped to the total, so the bar never passes 100% when more items arrive than
        // the precount expected.
        draw(std::min(done, m_total), modulesDone);
    }

    void finish(std::size_t modulesDone) {
        if (!m_enabled) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        draw(m_total, modulesDone);
        std::fputc('\n', stderr);
    }

    // Standard error lines from other threads go through here so they do not land
    // inside the bar.
    void message(const std::string& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // "\r\033[K" moves to the start of the line and erases the bar, so the message prints on a
        // clean line. The next advance draws the bar again after it.
        if (m_enabled) std::fputs("\r\033[K", stderr);
        std::fputs(line.c_str(), stderr);
    }

private:
    void draw(long done, std::size_t modulesDone) {
        constexpr int kWidth = 30;
        // For example, 45 of 120 images gives 45*30/120 = 11 '#' and 19 '-', shown as 45*100/120 =
        // 37%.
        const int filled = static_cast<int>(done * kWidth / m_total);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(kWidth, '-');
        std::fprintf(stderr, "\r[%s] %3ld%%  %ld/%ld images  %zu/%zu modules", bar.c_str(),
                     done * 100 / m_total, done, m_total, modulesDone, m_modules);
        std::fflush(stderr);
    }

    const bool m_enabled;
    const long m_total;
    const std::size_t m_modules;
    // Atomic so that advance can count without taking the mutex. The mutex guards only drawing and
    // m_last.
    std::atomic<long> m_done{0};
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_last{};
};

// Shared by the three batch commands. It parses the arguments, makes sure the root exists, plans
// the modules, sizes one output budget, then runs a pool of workers that each claim the next
// module. It returns 2 for usage or root errors, the stop status after a signal, 1 when any path
// or module failed, and 0 otherwise.
int runBatch(const std::string& command, const char* summary, ExtractionKind kind,
             const Args& args) {
    const std::string help = "usage: tessarine-cli " + command + " MODULE|FOLDER... [options]\n\n" +
                             summary + "\n" + kBatchHelpBody;
    const auto parsed = parseBatchArgs(command, args, help);
    if (!parsed) return 2;
    if (parsed->help) {
        std::fputs(help.c_str(), stdout);
        return 0;
    }

    const std::string root =
        withTrailingSeparator(parsed->root.empty() ? DefaultDestinationRoot() : typedPath(parsed->root));
    if (!folderExists(root) && !createFolders(root)) {
        // errno is saved right after the failed create, before fprintf or systemErrorText can
        // change it.
        const int error = errno;
        std::fprintf(stderr, "tessarine-cli %s: cannot create the root folder \"%s\": %s\n",
                     command.c_str(), root.c_str(), systemErrorText(error).c_str());
        return 2;
    }

    // The plan holds the module entries to extract and, separately, the given paths that do not
    // exist.
    const BatchPlan plan = PlanBatch(parsed->paths, parsed->recursive);
    bool failed = false;
    for (const std::string& missing : plan.missing) {
        std::fprintf(stderr, "tessarine-cli %s: %s: no such file or folder\n", command.c_str(),
                     missing.c_str());
        // A missing path makes the exit status 1, but every module that was found still runs.
        failed = true;
    }
    // The bar shows only when stderr is a terminal and --quiet is not given.
    const bool showBar = !parsed->quiet && ::isatty(STDERR_FILENO) == 1;
    // The bar's total needs every module read once more; without a bar that is skipped.
    long total = 0;
    if (showBar)
        for (const PlannedModule& m : plan.modules) total += ExtractionTotal(TIEModuleResources(m.path), kind);
    ProgressLine progress(showBar, total, plan.modules.size());
    // One budget for every module of the run, sized by all of them before the first starts.
    RunLimits limits;
    // Mebibytes to bytes: 100 becomes 104857600. parseMebibytes caps the value at 2^40, so the
    // shift stays within 2^60.
    if (parsed->maxOutputMiB) limits.maxOutputBytes = *parsed->maxOutputMiB << 20;
    std::vector<std::uint64_t> moduleBytes;
    std::uint64_t inputBytes = 0;
    for (const PlannedModule& m : plan.modules) {
        // A negative size from FileSizeOf counts as 0 bytes, both in the module's own share and in
        // the run's input total.
        moduleBytes.push_back(static_cast<std::uint64_t>(std::max<std::int64_t>(FileSizeOf(m.path), 0)));
        inputBytes += moduleBytes.back();
    }
    // The run budget is sized once from all modules' bytes before any worker starts, so each share
    // below is drawn from the same total.
    RunBudget budget(limits, inputBytes);
    std::mutex outMutex;
    // next hands out module indices. modulesDone feeds both the bar and the stop summary.
    std::atomic<std::size_t> next{0}, modulesDone{0};
    std::atomic<long> filesWritten{0}, skippedCount{0};
    std::atomic<bool> anyFailed{false};

    // hardware_concurrency may return 0, so at least one core is assumed.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // No more threads than modules, and never fewer than one. For example, 8 cores and 3 modules
    // give 3 threads.
    const std::size_t jobs = std::min<std::size_t>(parsed->jobs ? parsed->jobs : cores,
                                                   std::max<std::size_t>(plan.modules.size(), 1));
    // Jobs left over when there are fewer modules than jobs work inside the modules.
    const std::size_t wanted = parsed->jobs ? parsed->jobs : cores;
    // For example, 8 wanted jobs and 3 modules give 8/3 = 2 workers inside each module. With 20
    // modules each gets 1.
    const int workersPerModule = static_cast<int>(std::max<std::size_t>(1, wanted / std::max<std::size_t>(plan.modules.size(), 1)));

    auto worker = [&] {
        // Each worker claims an index with an atomic increment, so every module is taken by one
        // worker only. A stop signal ends the loop before another module starts, but not one
        // already running.
        for (std::size_t i = next++; i < plan.modules.size() && stopSignal() == 0; i = next++) {
            const PlannedModule& module = plan.modules[i];
            ExtractionCallbacks callbacks;
            // Called from the module's worker threads one at a time.
            callbacks.fileWritten = [&](const std::string& file, const std::string&, ExtractedItem) {
                if (parsed->list) {
                    std::lock_guard<std::mutex> lock(outMutex);
                    std::fprintf(stdout, "%s\n", file.c_str());
                }
                progress.advance(modulesDone);
            };
            // A skipped item still moves the bar, since the precount included it.
            callbacks.itemSkipped = [&] { progress.advance(modulesDone); };
            // Lets the engine stop inside a module as soon as a signal arrives.
            callbacks.stopRequested = [] { return stopSignal() != 0; };
            // The report counts what the module wrote even when an error ended it.
            RunBudget share(budget, moduleBytes[i], plan.modules.size());
            const ExtractionReport report =
                ExtractModule(module.path, root, kind, callbacks, module.names, workersPerModule, &share);
            // Added even when the module ended with an error, so the summary counts every file
            // actually written.
            filesWritten += report.filesWritten;
            skippedCount += static_cast<long>(report.skipped.size());
            // An invalid module is reported even with --quiet and fails the run. Skip notes appear
            // only for valid modules and only without --quiet.
            if (!report.moduleValid) {
                progress.message("tessarine-cli " + command + ": " + module.path + ": not a valid module\n");
                anyFailed = true;
            } else if (!parsed->quiet) {
                for (const SkippedItem& s : report.skipped)
                    progress.message("tessarine-cli " + command + ": " + module.path + ": skipped " +
                                     s.what + " (" + s.reason + ")\n");
            }
            // A module error fails the run. Its message is left out only when a stop signal caused
            // it.
            if (!report.error.empty()) {
                // After a stop signal the file being written was dropped on purpose; the
                // summary says the run was stopped.
                if (stopSignal() == 0)
                    progress.message("tessarine-cli " + command + ": " + module.path + ": " + report.error + "\n");
                anyFailed = true;
            }
            // Counted after the module's messages, so the bar and the summary show it as finished.
            ++modulesDone;
        }
    };
    std::vector<std::thread> threads;
    // Starts jobs - 1 extra threads. The calling thread then works as the last worker.
    for (std::size_t j = 1; j < jobs; ++j) threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads) t.join();
    // Written file names reach stdout before the bar's last line and the summary go to stderr.
    std::fflush(stdout);
    progress.finish(modulesDone);
    // Read once here, so the summary and the exit status agree on the signal.
    const int stoppedBy = stopSignal();
    if (!parsed->quiet) {
        const long files = filesWritten.load(), skipped = skippedCount.load();
        if (stoppedBy != 0)
            std::fprintf(stderr, "Stopped by %s after %zu of %zu modules: ", stopSignalName(stoppedBy),
                         modulesDone.load(), plan.modules.size());
        // The module count is every planned module, including those a stop left undone.
        std::fprintf(stderr, "%ld file%s written from %zu module%s below %s", files,
                     files == 1 ? "" : "s", plan.modules.size(), plan.modules.size() == 1 ? "" : "s",
                     root.c_str());
        if (skipped > 0) std::fprintf(stderr, "; %ld resource%s skipped", skipped, skipped == 1 ? "" : "s");
        std::fputc('\n', stderr);
    }
    // A stop signal decides the exit status ahead of any failure.
    if (stoppedBy != 0) return stopExitStatus(stoppedBy);
    return failed || anyFailed ? 1 : 0;
}

}  // namespace

// Extracts every bitmap, PNG image, icon and group icon of each given module.
int runSaveAll(const Args& args) {
    return runBatch("save-all", "Saves every bitmap, PNG image, icon and group icon of each module.",
                    ExtractionKind::All, args);
}

int runSaveIcons(const Args& args) {
    return runBatch("save-icons", "Saves every icon of each module, one file per icon.",
                    ExtractionKind::Icons, args);
}

int runSaveGroupIcons(const Args& args) {
    return runBatch("save-group-icons",
                    "Saves every group icon of each module as one multi-frame icon file.",
                    ExtractionKind::GroupIcons, args);
}

// Takes MODULE INDEX OUTPUT by position, with only --help and "--" as options. It checks the
// output name, the module and the index before writing anything. It returns 0 for one file
// written, 1 when the module, the group icon or every frame is missing, and 2 for usage or write
// errors.
int runSaveGroupIcon(const Args& args) {
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            std::fputs(kGroupIconHelp, stdout);
            return 0;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "tessarine-cli save-group-icon: unknown option '%s'\n%s", arg.c_str(),
                         kGroupIconHelp);
            return 2;
        } else {
            positional.push_back(arg);
        }
    }
    // INDEX is parsed only when exactly three positionals are given. "0", "3x" or "+3" give no
    // index and the usage message.
    const std::optional<unsigned> index = positional.size() == 3 ? parseNumber(positional[1], kMaxGroupIconNumber) : std::nullopt;
    if (!index) {
        std::fprintf(stderr, "tessarine-cli save-group-icon: %s\n%s",
                     positional.size() == 3 ? "INDEX is a number from 1" : "MODULE INDEX OUTPUT expected",
                     kGroupIconHelp);
        return 2;
    }
    // An OUTPUT that names another format is refused rather than converted: a group icon
    // holds several frames and the other formats one picture, so a conversion would have
    // to pick a frame for the user, and the name may be a slip of the fingers. `convert`
    // turns the written icon into another format with the frame chosen explicitly.
    if (!IsIconFileName(positional[2])) {
        std::fprintf(stderr,
                     "tessarine-cli save-group-icon: %s: OUTPUT must end in .ico, a group icon is "
                     "written only as an icon file (use 'convert' on it for another format)\n%s",
                     positional[2].c_str(), kGroupIconHelp);
        return 2;
    }
    // Both the module and OUTPUT go through typedPath before use.
    const std::string module = typedPath(positional[0]);
    const TIEModuleResources reader(module);
    if (!reader.IsValid()) {
        std::fprintf(stderr, "tessarine-cli save-group-icon: %s: not a valid module\n", positional[0].c_str());
        return 1;
    }
    // The index was bounded by INT32_MAX, so the cast to int keeps its value.
    const auto group = GroupIconByNumber(reader, static_cast<int>(*index));
    if (!group) {
        std::fprintf(stderr, "tessarine-cli save-group-icon: %s has no group icon %u\n",
                     positional[0].c_str(), *index);
        return 1;
    }
    // Default limits, with the budget sized by the module's byte size. A negative size counts as
    // 0.
    RunBudget budget(RunLimits{}, static_cast<std::uint64_t>(std::max<std::int64_t>(FileSizeOf(module), 0)));
    const ExtractionReport report = SaveGroupIcon(reader, *group, typedPath(positional[2]), budget);
    for (const SkippedItem& s : report.skipped)
        std::fprintf(stderr, "tessarine-cli save-group-icon: skipped %s (%s)\n", s.what.c_str(), s.reason.c_str());
    // Checked before the error, so a stopped write exits with the stop status rather than 2.
    if (const int signal = stopSignal()) {
        if (report.filesWritten == 0)
            std::fprintf(stderr, "tessarine-cli save-group-icon: stopped by %s; \"%s\" was not written\n",
                         stopSignalName(signal), positional[2].c_str());
        return stopExitStatus(signal);
    }
    if (!report.error.empty()) {
        std::fprintf(stderr, "tessarine-cli save-group-icon: %s\n", report.error.c_str());
        return 2;
    }
    // No error and no file written, for example when no frame decodes, gives 1.
    return report.filesWritten == 1 ? 0 : 1;
}

}  // namespace tess::cli
