// tessarine-thumbnailer: a module's application icon as a PNG thumbnail, called by file
// managers through the freedesktop thumbnailer entry (Exec=tessarine-thumbnailer -s %s %i %o).
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/standard_output.h"
#include "platform/stop_signals.h"
#include "thumbnailer/thumbnail.h"

#ifndef TESS_VERSION
#error "TESS_VERSION must be defined by the build"
#endif

namespace {

// Printed to stdout for -h/--help, and to stderr after every usage error.
constexpr const char* kUsage =
    "usage: tessarine-thumbnailer [-s SIZE] INPUT OUTPUT\n"
    "\n"
    "Writes the application icon of a Windows module (.exe, .dll, .cpl, .scr, .ocx ...) as a\n"
    "PNG thumbnail: the first group icon's frame that best serves SIZE, scaled down to fit.\n"
    "\n"
    "  -s SIZE     the thumbnail's size in pixels, 1 to 4096 (default 256)\n"
    "  INPUT       the module: a path or a file:// URI\n"
    "  OUTPUT      the PNG file to write\n"
    "  -h, --help  show this help\n"
    "  --version   show the version\n"
    "\n"
    "Exit status: 0 the thumbnail was written; 1 the input is not a module, has no group\n"
    "icon or its icon does not decode (nothing is written); 2 a usage error or an output\n"
    "that cannot be written.\n";

// Returns exit status 2, so every caller can simply return its result.
int usageError(const std::string& message) {
    std::fprintf(stderr, "tessarine-thumbnailer: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// The whole text must be digits consumed by from_chars. "12px" fails the end check, and " 12" and
// "+12" fail the parse. Too many digits fail with result_out_of_range, and 0 fails the range test.
std::optional<int> parseSize(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < 1 || value > tess::kMaxThumbnailSize) return std::nullopt;
    return value;
}

// Options are recognised only until "--". Help and version stop at once, before any operand
// checks, so "in out --help" still prints help.
int run(int argc, char** argv) {
    int size = tess::kDefaultThumbnailSize;
    std::vector<std::string_view> operands;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && (arg == "-h" || arg == "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (options && arg == "--version") {
            std::printf("tessarine-thumbnailer %s\n", TESS_VERSION);
            return 0;
        }
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-s" || arg == "--size")) {
            if (i + 1 >= argc) return usageError("option -s needs a size");
            // The next argument is always taken as the size, even one starting with '-', so "-s
            // -3" reports a bad size rather than an unknown option.
            const std::optional<int> value = parseSize(argv[++i]);
            if (!value) return usageError("size \"" + std::string(argv[i]) + "\" is not a number from 1 to 4096");
            size = *value;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option \"" + std::string(arg) + "\"");
        } else {
            operands.push_back(arg);
        }
    }
    // Both operands are converted before anything is read, so a bad OUTPUT is reported without
    // touching INPUT.
    if (operands.size() != 2) return usageError("expected INPUT and OUTPUT");
    const std::optional<std::string> input = tess::LocalPathOfArgument(operands[0]);
    if (!input) return usageError("\"" + std::string(operands[0]) + "\" is not a local path or file:// URI");
    const std::optional<std::string> output = tess::LocalPathOfArgument(operands[1]);
    if (!output) return usageError("\"" + std::string(operands[1]) + "\" is not a local path or file:// URI");
    // A file manager that gives up on a thumbnail sends SIGTERM: the PNG being written is
    // dropped with its temporary file, and the status says why (143; 130 for SIGINT).
    tess::installStopSignals();
    try {
        const tess::ThumbnailResult result = tess::WriteThumbnailOfFile(*input, size, *output);
        // Checked before the outcome, so a run stopped while writing reports the signal's status
        // even if the write finished.
        if (const int signal = tess::stopSignal()) {
            std::fprintf(stderr, "tessarine-thumbnailer: stopped by %s\n", tess::stopSignalName(signal));
            return tess::stopExitStatus(signal);
        }
        switch (result.outcome) {
            case tess::ThumbnailOutcome::Written: return 0;
            case tess::ThumbnailOutcome::Refused:
                std::fprintf(stderr, "tessarine-thumbnailer: %s\n", result.message.c_str());
                return 1;
            case tess::ThumbnailOutcome::WriteFailed:
                std::fprintf(stderr, "tessarine-thumbnailer: %s\n", result.message.c_str());
                return 2;
        }
    } catch (const std::exception& e) {
        // Only a failed allocation or an image the resampler refuses can raise here.
        std::fprintf(stderr, "tessarine-thumbnailer: %s\n", e.what());
        return 1;
    }
    // Reached only when outcome is none of the three handled values.
    return 1;
}

}  // namespace

// Help or version text that could not be written is an output that cannot be written.
int main(int argc, char** argv) {
    return tess::finishStandardOutput("tessarine-thumbnailer", run(argc, argv), 2);
}
