// The extraction commands of tessarine-cli: module lists and folders, modules of one base
// name, exit statuses, one group icon, and Wine's shell32.dll against icoutils.
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "iconfile/icon_codec.h"
#include "resources/module_resources.h"
#include "imaging/test_images.h"
#include "support/module_builder.h"
#include "support/pe_writer.h"
#include "support/resource_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::FrameSpec;
using test::ModuleBuilder;
using test::RunResult;
using test::TempDir;

using test::filesBelow;

// Writes one 8x8 24-bit bitmap plus `groups` group icons of two frames each. A module therefore
// gives 1 + 3 × groups files: the bitmap, plus two icons and one group icon per group.
ModuleBuilder smallModule(int groups) {
    ModuleBuilder b;
    b.addBitmap(1, 8, 8, 24);
    for (int g = 1; g <= groups; ++g) b.addGroupIcon(g, {FrameSpec{16, 16, 32}, FrameSpec{32, 32, 8}});
    return b;
}

struct CliExtract : ::testing::Test {
    TempDir dir;
    std::string root() const { return dir.str("out"); }
    // Puts the CLI executable first, as argv[0].
    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), TESS_CLI);
        return test::runProgram(dir, std::move(args));
    }
};

TEST_F(CliExtract, FolderTreeKeepsModulesOfOneNameApartAndListsFiles) {
    fs::create_directories(dir.file("mods/a"));
    fs::create_directories(dir.file("mods/b"));
    smallModule(1).writeTo(dir, "mods/a/setup.exe");
    smallModule(2).writeTo(dir, "mods/b/setup.dll");
    test::writeFile(dir.file("mods/readme.txt"), std::string_view("not a module"));

    // Without --recursive only modules lying directly in mods/ are read, and there are none, so
    // nothing is written yet the status is 0.
    const RunResult flat = run({"save-group-icons", dir.str("mods"), "--root", root(), "--quiet"});
    EXPECT_EQ(flat.status, 0) << flat.err;
    EXPECT_TRUE(filesBelow(dir.file("out")).empty());  // no modules directly in mods/

    // Both modules share the base name "setup", so the one under b, which has two groups, gets the
    // folder "setup (2)". Icon numbers run on across groups, giving 1 and 2 for group 1 and 3 and
    // 4 for group 2. readme.txt inside the tree is skipped without changing the status.
    const RunResult r = run({"save-all", dir.str("mods"), "--recursive", "--root", root(), "--list",
                             "--jobs", "2", "--quiet"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(filesBelow(dir.file("out")), (std::set<std::string>{
        "BMP/setup/Setup_8x8_RGB 24-Bit_1.bmp",
        "ICONS/setup/16x16/Setup_16x16_RGBA 32-Bit_1.ico",
        "ICONS/setup/32x32/Setup_32x32_RGB 8-Bit_2.ico",
        "GROUPICONS/setup/Setup_GroupIcon_1.ico",
        "BMP/setup (2)/Setup_8x8_RGB 24-Bit_1.bmp",
        "ICONS/setup (2)/16x16/Setup_16x16_RGBA 32-Bit_1.ico",
        "ICONS/setup (2)/32x32/Setup_32x32_RGB 8-Bit_2.ico",
        "ICONS/setup (2)/16x16/Setup_16x16_RGBA 32-Bit_3.ico",
        "ICONS/setup (2)/32x32/Setup_32x32_RGB 8-Bit_4.ico",
        "GROUPICONS/setup (2)/Setup_GroupIcon_1.ico",
        "GROUPICONS/setup (2)/Setup_GroupIcon_2.ico",
    }));
    // --list names every written file once.
    std::istringstream lines(r.out);
    std::set<std::string> listed;
    // Each listed path is made relative to the root, so it compares with filesBelow's names.
    for (std::string line; std::getline(lines, line);) listed.insert(fs::relative(line, root()).string());
    EXPECT_EQ(listed, filesBelow(dir.file("out")));
}

TEST_F(CliExtract, ExitStatuses) {
    // Runs that name a bad module also name good.dll, to show the readable one is still extracted.
    const std::string good = smallModule(1).writeTo(dir, "good.dll").string();
    test::writeFile(dir.file("text.dll"), std::string_view("text"));
    test::writeFile(dir.file("plain"), std::string_view("x"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // part of standard error
    };
    const std::vector<Case> cases = {
        {{"save-all"}, 2, "no module given"},
        {{"save-all", good, "--jobs", "0"}, 2, "--jobs"},
        {{"save-all", good, "--root"}, 2, "--root needs a value"},
        {{"save-icons", good, "--bogus"}, 2, "unknown option"},
        {{"save-all", good, "--root", dir.str("plain") + "/sub"}, 2, "cannot create the root folder"},
        {{"save-all", dir.str("text.dll"), good, "--root", root()}, 1, "text.dll: not a valid module"},
        {{"save-all", dir.str("absent.dll"), good, "--root", root()}, 1, "absent.dll: no such file"},
        {{"save-group-icon", good}, 2, "MODULE INDEX OUTPUT expected"},
        {{"save-group-icon", good, "x", dir.str("g.ico")}, 2, "INDEX"},
        {{"save-group-icon", good, "2", dir.str("g.ico")}, 1, "has no group icon 2"},
        {{"save-group-icon", dir.str("text.dll"), "1", dir.str("g.ico")}, 1, "not a valid module"},
    };
    // Status 2 marks a usage or setup error. Status 1 marks a module that could not be read or
    // lacks the requested group.
    for (const Case& c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // The readable module of a run with a bad one is still extracted.
    EXPECT_TRUE(fs::exists(dir.file("out/GROUPICONS/good/Good_GroupIcon_1.ico")));
    // Every command answers --help with status 0 and a usage line naming itself on standard
    // output.
    for (const char* command : {"save-all", "save-icons", "save-group-icons", "save-group-icon"}) {
        const RunResult help = run({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find(std::string("usage: tessarine-cli ") + command), std::string::npos);
    }
}

TEST_F(CliExtract, SaveGroupIconWritesTheNumberedGroup) {
    // The group index on the command line counts from 1, so 3 is this module's last group.
    const std::string module = smallModule(3).writeTo(dir, "three.dll").string();
    const RunResult r = run({"save-group-icon", module, "3", dir.str("third.ico")});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(CountIconFrames(dir.str("third.ico")), 2);
    // Same bytes as the batch command writes for that group.
    run({"save-group-icons", module, "--root", root(), "--quiet"});
    EXPECT_EQ(test::readFile(dir.file("third.ico")),
              test::readFile(dir.file("out/GROUPICONS/three/Three_GroupIcon_3.ico")));
}

TEST_F(CliExtract, SaveGroupIconWritesOnlyUnderAnIconName) {
    const std::string module = smallModule(1).writeTo(dir, "one.dll").string();
    // Any name not ending in .ico is refused with status 2 before anything is written, even a name
    // that only contains ".ico".
    for (const char* name : {"out.png", "out.bmp", "out.jpg", "out", "out.ico.png"}) {
        const RunResult r = run({"save-group-icon", module, "1", dir.str(name)});
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_NE(r.err.find("must end in .ico"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.file(name))) << name;
    }
    // The extension's letter case does not matter.
    const RunResult upper = run({"save-group-icon", module, "1", dir.str("OUT.ICO")});
    EXPECT_EQ(upper.status, 0) << upper.err;
    EXPECT_EQ(CountIconFrames(dir.str("OUT.ICO")), 2);
}

TEST_F(CliExtract, ParallelJobsWriteTheSameFiles) {
    std::vector<std::string> args{"save-all"};
    // Modules m0 to m5 hold 1 to 6 groups, 21 groups in all.
    for (int m = 0; m < 6; ++m)
        args.push_back(smallModule(m + 1).writeTo(dir, "m" + std::to_string(m) + ".dll").string());
    args.insert(args.end(), {"--quiet", "--root"});
    auto one = args, four = args;
    one.insert(one.end(), {dir.str("one"), "--jobs", "1"});
    four.insert(four.end(), {dir.str("four"), "--jobs", "4"});
    ASSERT_EQ(run(one).status, 0);
    ASSERT_EQ(run(four).status, 0);
    const auto files = filesBelow(dir.file("one"));
    // One bitmap per module plus two icons and one group icon per group: 6 + 2 × 21 + 21 = 69
    // files.
    EXPECT_EQ(files.size(), 6u + 2u * 21u + 21u);
    EXPECT_EQ(filesBelow(dir.file("four")), files);
    // The bytes of each file must match as well as the names.
    for (const std::string& f : files)
        EXPECT_EQ(test::readFile(dir.file("one") / f), test::readFile(dir.file("four") / f)) << f;
}

// Three bitmaps, a 256 x 256 icon with a group of its own, then a group naming the icon
// from 64 entries (about 17 MB as an icon file).
std::string boundedModule(const TempDir& dir, const std::string& name) {
    ModuleBuilder b;
    for (int i = 1; i <= 3; ++i) b.addBitmap(i, 8, 8, 24);
    b.addGroupIcon(1, {FrameSpec{256, 256, 32, 0xFF336699, true}});
    // Type 14 is the group icon resource. Group 2's directory names icon 1 in all 64 entries, so
    // its file repeats the large frame 64 times.
    b.add(14, 2, test::groupIconDirectory(std::vector<test::GroupEntry>(64, {256, 256, 32, 1})));
    return b.writeTo(dir, name).string();
}

// The run's output bound in bytes ends the run before the file that would pass it; the
// summary counts what is on disk, and --jobs changes nothing of it.
TEST_F(CliExtract, OutputBoundKeepsAndCountsWhatWasWritten) {
    const std::string module = boundedModule(dir, "bounded.dll");
    std::vector<std::set<std::string>> trees;
    for (const char* jobs : {"1", "2"}) {
        const std::string out = dir.str(std::string("out") + jobs);
        // With a bound of 1 MiB, the three bitmaps, icon 1 and group icon 1 fit, but group icon 2
        // would pass the bound.
        const RunResult r = run({"save-all", module, "--root", out, "--max-output", "1", "--jobs", jobs});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("Extraction stopped before GroupIcon 2: the run would write more than 1 MiB"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("5 files written from 1 module"), std::string::npos) << r.err;
        trees.push_back(filesBelow(out));
        // 5 = 3 bitmaps + 1 icon + group icon 1.
        EXPECT_EQ(trees.back().size(), 5u);
    }
    // Both job counts stop before the same file and leave the same tree.
    EXPECT_EQ(trees[0], trees[1]);
    // Without the option the bound follows the module's size plus 256 MiB: all six written.
    const RunResult whole = run({"save-all", module, "--root", root(), "--quiet"});
    EXPECT_EQ(whole.status, 0) << whole.err;
    // The five files above plus group icon 2.
    EXPECT_EQ(filesBelow(root()).size(), 6u);
    // 0 lies below the option's range, so it is a usage error.
    const RunResult bad = run({"save-all", module, "--max-output", "0"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--max-output takes a number of mebibytes from 1"), std::string::npos) << bad.err;
}

// Hostile modules (a shared directory of 300 entries named by 200 groups, a group over the
// frame bound among small ones, a group over the output bound) and Wine's modules give the
// same bytes with one job and with two.
TEST_F(CliExtract, JobsGiveByteIdenticalTreesOnHostileAndWineModules) {
    fs::create_directories(dir.file("mods"));
    {
        // Builds the module by hand: one 1x1 icon, group 1 naming that icon 300 times, and groups
        // 2 to 200 each holding a single byte.
        test::PeWriter w;
        w.add(3, 1, test::dibIconImage(1, 1, 32));
        w.add(14, 1, test::groupIconDirectory(std::vector<test::GroupEntry>(300, {1, 1, 32, 1})));
        for (int g = 2; g <= 200; ++g) w.add(14, g, test::ByteVec{0});
        test::PeFile pe = w.build();
        // Copies resource 1's data RVA and size into each later data entry, so those resources all
        // read the same 300-entry directory.
        for (std::size_t r = 2; r < pe.layout.resources.size(); ++r) {
            pe.put32(pe.layout.resources[r].dataEntry, pe.layout.resources[1].dataRva);
            pe.put32(pe.layout.resources[r].dataEntry + 4, pe.get32(pe.layout.resources[1].dataEntry + 4));
        }
        test::writeFile(dir.file("mods/shared.dll"), pe.bytes);
    }
    {
        ModuleBuilder b;
        // Group 1 lists 257 frames, which passes the frame bound, next to two small groups that
        // are written.
        b.add(14, 1, test::groupIconDirectory(std::vector<test::GroupEntry>(257, {16, 16, 32, 1})));
        b.addGroupIcon(2, {FrameSpec{16, 16, 32}, FrameSpec{32, 32, 4}});
        b.addGroupIcon(3, {FrameSpec{48, 48, 8}});
        b.writeTo(dir, "mods/overlimit.dll");
    }
    std::vector<std::string> args{"save-all", dir.str("mods")};
    // Wine's modules are added only where they are installed.
    for (const char* wine : {"notepad.exe", "comdlg32.dll", "comctl32.dll"}) {
        const std::string path = std::string("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/") + wine;
        if (fs::exists(path)) args.push_back(path);
    }
    // Maps each relative path to its bytes, so comparing two trees compares both names and
    // contents.
    auto tree = [&](const std::string& out) {
        std::map<std::string, std::vector<std::uint8_t>> files;
        for (const std::string& f : filesBelow(out)) files[f] = test::readFile(fs::path(out) / f);
        return files;
    };
    for (const char* jobs : {"1", "2"}) {
        auto a = args;
        a.insert(a.end(), {"--root", dir.str(std::string("all") + jobs), "--jobs", jobs, "--quiet"});
        EXPECT_EQ(run(a).status, 0);
        // Reruns the bounded module through save-group-icons, to compare a stopped run across job
        // counts.
        const RunResult bounded = run({"save-group-icons", boundedModule(dir, "bounded.dll"), "--root",
                                       dir.str(std::string("bounded") + jobs), "--max-output", "1", "--jobs", jobs,
                                       "--quiet"});
        EXPECT_EQ(bounded.status, 1) << bounded.err;
    }
    const auto all = tree(dir.str("all1"));
    EXPECT_GT(all.size(), 4u);
    // Neither oversized group is written, yet the run above ended with status 0.
    EXPECT_EQ(all.count("GROUPICONS/overlimit/Overlimit_GroupIcon_1.ico"), 0u);
    EXPECT_EQ(all.count("GROUPICONS/overlimit/Overlimit_GroupIcon_2.ico"), 1u);
    EXPECT_EQ(all.count("GROUPICONS/shared/Shared_GroupIcon_1.ico"), 0u);
    EXPECT_EQ(all, tree(dir.str("all2")));
    EXPECT_EQ(tree(dir.str("bounded1")), tree(dir.str("bounded2")));
    // With only group icons requested, 1 MiB allows group icon 1 alone.
    EXPECT_EQ(tree(dir.str("bounded1")).size(), 1u);
}

// Wine's shell32.dll: every group icon we write holds the same pictures as the one icoutils
// extracts, frame by frame, as ImageMagick decodes both.
TEST_F(CliExtract, Shell32GroupIconsMatchIcoutils) {
    const std::string shell32 = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/shell32.dll";
    const char* wrestool = TESS_WRESTOOL;
    const char* convert = TESS_IM_CONVERT;
    // Skips instead of failing when Wine or the outside tools are absent.
    if (!fs::exists(shell32)) GTEST_SKIP() << "Wine's modules not installed";
    if (!test::toolPresent(wrestool) || !test::toolPresent(convert)) GTEST_SKIP() << "icoutils or ImageMagick missing";
    // --list prints one line per written file, which gives the count checked below.
    const RunResult r = run({"save-group-icons", shell32, "--root", root(), "--quiet", "--list"});
    ASSERT_EQ(r.status, 0) << r.err;
    fs::create_directories(dir.file("wres"));
    // -x -t14 has wrestool extract every group icon resource into wres/.
    ASSERT_EQ(test::run(std::string(wrestool) + " -x -t14 -o " + test::quoted(dir.str("wres")) + " " + shell32), 0);

    std::istringstream lines(r.out);
    std::size_t listed = 0;
    for (std::string line; std::getline(lines, line);) ++listed;
    ASSERT_EQ(listed, 184u);

    // wrestool names its files shell32.dll_14_<name>_<language>.ico; our numbers follow
    // the names' directory order.
    std::map<std::string, std::string> theirs;  // "<name>_" -> file
    // Drops the fixed prefix and everything after the last '_' (the language and extension),
    // leaving "<name>_" as the key.
    for (const auto& e : fs::directory_iterator(dir.file("wres"))) {
        const std::string file = e.path().filename().string();
        const std::string rest = file.substr(std::string("shell32.dll_14_").size());
        theirs[rest.substr(0, rest.rfind('_') + 1)] = e.path().string();
    }
    // Reads the module's resource directory to learn the order of group names, which decides our
    // file numbers.
    const TIEModuleResources reader(shell32);
    const std::int32_t type = reader.FindType("INTRESOURCE:14");
    ASSERT_EQ(reader.NameCount(type), 184);
    // Every frame of a file, one after the other, as 8-bit RGBA.
    auto rgba = [&](const std::string& file) {
        const std::string raw = dir.str("frames.rgba");
        // Removing the old output keeps a failed conversion from returning the previous file's
        // pixels.
        fs::remove(raw);
        // A failed conversion returns an empty string, which fails the checks below.
        if (test::run(std::string(convert) + " " + test::quoted(file) + " -depth 8 " + test::quoted("rgba:" + raw)) != 0)
            return std::string();
        const std::vector<std::uint8_t> bytes = test::readFile(raw);
        return std::string(bytes.begin(), bytes.end());
    };
    for (std::int32_t i = 0; i < 184; ++i) {
        std::string name = reader.NameId(type, i);
        // Integer ids come back with the prefix "INTRESOURCE:", which wrestool's names lack; 12 is
        // the length of that prefix.
        if (name.rfind("INTRESOURCE:", 0) == 0) name = name.substr(12);
        ASSERT_TRUE(theirs.count(name + "_")) << name;
        const std::string a = rgba(theirs[name + "_"]);
        // Our files are numbered from 1 in directory order, so index i maps to number i + 1.
        const std::string ours = root() + "/GROUPICONS/shell32/Shell32_GroupIcon_" + std::to_string(i + 1) + ".ico";
        const std::string b = rgba(ours);
        ASSERT_EQ(a.size(), b.size()) << ours;
        ASSERT_FALSE(a.empty());
        // Every pixel's alpha, and its colour wherever it is not fully transparent.
        int differing = 0;
        // Pixels take 4 bytes each with alpha last, and k + 3 < size keeps the alpha byte in
        // range.
        for (std::size_t k = 0; k + 3 < a.size(); k += 4) {
            // For a fully transparent pixel only the alpha is compared.
            if (a[k + 3] != b[k + 3] || (a[k + 3] != 0 && a.compare(k, 3, b, k, 3) != 0)) ++differing;
        }
        EXPECT_EQ(differing, 0) << ours << " vs " << theirs[name + "_"];
    }
}

}  // namespace
}  // namespace tess
