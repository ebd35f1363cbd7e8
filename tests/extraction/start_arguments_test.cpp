// The desktop program's command line: options, the file argument, and the reasons a
// file is not opened.
#include "extraction/start_arguments.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Each case lists the arguments and the action and message they must give. None of them leads to a
// file being opened, so the request must always carry no file kind and an empty file. This holds
// even for the "x.dll" beside --version, where the version request takes over from the file
// argument.
TEST(StartArguments, OptionsAndUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        StartAction action;
        std::string message;
    };
    const Case cases[] = {
        {{}, StartAction::Run, ""},
        {{"--help"}, StartAction::Help, ""},
        {{"-h"}, StartAction::Help, ""},
        {{"--version"}, StartAction::Version, ""},
        // --help wins wherever it stands before "--", also after an unknown option.
        {{"--bogus", "--help"}, StartAction::Help, ""},
        {{"x.dll", "--version"}, StartAction::Version, ""},
        {{"--bogus"}, StartAction::UsageError, "unknown option '--bogus'"},
        {{"-x"}, StartAction::UsageError, "unknown option '-x'"},
        {{"a.dll", "b.dll"}, StartAction::UsageError, "more than one file given"},
    };
    // SCOPED_TRACE labels a failure with the case's first argument, or "(none)" for the empty
    // command line, so a failing line points to its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        // "/" is passed as the current folder. No case here resolves a file against it, so its
        // value does not change any expected result.
        const StartRequest r = ParseStartArguments(c.args, "/");
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.kind, StartFileKind::None);
        EXPECT_EQ(r.file, "");
    }
}

// Kinds come from the extension alone, matched without regard to case ("M.EXE", "c.CUR"). Every
// file exists and holds one byte, so the contents never decide the kind.
TEST(StartArguments, FileKindsByExtensionAndPaths) {
    TempDir dir;
    for (const char* name :
         {"m.dll", "M.EXE", "odd.bin", "i.ico", "c.CUR", "p.png", "j.jpeg", "b.bmp", "-dash.dll"})
        test::writeFile(dir.file(name), "x");
    struct Case {
        std::vector<std::string> args;
        std::string file;
        StartFileKind kind;
    };
    // d is given as the current folder, so a relative argument such as "M.EXE" must come back as d
    // + "/M.EXE".
    const std::string d = dir.path().string();
    const Case cases[] = {
        {{d + "/m.dll"}, d + "/m.dll", StartFileKind::Module},
        {{"M.EXE"}, d + "/M.EXE", StartFileKind::Module},  // relative to the current folder
        // Any other file is a module: the file list decides what a scan of it shows.
        {{"odd.bin"}, d + "/odd.bin", StartFileKind::Module},
        {{"i.ico"}, d + "/i.ico", StartFileKind::Image},
        {{"c.CUR"}, d + "/c.CUR", StartFileKind::Image},
        {{"p.png"}, d + "/p.png", StartFileKind::Image},
        {{"j.jpeg"}, d + "/j.jpeg", StartFileKind::Image},
        {{"b.bmp"}, d + "/b.bmp", StartFileKind::Image},
        {{"--", "-dash.dll"}, d + "/-dash.dll", StartFileKind::Module},
    };
    for (const Case& c : cases) {
        // The last argument is traced so that the "--" case is labelled by its file, "-dash.dll",
        // which "--" makes a file name rather than an option.
        SCOPED_TRACE(c.args.back());
        const StartRequest r = ParseStartArguments(c.args, d);
        EXPECT_EQ(r.action, StartAction::Run);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.file, c.file);
        EXPECT_EQ(r.message, "");
    }
}

// Four kinds of file cannot be opened: a missing file, a folder, a FIFO and an empty name. Each
// still gives the Run action, so the window opens, but with no kind, no file and a message. The
// messages differ in form: the missing file ends with the system's error text and no period, while
// the folder and the FIFO get sentences of their own.
TEST(StartArguments, FilesThatCannotBeOpenedGiveAMessageAndNoFile) {
    TempDir dir;
    const std::string d = dir.path().string();
    fs::create_directory(dir.file("folder.dll"));
    // ASSERT rather than EXPECT, because the pipe case below is meaningless if the FIFO was not
    // made.
    ASSERT_EQ(::mkfifo(dir.str("pipe.dll").c_str(), 0600), 0);
    struct Case {
        std::string arg;
        std::string message;
    };
    const Case cases[] = {
        {"missing.dll", "Cannot open file \"" + d + "/missing.dll\". No such file or directory"},
        {"folder.dll", "Cannot open file \"" + d + "/folder.dll\". It is a folder, not a file."},
        // Only looked up: a FIFO is refused without being opened, so nothing blocks.
        {"pipe.dll", "Cannot open file \"" + d + "/pipe.dll\". It is not a regular file."},
        {"", "The file name given on the command line is empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        // Each argument is passed alone, so the single-file path is tested and never the "more
        // than one file" usage error.
        const StartRequest r = ParseStartArguments({c.arg}, d);
        EXPECT_EQ(r.action, StartAction::Run);  // the window still opens
        EXPECT_EQ(r.kind, StartFileKind::None);
        EXPECT_EQ(r.file, "");
        EXPECT_EQ(r.message, c.message);
    }
    // A file without read permission (root reads every file, so only as another user).
    if (::geteuid() != 0) {
        // The expected text is the system's own "Permission denied", in the same form as the
        // missing-file message above.
        test::writeFile(dir.file("locked.dll"), "x");
        // Removing every permission bit is what makes the read fail for a user other than root.
        fs::permissions(dir.file("locked.dll"), fs::perms::none);
        const StartRequest r = ParseStartArguments({"locked.dll"}, d);
        EXPECT_EQ(r.kind, StartFileKind::None);
        EXPECT_EQ(r.message, "Cannot open file \"" + d + "/locked.dll\". Permission denied");
    }
}

// --gallery takes its path either as the next argument or after "=". A relative path resolves
// against base and an absolute path is kept as given. With no path, or an empty one after "=", the
// action is still Gallery with an empty file. Unlike a plain FILE argument, a missing path or a
// FIFO here is a UsageError rather than a Run with a message. A FILE beside the gallery path is
// refused as well.
TEST(StartArguments, GalleryTakesAFolderOrAReadableFile) {
    TempDir dir;
    fs::create_directory(dir.file("icons"));
    test::writeFile(dir.file("a.dll"), std::string_view("MZ"));
    ::mkfifo(dir.file("pipe").c_str(), 0600);
    const std::string base = dir.path().string();
    struct Case {
        std::vector<std::string> args;
        StartAction action;
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {{"--gallery", "icons"}, StartAction::Gallery, base + "/icons", ""},
        {{"--gallery=a.dll"}, StartAction::Gallery, base + "/a.dll", ""},
        {{"--gallery", base + "/icons"}, StartAction::Gallery, base + "/icons", ""},
        {{"--gallery"}, StartAction::Gallery, "", ""},
        {{"--gallery="}, StartAction::Gallery, "", ""},
        {{"--gallery", "icons", "a.dll"},
         StartAction::UsageError,
         "",
         "'--gallery' takes one path and no FILE"},
        {{"--gallery", "none"},
         StartAction::UsageError,
         "",
         "cannot show \"" + base + "/none\" in the gallery: No such file or directory"},
        {{"--gallery", "pipe"},
         StartAction::UsageError,
         "",
         "cannot show \"" + base + "/pipe\" in the gallery: It is not a regular file."},
    };
    for (const Case& c : cases) {
        // Tracing the last argument tells the "--gallery" cases apart by their path, or by the
        // option itself when no path follows.
        SCOPED_TRACE(c.args.back());
        const StartRequest r = ParseStartArguments(c.args, base);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.file, c.file);
        EXPECT_EQ(r.message, c.message);
    }
}

TEST(StartArguments, HelpNamesEveryOptionAndVersionNamesTheProgram) {
    // Only the presence of each word is checked, not the layout, so the help text can be reworded
    // freely as long as these words stay.
    const std::string help = StartHelpText();
    for (const char* word :
         {"usage: tessarine [FILE]", "--gallery [PATH]", "--help", "--version", "exit status"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // The version line is the program name, a space, the version given and a closing newline.
    EXPECT_EQ(StartVersionText("1.2.3"), "tessarine 1.2.3\n");
}

}  // namespace
}  // namespace tess
