// tessarine-cli icon and scan as a launcher or a script runs them: the ranking of a
// game-like folder, each output form, no icon, unwritable outputs; scan lines parsed by a
// JSON parser for paths of any bytes, counts against `stats --json` for Wine's modules,
// the pixel digest against ImageMagick, hostile modules, a NUL-separated list on standard
// input, and a GNU parallel split against one scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "extraction/module_scan.h"
#include "iconfile/icon_codec.h"
#include "imaging/image.h"
#include "imaging/png_codec.h"
#include "imaging/test_images.h"
#include "platform/sha256.h"
#include "support/module_builder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/windres_module.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::RunResult;
using test::TempDir;

// Wine's 64-bit Windows modules; the two tests that read them skip when this is not a directory.
const fs::path kWine = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";

// One frame to put in a test icon: its side in pixels, and a depth that writeIcon turns into four
// samples per pixel for 32 and one sample for any other value.
struct Frame {
    int size;
    int depth;  // 32 or 8
};

// An opaque frame of its own colours (so ImageMagick's RGBA and ours agree bit for bit).
Image opaqueFrame(int size, int seed) {
    Image img(size, size, PixelFormat::Bgr24);
    img.ensureAlpha();
    // Red rises in four bands across, 60 apart, plus the seed; green in four bands down, 50 apart;
    // blue is seed times 30. For example, size 48, x 30 gives band 30*4/48 = 2, so red is 120 plus
    // the seed. The uint8 cast wraps larger values modulo 256, so seed 9 gives blue 270 - 256 =
    // 14.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            img.setPixel(x, y,
                         Rgb{static_cast<std::uint8_t>((x * 4 / size) * 60 + seed),
                             static_cast<std::uint8_t>(y * 4 / size * 50),
                             static_cast<std::uint8_t>(seed * 30)});
    return img;
}

// Every frame is drawn with the same seed, so the frames of one file differ only in size and
// depth, and files with different seeds differ in colour.
void writeIcon(const fs::path& file, const std::vector<Frame>& frames, int seed) {
    std::vector<Image> images;
    // Sized up front, so the pointers taken into it below stay valid.
    std::vector<TIOParamsVals> params(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        images.push_back(opaqueFrame(frames[i].size, seed));
        // Depth 32 becomes 8 bits times 4 samples; every other depth becomes 8 bits times 1
        // sample.
        params[i].bitsPerSample = 8;
        params[i].samplesPerPixel = frames[i].depth == 32 ? 4 : 1;
    }
    // Pointers are taken only after every image is pushed, because push_back may reallocate and
    // move the earlier images.
    std::vector<IconFrameSource> sources;
    for (std::size_t i = 0; i < images.size(); ++i) sources.push_back({&images[i], &params[i]});
    WriteIconFile(file.string(), sources);
}

// A windres-built module whose only group icon is `icoName`, at `target`.
fs::path buildIconModule(const TempDir& dir, const std::string& icoName, const fs::path& target) {
    // The resource script holds one ICON entry, id 1, that names the icon file; the build name
    // comes from the target's stem, for example Voyage_build for Voyage/Voyage.exe.
    std::string error;
    const auto built =
        test::buildWindresModule(dir, "1 ICON \"" + icoName + "\"\n", &error,
                                 {test::PeFormat::Pe32Plus, target.stem().string() + "_build"});
    // Throws with the builder's message, so the test stops with the reason.
    if (!built) throw std::runtime_error(error);
    // Rename does not create folders, so the target's parent is made first. The built file then
    // moves into the folder layout the test needs.
    fs::create_directories(target.parent_path());
    fs::rename(*built, target);
    return target;
}

// Parses each newline-ended line of output as one JSON document. json::parse throws on malformed
// text or bytes that are not UTF-8, which fails the test, so every scan line must be strict JSON.
// Empty output gives no lines.
std::vector<json> jsonLines(const std::string& text) {
    std::vector<json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));  // strict UTF-8
    return lines;
}

// Width and height of a PNG file.
std::pair<int, int> pngSize(const fs::path& file) {
    const auto bytes = test::readFile(file);
    Image image;
    TIOParamsVals params;
    // A file that does not decode yields {0, 0}, so a size comparison fails instead of throwing.
    if (decodePng(bytes, image, params) != LoadResult::Loaded) return {0, 0};
    return {image.width(), image.height()};
}

// Each test gets a fresh temporary folder, which is also the working folder of every command it
// runs.
struct CliIconScan : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        if (!test::windresAvailable()) GTEST_SKIP() << "windres or ld not found";
    }
    RunResult run(std::vector<std::string> args) {
        // The built program's path goes first as the program to run.
        args.insert(args.begin(), TESS_CLI);
        return test::runProgram(dir, std::move(args));
    }
    // Used where a pipeline or another tool has to feed or follow the program.
    RunResult shell(const std::string& command) {
        return test::runProgram(dir, {"/bin/sh", "-c", command});
    }
};

TEST_F(CliIconScan, FolderRankingAndTheHicolorTreeOfTheBest) {
    // A game folder: its program's icon stops at 48, a 256-pixel .ico lies in a subfolder.
    writeIcon(dir.file("voyage.ico"), {{16, 32}, {32, 32}, {48, 32}}, 1);
    buildIconModule(dir, "voyage.ico", dir.file("Voyage/Voyage.exe"));
    fs::create_directories(dir.file("Voyage/art"));
    // This file's 256 frame beats the program's 48 frame, so it ranks first even though it lies
    // deeper in the tree.
    writeIcon(dir.file("Voyage/art/big.ico"), {{48, 32}, {256, 32}}, 2);
    // A tools folder: a library and a program of equal icons; the program wins.
    writeIcon(dir.file("tool.ico"), {{256, 32}, {32, 8}}, 3);
    buildIconModule(dir, "tool.ico", dir.file("Tools/engine.dll"));
    buildIconModule(dir, "tool.ico", dir.file("Tools/helper.exe"));

    struct Case {
        std::string folder;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"Voyage", {"Voyage/art/big.ico", "Voyage/Voyage.exe"}},
        {"Tools", {"Tools/helper.exe", "Tools/engine.dll"}},
    };
    for (const Case& c : cases) {
        // --list prints one JSON line per candidate, best first.
        const RunResult r = run({"icon", dir.str(c.folder), "--list"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> order;
        for (const json& line : jsonLines(r.out))
            order.push_back(fs::relative(line.at("path").get<std::string>(), dir.path()).string());
        EXPECT_EQ(order, c.order);
    }
    // The first line is the best candidate, big.ico, and it reports group "1" and kind icon.
    const json best = jsonLines(run({"icon", dir.str("Voyage"), "--list"}).out).at(0);
    EXPECT_EQ(best.at("largestFrame"), 256);
    EXPECT_EQ(best.at("group"), "1");
    EXPECT_EQ(best.at("kind"), "icon");

    const RunResult r =
        run({"icon", dir.str("Voyage"), "--hicolor", dir.str("hicolor"), "--name", "voyage"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> expected;
    // The tree holds every standard size up to the best icon's largest frame, 256.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        expected.insert(folder + "/apps/voyage.png");
        EXPECT_EQ(pngSize(dir.file("hicolor/" + folder + "/apps/voyage.png")),
                  std::make_pair(size, size));
    }
    // Only these seven files, and nothing else, below the tree.
    EXPECT_EQ(test::filesBelow(dir.file("hicolor")), expected);
}

TEST_F(CliIconScan, EachOutputForm) {
    // Two frames of 48 pixels, one 32-bit and one 8-bit, plus a 16.
    writeIcon(dir.file("app.ico"), {{16, 32}, {48, 32}, {48, 8}}, 4);
    const std::string module = buildIconModule(dir, "app.ico", dir.file("app.exe")).string();

    struct PngCase {
        std::vector<std::string> sizeArgs;
        int side;
    };
    const PngCase pngCases[] = {
        {{}, 48}, {{"--size", "48"}, 48}, {{"--size", "20"}, 20}, {{"--size", "512"}, 48}};
    for (const PngCase& c : pngCases) {
        std::vector<std::string> args{"icon", module, "-o", dir.str("out.png")};
        args.insert(args.end(), c.sizeArgs.begin(), c.sizeArgs.end());
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(pngSize(dir.file("out.png")), std::make_pair(c.side, c.side));
    }
    // The 48-pixel frame taken for 48 is the 32-bit one, unscaled: its pixels exactly.
    run({"icon", module, "-o", dir.str("48.png"), "--size", "48"});
    Image written;
    TIOParamsVals params;
    ASSERT_EQ(decodePng(test::readFile(dir.file("48.png")), written, params), LoadResult::Loaded);
    // opaqueFrame(48, 4) redraws the exact pixels written at seed 4, so equal digests show that
    // the 32-bit frame was chosen and was not rescaled.
    EXPECT_EQ(PixelDigest(written), PixelDigest(opaqueFrame(48, 4)));

    // --ico: the bytes save-group-icon writes; an .ico input's bytes as they are.
    ASSERT_EQ(run({"icon", module, "--ico", dir.str("app-out.ico")}).status, 0);
    ASSERT_EQ(run({"save-group-icon", module, "1", dir.str("group.ico")}).status, 0);
    EXPECT_EQ(test::readFile(dir.file("app-out.ico")), test::readFile(dir.file("group.ico")));
    ASSERT_EQ(run({"icon", dir.str("app.ico"), "--ico", dir.str("copy.ico")}).status, 0);
    EXPECT_EQ(test::readFile(dir.file("copy.ico")), test::readFile(dir.file("app.ico")));

    // --hicolor: up to the largest frame by default, else the sizes asked for.
    ASSERT_EQ(run({"icon", module, "--hicolor", dir.str("a"), "--name", "app"}).status, 0);
    EXPECT_EQ(test::filesBelow(dir.file("a")),
              (std::set<std::string>{"16x16/apps/app.png", "24x24/apps/app.png",
                                     "32x32/apps/app.png", "48x48/apps/app.png"}));
    // --hicolor takes --size more than once, while -o refuses a second one (see the next test).
    ASSERT_EQ(run({"icon", dir.str("app.ico"), "--hicolor", dir.str("b"), "--name", "app", "--size",
                   "20", "--size", "48"})
                  .status,
              0);
    EXPECT_EQ(test::filesBelow(dir.file("b")),
              (std::set<std::string>{"20x20/apps/app.png", "48x48/apps/app.png"}));
    EXPECT_EQ(pngSize(dir.file("b/20x20/apps/app.png")), std::make_pair(20, 20));
}

TEST_F(CliIconScan, NoIconUsageAndUnwritableOutputs) {
    writeIcon(dir.file("app.ico"), {{32, 32}}, 5);
    const std::string module = buildIconModule(dir, "app.ico", dir.file("app.exe")).string();
    // A module that holds only a bitmap and no group icon.
    const std::string bare =
        test::ModuleBuilder().addBitmap(1, 8, 8, 24).writeTo(dir, "bare.dll").string();
    // A file with a module's extension but no module inside.
    test::writeFile(dir.file("text.exe"), std::string_view("not a module"));
    // A regular file, so no file or folder can be created below it.
    test::writeFile(dir.file("plain"), std::string_view("x"));
    // A folder tree that holds no file at all.
    fs::create_directories(dir.file("empty/sub"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // part of the one line on standard error
    };
    const std::string out = dir.str("out.png");
    // Status 1 is for inputs that hold no usable icon; status 2 is for usage and file-system
    // errors.
    const std::vector<Case> cases = {
        {{"icon", bare, "-o", out}, 1, "no group icon"},
        {{"icon", dir.str("text.exe"), "-o", out}, 1, "not a valid module"},
        {{"icon", dir.str("empty"), "-o", out}, 1, "no icon found"},
        {{"icon", dir.str("empty"), "--list"}, 1, "no icon found"},
        {{"icon", dir.str("absent.exe"), "-o", out}, 2, "No such file"},
        {{"icon", module, "-o", dir.str("missing/out.png")}, 2, "Cannot write file"},
        {{"icon", module, "--ico", dir.str("plain") + "/x.ico"}, 2, "Cannot"},
        {{"icon", module, "--hicolor", dir.str("plain"), "--name", "app"},
         2,
         "Cannot create folder"},
        {{"icon", module}, 2, "give one of -o, --ico and --hicolor"},
        {{"icon", module, "-o", out, "--size", "16", "--size", "32"}, 2, "give --size once"},
        {{"icon", module, "--size", "0", "-o", out}, 2, "--size needs a number"},
        {{"icon", module, "--hicolor", dir.str("h")}, 2, "--hicolor needs --name"},
        {{"icon", module, "--hicolor", dir.str("h"), "--name", "a/b"}, 2, "without '/'"},
        {{"icon", module, "-o", out, "--list"}, 2, "--list writes nothing"},
        {{"scan"}, 2, "no path given"},
        {{"scan", module, "-0"}, 2, "-0 needs --files-from"},
        {{"scan", "--files-from", dir.str("absent.txt")}, 2, "No such file"},
        {{"scan", "--files-from", dir.str("empty")}, 2, "Invalid argument"},
    };
    for (const Case& c : cases) {
        const RunResult r = run(c.args);
        // The second and the last argument are printed to tell the cases apart.
        EXPECT_EQ(r.status, c.status) << c.args[1] << " " << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // A status-1 failure reports exactly one line.
        if (c.status == 1) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
    // Nothing written by a failed command, no temporary file left.
    EXPECT_EQ(test::filesBelow(dir.path()).count("out.png"), 0u);
    // The failed write into missing/ must not have created that folder.
    EXPECT_FALSE(fs::exists(dir.file("missing")));
    // No name with .tmp may remain after the failed writes.
    for (const std::string& f : test::filesBelow(dir.path()))
        EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
    // Both commands print usage on standard output and exit 0 for --help.
    for (const char* command : {"icon", "scan"}) {
        const RunResult help = run({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find(std::string("usage: tessarine-cli ") + command), std::string::npos);
    }
}

TEST_F(CliIconScan, ScanLinesAreJsonForPathsOfAnyBytes) {
    writeIcon(dir.file("app.ico"), {{16, 32}, {32, 32}}, 6);
    const fs::path module = buildIconModule(dir, "app.ico", dir.file("files/app.exe"));
    // A space, a newline, the bytes 0xFF 0xFE (which are never valid UTF-8), and a UTF-8 é.
    const std::vector<std::string> names = {"with space.dll", "new\nline.dll",
                                            "bad\xff\xfe name.dll", "caf\xc3\xa9.exe"};
    for (const std::string& name : names) fs::copy_file(module, dir.file("files/" + name));
    fs::copy_file(dir.file("app.ico"), dir.file("files/app.ico"));
    // readme.txt is not a scan file name, so it gets no line. That leaves six lines: app.exe, its
    // four copies and app.ico.
    test::writeFile(dir.file("files/readme.txt"), std::string_view("skipped"));

    const RunResult r = run({"scan", dir.str("files")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<json> lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 6u);
    std::set<std::string> paths;
    for (const json& line : lines) {
        std::string path = line.at("path");
        // Only a line whose name is not valid UTF-8 carries pathBytes. Each %XX becomes one byte:
        // "%FF" is read as hex FF, giving byte 255, and i then skips the two hex digits. Any other
        // character is copied as it is.
        if (line.contains("pathBytes")) {
            // Percent-decoded, the exact bytes of the name.
            const std::string escaped = line.at("pathBytes");
            path.clear();
            for (std::size_t i = 0; i < escaped.size(); ++i) {
                if (escaped[i] != '%') {
                    path += escaped[i];
                    continue;
                }
                path += static_cast<char>(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
        }
        paths.insert(path);
        EXPECT_EQ(line.at("valid"), true) << path;
        // Every file here holds one group icon, so appIcon is 0, and counts has 9 members.
        EXPECT_EQ(line.at("appIcon"), 0);
        EXPECT_EQ(line.at("counts").size(), 9u);
    }
    std::set<std::string> expected{dir.str("files/app.exe"), dir.str("files/app.ico")};
    for (const std::string& name : names) expected.insert(dir.str("files/" + name));
    EXPECT_EQ(paths, expected);
    const auto bad = std::find_if(lines.begin(), lines.end(),
                                  [](const json& l) { return l.contains("pathBytes"); });
    ASSERT_NE(bad, lines.end());
    // The readable path keeps the name, with a three-byte sequence in place of each of the two
    // bytes that are not UTF-8.
    EXPECT_NE(bad->at("path").get<std::string>().find("bad\xEF\xBF\xBD\xEF\xBF\xBD name.dll"),
              std::string::npos);
    // The newline and é names are valid UTF-8 and carry no pathBytes, so exactly one line has it.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const json& l) { return l.contains("pathBytes"); }),
              1);
}

TEST_F(CliIconScan, PixelDigestFindsTheSamePictureAndMatchesImageMagick) {
    if (!test::toolPresent(TESS_IM_CONVERT)) GTEST_SKIP() << "ImageMagick not found";
    // Same frame sizes as same.ico; only the seed, and so the pixels, differ.
    writeIcon(dir.file("same.ico"), {{16, 32}, {48, 32}}, 7);
    writeIcon(dir.file("other.ico"), {{16, 32}, {48, 32}}, 8);
    buildIconModule(dir, "same.ico", dir.file("m/one.exe"));
    buildIconModule(dir, "same.ico", dir.file("m/two.dll"));
    buildIconModule(dir, "other.ico", dir.file("m/three.dll"));
    fs::copy_file(dir.file("same.ico"), dir.file("m/same.ico"));
    const RunResult r = run({"scan", dir.str("m")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> digest;
    // Maps each file name to the pixels digest of its first group icon.
    for (const json& line : jsonLines(r.out))
        digest[fs::path(line.at("path").get<std::string>()).filename()] =
            line.at("groupIcons").at(0).at("pixels");
    // Two modules and the plain .ico that hold the same picture get one digest; another picture
    // gets another.
    EXPECT_EQ(digest.at("one.exe"), digest.at("two.dll"));
    EXPECT_EQ(digest.at("one.exe"), digest.at("same.ico"));
    EXPECT_NE(digest.at("one.exe"), digest.at("three.dll"));
    // The digest of the largest frame's RGBA as ImageMagick decodes it.
    const RunResult magick = shell(std::string(TESS_IM_CONVERT) + " '" + dir.str("same.ico") +
                                   "[1]' -depth 8 rgba:- | sha256sum");
    ASSERT_EQ(magick.status, 0) << magick.err;
    EXPECT_EQ(digest.at("one.exe"), magick.out.substr(0, 64));
}

TEST_F(CliIconScan, HostileModuleInTheMiddleAndANulSeparatedListOnStandardInput) {
    writeIcon(dir.file("app.ico"), {{32, 32}}, 9);
    buildIconModule(dir, "app.ico", dir.file("f/a.exe"));
    // A module with one group icon made of a default frame spec.
    test::PeFile hostile = test::ModuleBuilder().addGroupIcon(1, {test::FrameSpec{}}).build();
    hostile.put16(hostile.layout.optionalHeader, 0x0777);  // neither PE32 nor PE32+
    hostile.writeTo(dir.file("f/b.dll"));
    // Per the check below, this module carries 2000 group icons.
    test::manyTypesModule(1000, 2000).writeTo(dir, "f/c.dll");
    // A newline inside the name: only a NUL-separated list keeps it as one path.
    fs::copy_file(dir.file("f/a.exe"), dir.file("f/d\nnewline.exe"));

    // find -print0 and sort -z pass a sorted NUL-separated list; "--files-from -" reads it from
    // standard input, and -0 splits it at NUL.
    const RunResult r =
        shell("find '" + dir.str("f") +
              "' -type f -print0 | sort -z | '" TESS_CLI "' scan --files-from - -0");
    // Status 1 because b.dll is not valid, yet scanning goes on past it: four lines, one per file.
    EXPECT_EQ(r.status, 1) << r.err;
    const std::vector<json> lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 4u);
    std::map<std::string, json> byName;
    for (const json& line : lines)
        byName[fs::path(line.at("path").get<std::string>()).filename()] = line;
    EXPECT_EQ(byName.at("a.exe").at("valid"), true);
    EXPECT_EQ(byName.at("b.dll").at("valid"), false);
    EXPECT_NE(byName.at("b.dll").at("error").get<std::string>().find("not a valid module"),
              std::string::npos);
    EXPECT_EQ(byName.at("c.dll").at("groupIcons").size(), 2000u);
    EXPECT_EQ(byName.at("d\nnewline.exe").at("valid"), true);
}

TEST_F(CliIconScan, CountsEqualStatsForEveryWineModule) {
    if (!fs::is_directory(kWine)) GTEST_SKIP() << "Wine's modules not installed";
    // Some of Wine's files may not be valid modules, so status 1 is allowed.
    const RunResult r = run({"scan", "--recursive", kWine.string()});
    ASSERT_LE(r.status, 1) << r.err;
    std::size_t expected = 0;
    // IsScanFileName is the name filter the scan itself applies, so this counts the files the scan
    // should list.
    for (const auto& entry : fs::recursive_directory_iterator(kWine))
        if (entry.is_regular_file() && IsScanFileName(entry.path().filename().string())) ++expected;
    const std::vector<json> lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), expected);
    // Checked so that a nearly empty folder cannot pass the test without really testing it.
    ASSERT_GT(expected, 100u);
    for (const json& line : lines) {
        const std::string path = line.at("path");
        const RunResult stats = run({"stats", path, "--json"});
        // Each line's counts must equal what stats --json prints for that file, and valid must be
        // true exactly when stats exits 0.
        ASSERT_EQ(json::parse(stats.out), line.at("counts")) << path;
        EXPECT_EQ(line.at("valid"), stats.status == 0) << path;
    }
}

TEST_F(CliIconScan, GnuParallelSplitGivesTheLinesOfOneScan) {
    if (std::string(TESS_PARALLEL).empty()) GTEST_SKIP() << "GNU parallel not found";
    if (!fs::is_directory(kWine)) GTEST_SKIP() << "Wine's modules not installed";
    // Every file is listed; scan applies its own filter.
    const std::string list = "find '" + kWine.string() + "' -type f";
    const RunResult one = shell(list + " | '" TESS_CLI "' scan --files-from - | sort");
    const RunResult split =
        shell(list + " | '" TESS_PARALLEL "' --will-cite --pipe -N 50 -j 4 '" TESS_CLI
                     "' scan --files-from - | sort");
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(split.status, 0) << split.err;
    // More than 100 lines, so the comparison is not vacuous.
    EXPECT_GT(std::count(one.out.begin(), one.out.end(), '\n'), 100);
    // The same sorted text means every file got one line in the split run, and a line does not
    // depend on the other files in its batch.
    EXPECT_EQ(split.out, one.out);
}

}  // namespace
}  // namespace tess
