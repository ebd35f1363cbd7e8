// tessarine-cli: the extraction functions of Tessarine for scripts.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "cli/cli_commands.h"
#include "platform/standard_output.h"

namespace {

// Printed to stderr when no command is given or the command is unknown, and to stdout when help is
// asked for. The exit status lines describe the values the command functions return.
constexpr const char* kUsage =
    "usage: tessarine-cli COMMAND [ARGS...]\n"
    "\n"
    "commands:\n"
    "  stats MODULE [--json]        counts of a module's resources\n"
    "  tree MODULE [--opened]       the resource tree, one node per line\n"
    "  frames FILE                  the frames of an image or icon file\n"
    "  convert INPUT OUTPUT [--frame K]\n"
    "                               convert an image file by the output's extension\n"
    "  save-all MODULE|FOLDER...    save every bitmap, PNG, icon and group icon\n"
    "  save-icons MODULE|FOLDER...  save every icon\n"
    "  save-group-icons MODULE|FOLDER...\n"
    "                               save every group icon as a multi-frame .ico\n"
    "  save-group-icon MODULE INDEX OUTPUT.ico\n"
    "                               save one group icon\n"
    "  icon INPUT [--size N]... (-o OUT.png | --ico OUT.ico | --hicolor DIR --name NAME)\n"
    "       [--list]                a program's icon for a desktop, from a module, an\n"
    "                               .ico file or the best one of a folder\n"
    "  scan PATH... [--recursive] [--files-from FILE|-] [-0]\n"
    "                               one JSON line per module or icon file\n"
    "\n"
    "Run 'tessarine-cli COMMAND --help' for a command's options,\n"
    "'tessarine-cli --version' for the version.\n"
    "\n"
    "exit status: 0 success, 1 the input is not a valid module or cannot be decoded,\n"
    "2 usage error or a file that does not exist or cannot be written\n";

// Gives the exit status of the command named in argv[1]. Help and version are answered before Args
// is built, so they need no further arguments.
int run(int argc, char** argv) {
    // A bare "tessarine-cli" is a usage error. The usage text goes to stderr, so a script reading
    // stdout sees nothing, and the status is 2.
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    // Requested help is normal output: it goes to stdout with status 0, so it can be piped into a
    // pager.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version") {
        // TESS_VERSION must expand to a string literal, because it is joined to its neighbours at
        // compile time.
        std::fputs("tessarine-cli " TESS_VERSION "\n", stdout);
        return 0;
    }
    // Only the words after the command are passed on: "tessarine-cli scan a b" gives Args holding
    // "a" and "b".
    tess::cli::Args args(argv + 2, argv + argc);
    // Any std::exception escaping a command becomes one line "tessarine-cli: <what>" with status
    // 2. The status a command returns itself passes through unchanged.
    try {
        if (command == "stats") return tess::cli::runStats(args);
        if (command == "tree") return tess::cli::runTree(args);
        if (command == "frames") return tess::cli::runFrames(args);
        if (command == "convert") return tess::cli::runConvert(args);
        if (command == "save-all") return tess::cli::runSaveAll(args);
        if (command == "save-icons") return tess::cli::runSaveIcons(args);
        if (command == "save-group-icons") return tess::cli::runSaveGroupIcons(args);
        if (command == "save-group-icon") return tess::cli::runSaveGroupIcon(args);
        if (command == "icon") return tess::cli::runIcon(args);
        if (command == "scan") return tess::cli::runScan(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessarine-cli: %s\n", e.what());
        return 2;
    }
    // Reached only when no branch matched. The unknown name is quoted and the full usage follows
    // it on stderr.
    std::fprintf(stderr, "tessarine-cli: unknown command '%s'\n%s", command.c_str(), kUsage);
    return 2;
}

}  // namespace

// Output that could not be written (a full disk, a closed pipe) is a file that cannot be
// written: status 2, whatever the command itself returned.
int main(int argc, char** argv) { return tess::finishStandardOutput("tessarine-cli", run(argc, argv), 2); }
