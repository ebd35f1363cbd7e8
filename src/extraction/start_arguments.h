// The desktop program's command line: `tessarine [FILE]`, `tessarine --gallery PATH`,
// `--help`, `--version`.
//
// Plain routines without widgets, so that the tests can call them: the program parses its
// arguments here and the window only acts on the result. A file argument is untrusted
// text; it is only looked up (never opened here), and a path that is not a readable
// regular file gives a message and no file to open.
#pragma once

#include <string>
#include <vector>

namespace tess {

enum class StartAction {
    Run,         // show the main window (with `file`, when one was given)
    Gallery,     // show the Gallery window alone, on `file` (a module, an icon file or a folder)
    Help,        // print StartHelpText() and end with status 0
    Version,     // print StartVersionText() and end with status 0
    UsageError,  // print `message` and StartHelpText() on standard error, end with status 2
};

// What the window opens at start-up.
enum class StartFileKind {
    None,    // no file: the folder the settings remember
    Module,  // selected in the file list and scanned there
    Image,   // opened in the icon viewer
};

struct StartRequest {
    StartAction action = StartAction::Run;
    StartFileKind kind = StartFileKind::None;
    std::string file;     // absolute path of the file (or the gallery's folder) to open
    std::string message;  // the usage error, or why the given file is not opened
};

// Parses the arguments after the program name (Qt's own options already removed).
// `currentFolder` makes a relative FILE absolute. "--" ends the options. An image file
// (by extension: .ico .cur .bmp .png .jpg .jpeg) opens the icon viewer; any other
// readable file is treated as a module. A file that does not exist, is not a regular
// file or cannot be read gives kind None and a message naming the path and the reason.
// `--gallery PATH` (or `--gallery=PATH`) gives the action Gallery; PATH must be a folder or
// a readable regular file, else it is a usage error naming the path and the reason.
// `--gallery` last, or with an empty PATH, gives Gallery with no file: the window alone,
// for the desktop entry's action.
StartRequest ParseStartArguments(const std::vector<std::string>& args,
                                 const std::string& currentFolder);

// The --help text, ending in a newline.
std::string StartHelpText();

// The --version text: "tessarine VERSION\n".
std::string StartVersionText(const std::string& version);

}  // namespace tess
