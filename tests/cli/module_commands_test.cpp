// Runs the tessarine-cli binary on modules built by the test fixtures.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/module_builder.h"
#include "support/resource_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/windres_module.h"

namespace tess {
namespace {

using test::FrameSpec;
using test::ModuleBuilder;
using test::TempDir;

using test::RunResult;

// Puts the binary path from TESS_CLI in front as argv[0] and runs it in the temporary folder; the
// result carries the exit status, standard output and standard error.
RunResult runCli(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), TESS_CLI);
    return test::runProgram(dir, std::move(args));
}

// Builds the exact text of `stats`: nine lines in a fixed order, each value printed as a plain
// integer followed by a newline. Negative values print as they are, which the not-a-module test
// uses for its -1 fields.
std::string statsText(int resources, int images, int bitmaps, int png, int groupIcons, int icons,
                      int groupCursors, int cursors, int extractable) {
    std::ostringstream s;
    s << "Resources: " << resources << "\nImages: " << images << "\nBitmaps: " << bitmaps
      << "\nPNG: " << png << "\nGroup Icons: " << groupIcons << "\nIcons: " << icons
      << "\nGroup Cursors: " << groupCursors << "\nCursors: " << cursors
      << "\nExtractable: " << extractable << "\n";
    return s.str();
}

// One parameter row: `name` becomes the test-name suffix, `build` makes a fresh builder each run,
// and `expected` is the whole standard output.
struct StatsCase {
    const char* name;
    ModuleBuilder (*build)();
    std::string expected;
};
// Found by googletest through argument-dependent lookup, so failure messages show the case name
// instead of the struct's raw bytes.
void PrintTo(const StatsCase& c, std::ostream* os) { *os << c.name; }

class StatsCommand : public ::testing::TestWithParam<StatsCase> {};

TEST_P(StatsCommand, PrintsNineCountsInOrder) {
    TempDir dir;
    // Each case writes its module as m.dll into its own fresh folder, so the cases never see each
    // other's files.
    const std::string module = GetParam().build().writeTo(dir, "m.dll").string();
    const RunResult r = runCli(dir, {"stats", module});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, GetParam().expected);
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Modules, StatsCommand,
    ::testing::Values(
        StatsCase{"GroupIconOfFourFrames",
                  [] {
                      ModuleBuilder b;
                      // Four frames in one group give Icons 4 and Group Icons 1. Extractable is 5,
                      // the group plus its four icons.
                      b.addGroupIcon(1, {{16, 16, 32}, {32, 32, 32}, {48, 48, 8}, {64, 64, 4}});
                      return b;
                  },
                  statsText(8, 8, 0, 0, 1, 4, 0, 0, 5)},
        StatsCase{"TwoGroupCursors",
                  [] {
                      ModuleBuilder b;
                      // Five frames over two groups give Cursors 5. Extractable is 0, so neither
                      // cursors nor group cursors are counted as extractable.
                      b.addGroupCursor(1, {{32, 32, 1}, {32, 32, 4}, {48, 48, 8}});
                      b.addGroupCursor(2, {{32, 32, 1}, {64, 64, 32}});
                      return b;
                  },
                  statsText(10, 10, 0, 0, 0, 0, 5, 5, 0)},
        StatsCase{"BitmapsAndPng",
                  [] {
                      ModuleBuilder b;
                      b.addBitmap(1, 4, 4, 24).addBitmap(2, 4, 4, 8);
                      b.addPng(1, 2, 2).addPng(2, 2, 2).addPng(3, 2, 2);
                      // The fourth image gets "png" as its last argument. The expected row counts
                      // it among the six resources but not among the five images or the three PNG.
                      b.addPng(4, 2, 2, 0xFF000000, "png");
                      return b;
                  },
                  statsText(6, 5, 2, 3, 0, 0, 0, 0, 5)},
        // Counts above 999 print without separators.
        StatsCase{"ThousandBitmaps",
                  [] {
                      ModuleBuilder b;
                      // Ids 1 to 1200 each get a four-byte zero payload. The expected row counts
                      // every one as a resource, an image, a bitmap and extractable.
                      for (int n = 1; n <= 1200; ++n) b.add(test::kRtBitmap, n, test::ByteVec(4, 0));
                      return b;
                  },
                  statsText(1200, 1200, 1200, 0, 0, 0, 0, 0, 1200)},
        StatsCase{"NoResources",
                  [] {
                      ModuleBuilder b;
                      // The expected row is nine zeros and the test requires status 0, so a module
                      // without resources is a success, not an error.
                      b.writer().resourceDirectory(false);
                      return b;
                  },
                  statsText(0, 0, 0, 0, 0, 0, 0, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

class CliTest : public ::testing::Test {
protected:
    // One group icon of two frames, one bitmap and one version resource. The file name chosen here
    // is what the tree names are built from.
    std::string sampleModule(const char* name = "shell32.dll") {
        ModuleBuilder b;
        b.addGroupIcon(1, {{32, 32, 32}, {256, 256, 32}});
        b.addBitmap(1, 4, 4, 24);
        b.add(test::kRtVersion, 1, test::ByteVec(8, 0));
        return b.writeTo(m_dir, name).string();
    }
    TempDir m_dir;
};

TEST_F(CliTest, StatsJsonHasTheSameCounts) {
    const RunResult r = runCli(m_dir, {"stats", "--json", sampleModule()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The JSON keys follow the order of the text lines on one line ending in a newline. The
    // version resource counts only in "resources" (6), and extractable is 4: the group, its two
    // icons and the bitmap.
    EXPECT_EQ(r.out,
              "{\"resources\":6,\"images\":5,\"bitmaps\":1,\"png\":0,\"groupIcons\":1,"
              "\"icons\":2,\"groupCursors\":0,\"cursors\":0,\"extractable\":4}\n");
}

TEST_F(CliTest, StatsOfAFileThatIsNotAModule) {
    test::writeFile(m_dir.file("readme.dll"), std::string_view("just text\n"));
    const RunResult r = runCli(m_dir, {"stats", m_dir.str("readme.dll")});
    EXPECT_EQ(r.status, 1);
    // Even on failure, stdout still holds the full nine-line block, with PNG and Extractable as
    // -1. Status is 1, not the usage status 2.
    EXPECT_EQ(r.out, statsText(0, 0, 0, -1, 0, 0, 0, 0, -1));
    EXPECT_NE(r.err.find("not a valid module"), std::string::npos);
    // Exactly one newline, so the error takes a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);

    const RunResult json = runCli(m_dir, {"stats", m_dir.str("readme.dll"), "--json"});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"png\":-1,"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"extractable\":-1}"), std::string::npos) << json.out;
}

TEST_F(CliTest, MissingFilesAndFoldersAreUsageErrors) {
    for (const char* command : {"stats", "tree"}) {
        const RunResult missing = runCli(m_dir, {command, m_dir.str("absent.dll")});
        // A missing path and a folder both count as usage errors (status 2) with empty stdout. An
        // unreadable module gives 1 instead.
        EXPECT_EQ(missing.status, 2) << command;
        EXPECT_EQ(missing.out, "") << command;
        EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;
        const RunResult folder = runCli(m_dir, {command, m_dir.path().string()});
        EXPECT_EQ(folder.status, 2) << command;
        EXPECT_EQ(folder.out, "") << command;
    }
}

TEST_F(CliTest, BadArgumentsAreUsageErrorsAndHelpSucceeds) {
    const std::string module = sampleModule();
    // In order: no module, two modules, a flag of the other command (--opened for stats, --json
    // for tree), and an unknown flag before the module.
    const std::vector<std::vector<std::string>> bad = {
        {"stats"}, {"stats", module, module}, {"stats", module, "--opened"},
        {"tree"},  {"tree", module, "--json"}, {"tree", "--bogus", module}};
    for (const auto& args : bad) {
        const RunResult r = runCli(m_dir, args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "") << args.back();
        EXPECT_NE(r.err.find("usage: tessarine-cli"), std::string::npos) << args.back();
    }
    // Help exits 0, and stats help names every JSON key.
    const RunResult statsHelp = runCli(m_dir, {"stats", "--help"});
    EXPECT_EQ(statsHelp.status, 0);
    for (const char* key : {"resources", "images", "bitmaps", "png", "groupIcons", "icons",
                            "groupCursors", "cursors", "extractable"}) {
        EXPECT_NE(statsHelp.out.find(key), std::string::npos) << key;
    }
    const RunResult treeHelp = runCli(m_dir, {"tree", "--help"});
    EXPECT_EQ(treeHelp.status, 0);
    EXPECT_NE(treeHelp.out.find("--opened"), std::string::npos);
}

// Output that never arrives is not a success: with standard output on a full device
// every command ends with status 2 and says why, whatever it would have printed.
TEST_F(CliTest, OutputToAFullDeviceFails) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string module = sampleModule();
    const std::vector<std::vector<std::string>> commands = {
        {"--help"}, {"--version"}, {"stats", module}, {"stats", "--json", module}, {"tree", module},
        {"save-all", "--list", "--root", m_dir.str("out"), module}};
    for (const auto& args : commands) {
        std::vector<std::string> argv = args;
        argv.insert(argv.begin(), TESS_CLI);
        // Every write to /dev/full fails, so even --help and --version must report the failed
        // write rather than exit 0.
        const RunResult r = test::runProgram(m_dir, argv, "/dev/full");
        EXPECT_EQ(r.status, 2) << args.front();
        EXPECT_NE(r.err.find("tessarine-cli: cannot write the output: "), std::string::npos)
            << args.front() << ": " << r.err;
    }
}

TEST_F(CliTest, TreeIndentsTwoBlanksPerLevel) {
    const std::string module = sampleModule();
    const RunResult list = runCli(m_dir, {"tree", module});
    EXPECT_EQ(list.status, 0) << list.err;
    // Types sit at column 0, resources at two blanks, group frames at four. Default names join the
    // capitalised stem with "DLL", and the group line reads "GroupIcon Icon 1". Version has no
    // child lines.
    EXPECT_EQ(list.out,
              "Bitmap\n"
              "  Shell32DLL Bitmap 1\n"
              "Icon\n"
              "  Shell32DLL Icon 1\n"
              "  Shell32DLL Icon 2\n"
              "GroupIcon\n"
              "  Shell32DLL GroupIcon Icon 1\n"
              "    32 x 32 32-bit\n"
              "    256 x 256 32-bit\n"
              "Version\n");
    const RunResult opened = runCli(m_dir, {"tree", "--opened", module});
    EXPECT_EQ(opened.status, 0) << opened.err;
    // With --opened the resource lines use the file name as it is, and the group line drops "Icon"
    // to read "GroupIcon 1".
    EXPECT_EQ(opened.out,
              "Bitmap\n"
              "  shell32.dll Bitmap 1\n"
              "Icon\n"
              "  shell32.dll Icon 1\n"
              "  shell32.dll Icon 2\n"
              "GroupIcon\n"
              "  shell32.dll GroupIcon 1\n"
              "    32 x 32 32-bit\n"
              "    256 x 256 32-bit\n"
              "Version\n");
}

TEST_F(CliTest, TreeOfAnInvalidModuleFails) {
    // Starts with "MZ" but holds nothing else. Unlike stats, tree prints nothing to stdout here
    // while still exiting 1.
    test::writeFile(m_dir.file("bad.exe"), std::string_view("MZ but nothing else"));
    const RunResult r = runCli(m_dir, {"tree", m_dir.str("bad.exe")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("not a valid module"), std::string::npos);
}

TEST_F(CliTest, TreePrintsControlCharactersInNamesAsQuestionMarks) {
    ModuleBuilder b;
    b.add("PNG", "two\nlines", test::pngImage(1, 1));
    const std::string module = b.writeTo(m_dir, "x.dll").string();
    const RunResult r = runCli(m_dir, {"tree", module});
    EXPECT_EQ(r.status, 0) << r.err;
    // The named PNG is listed as "PNG 1", so the newline in its name never reaches the output.
    EXPECT_EQ(r.out, "PNG\n  XDLL PNG 1\n");
    ModuleBuilder types;
    types.add("A\tB", 1, test::ByteVec(2, 0));
    const RunResult t = runCli(m_dir, {"tree", types.writeTo(m_dir, "y.dll").string()});
    // The tab in the type name prints as '?', keeping the header on one line.
    EXPECT_EQ(t.out, "A?B\n");
}

TEST_F(CliTest, WindresModule) {
    if (!test::windresAvailable()) GTEST_SKIP() << "windres or ld not found";
    test::writeFile(m_dir.file("c.cur"),
                    test::curFile({{32, 32, 1, 3, 4, test::dibIconImage(32, 32, 1)}}));
    test::writeFile(m_dir.file("a.ico"), test::icoFile({{16, 16, 32, 0, 0, test::dibIconImage(16, 16, 32)}}));
    std::string error;
    test::WindresOptions options;
    options.stem = "tools";
    // Resource ids 100 and 200 still appear as "Icon 1" and "Cursor 1" in the tree below, and the
    // stem "tools" yields "ToolsDLL".
    const auto module = test::buildWindresModule(
        m_dir, "100 ICON \"a.ico\"\n200 CURSOR \"c.cur\"\n", &error, options);
    ASSERT_TRUE(module) << error;
    const RunResult stats = runCli(m_dir, {"stats", module->string()});
    EXPECT_EQ(stats.status, 0) << stats.err;
    // Four resources: icon, group icon, cursor and group cursor. Extractable is 2, the icon and
    // its group; the cursors are not counted.
    EXPECT_EQ(stats.out, statsText(4, 4, 0, 0, 1, 1, 1, 1, 2));
    const RunResult tree = runCli(m_dir, {"tree", module->string()});
    EXPECT_EQ(tree.out,
              "Cursor\n"
              "  ToolsDLL Cursor 1\n"
              "Icon\n"
              "  ToolsDLL Icon 1\n"
              "GroupCursor\n"
              "  ToolsDLL GroupCursor Cursor 1\n"
              "    32 x 32 1-bit\n"
              "GroupIcon\n"
              "  ToolsDLL GroupIcon Icon 1\n"
              "    16 x 16 32-bit\n");
}

TEST(CliWine, Shell32FromWine) {
    const std::string shell32 = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/shell32.dll";
    // Skips unless the installed DLL is readable. Its contents are not fixed, so the checks below
    // test only the shape of the output.
    if (::access(shell32.c_str(), R_OK) != 0) GTEST_SKIP() << "Wine's shell32.dll not installed";
    TempDir dir;
    const RunResult stats = runCli(dir, {"stats", shell32});
    ASSERT_EQ(stats.status, 0) << stats.err;
    std::smatch m;
    // Pulls out the group icon count and only requires it to be positive.
    ASSERT_TRUE(std::regex_search(stats.out, m, std::regex("Group Icons: (\\d+)\n")));
    EXPECT_GT(std::stoi(m[1]), 0);
    const RunResult tree = runCli(dir, {"tree", shell32});
    ASSERT_EQ(tree.status, 0) << tree.err;
    EXPECT_NE(tree.out.find("\nGroupIcon\n  Shell32DLL GroupIcon Icon 1\n"), std::string::npos);
    // At least one frame line, four blanks deep, of the form "W x H B-bit".
    EXPECT_TRUE(std::regex_search(tree.out, std::regex("\n    \\d+ x \\d+ \\d+-bit\n")));
    const RunResult opened = runCli(dir, {"tree", shell32, "--opened"});
    EXPECT_NE(opened.out.find("\n  shell32.dll GroupIcon 1\n"), std::string::npos);
}

}  // namespace
}  // namespace tess
