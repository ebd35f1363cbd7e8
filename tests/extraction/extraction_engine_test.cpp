// The batch extraction engine on modules made by the test module builder: the output
// layout and names, what each command writes and skips, progress, stopping, repeat runs,
// write failures, and the group icon picked from a tree node.
#include "extraction/extraction_engine.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "extraction/resource_tree_model.h"
#include "extraction/run_budget.h"
#include "iconfile/icon_codec.h"
#include "imaging/image_io.h"
#include "imaging/test_images.h"
#include "platform/error.h"
#include "resources/module_resources.h"
#include "support/module_builder.h"
#include "support/pe_writer.h"
#include "support/resource_bytes.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::FrameSpec;
using test::ModuleBuilder;

using test::filesBelow;

// Two bitmaps, a PNG, two group icons over four icons (a 1-bit one and a PNG frame among
// them), and kinds no command writes: a group cursor, "Image" and RCData.
ModuleBuilder everyKind() {
    ModuleBuilder b;
    b.addBitmap(1, 16, 16, 24).addBitmap(2, 8, 8, 8);
    b.addPng(1, 20, 10);
    b.addGroupIcon(1, {FrameSpec{16, 16, 32}, FrameSpec{32, 32, 32}});
    b.addGroupIcon(2, {FrameSpec{32, 32, 1, 0xFF000000}, FrameSpec{48, 48, 32, 0x80FF0000, true}});
    b.addGroupCursor(1, {FrameSpec{32, 32, 1}});
    b.add("Image", 1, test::dibBitmap(4, 4, 24));
    b.add(10, 1, test::ByteVec{1, 2, 3});
    return b;
}

struct ExtractionTest : ::testing::Test {
    test::TempDir dir;
    std::string root() const { return dir.str("out") + "/"; }
    std::string module(const ModuleBuilder& b, std::string_view name = "my tool.beta.dll") {
        return b.writeTo(dir, name).string();
    }
};

TEST_F(ExtractionTest, SaveAllWritesTheLayoutAndNames) {
    const std::string path = module(everyKind());
    int written = 0, types = 0;
    ExtractionCallbacks cb;
    cb.fileWritten = [&](const std::string& file, const std::string& folder, ExtractedItem) {
        ++written;
        EXPECT_EQ(fs::path(file).parent_path(), fs::path(folder).parent_path()) << file;
    };
    cb.typeFinished = [&] { ++types; };
    const ExtractionReport report = ExtractModule(path, root(), ExtractionKind::All, cb);

    EXPECT_TRUE(report.moduleValid);
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_EQ(filesBelow(dir.file("out")), (std::set<std::string>{
        "BMP/my tool/My Tool_16x16_RGB 24-Bit_1.bmp",
        "BMP/my tool/My Tool_8x8_RGB 8-Bit_2.bmp",
        "PNG/my tool/My Tool_20x10_RGBA 32-Bit_1.png",
        "ICONS/my tool/16x16/My Tool_16x16_RGBA 32-Bit_1.ico",
        "ICONS/my tool/32x32/My Tool_32x32_RGBA 32-Bit_2.ico",
        "ICONS/my tool/32x32/My Tool_32x32_Unknown_3.ico",
        "ICONS/my tool/48x48/My Tool_48x48_RGBA 32-Bit_4.ico",
        "GROUPICONS/my tool/My Tool_GroupIcon_1.ico",
        "GROUPICONS/my tool/My Tool_GroupIcon_2.ico",
    }));
    EXPECT_EQ(written, 9);
    EXPECT_EQ(report.filesWritten, 9);
    const TIEModuleResources reader(path);
    EXPECT_EQ(types, reader.TypeCount());
    EXPECT_EQ(ExtractionTotal(reader, ExtractionKind::All), 9);
}

TEST_F(ExtractionTest, EachCommandWritesOnlyItsKind) {
    struct Case {
        ExtractionKind kind;
        std::set<std::string> folders;  // top-level folders created below the root
        int files;
    };
    const Case cases[] = {
        {ExtractionKind::Icons, {"ICONS"}, 4},
        {ExtractionKind::GroupIcons, {"GROUPICONS"}, 2},
    };
    const std::string path = module(everyKind());
    for (const Case& c : cases) {
        fs::remove_all(dir.file("out"));
        const ExtractionReport report = ExtractModule(path, root(), c.kind);
        std::set<std::string> folders;
        for (const auto& e : fs::directory_iterator(dir.file("out")))
            folders.insert(e.path().filename().string());
        EXPECT_EQ(folders, c.folders);
        EXPECT_EQ(report.filesWritten, c.files);
        EXPECT_EQ(static_cast<int>(filesBelow(dir.file("out")).size()), c.files);
        EXPECT_EQ(ExtractionTotal(TIEModuleResources(path), c.kind), c.files);
    }
}

TEST_F(ExtractionTest, GroupIconFileHoldsEveryFrameAtItsSizeAndDepth) {
    const std::string path = module(everyKind());
    ExtractModule(path, root(), ExtractionKind::GroupIcons);
    const std::string file = root() + "GROUPICONS/my tool/My Tool_GroupIcon_2.ico";
    ASSERT_EQ(CountIconFrames(file), 2);
    const std::vector<std::uint8_t> bytes = test::readFile(file);
    struct Expect { int w, h, depth; };
    const Expect expect[] = {{32, 32, 1}, {48, 48, 32}};
    for (int f = 0; f < 2; ++f) {
        Image image;
        TIOParamsVals params;
        params.imageIndex = f;
        ASSERT_EQ(ReadIconFrame(bytes, image, params), LoadResult::Loaded) << f;
        EXPECT_EQ(image.width(), expect[f].w);
        EXPECT_EQ(image.height(), expect[f].h);
        EXPECT_EQ(params.colorDepth(), expect[f].depth);
    }
}

TEST_F(ExtractionTest, GroupIconsOnlyAndSizeFoldersWithGapsInNumbers) {
    ModuleBuilder b;
    for (int g = 1; g <= 21; ++g) b.addGroupIcon(g, {FrameSpec{16, 16, 32}, FrameSpec{32, 32, 4}});
    const std::string path = module(b, "setup.exe");
    ExtractModule(path, root(), ExtractionKind::All);
    std::set<std::string> top;
    for (const auto& e : fs::directory_iterator(dir.file("out"))) top.insert(e.path().filename());
    EXPECT_EQ(top, (std::set<std::string>{"GROUPICONS", "ICONS"}));
    const auto files = filesBelow(dir.file("out"));
    EXPECT_TRUE(files.count("GROUPICONS/setup/Setup_GroupIcon_21.ico"));
    // Icons alternate in size, so each size folder holds every other number.
    EXPECT_TRUE(files.count("ICONS/setup/16x16/Setup_16x16_RGBA 32-Bit_1.ico"));
    EXPECT_TRUE(files.count("ICONS/setup/32x32/Setup_32x32_RGB 4-Bit_2.ico"));
    EXPECT_TRUE(files.count("ICONS/setup/16x16/Setup_16x16_RGBA 32-Bit_3.ico"));
    EXPECT_FALSE(files.count("ICONS/setup/16x16/Setup_16x16_RGBA 32-Bit_2.ico"));
    EXPECT_EQ(files.size(), 21u + 42u);
}

TEST_F(ExtractionTest, BrokenResourcesAreSkippedAndReported) {
    ModuleBuilder b;
    b.addBitmap(1, 8, 8, 24);
    b.add(2, 2, test::ByteVec{'x', 'y'});  // a bitmap that does not decode
    b.addGroupIcon(1, {FrameSpec{16, 16, 32}});
    // A group naming one present icon and one that is missing.
    b.add(14, 2, test::groupIconDirectory({{16, 16, 32, 1}, {32, 32, 32, 99}}));
    b.add(14, 3, test::groupIconDirectory({{32, 32, 32, 98}}));  // nothing present
    const std::string path = module(b, "broken.dll");
    int skippedCalls = 0, writtenCalls = 0;
    ExtractionCallbacks cb;
    cb.itemSkipped = [&] { ++skippedCalls; };
    cb.fileWritten = [&](const std::string&, const std::string&, ExtractedItem) { ++writtenCalls; };
    const ExtractionReport report = ExtractModule(path, root(), ExtractionKind::All, cb);

    std::vector<std::string> skipped;
    for (const SkippedItem& s : report.skipped) skipped.push_back(s.what + ": " + s.reason);
    EXPECT_EQ(skipped, (std::vector<std::string>{"Bitmap 2: corrupt image",
                                                 "GroupIcon 2 frame 2: no data",
                                                 "GroupIcon 3 frame 1: no data",
                                                 "GroupIcon 3: no frame decodes"}));
    const auto files = filesBelow(dir.file("out"));
    EXPECT_EQ(files, (std::set<std::string>{
        "BMP/broken/Broken_8x8_RGB 24-Bit_1.bmp",
        "ICONS/broken/16x16/Broken_16x16_RGBA 32-Bit_1.ico",
        "GROUPICONS/broken/Broken_GroupIcon_1.ico",
        "GROUPICONS/broken/Broken_GroupIcon_2.ico",
    }));
    EXPECT_EQ(CountIconFrames(root() + "GROUPICONS/broken/Broken_GroupIcon_2.ico"), 1);
    // Every item of the gauge advances once, written or skipped; a frame left out of a
    // written group is not an item of its own.
    EXPECT_EQ(writtenCalls + skippedCalls, ExtractionTotal(TIEModuleResources(path), ExtractionKind::All));
}

TEST_F(ExtractionTest, RunningTwiceGivesIdenticalFiles) {
    const std::string path = module(everyKind());
    ExtractModule(path, root(), ExtractionKind::All);
    std::vector<std::vector<std::uint8_t>> first;
    const auto files = filesBelow(dir.file("out"));
    for (const auto& f : files) first.push_back(test::readFile(dir.file("out") / f));
    ExtractModule(path, root(), ExtractionKind::All);
    EXPECT_EQ(filesBelow(dir.file("out")), files);
    std::size_t i = 0;
    for (const auto& f : files) EXPECT_EQ(test::readFile(dir.file("out") / f), first[i++]) << f;
}

TEST_F(ExtractionTest, WorkerThreadsWriteTheSameFilesAndReport) {
    ModuleBuilder b = everyKind();
    for (int g = 3; g <= 12; ++g) b.addGroupIcon(g, {FrameSpec{16, 16, 4}, FrameSpec{24, 24, 8}});
    b.add(3, 500, test::ByteVec{9, 9});  // an icon that does not decode
    const std::string path = module(b);
    std::vector<ExtractionReport> reports;
    for (int workers : {1, 3}) {
        int calls = 0;
        ExtractionCallbacks cb;
        cb.fileWritten = [&](const std::string&, const std::string&, ExtractedItem) { ++calls; };
        cb.itemSkipped = [&] { ++calls; };
        const std::string out = dir.str("w" + std::to_string(workers)) + "/";
        reports.push_back(ExtractModule(path, out, ExtractionKind::All, cb, std::nullopt, workers));
        EXPECT_EQ(calls, ExtractionTotal(TIEModuleResources(path), ExtractionKind::All));
        for (std::string& f : reports.back().files) f = f.substr(out.size());
    }
    EXPECT_EQ(reports[0].files, reports[1].files);
    EXPECT_EQ(reports[0].skipped.size(), 1u);
    EXPECT_EQ(reports[1].skipped.size(), 1u);
    for (const std::string& f : reports[0].files)
        EXPECT_EQ(test::readFile(dir.file("w1") / f), test::readFile(dir.file("w3") / f)) << f;
}

TEST_F(ExtractionTest, StopEndsTheRunBetweenFiles) {
    const std::string path = module(everyKind());
    int written = 0;
    ExtractionCallbacks cb;
    cb.fileWritten = [&](const std::string&, const std::string&, ExtractedItem) { ++written; };
    cb.stopRequested = [&] { return written == 3; };
    const ExtractionReport report = ExtractModule(path, root(), ExtractionKind::All, cb);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.filesWritten, 3);
    EXPECT_EQ(filesBelow(dir.file("out")).size(), 3u);
}

// A module of `groups` group icons that all share one directory of `entries` entries,
// every entry naming Icon resource 1 (`icon`): the groups' data entries point at the
// first group's bytes, as a module built to fill a disk does.
test::ByteVec sharedDirectoryModule(int groups, int entries, const test::ByteVec& icon) {
    test::PeWriter w;
    w.add(3, 1, icon);
    w.add(14, 1, test::groupIconDirectory(std::vector<test::GroupEntry>(entries, {48, 48, 32, 1})));
    for (int g = 2; g <= groups; ++g) w.add(14, g, test::ByteVec{0});
    test::PeFile pe = w.build();
    const test::ResourceLayout& first = pe.layout.resources[1];
    for (std::size_t r = 2; r < pe.layout.resources.size(); ++r) {
        pe.put32(pe.layout.resources[r].dataEntry, first.dataRva);
        pe.put32(pe.layout.resources[r].dataEntry + 4, pe.get32(first.dataEntry + 4));
    }
    return pe.bytes;
}

// Paths of a report relative to `root`, and the files below it, for comparing runs.
std::vector<std::string> relative(const std::vector<std::string>& files, const std::string& root) {
    std::vector<std::string> out;
    for (const std::string& f : files) out.push_back(f.substr(root.size()));
    return out;
}

TEST_F(ExtractionTest, OutputIsBoundedInBytesForTheWholeRunAndKeepsItsReport) {
    // Twenty groups of 64 entries, every entry the one 48 x 48 icon: about 620 KB a file.
    test::writeFile(dir.file("bomb.dll"), sharedDirectoryModule(20, 64, test::pngImage(48, 48)));
    const TIEModuleResources reader(dir.str("bomb.dll"));
    RunLimits limits;
    limits.maxOutputBytes = 2'200'000;  // three files' bound, not four
    std::vector<std::vector<std::string>> runs;
    for (int workers : {1, 3}) {
        const std::string out = dir.str("w" + std::to_string(workers)) + "/";
        RunBudget budget(limits);
        const ExtractionReport report =
            ExtractFromReader(reader, {"bomb", "Bomb"}, out, ExtractionKind::GroupIcons, budget, {}, workers);
        EXPECT_NE(report.error.find("GroupIcon 4: the run would write more than 3 MiB"), std::string::npos)
            << report.error;
        EXPECT_EQ(report.filesWritten, 3);
        std::uint64_t bytes = 0;
        for (const std::string& f : report.files) bytes += fs::file_size(f);
        EXPECT_LE(bytes, *limits.maxOutputBytes);
        EXPECT_LE(bytes, budget.outputClaimed());
        runs.push_back(relative(report.files, out));
        EXPECT_EQ(filesBelow(dir.file("w" + std::to_string(workers))),
                  std::set<std::string>(runs.back().begin(), runs.back().end()));

        // The bound is the run's: a second module of the same run gets what is left.
        const ExtractionReport second =
            ExtractFromReader(reader, {"copy", "Copy"}, out, ExtractionKind::GroupIcons, budget, {}, workers);
        EXPECT_EQ(second.filesWritten, 0);
        EXPECT_FALSE(second.error.empty());
    }
    EXPECT_EQ(runs[0], runs[1]);
    // The bound in proportion to the module lets a module of this size through whole.
    const ExtractionReport whole = ExtractModule(dir.str("bomb.dll"), root(), ExtractionKind::GroupIcons);
    EXPECT_TRUE(whole.error.empty()) << whole.error;
    EXPECT_EQ(whole.filesWritten, 20);
}

// A group beyond the group bounds is skipped and reported like a corrupt one; its frames'
// icons and the other groups are still written, whatever the number of workers.
TEST_F(ExtractionTest, GroupsBeyondTheBoundsAreSkippedAndTheRestSaved) {
    ModuleBuilder b;
    b.addGroupIcon(1, {FrameSpec{100, 100, 32, 0xFF336699, true}});  // 10,000 pixels
    b.addGroupIcon(2, {FrameSpec{16, 16, 32}});
    b.addGroupIcon(3, {FrameSpec{32, 32, 8}});
    // Group 4: 300 entries naming icon 2.
    b.add(14, 4, test::groupIconDirectory(std::vector<test::GroupEntry>(300, {16, 16, 32, 2})));
    const std::string path = module(b, "limits.dll");
    RunLimits limits;
    limits.maxGroupPixels = 64 * 64;
    std::vector<std::vector<std::string>> runs;
    for (int workers : {1, 2}) {
        const std::string out = dir.str("w" + std::to_string(workers)) + "/";
        RunBudget budget(limits);
        const ExtractionReport report = ExtractFromReader(TIEModuleResources(path), {"limits", "Limits"}, out,
                                                          ExtractionKind::All, budget, {}, workers);
        EXPECT_TRUE(report.error.empty()) << report.error;
        ASSERT_EQ(report.skipped.size(), 2u);
        EXPECT_EQ(report.skipped[0].what, "GroupIcon 1");
        EXPECT_NE(report.skipped[0].reason.find("megapixels together"), std::string::npos);
        EXPECT_EQ(report.skipped[1].what, "GroupIcon 4");
        EXPECT_EQ(report.skipped[1].reason, "300 frames, more than 256 (more than any real group icon holds)");
        runs.push_back(relative(report.files, out));
        EXPECT_EQ(filesBelow(dir.file("w" + std::to_string(workers))),
                  std::set<std::string>(runs.back().begin(), runs.back().end()));
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], (std::vector<std::string>{
                           "ICONS/limits/100x100/Limits_100x100_RGBA 32-Bit_1.ico",
                           "ICONS/limits/16x16/Limits_16x16_RGBA 32-Bit_2.ico",
                           "ICONS/limits/32x32/Limits_32x32_RGB 8-Bit_3.ico",
                           "GROUPICONS/limits/Limits_GroupIcon_2.ico",
                           "GROUPICONS/limits/Limits_GroupIcon_3.ico",
                       }));
}

// The bytes of one frame are decoded once per run however many entries name them, and
// the run's decode work is bounded: items past it are skipped, not decoded.
TEST_F(ExtractionTest, OneFrameIsDecodedOncePerRunAndDecodeWorkIsBounded) {
    test::ByteVec cut = test::pngImage(64, 64);
    cut.resize(cut.size() - 12);  // no IEND chunk
    test::PeWriter w;
    w.add(3, 1, cut);
    for (int g = 1; g <= 3; ++g)
        w.add(14, g, test::groupIconDirectory(std::vector<test::GroupEntry>(200, {64, 64, 32, 1})));
    for (int i = 2; i <= 6; ++i) {  // five more icons, cut short after their headers
        test::ByteVec icon = test::dibIconImage(8, 8 + i, 32);
        icon.resize(60);
        w.add(3, i, icon);
    }
    test::writeFile(dir.file("cut.dll"), w.build().bytes);
    const TIEModuleResources reader(dir.str("cut.dll"));

    RunBudget budget;
    const ExtractionReport report = ExtractFromReader(reader, {"cut", "Cut"}, root(), ExtractionKind::All, budget);
    EXPECT_EQ(report.filesWritten, 0);
    EXPECT_EQ(report.skipped.size(), 6u + 3u * 201u);  // six icons; 200 frames and the group, thrice
    // The cut frame once (as an icon and as the frames of the groups), the others once each.
    EXPECT_EQ(budget.decodeAttempts(), 1u + 5u);

    RunLimits limits;
    limits.decodeAttemptsBase = 3;
    RunBudget small(limits);
    const ExtractionReport bounded =
        ExtractFromReader(reader, {"cut", "Cut"}, root(), ExtractionKind::Icons, small, {}, 2);
    EXPECT_EQ(small.decodeAttempts(), 3u);
    ASSERT_EQ(bounded.skipped.size(), 6u);
    EXPECT_EQ(bounded.skipped[3].reason, "decode budget of the run spent (3 decodes)");
}

// A stop request is answered between the frames of a group: the group is not written.
TEST_F(ExtractionTest, StopIsAnsweredInsideAGroup) {
    ModuleBuilder b;
    b.addGroupIcon(1, std::vector<FrameSpec>(50, FrameSpec{16, 16, 32}));
    const std::string path = module(b, "long.dll");
    int asked = 0;
    ExtractionCallbacks cb;
    cb.stopRequested = [&] { return ++asked >= 3; };
    const ExtractionReport report = ExtractModule(path, root(), ExtractionKind::GroupIcons, cb);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.filesWritten, 0);
    EXPECT_TRUE(filesBelow(dir.file("out") / "GROUPICONS").empty());
}

// Workers wait for decoding memory rather than each holding a decode's worth at once.
TEST_F(ExtractionTest, WorkersShareOneMemoryBound) {
    ModuleBuilder b;
    for (int i = 1; i <= 4; ++i) b.addPng(i, 400, 400, 0xFF000000u + static_cast<std::uint32_t>(i));
    const std::string path = module(b, "big.dll");
    RunLimits limits;
    limits.maxMemoryInFlight = 3'000'000;  // one 400 x 400 image's 1.44 MB footprint fits twice
    RunBudget budget(limits);
    const ExtractionReport report =
        ExtractFromReader(TIEModuleResources(path), {"big", "Big"}, root(), ExtractionKind::All, budget, {}, 4);
    EXPECT_EQ(report.filesWritten, 4);
    EXPECT_GT(budget.peakMemoryInFlight(), 0u);
    EXPECT_LE(budget.peakMemoryInFlight(), limits.maxMemoryInFlight);
    EXPECT_EQ(budget.memoryInFlight(), 0u);
}

TEST_F(ExtractionTest, NotAModuleWritesNothing) {
    test::writeFile(dir.file("text.dll"), std::string_view("just text"));
    const ExtractionReport report = ExtractModule(dir.str("text.dll"), root(), ExtractionKind::All);
    EXPECT_FALSE(report.moduleValid);
    EXPECT_FALSE(fs::exists(dir.file("out")));
}

TEST_F(ExtractionTest, RefusedNameEndsTheRunWithTheReasonAndLeavesNoPartialFile) {
    // The module folder name fits, the file names built from it do not.
    const std::string longName(240, 'a');
    const std::string path = module(everyKind(), longName + ".dll");
    const ExtractionReport report = ExtractModule(path, root(), ExtractionKind::GroupIcons);
    EXPECT_NE(report.error.find("File name too long"), std::string::npos) << report.error;
    EXPECT_EQ(report.filesWritten, 0);
    EXPECT_TRUE(filesBelow(dir.file("out")).empty());
}

TEST_F(ExtractionTest, RootBelowAFileCannotBeCreated) {
    test::writeFile(dir.file("plain"), std::string_view("x"));
    const std::string path = module(everyKind());
    const ExtractionReport report = ExtractModule(path, dir.str("plain") + "/root/", ExtractionKind::All);
    EXPECT_NE(report.error.find("Not a directory"), std::string::npos) << report.error;
}

// Runs `body` in a child process and returns its exit status (or 128 + signal).
template <typename Body>
int inChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(ExtractionTest, FullDiskAndReadOnlyFolderEndTheRunAndKeepEarlierFiles) {
    ModuleBuilder b;
    b.addBitmap(1, 4, 4, 24);       // small: fits
    b.addBitmap(2, 300, 300, 24);   // about 270 KB: does not
    const std::string path = module(b, "big.dll");
    const std::string bmp = root() + "BMP/big/";
    // A file-size limit stands in for a full disk.
    const int full = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const ExtractionReport report = ExtractModule(path, root(), ExtractionKind::All);
        if (report.error.empty()) return 1;
        // The file written before the error is still reported.
        return report.error.find("File too large") != std::string::npos && report.filesWritten == 1 ? 0 : 2;
    });
    EXPECT_EQ(full, 0);
    EXPECT_EQ(filesBelow(dir.file("out")), (std::set<std::string>{"BMP/big/Big_4x4_RGB 24-Bit_1.bmp"}));

    // A folder the user may not write (as root, the child drops to an unprivileged user).
    fs::remove_all(dir.file("out"));
    fs::create_directories(bmp);
    ::chmod(dir.path().c_str(), 0755);  // the unprivileged child still reads the module
    ::chmod(bmp.c_str(), 0555);
    const int readOnly = inChild([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 3;
        const ExtractionReport report = ExtractModule(path, root(), ExtractionKind::All);
        if (report.error.empty()) return 1;
        return report.error.find("Permission denied") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(readOnly, 0);
    EXPECT_TRUE(filesBelow(dir.file("out")).empty());
    ::chmod(bmp.c_str(), 0755);
}

// A real file system running out of space part-way through: the run ends with the
// system's reason, the file written before stays whole, the same name from an earlier run
// keeps its old bytes, and no temporary file is left behind.
TEST_F(ExtractionTest, FullFileSystemKeepsEarlierFilesAndOldVersions) {
    test::SmallDisk disk(128 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    ModuleBuilder b;
    b.addBitmap(1, 4, 4, 24);      // about 100 bytes
    b.addBitmap(2, 300, 300, 24);  // about 270 KB: more than the disk holds
    const std::string path = module(b, "big.dll");
    const std::string small = "out/BMP/big/Big_4x4_RGB 24-Bit_1.bmp";
    const std::string big = "out/BMP/big/Big_300x300_RGB 24-Bit_2.bmp";
    fs::create_directories(disk.path() / "out/BMP/big");
    test::writeFile(disk.path() / big, std::string_view("from an earlier run"));
    const ExtractionReport report = ExtractModule(path, disk.str("out") + "/", ExtractionKind::All);
    EXPECT_NE(report.error.find("No space left on device"), std::string::npos) << report.error;
    EXPECT_EQ(report.files, std::vector<std::string>{disk.str(small)});
    EXPECT_EQ(filesBelow(disk.path()), (std::set<std::string>{big, small}));
    const auto old = test::readFile(disk.path() / big);
    EXPECT_EQ(std::string(old.begin(), old.end()), "from an earlier run");
    Image image;
    TIOParamsVals params;
    EXPECT_EQ(loadFromFile(disk.str(small), image, params), LoadResult::Loaded);
    EXPECT_EQ(image.width(), 4);
}

TEST(OutputNames, FollowTheModulePath) {
    const ModuleOutputNames n = OutputNamesOf("/tools/my tool.beta.exe");
    EXPECT_EQ(n.moduleFolder, "my tool");
    EXPECT_EQ(n.baseName, "My Tool");
    // '\\' and ':' are characters of a Linux file name, not separators or drives.
    EXPECT_EQ(OutputNamesOf("/m/a\\b.exe").moduleFolder, "a\\b");
    EXPECT_EQ(OutputNamesOf("/m/a\\b.exe").baseName, "A\\B");
    EXPECT_EQ(OutputNamesOf("x:y.exe").moduleFolder, "x:y");
    EXPECT_EQ(OutputNamesOf("/m/x:y.exe").baseName, "X:Y");
    EXPECT_EQ(CategoryFolder("/r", "ICONS", "shell32"), "/r/ICONS/shell32/");
    EXPECT_EQ(SingleImageFileName("Shell32", 16, 16, "RGB 24-Bit", 3, ".bmp"),
              "Shell32_16x16_RGB 24-Bit_3.bmp");
    EXPECT_EQ(GroupIconFileName("My Tool", 2), "My Tool_GroupIcon_2.ico");
}

TEST_F(ExtractionTest, GroupIconOfNodeTakesGroupAndFrameNodesOnly) {
    const std::string path = module(everyKind());
    TIEModuleResources reader(path);
    const ResourceTree tree = BuildResourceTree(reader, path, NodeTextForm::FileList);
    const std::int32_t groupType = reader.FindType("INTRESOURCE:14");
    int checked = 0;
    for (const ResourceTreeNode& node : tree.nodes()) {
        const auto ref = GroupIconOfNode(tree, &node, reader);
        const ResourceTreeNode* type = &node;
        while (type->parent >= 0) type = &tree.node(type->parent);
        if (node.level == 0 || type->text != "GroupIcon") {
            EXPECT_FALSE(ref) << node.text;
            continue;
        }
        ASSERT_TRUE(ref) << node.text;
        const ResourceTreeNode& group = node.level == 2 ? tree.node(node.parent) : node;
        EXPECT_EQ(ref->type, groupType);
        EXPECT_EQ(ref->name, group.text.back() - '1') << node.text;
        ++checked;
    }
    EXPECT_EQ(checked, 2 + 4);  // two group nodes, four frame nodes
    EXPECT_FALSE(GroupIconOfNode(tree, nullptr, reader));
    EXPECT_EQ(GroupIconByNumber(reader, 2)->name, 1);
    EXPECT_FALSE(GroupIconByNumber(reader, 3));
    EXPECT_FALSE(GroupIconByNumber(reader, 0));

    RunBudget budget;
    const ExtractionReport one = SaveGroupIcon(reader, *GroupIconByNumber(reader, 1), dir.str("one.ico"), budget);
    EXPECT_EQ(one.filesWritten, 1);
    EXPECT_EQ(CountIconFrames(dir.str("one.ico")), 2);
    // Icon bytes never go behind another format's extension.
    for (const char* name : {"one.bmp", "one.png", "one"}) {
        const ExtractionReport refused = SaveGroupIcon(reader, *GroupIconByNumber(reader, 1), dir.str(name), budget);
        EXPECT_NE(refused.error.find("is written only as an icon file"), std::string::npos) << name;
        EXPECT_EQ(refused.filesWritten, 0) << name;
        EXPECT_FALSE(fs::exists(dir.file(name))) << name;
    }
}

TEST_F(ExtractionTest, ResolveRootFallsBackToTheDefaultThenThePicker) {
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    fs::create_directories(dir.file("home"));
    setenv("HOME", dir.str("home").c_str(), 1);
    int picks = 0;
    auto picker = [&] { ++picks; return dir.str("picked"); };

    auto existing = ResolveRoot(dir.str(""), picker);
    ASSERT_TRUE(existing);
    EXPECT_EQ(existing->root, dir.str("") + (dir.str("").back() == '/' ? "" : "/"));

    auto fallback = ResolveRoot(dir.str("gone"), picker);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->root, dir.str("home") + "/Images/Extracted Images/");
    EXPECT_TRUE(fs::is_directory(fallback->root));
    EXPECT_EQ(picks, 0);

    // A home that is a file: the default cannot be made, so the picker is asked.
    test::writeFile(dir.file("homefile"), std::string_view("x"));
    setenv("HOME", dir.str("homefile").c_str(), 1);
    EXPECT_FALSE(ResolveRoot("", picker));  // picked folder does not exist
    fs::create_directories(dir.file("picked"));
    auto picked = ResolveRoot("", picker);
    ASSERT_TRUE(picked);
    EXPECT_TRUE(picked->picked);
    EXPECT_EQ(picked->root, dir.str("picked") + "/");
    EXPECT_FALSE(ResolveRoot("", [] { return std::string(); }));
    EXPECT_EQ(picks, 2);

    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
}

TEST_F(ExtractionTest, ImageMagickReadsEveryWrittenFile) {
    const char* identify = TESS_IM_IDENTIFY;
    if (!test::toolPresent(identify)) GTEST_SKIP() << "ImageMagick identify not installed";
    const std::string path = module(everyKind());
    const ExtractionReport report = ExtractModule(path, root(), ExtractionKind::All);
    for (const std::string& file : report.files) {
        const std::string out = test::capture(std::string(identify) + " -format '%wx%h\\n' " + test::quoted(file));
        EXPECT_FALSE(out.empty()) << file;
        // The first frame's size is part of every single image's name.
        if (file.find("GroupIcon") == std::string::npos) {
            const std::string size = out.substr(0, out.find('\n'));
            EXPECT_NE(file.find("_" + size + "_"), std::string::npos) << file << " " << out;
        }
    }
}

}  // namespace
}  // namespace tess
