/*
 * Turns the program's argument list into a StartRequest. A first pass lets --help or --version end
 * the parse. A second pass sorts the rest into a gallery path, file names and unknown options.
 * Paths are made absolute against the current folder and checked with stat and access only, so a
 * bad path becomes a message here rather than a failure later. The gallery branch and the
 * single-file branch exclude each other, and the file branch picks Image or Module by extension.
 */
#include "extraction/start_arguments.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "imaging/format_codes.h"
#include "platform/file_queries.h"
#include "platform/paths.h"

namespace tess {

namespace {

// The reason a path cannot be opened as a file, "" when it is a readable regular file.
// Only metadata is queried: nothing is opened, so a FIFO cannot block the start-up.
std::string unreadableReason(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a readable regular file passes; when stat fails,
    // for example on a missing path, the errno text becomes the reason.
    if (::stat(path.c_str(), &info) != 0) return systemErrorText(errno);
    if (S_ISDIR(info.st_mode)) return "It is a folder, not a file.";
    if (!S_ISREG(info.st_mode)) return "It is not a regular file.";
    // Checked after the type tests, so a folder or a device gets its own reason rather than the
    // permission result.
    if (::access(path.c_str(), R_OK) != 0) return systemErrorText(errno);
    return {};
}

// The reason `path` cannot be shown in the gallery, "" for a folder or a readable file.
std::string galleryUnreadableReason(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return systemErrorText(errno);
    // A folder is accepted here because the gallery scans folder trees; anything else goes through
    // the same checks as a FILE.
    if (S_ISDIR(info.st_mode)) return {};
    return unreadableReason(path);
}

// Precondition: `given` is not empty, since front() is read; both callers rule out the empty
// string first. A path starting with '/' is kept as it is, and any other is joined to
// currentFolder.
std::string absolutePath(const std::string& given, const std::string& currentFolder) {
    return given.front() == '/' ? given : joinPath(currentFolder, given);
}

}  // namespace

StartRequest ParseStartArguments(const std::vector<std::string>& args,
                                 const std::string& currentFolder) {
    StartRequest request;
    // --help and --version win wherever they stand before "--".
    for (const std::string& arg : args) {
        // Text after "--" is a file name, so "tessarine -- --help" asks to open a file named
        // --help rather than show the help.
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            request.action = StartAction::Help;
            return request;
        }
        if (arg == "--version") {
            request.action = StartAction::Version;
            return request;
        }
    }
    std::vector<std::string> files;
    std::optional<std::string> gallery;
    bool optionsEnded = false;
    // Options stop at the first "--"; a later "--" is collected as a file name.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--gallery" || arg.starts_with("--gallery="))) {
            // A trailing --gallery has no value to take; the empty string marks the window opened
            // with no path.
            if (arg == "--gallery" && i + 1 == args.size()) {
                gallery = std::string();  // the window alone, a folder still to choose
                continue;
            }
            // The next argument is taken as the path whatever it starts with, and when --gallery
            // is given more than once the last one wins.
            gallery = arg == "--gallery" ? args[++i] : arg.substr(std::string("--gallery=").size());
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            request.action = StartAction::UsageError;
            request.message = "unknown option '" + arg + "'";
            return request;
        } else {
            files.push_back(arg);
        }
    }
    if (gallery) {
        if (!files.empty()) {
            request.action = StartAction::UsageError;
            request.message = "'--gallery' takes one path and no FILE";
            return request;
        }
        // Empty either from a trailing --gallery or from "--gallery=" with nothing after the sign.
        if (gallery->empty()) {
            request.action = StartAction::Gallery;
            return request;
        }
        const std::string path = absolutePath(*gallery, currentFolder);
        const std::string reason = galleryUnreadableReason(path);
        request.action = reason.empty() ? StartAction::Gallery : StartAction::UsageError;
        if (reason.empty())
            request.file = path;
        else
            request.message = "cannot show \"" + path + "\" in the gallery: " + reason;
        return request;
    }
    // Reached only without --gallery, so with --gallery any FILE is reported by the message above
    // and not by this one.
    if (files.size() > 1) {
        request.action = StartAction::UsageError;
        request.message = "more than one file given";
        return request;
    }
    // With no FILE the request keeps its defaults: action Run, kind None.
    if (files.empty()) return request;

    const std::string& given = files.front();
    // An empty argument is not a usage error: the action stays Run, and the window opens and shows
    // this message.
    if (given.empty()) {
        request.message = "The file name given on the command line is empty.";
        return request;
    }
    const std::string path = absolutePath(given, currentFolder);
    const std::string reason = unreadableReason(path);
    // Unlike the gallery path, an unreadable FILE is not a usage error; the window still opens,
    // with kind None and no file.
    if (!reason.empty()) {
        request.message = "Cannot open file \"" + path + "\". " + reason;
        return request;
    }
    request.file = path;
    // formatCodeForExtension returns 0 for an extension it does not know as an image format, so
    // every other readable file is treated as a module.
    request.kind = formatCodeForExtension(extensionOf(path)) != 0 ? StartFileKind::Image
                                                                  : StartFileKind::Module;
    return request;
}

std::string StartHelpText() {
    return "usage: tessarine [FILE]\n"
           "       tessarine --gallery [PATH]\n"
           "\n"
           "Opens Windows modules (.exe .dll .ocx .cpl .scr .bpl .icl) as data, shows their\n"
           "image resources and saves them as image files.\n"
           "\n"
           "  FILE       a module: the folder tree opens at its folder, the module is selected\n"
           "             in the file list and its resources are read; an image or icon file\n"
           "             (.ico .cur .bmp .png .jpg .jpeg): the icon viewer opens at it.\n"
           "             A file that cannot be read is reported and the window opens as usual.\n"
           "  --gallery [PATH]\n"
           "             the Gallery window alone: every icon of PATH (a module, an .ico\n"
           "             file, or a folder and every folder below it) as a grid of pictures;\n"
           "             without PATH the window opens empty, a folder to choose\n"
           "  --help     show this text\n"
           "  --version  show the program's version\n"
           "\n"
           "exit status: 0 the window was closed, or --help or --version; 1 the program's\n"
           "own files (vantrel.dll, icon.ico) cannot be read; 2 usage error\n";
}

std::string StartVersionText(const std::string& version) {
    return "tessarine " + version + "\n";
}

}  // namespace tess
