// tessarine-cli stats and tree: a module's resource counts and its resource tree.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_commands.h"
#include "extraction/resource_tree_model.h"
#include "platform/file_queries.h"
#include "platform/paths.h"
#include "resources/module_resources.h"
#include "resources/resource_statistics.h"

namespace tess::cli {

namespace {

// Printed on stdout for --help, and appended by parseArgs to every usage error on stderr.
constexpr const char* kStatsHelp =
    "usage: tessarine-cli stats MODULE [--json]\n"
    "\n"
    "Prints the resource counts of MODULE, one per line:\n"
    "  Resources, Images, Bitmaps, PNG, Group Icons, Icons, Group Cursors (frames of all\n"
    "  group cursors), Cursors, Extractable (bitmaps + PNG images + group icons + icons).\n"
    "A file that is not a valid module still gets its counts (0, and -1 for PNG and\n"
    "Extractable). Any file is read, whatever its extension.\n"
    "\n"
    "options:\n"
    "  --json   print one JSON object instead, with the integer members\n"
    "           resources, images, bitmaps, png, groupIcons, icons, groupCursors,\n"
    "           cursors, extractable\n"
    "  --help   show this text\n"
    "\n"
    "exit status: 0 valid module, 1 not a valid module, 2 usage error or missing file\n";

// Used like kStatsHelp: on stdout for --help, and after each usage error on stderr.
constexpr const char* kTreeHelp =
    "usage: tessarine-cli tree MODULE [--opened]\n"
    "\n"
    "Prints the resource tree of MODULE, one node per line, each level indented two\n"
    "blanks more than its parent: resource types, their image resources, and the frames\n"
    "of group icons and group cursors (\"48 x 48 32-bit\"). Resource nodes are named as\n"
    "when the module is chosen in the file list (\"Shell32DLL GroupIcon Icon 1\").\n"
    "Control characters in names are printed as '?'.\n"
    "\n"
    "options:\n"
    "  --opened  name resource nodes as when the module is opened with \"&Open...\"\n"
    "            (\"shell32.dll GroupIcon 1\")\n"
    "  --help    show this text\n"
    "\n"
    "exit status: 0 valid module, 1 not a valid module, 2 usage error or missing file\n";

struct ModuleArgs {
    std::string module;
    // One field serves both commands: runStats reads it as JSON output, runTree as the open-dialog
    // naming.
    bool flag = false;  // --json or --opened
    bool help = false;
};

// Parses "MODULE [FLAG]" in any order; "--" ends the options. Returns nullopt (after a
// message on stderr) for a usage error.
std::optional<ModuleArgs> parseArgs(const char* command, const Args& args, const char* flagName,
                                    const char* help) {
    ModuleArgs parsed;
    bool haveModule = false;
    bool optionsEnded = false;
    // Prints the command, the message and the whole help text, then yields nullopt, so callers
    // just return 2.
    auto usage = [&](const std::string& message) -> std::optional<ModuleArgs> {
        std::fprintf(stderr, "tessarine-cli %s: %s\n%s", command, message.c_str(), help);
        return std::nullopt;
    };
    for (const std::string& arg : args) {
        // After "--", every argument is a module name, even one that looks like an option: "stats
        // -- -odd.dll" reads "-odd.dll".
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            parsed.help = true;
        } else if (!optionsEnded && arg == flagName) {
            parsed.flag = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return usage("unknown option '" + arg + "'");
        } else if (haveModule) {
            return usage("more than one module given");
        } else {
            parsed.module = arg;
            haveModule = true;
        }
    }
    // --help alone is accepted without a module.
    if (!parsed.help && !haveModule) return usage("no module given");
    return parsed;
}

// The module opened once for the whole command, or nothing after saying why on stderr.
std::unique_ptr<TIEModuleResources> openModule(const char* command, const std::string& module) {
    const std::string path = typedPath(module);
    // Tested before any open, so a folder gets its own message instead of a system error text.
    if (folderExists(path)) {
        std::fprintf(stderr, "tessarine-cli %s: %s: is a folder\n", command, module.c_str());
        return nullptr;
    }
    auto reader = std::make_unique<TIEModuleResources>(path);
    // The reader owns the opened module and is handed to the caller. On failure the error code it
    // keeps chooses the message below.
    if (reader->Opened()) return reader;
    // A FIFO or device is refused once opened without blocking, before anything is read.
    if (reader->OpenError() == EINVAL)
        std::fprintf(stderr, "tessarine-cli %s: %s: not a regular file\n", command, module.c_str());
    else
        std::fprintf(stderr, "tessarine-cli %s: %s: %s\n", command, module.c_str(),
                     systemErrorText(reader->OpenError()).c_str());
    return nullptr;
}

// Both commands exit with 1 after this message, and 2 for open failures, as the help texts state.
void reportInvalid(const char* command, const std::string& module) {
    std::fprintf(stderr, "tessarine-cli %s: %s: not a valid module (no readable PE resource data)\n",
                 command, module.c_str());
}

// One output line per node: control characters would split or garble it.
std::string printable(const std::string& text) {
    // Works on a copy, byte by byte. Bytes from 0x80 up are kept, so UTF-8 names pass unchanged,
    // while "a\tb" prints as "a?b".
    std::string out = text;
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = '?';
    }
    return out;
}

}  // namespace

int runStats(const Args& args) {
    const std::optional<ModuleArgs> parsed = parseArgs("stats", args, "--json", kStatsHelp);
    // parseArgs has already printed the message and the help text.
    if (!parsed) return 2;
    if (parsed->help) {
        std::fputs(kStatsHelp, stdout);
        return 0;
    }
    const std::unique_ptr<TIEModuleResources> reader = openModule("stats", parsed->module);
    // Only a failed open is fatal here. An invalid module still gets its counts printed and exits
    // 1 further down.
    if (!reader) return 2;

    // label is the text-output name and key the JSON member, so one table drives both formats.
    struct Count {
        const char* label;
        const char* key;
        std::int32_t value;
    };
    // Every count from one walk of one opening.
    const ModuleStatistics stats = StatisticsOf(*reader);
    // The order here is the output order in both formats. The keys match the "counts" object
    // written by the scan command, with Group Cursors taken from the frame count.
    const Count counts[] = {
        {"Resources", "resources", stats.resources},
        {"Images", "images", stats.images},
        {"Bitmaps", "bitmaps", stats.bitmaps},
        {"PNG", "png", stats.png},
        {"Group Icons", "groupIcons", stats.groupIcons},
        {"Icons", "icons", stats.icons},
        {"Group Cursors", "groupCursors", stats.groupCursorFrames},
        {"Cursors", "cursors", stats.cursors},
        {"Extractable", "extractable", stats.extractable},
    };
    const bool valid = stats.valid;

    // Built by hand: keys are fixed ASCII and values integers, so nothing needs escaping. A comma
    // goes before every member but the first, since only "{" makes size() equal 1. Output looks
    // like {"resources":3,"images":2,...}.
    if (parsed->flag) {
        std::string json = "{";
        for (const Count& c : counts) {
            if (json.size() > 1) json += ",";
            json += "\"" + std::string(c.key) + "\":" + std::to_string(c.value);
        }
        std::printf("%s}\n", json.c_str());
    } else {
        // int32_t is cast to int to match %d.
        for (const Count& c : counts) std::printf("%s: %d\n", c.label, static_cast<int>(c.value));
    }
    // Checked after printing, so the counts, zeros included, reach stdout before the message and
    // status 1.
    if (!valid) {
        reportInvalid("stats", parsed->module);
        return 1;
    }
    return 0;
}

int runTree(const Args& args) {
    const std::optional<ModuleArgs> parsed = parseArgs("tree", args, "--opened", kTreeHelp);
    if (!parsed) return 2;
    if (parsed->help) {
        std::fputs(kTreeHelp, stdout);
        return 0;
    }
    const std::unique_ptr<TIEModuleResources> owned = openModule("tree", parsed->module);
    if (!owned) return 2;
    TIEModuleResources& reader = *owned;
    // Unlike stats, an invalid module prints nothing on stdout.
    if (!reader.IsValid()) {
        reportInvalid("tree", parsed->module);
        return 1;
    }
    // Node texts name the module as it was given on the command line.
    const ResourceTree tree = BuildResourceTree(
        reader, parsed->module, parsed->flag ? NodeTextForm::OpenDialog : NodeTextForm::FileList);
    // %*s pads the empty string to level * 2 blanks: a node at level 2 is indented 4 spaces.
    for (const ResourceTreeNode& node : tree.nodes()) {
        std::printf("%*s%s\n", node.level * 2, "", printable(node.text).c_str());
    }
    // A cut-off tree is still printed in full as far as it goes and exits 0. Only stderr tells,
    // with the node count.
    if (tree.truncated()) {
        std::fprintf(stderr, "tessarine-cli tree: %s: tree cut off after %zu nodes\n",
                     parsed->module.c_str(), tree.size());
    }
    return 0;
}

}  // namespace tess::cli
