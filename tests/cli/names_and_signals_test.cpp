// tessarine-cli and tessarine-thumbnailer as separate processes on the edges of names and
// runs: target names of the longest length the file system allows, group icon numbers past
// 9,999, a run stopped by SIGINT or SIGTERM, and a summary on a full disk.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "iconfile/icon_codec.h"
#include "support/module_builder.h"
#include "support/run_program.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

extern char** environ;

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::FrameSpec;
using test::ModuleBuilder;
using test::RunResult;
using test::TempDir;

const std::string kShell32 = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/shell32.dll";

// Hidden temporary files (".tess-…tmp") anywhere below `root`.
std::vector<std::string> temporariesBelow(const fs::path& root) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(".") && name.ends_with(".tmp")) found.push_back(it->path().string());
    }
    return found;
}

struct LongNames : ::testing::Test {
    TempDir dir;
    RunResult run(std::vector<std::string> args) { return test::runProgram(dir, std::move(args)); }
};

// A name of NAME_MAX (255) bytes is legal; the temporary name beside it must fit too.
TEST_F(LongNames, EveryWriterTakesATargetNameOf255Bytes) {
    ModuleBuilder b;
    b.addGroupIcon(1, {FrameSpec{16, 16, 32}, FrameSpec{32, 32, 32}});
    b.writeTo(dir, "m.dll");
    const std::string stem(251, 'n');
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string output;
    };
    const Case cases[] = {
        {"save-group-icon", {TESS_CLI, "save-group-icon", dir.str("m.dll"), "1", dir.str(stem + ".ico")}, stem + ".ico"},
        {"convert", {TESS_CLI, "convert", dir.str(stem + ".ico"), dir.str(stem + ".png")}, stem + ".png"},
        {"thumbnailer", {TESS_THUMBNAILER, "-s", "16", dir.str("m.dll"), dir.str(std::string(251, 't') + ".png")},
         std::string(251, 't') + ".png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.output.size(), 255u);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_regular_file(dir.file(c.output)));
    }
    EXPECT_TRUE(temporariesBelow(dir.path()).empty());
}

TEST_F(LongNames, SaveAllOfAModuleWithALongBaseName) {
    // The group icon file is B "_GroupIcon_1.ico" (241 bytes), the icons
    // B "_32x32_RGBA 32-Bit_2.ico" (250 bytes).
    const std::string base(225, 'l');
    ModuleBuilder b;
    b.addGroupIcon(1, {FrameSpec{16, 16, 32}, FrameSpec{32, 32, 32}});
    b.writeTo(dir, base + ".dll");
    const RunResult r = run({TESS_CLI, "save-all", dir.str(base + ".dll"), "--root", dir.str("out")});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string capitalised = "L" + base.substr(1);
    EXPECT_EQ(test::filesBelow(dir.file("out")),
              (std::set<std::string>{"GROUPICONS/" + base + "/" + capitalised + "_GroupIcon_1.ico",
                                     "ICONS/" + base + "/16x16/" + capitalised + "_16x16_RGBA 32-Bit_1.ico",
                                     "ICONS/" + base + "/32x32/" + capitalised + "_32x32_RGBA 32-Bit_2.ico"}));
    EXPECT_NE(r.err.find("3 files written"), std::string::npos) << r.err;
}

// Group icons are numbered over the whole module; save-group-icons writes GroupIcon_10001
// of such a module, so save-group-icon takes that number too. --jobs keeps its own range.
TEST_F(LongNames, GroupIconNumbersPast9999) {
    test::manyTypesModule(0, 10001).writeTo(dir, "many.dll");
    const RunResult one = run({TESS_CLI, "save-group-icon", dir.str("many.dll"), "10001", dir.str("g.ico")});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(fs::is_regular_file(dir.file("g.ico")));
    struct Case {
        const char* index;
        int status;
    };
    for (const Case& c : {Case{"10002", 1}, Case{"0", 2}, Case{"2147483648", 2}, Case{"+5", 2}, Case{"1x", 2}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(run({TESS_CLI, "save-group-icon", dir.str("many.dll"), c.index, dir.str("h.ico")}).status, c.status);
    }
    EXPECT_FALSE(fs::exists(dir.file("h.ico")));
    const RunResult jobs = run({TESS_CLI, "save-all", dir.str("many.dll"), "--jobs", "10000"});
    EXPECT_EQ(jobs.status, 2);
    EXPECT_NE(jobs.err.find("--jobs takes a number from 1 to 9999"), std::string::npos) << jobs.err;
}

// Linux names keep their '\\' and ':': a folder scan opens "a\\b.exe" as it is, and "x:y.exe"
// is named alike whether found in a folder or given as a relative path. A path typed in
// Windows form ("mods\\sub\\m.exe", naming nothing as it is) is read with '\\' as separator.
TEST(LinuxNames, BackslashAndColonArePartOfModuleNames) {
    TempDir dir;
    fs::create_directories(dir.file("mods/sub"));
    ModuleBuilder b;
    b.addGroupIcon(1, {FrameSpec{16, 16, 32}});
    b.writeTo(dir, "mods/a\\b.exe");
    b.writeTo(dir, "mods/x:y.exe");
    b.writeTo(dir, "mods/sub/m.exe");
    const RunResult scan = test::runProgram(dir, {TESS_CLI, "save-group-icons", dir.str("mods"), "--root",
                                                  dir.str("scan"), "--quiet"});
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_EQ(test::filesBelow(dir.file("scan")),
              (std::set<std::string>{"GROUPICONS/a\\b/A\\B_GroupIcon_1.ico", "GROUPICONS/x:y/X:Y_GroupIcon_1.ico"}));
    // Relative paths, run from inside mods/.
    const RunResult given = test::runProgram(
        dir, {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" save-group-icons 'x:y.exe' 'a\\b.exe' 'sub\\m.exe' --root ../given --quiet",
              dir.str("mods"), TESS_CLI});
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(test::filesBelow(dir.file("given")),
              (std::set<std::string>{"GROUPICONS/a\\b/A\\B_GroupIcon_1.ico", "GROUPICONS/x:y/X:Y_GroupIcon_1.ico",
                                     "GROUPICONS/m/M_GroupIcon_1.ico"}));
}

// Starts the CLI with standard output on a pipe, waits for its first written file (--list),
// sends `signal`, and returns the exit status (-1 when it died of a signal) and its errors.
struct Interrupted {
    int status = -1;
    std::string err;
};
Interrupted interruptAfterFirstFile(const TempDir& dir, std::vector<std::string> args, int signal) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errFile = dir.str("signal.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return {};
    }
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') {
    }
    ::kill(pid, signal);
    // Keep reading so that a full pipe never holds the program up.
    while (::read(fds[0], &c, 1) == 1) {
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::vector<std::uint8_t> err = test::readFile(errFile);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(err.begin(), err.end())};
}

TEST(StopSignals, BatchStopsCleanlyWithItsSummaryAndNoTemporary) {
    if (!fs::exists(kShell32)) GTEST_SKIP() << kShell32 << " is not installed";
    struct Case {
        const char* command;
        int signal;
        int status;
        const char* name;
    };
    for (const Case& c : {Case{"save-all", SIGTERM, 143, "SIGTERM"}, Case{"save-icons", SIGINT, 130, "SIGINT"}}) {
        SCOPED_TRACE(c.command);
        TempDir dir;
        const Interrupted r = interruptAfterFirstFile(
            dir, {TESS_CLI, c.command, kShell32, "--root", dir.str("out"), "--list", "--jobs", "2"}, c.signal);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(temporariesBelow(dir.path()), std::vector<std::string>{});
        // The summary counts the files on disk, and the run ended well before shell32's
        // thousands of images.
        const std::smatch m = [&] {
            std::smatch found;
            std::regex_search(r.err, found, std::regex(std::string("Stopped by ") + c.name +
                                                        " after 1 of 1 modules: ([0-9]+) files? written"));
            return found;
        }();
        ASSERT_FALSE(m.empty()) << r.err;
        const std::size_t onDisk = test::filesBelow(dir.file("out")).size();
        EXPECT_EQ(std::stoul(m[1].str()), onDisk);
        EXPECT_GE(onDisk, 1u);
        EXPECT_LT(onDisk, 1000u);
        // The file dropped at the stop is not reported as a failure.
        EXPECT_EQ(r.err.find("Operation canceled"), std::string::npos) << r.err;
    }
}

// A disk that fills during save-all: the summary says how many files landed, as --list did.
TEST(FullDisk, SummaryCountsTheFilesWritten) {
    test::SmallDisk disk(128 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    TempDir dir;
    ModuleBuilder b;
    b.addBitmap(1, 4, 4, 24);      // about 100 bytes
    b.addBitmap(2, 300, 300, 24);  // about 270 KB: more than the disk holds
    b.writeTo(dir, "big.dll");
    const RunResult r = test::runProgram(dir, {TESS_CLI, "save-all", dir.str("big.dll"), "--root", disk.str("out"),
                                               "--list", "--jobs", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, disk.str("out") + "/BMP/big/Big_4x4_RGB 24-Bit_1.bmp\n");
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 file written from 1 module"), std::string::npos) << r.err;
    EXPECT_EQ(test::filesBelow(disk.path() / "out").size(), 1u);
}

}  // namespace
}  // namespace tess
