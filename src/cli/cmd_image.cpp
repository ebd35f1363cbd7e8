// tessarine-cli frames and convert: list the frames of an image file, convert one image.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "extraction/detail_texts.h"
#include "extraction/run_budget.h"
#include "iconfile/icon_codec.h"
#include "imaging/file_io.h"
#include "imaging/image_extent.h"
#include "imaging/image_io.h"
#include "platform/byte_reader.h"
#include "platform/error.h"
#include "platform/file_queries.h"
#include "platform/paths.h"
#include "platform/stop_signals.h"

namespace tess::cli {

namespace {

// Printed on stdout for --help. The statuses it lists are those runFrames returns: 2 from
// usageError and from a thrown Error, 1 from fail when a frame does not decode or the decode
// budget runs out.
constexpr const char* kFramesUsage =
    "usage: tessarine-cli frames FILE\n"
    "\n"
    "Lists the frames of an image or icon file (.ico, .cur, .bmp, .png, .jpg), one per line:\n"
    "number, width x height and colour depth, separated by tabs.\n"
    "Exit status: 0 ok, 1 a frame cannot be decoded, 2 usage error or unreadable file.\n";

constexpr const char* kConvertUsage =
    "usage: tessarine-cli convert INPUT OUTPUT [--frame K]\n"
    "\n"
    "Decodes INPUT (frame K of an icon file, counted from 1 as 'frames' lists them, default 1)\n"
    "and writes it in the format of OUTPUT's extension (.ico, .bmp, .png, .jpg, .jpeg). An icon\n"
    "is written as one frame of the image's own size and colour depth.\n"
    "Exit status: 0 ok, 1 the input cannot be decoded, 2 usage error or unreadable or\n"
    "unwritable file.\n";

// One line: the message and where the usage is.
int usageError(const char* command, const std::string& message) {
    // Always returns 2, so every caller can return it directly as the exit status.
    std::fprintf(stderr, "tessarine-cli: %s (see 'tessarine-cli %s --help')\n", message.c_str(), command);
    return 2;
}

// Reports and passes the caller's status through, so a single return statement both prints the
// message and picks the exit code.
int fail(int status, const std::string& message) {
    std::fprintf(stderr, "tessarine-cli: %s\n", message.c_str());
    return status;
}

// Looks at every argument, so "--help" anywhere wins over any other argument, even a malformed
// one. Both commands call it before any other parsing.
bool isHelp(const Args& args) {
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") return true;
    return false;
}

// A frame number as `frames` lists it: 1 to 65535 (an icon file holds at most 65535
// frames), digits only.
bool parseFrame(const std::string& text, int& frame) {
    // At most five digits keeps std::stoi within int range, and the digit check means it cannot
    // throw. "70000" passes here but fails the range test below. "00007" is accepted as 7. The
    // empty string is refused before stoi sees it.
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // The value is stored even when the range test then fails. The caller treats false as a usage
    // error either way.
    frame = std::stoi(text);
    return frame >= 1 && frame <= 65535;
}

}  // namespace

int runFrames(const Args& args) {
    if (isHelp(args)) {
        std::fputs(kFramesUsage, stdout);
        return 0;
    }
    if (args.size() != 1) return usageError("frames", "frames takes exactly one FILE");
    const std::string file = typedPath(args[0]);
    // The extension is checked before anything is read, so an unknown one is a usage error (2) and
    // leaves the file untouched. The message shows the extension in lower case.
    if (formatCodeForExtension(extensionOf(file)) == FormatCode::None)
        return usageError("frames", "\"" + file + "\": unknown image file extension \"" +
                                            asciiLowerCase(extensionOf(file)) + "\"");
    try {
        // Read once: every frame is decoded from the same bytes.
        const std::vector<std::uint8_t> bytes = readFileBytes(file);
        const int code = formatCodeForExtension(extensionOf(file));
        // May be 0. The loop below still decodes once in that case.
        const std::int32_t count = CountImageFrames(bytes, code);
        // Each decode below is charged to this budget first. A refused charge ends the command
        // with status 1 and names the frame.
        RunBudget budget(RunLimits{}, bytes.size());
        // The line of each frame span decoded so far: an icon directory may name one
        // frame from all its 65,535 entries.
        std::map<std::optional<IconFrameSpan>, std::string> lines;
        // A file that counts no frames (shorter than an icon header, or a bitmap named
        // .ico) is decoded once all the same: what decodes is its one frame.
        for (std::int32_t k = 0; k < std::max(count, 1); ++k) {
            // A bitmap named .ico decodes whole whatever the frame asked for.
            const bool bitmap = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
            // Three cases pick the span. A non-icon format gets no span and is decoded whole, its
            // line printed without caching. A bitmap under .ico/.cur gets one span over the whole
            // file, with its size capped at UINT32_MAX. Otherwise the icon directory entry k
            // supplies the span, which may also be empty.
            const std::optional<IconFrameSpan> span =
                code != FormatCode::Icon && code != FormatCode::Cursor ? std::nullopt
                : bitmap ? std::optional(IconFrameSpan{0, static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), UINT32_MAX))})
                         : IconFrameSpanOf(bytes, k);
            // Only frames with a span are looked up. Entries with the same offset and size share
            // one decode: if three entries point at the same data, frame 1 decodes it and frames 2
            // and 3 print its line again.
            auto known = span ? lines.find(span) : lines.end();
            if (known == lines.end()) {
                // frameBytes serves only to estimate the pixel count for the budget. The decode at
                // loadFromMemory still gets the whole file and picks the frame by imageIndex.
                const std::optional<Bytes> frameBytes = span ? subspan(bytes, span->offset, span->size) : Bytes(bytes);
                const std::optional<DeclaredExtent> extent =
                    frameBytes && code != FormatCode::Jpeg ? DeclaredExtentOf(*frameBytes) : std::nullopt;
                if (std::optional<std::string> spent = budget.payDecode(extent ? extent->pixels() : 0))
                    return fail(1, "stopped at frame " + std::to_string(k + 1) + " of \"" + file + "\": " + *spent);
                Image image;
                TIOParamsVals params;
                // Zero-based, while printed frame numbers are k + 1.
                params.imageIndex = k;
                const LoadResult result = loadFromMemory(bytes.data(), bytes.size(), code, image, params);
                // Tested before the general failure, so a file that counts no frames gets the
                // "holds no frame" message instead of "cannot decode frame 1".
                if (result != LoadResult::Loaded && count == 0)
                    return fail(1, "\"" + file + "\" holds no frame that can be read: " +
                                       loadFailureText(result, params.decodeLimits));
                if (result != LoadResult::Loaded)
                    return fail(1, "cannot decode frame " + std::to_string(k + 1) + " of \"" + file +
                                       "\": " + loadFailureText(result, params.decodeLimits));
                // Width and height come from the decoded image, and the depth text from params as
                // filled by the load, giving lines such as "1<TAB>48 x 48<TAB>" followed by the
                // colour text.
                const std::string line = std::to_string(image.width()) + " x " + std::to_string(image.height()) +
                                         "\t" + colorText(params.colorDepth());
                // A frame without a span is never stored: an empty-optional key would make every
                // later spanless frame reuse this first line.
                if (!span) {
                    std::printf("%d\t%s\n", k + 1, line.c_str());
                    continue;
                }
                // The new line is stored and then printed by the shared printf below, like a
                // reused one.
                known = lines.emplace(span, line).first;
            }
            std::printf("%d\t%s\n", k + 1, known->second.c_str());
        }
    } catch (const Error& e) {
        // Failures to read the file arrive here and give status 2, matching the usage text.
        return fail(2, e.what());
    }
    return 0;
}

int runConvert(const Args& args) {
    if (isHelp(args)) {
        std::fputs(kConvertUsage, stdout);
        return 0;
    }
    std::vector<std::string> files;
    // Default is the first frame. A repeated --frame overwrites the value, so the last one given
    // counts.
    int frame = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--frame") {
            // --frame as the last argument, or followed by anything but 1 to 65535, is a usage
            // error.
            if (i + 1 >= args.size() || !parseFrame(args[i + 1], frame))
                return usageError("convert", "--frame needs a frame number from 1 to 65535");
            ++i;
        } else if (args[i].rfind("--", 0) == 0) {
            return usageError("convert", "unknown option " + args[i]);
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) return usageError("convert", "convert takes INPUT and OUTPUT");
    const std::string input = typedPath(files[0]);
    const std::string output = typedPath(files[1]);
    const std::string inExt = asciiLowerCase(extensionOf(input));
    const std::string outExt = asciiLowerCase(extensionOf(output));
    if (formatCodeForExtension(inExt) == FormatCode::None)
        return usageError("convert", "\"" + input + "\": unknown image file extension \"" + inExt + "\"");
    const FormatCode::Code outCode = formatCodeForExtension(outExt);
    // .cur is accepted as input above but refused as output here.
    if (outCode == FormatCode::None || outCode == FormatCode::Cursor)
        return usageError("convert", "cannot write \"" + output + "\": the extension \"" + outExt +
                                             "\" is not an image format this program writes");
    try {
        Image image;
        TIOParamsVals params;
        // --frame 3 asks the loader for index 2.
        params.imageIndex = frame - 1;
        const LoadResult result = loadFromFile(input, image, params);
        // A frame past the end gets its own message: --frame 5 on a four-frame icon prints "has no
        // frame 5" and exits 1.
        if (result == LoadResult::FrameMissing)
            return fail(1, "\"" + input + "\" has no frame " + std::to_string(frame));
        if (result != LoadResult::Loaded)
            return fail(1, "cannot decode \"" + input +
                               "\": " + loadFailureText(result, params.decodeLimits));
        // For icon output, the first size and bit-count entries are set from the loaded image and
        // the depth the load reported.
        if (outCode == FormatCode::Icon) {
            // As Save As does: one frame of the image's own size and colour depth.
            params.icoSizes[0] = IconSize{image.width(), image.height()};
            params.icoBitCounts[0] = params.colorDepth();
        }
        // The saver chooses the format from the output extension itself. outCode above only
        // decides whether writing is allowed at all.
        saveToFile(output, FormatCode::ByExtension, image, params);
    } catch (const Error& e) {
        // When a stop signal was caught, the exit status comes from stopExitStatus and the message
        // names the signal. Any other Error gives 2.
        if (const int signal = stopSignal())
            return fail(stopExitStatus(signal), "stopped by " + std::string(stopSignalName(signal)) + "; \"" +
                                                    output + "\" was not written");
        return fail(2, e.what());
    }
    return 0;
}

}  // namespace tess::cli
