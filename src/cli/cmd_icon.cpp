// tessarine-cli icon: a program's icon as PNG files, an .ico file or a hicolor tree, from a
// module, an icon file or the best candidate of a folder.
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/json_lines.h"
#include "extraction/icon_export.h"
#include "extraction/icon_ranking.h"
#include "platform/file_queries.h"

namespace tess::cli {

namespace {

constexpr const char* kIconHelp =
    "usage: tessarine-cli icon INPUT [--size N]... (-o OUT.png | --ico OUT.ico |\n"
    "                          --hicolor DIR --name NAME) [--list]\n"
    "\n"
    "Writes the icon of a program for a desktop. INPUT is a module (its application\n"
    "icon: the first group icon), an icon file (.ico), or a folder: then every module\n"
    "and .ico file below it is a candidate, ranked by the longer side of its largest\n"
    "frame, then that frame's colour depth, then a program (.exe) before an icon file\n"
    "before a library, then how closely the file's name matches the folder's, and the\n"
    "best one is taken. The frame written for a size is the one that serves it best\n"
    "(the smallest frame at least that large, else the largest), scaled down to fit,\n"
    "never up.\n"
    "\n"
    "options:\n"
    "  -o OUT.png        write one PNG of the frame for --size (default 256)\n"
    "  --ico OUT.ico     write the icon with all its frames as an icon file\n"
    "  --hicolor DIR     write DIR/NxN/apps/NAME.png for each of 16 24 32 48 64 128\n"
    "                    256 up to the largest frame, or for each --size given\n"
    "  --name NAME       the icon name for --hicolor (a desktop entry's Icon=NAME)\n"
    "  --size N          a size in pixels, 1 to 4096; may be given more than once\n"
    "                    for --hicolor\n"
    "  --list            print the candidates, best first, as JSON Lines (path,\n"
    "                    group, largestFrame, bits, kind, nameMatch, score) and\n"
    "                    write nothing\n"
    "  --help            show this text\n"
    "\n"
    "Every file is written under a temporary name and renamed into place.\n"
    "\n"
    "exit status: 0 written (or listed), 1 no icon found (nothing written), 2 usage\n"
    "error, an INPUT that does not exist, or an output that cannot be written\n";

// The upper bound of --size, matching the help text.
constexpr int kMaxIconSize = 4096;

struct IconArgs {
    std::string input;
    std::vector<int> sizes;
    std::optional<std::string> png, ico, hicolor, name;
    bool list = false;
};

// The four-digit limit is checked first, so stoi cannot overflow or throw. "0" and "5000" then
// fail the range check.
std::optional<int> parseSize(const std::string& text) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < 1 || value > kMaxIconSize) return std::nullopt;
    return value;
}

int usage(const std::string& message) {
    std::fprintf(stderr, "tessarine-cli icon: %s\n%s", message.c_str(), kIconHelp);
    return 2;
}

// Maps an export outcome to an exit status: Written gives 0, NoIcon gives 1 and any other outcome
// gives 2. The message is printed for every outcome but Written.
int report(const IconExportResult& result) {
    if (result.outcome == IconOutcome::Written) return 0;
    std::fprintf(stderr, "tessarine-cli icon: %s\n", result.message.c_str());
    return result.outcome == IconOutcome::NoIcon ? 1 : 2;
}

// Called only when exactly one output is set. -o uses the first --size or kDefaultIconPngSize, and
// --hicolor gets the sizes as given, possibly none.
IconExportResult writeOutputs(const IconInput& input, const IconArgs& a) {
    if (a.png)
        return input.writePng(a.sizes.empty() ? kDefaultIconPngSize : a.sizes.front(), *a.png);
    if (a.ico) return input.writeIco(*a.ico);
    return input.writeHicolor(*a.hicolor, *a.name, a.sizes);
}

}  // namespace

int runIcon(const Args& args) {
    IconArgs a;
    bool haveInput = false, optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Stores the next argument in target and returns 0. A missing value or a repeated option
        // returns the usage status 2 instead.
        auto value = [&](std::optional<std::string>& target) {
            if (i + 1 >= args.size()) return usage(arg + " needs a value");
            if (target) return usage(arg + " given twice");
            target = args[++i];
            return 0;
        };
        // An empty argument or one not starting with '-' is the INPUT. So a lone "-" is refused
        // here as an unknown option, unlike in the batch commands.
        if (optionsEnded || arg.empty() || arg[0] != '-') {
            if (haveInput) return usage("more than one INPUT given");
            a.input = arg;
            haveInput = true;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kIconHelp, stdout);
            return 0;
        } else if (arg == "--list") {
            a.list = true;
        } else if (arg == "--size") {
            if (i + 1 >= args.size()) return usage("--size needs a value");
            // A --size that is not a plain number from 1 to 4096 is refused with the text that was
            // given.
            const std::optional<int> size = parseSize(args[++i]);
            if (!size) return usage("--size needs a number from 1 to 4096, not '" + args[i] + "'");
            a.sizes.push_back(*size);
        } else if (arg == "-o") {
            if (const int status = value(a.png)) return status;
        } else if (arg == "--ico") {
            if (const int status = value(a.ico)) return status;
        } else if (arg == "--hicolor") {
            if (const int status = value(a.hicolor)) return status;
        } else if (arg == "--name") {
            if (const int status = value(a.name)) return status;
        } else {
            return usage("unknown option '" + arg + "'");
        }
    }
    if (!haveInput) return usage("no INPUT given");
    // The three outputs exclude one another, and --list excludes all of them.
    const int outputs = (a.png ? 1 : 0) + (a.ico ? 1 : 0) + (a.hicolor ? 1 : 0);
    if (!a.list && outputs != 1) return usage("give one of -o, --ico and --hicolor, or --list");
    if (a.list && outputs != 0) return usage("--list writes nothing: give no output with it");
    if (a.hicolor && !a.name) return usage("--hicolor needs --name");
    if (a.name && !a.hicolor) return usage("--name goes with --hicolor");
    // The name becomes a file name in each size folder, so an empty name, '/', "." and ".." are
    // refused.
    if (a.name && (a.name->empty() || a.name->find('/') != std::string::npos || *a.name == "." ||
                   *a.name == ".."))
        return usage("--name needs a file name without '/'");
    // A PNG holds one size, and an icon file holds every frame, so neither takes more --size
    // values than it can use.
    if (a.png && a.sizes.size() > 1) return usage("-o writes one size: give --size once");
    if (a.ico && !a.sizes.empty()) return usage("--ico writes every frame: --size does not apply");

    // A folder is ranked. Anything else must be a file whose size can be read, or the command
    // reports it as missing with status 2.
    const bool folder = folderExists(a.input);
    if (!folder && FileSizeOf(a.input) < 0) {
        std::fprintf(stderr, "tessarine-cli icon: %s: %s\n", a.input.c_str(),
                     systemErrorText(ENOENT).c_str());
        return 2;
    }
    if (!folder) {
        if (a.list) {
            const std::optional<IconCandidate> candidate =
                CandidateOf(ScanFile(a.input, false), std::string_view());
            if (!candidate) {
                std::fprintf(stderr, "tessarine-cli icon: %s: no icon found\n", a.input.c_str());
                return 1;
            }
            std::printf("%s\n", CandidateLine(*candidate).c_str());
            return 0;
        }
        // A lone file gets one attempt; its outcome is the exit status.
        return report(writeOutputs(IconInput(a.input), a));
    }
    // Candidates come back best first, so --list prints them in rank order.
    const std::vector<IconCandidate> candidates = RankIconCandidates(a.input);
    if (candidates.empty()) {
        std::fprintf(stderr, "tessarine-cli icon: %s: no icon found in the folder\n",
                     a.input.c_str());
        return 1;
    }
    if (a.list) {
        for (const IconCandidate& c : candidates) std::printf("%s\n", CandidateLine(c).c_str());
        return 0;
    }
    // The best candidate whose icon decodes; a write failure ends the command.
    std::string firstFailure;
    // Tries the candidates in rank order. A write or usage failure stops at once, and only NoIcon
    // moves on to the next candidate.
    for (const IconCandidate& c : candidates) {
        const IconExportResult result = writeOutputs(IconInput(c.path), a);
        if (result.outcome != IconOutcome::NoIcon) return report(result);
        // Only the first NoIcon message is kept; it belongs to the best candidate and appears in
        // the final report.
        if (firstFailure.empty()) firstFailure = result.message;
    }
    std::fprintf(stderr,
                 "tessarine-cli icon: %s: no icon found in the folder (best candidate: %s)\n",
                 a.input.c_str(), firstFailure.c_str());
    return 1;
}

}  // namespace tess::cli
