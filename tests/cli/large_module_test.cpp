// A module carrying gigabytes of payload appended behind its image (an installer's data;
// sparse here, so it takes no disk): every command gives the bare module's output, byte for
// byte, and the same exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/resource_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/windres_module.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::RunResult;
using test::TempDir;

RunResult runCli(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), TESS_CLI);
    return test::runProgram(dir, std::move(args));
}

TEST(CliLargeModule, AppendedPayloadOfGigabytesChangesNoOutput) {
    if (!test::windresAvailable()) GTEST_SKIP() << "windres or ld not found";
    TempDir dir;
    test::writeFile(dir.file("a.ico"), test::icoFile({{16, 16, 32, 0, 0, test::dibIconImage(16, 16, 32)},
                                                      {32, 32, 8, 0, 0, test::dibIconImage(32, 32, 8)}}));
    test::writeFile(dir.file("c.cur"), test::curFile({{32, 32, 1, 3, 4, test::dibIconImage(32, 32, 1)}}));
    test::writeFile(dir.file("b.bmp"), test::bitmapFile(test::dibBitmap(24, 12, 24)));
    std::string error;
    test::WindresOptions options;
    options.stem = "setup";
    const auto built = test::buildWindresModule(
        dir, "1 ICON \"a.ico\"\n2 CURSOR \"c.cur\"\n3 BITMAP \"b.bmp\"\n", &error, options);
    ASSERT_TRUE(built) << error;
    // One base name in two folders, so that the file names written are the same.
    for (const char* folder : {"bare", "padded"}) {
        fs::create_directories(dir.file(folder));
        fs::copy_file(*built, dir.file(std::string(folder) + "/setup.exe"));
    }
    fs::resize_file(dir.file("padded/setup.exe"), std::uint64_t{6} << 30);

    // The commands of one module, run on each; `{}` stands for the module, `@` for an
    // output root of the module's folder's own.
    const std::vector<std::vector<std::string>> commands = {
        {"stats", "{}"},
        {"stats", "{}", "--json"},
        {"tree", "{}"},
        {"tree", "{}", "--opened"},
        {"save-group-icons", "{}", "--root", "@groups", "--quiet"},
        {"save-all", "{}", "--root", "@all", "--quiet"},
        {"save-group-icon", "{}", "1", "@one.ico"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0] + " " + command.back());
        RunResult results[2];
        int k = 0;
        for (const std::string folder : {"bare", "padded"}) {
            std::vector<std::string> args;
            for (const std::string& a : command) {
                if (a == "{}") args.push_back(dir.str(folder + "/setup.exe"));
                else if (a[0] == '@') args.push_back(dir.str("out-" + folder + "/" + a.substr(1)));
                else args.push_back(a);
            }
            results[k++] = runCli(dir, args);
        }
        EXPECT_EQ(results[0].status, 0) << results[0].err;
        EXPECT_EQ(results[1].status, results[0].status) << results[1].err;
        EXPECT_EQ(results[1].out, results[0].out);
        EXPECT_EQ(results[1].err, results[0].err);
    }
    // The same files with the same bytes; the frames of each saved file read the same.
    const std::set<std::string> files = test::filesBelow(dir.file("out-bare"));
    ASSERT_EQ(test::filesBelow(dir.file("out-padded")), files);
    EXPECT_GE(files.size(), 5u);  // the group icon twice, its two icons, the bitmap, one.ico
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_EQ(test::readFile(dir.file("out-padded/" + file)), test::readFile(dir.file("out-bare/" + file)));
        const RunResult frames = runCli(dir, {"frames", dir.str("out-padded/" + file)});
        EXPECT_EQ(frames.status, 0) << frames.err;
        EXPECT_EQ(frames.out, runCli(dir, {"frames", dir.str("out-bare/" + file)}).out);
    }
}

}  // namespace
}  // namespace tess
