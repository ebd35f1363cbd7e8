// The scan engine as a window uses it: records through a callback, in order or as they
// finish, a bounded number of files in flight, a stop flag; a hostile module among good
// ones; icon files with lying directories; the ranking of icon candidates.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "extraction/frame_choice.h"
#include "extraction/icon_ranking.h"
#include "extraction/scan_runner.h"
#include "support/module_builder.h"
#include "support/resource_bytes.h"
#include "support/temp_dir.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::FrameSpec;
using test::ModuleBuilder;
using test::TempDir;

ModuleBuilder iconModule(std::uint32_t fill, int side = 32) {
    ModuleBuilder b;
    b.addGroupIcon(
        1, {FrameSpec{16, 16, 32, fill}, FrameSpec{static_cast<std::uint16_t>(side),
                                                   static_cast<std::uint16_t>(side), 32, fill}});
    return b;
}

// A module with an optional header of no known kind, cut off inside its resources.
void writeBrokenModule(const TempDir& dir, const std::string& name) {
    test::PeFile pe = iconModule(0xFF00FF00).build();
    pe.put16(pe.layout.optionalHeader, 0x0777);
    pe.bytes.resize(pe.layout.rootDirectory + 8);
    pe.writeTo(dir.file(name));
}

// Paths handed out one at a time from a list.
NextScanPath listOf(const std::vector<std::string>& paths) {
    auto at = std::make_shared<std::size_t>(0);
    return [paths, at]() -> std::optional<std::string> {
        if (*at >= paths.size()) return std::nullopt;
        return paths[(*at)++];
    };
}

TEST(ScanEngine, HostileModulesInTheMiddleGiveTheirOwnRecords) {
    TempDir dir;
    iconModule(0xFF112233).writeTo(dir, "a.dll");
    writeBrokenModule(dir, "b.dll");
    test::manyTypesModule(2000, 3000).writeTo(dir, "c.dll");
    test::writeFile(dir.file("d.ico"),
                    std::string_view("\0\0\1\0\xFF\xFF", 6));  // 65,535 frames claimed
    iconModule(0xFF445566).writeTo(dir, "e.exe");
    test::writeFile(dir.file("notes.txt"), std::string_view("not scanned"));

    ScanOptions options;
    options.inOrder = true;
    std::vector<ScanRecord> records;
    const ScanSummary summary = ScanPaths(listOf({dir.path().string()}), options,
                                          [&](const ScanRecord& r) { records.push_back(r); });
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(summary.files, 5u);
    EXPECT_EQ(summary.invalid, 2u);
    const std::vector<std::string> names = {"a.dll", "b.dll", "c.dll", "d.ico", "e.exe"};
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(fs::path(records[i].path).filename(), names[i]);
    EXPECT_TRUE(records[0].valid);
    EXPECT_FALSE(records[1].valid);
    EXPECT_NE(records[1].error.find("not a valid module"), std::string::npos);
    EXPECT_EQ(records[1].counts.extractable, -1);
    // Thousands of groups naming one frame: listed, every digest the same picture.
    EXPECT_TRUE(records[2].valid);
    EXPECT_EQ(records[2].groupIcons.size(), 3000u);
    EXPECT_EQ(records[2].groupIcons.front().pixels, records[2].groupIcons.back().pixels);
    EXPECT_FALSE(records[3].valid);
    EXPECT_EQ(records[3].kind, ScanKind::Icon);
    EXPECT_EQ(records[3].error, "not a valid icon file");
    EXPECT_TRUE(records[4].valid);
    EXPECT_EQ(records[4].appIcon, 0);
    EXPECT_NE(records[0].groupIcons[0].pixels, records[4].groupIcons[0].pixels);
}

TEST(ScanEngine, DigestBudgetAndEntryLimitBoundOneFile) {
    TempDir dir;
    const std::string path = test::manyTypesModule(10, 500).writeTo(dir, "many.dll").string();
    const ScanRecord whole = ScanFile(path, true);
    ASSERT_TRUE(whole.valid);
    ASSERT_EQ(whole.groupIcons.size(), 500u);
    const IconFrameEntry frame = whole.groupIcons[0].frames.at(0);
    ScanLimits limits;
    limits.digestPixels =
        static_cast<std::uint64_t>(frame.width * frame.height) * 10;  // ten frames
    limits.frameEntries = 200;
    const ScanRecord record = ScanFile(path, true, limits);
    ASSERT_TRUE(record.valid);
    EXPECT_TRUE(record.truncated);
    EXPECT_EQ(record.groupIcons.size(), 200u);
    const auto digested = std::count_if(record.groupIcons.begin(), record.groupIcons.end(),
                                        [](const ScanGroupIcon& g) { return !g.pixels.empty(); });
    EXPECT_GE(digested, 1);
    EXPECT_LE(digested, 10);

    // A budget below the largest frame gives no digest, not the digest of a smaller frame.
    const std::string large = iconModule(0xFF204060, 256).writeTo(dir, "large.dll").string();
    ScanLimits small;
    small.digestPixels = 16 * 16 * 4;
    const ScanRecord cut = ScanFile(large, true, small);
    ASSERT_EQ(cut.groupIcons.size(), 1u);
    EXPECT_EQ(cut.groupIcons[0].pixels, "");
    EXPECT_NE(ScanFile(large, true).groupIcons[0].pixels, "");
}

// One group of the digest fixture: a frame whose entry claims `claimed` x `claimed` and
// holds `stored` x `stored` pixels (0: bytes that do not decode), or no frame at all; with
// a `fallback` fill, a 16 x 16 frame of that colour after it.
struct DigestGroup {
    int claimed = 0;
    int stored = 0;
    bool png = false;
    std::uint32_t fallback = 0;
};

// Many groups of varied sizes, every tenth one the same bytes as the one ten before it
// (each in resources of its own); among them one without frames, one that does not decode
// (pays nothing), one whose 256 x 256 PNG is listed as 16 x 16 (pays more than it claims,
// and takes long enough to decode that other workers start the groups after it), and two
// whose largest frames hold the same undecodable bytes, each standing in with a frame of
// another colour.
std::vector<DigestGroup> digestFixtureGroups() {
    std::vector<DigestGroup> groups;
    for (int k = 0; k < 48; ++k) {
        const int side = 16 + 16 * (k % 5);
        groups.push_back({side, side, k % 2 == 1});
    }
    groups[3] = {};
    groups[7] = {48, 0, false};
    groups[12] = {16, 256, true};
    groups[20] = {48, 0, false, 0xFF102030};
    groups[21] = {48, 0, false, 0xFF405060};
    return groups;
}

std::string writeDigestFixture(const TempDir& dir, const std::vector<DigestGroup>& groups) {
    ModuleBuilder b;
    std::uint16_t nextIcon = 1;
    const auto addFrame = [&](std::vector<test::GroupEntry>& entries, int claimed,
                              test::ByteVec image) {
        test::GroupEntry e;
        e.width = e.height = static_cast<std::uint16_t>(claimed);
        e.imageId = nextIcon++;
        e.bytesInRes = static_cast<std::uint32_t>(image.size());
        b.add(test::kRtIcon, e.imageId, std::move(image));
        entries.push_back(e);
    };
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const DigestGroup& g = groups[k];
        const std::uint32_t fill = 0xFF000000u + static_cast<std::uint32_t>(k % 10) * 0x111111u;
        std::vector<test::GroupEntry> entries;
        if (g.claimed > 0)
            addFrame(entries, g.claimed,
                     g.stored == 0 ? test::ByteVec(64, 0x5A)
                     : g.png       ? test::pngImage(g.stored, g.stored, fill)
                                   : test::dibIconImage(g.stored, g.stored, 32, fill));
        if (g.fallback != 0) addFrame(entries, 16, test::dibIconImage(16, 16, 32, g.fallback));
        b.add(test::kRtGroupIcon, static_cast<int>(k + 1), test::groupIconDirectory(entries));
    }
    return b.writeTo(dir, "groups.dll").string();
}

// What a test compares of two records: everything a scan line shows.
std::string describe(const ScanRecord& r) {
    std::string text = r.path + (r.valid ? " valid " : " invalid ") + r.error + " " +
                       std::to_string(r.counts.resources) + " " +
                       std::to_string(r.counts.extractable) + (r.truncated ? " cut" : "");
    for (const ScanGroupIcon& g : r.groupIcons) {
        text += "\n  " + g.name + " " + g.pixels;
        for (const IconFrameEntry& f : g.frames)
            text += " " + std::to_string(f.width) + "x" + std::to_string(f.height) + "/" +
                    std::to_string(f.bitCount) + (f.png ? "p" : "");
    }
    return text + (r.appIcon ? " app" : "");
}

std::vector<std::string> scanInOrder(const std::vector<std::string>& paths, int workers,
                                     const ScanLimits& limits) {
    ScanOptions options;
    options.workers = workers;
    options.inOrder = true;
    options.limits = limits;
    std::vector<std::string> lines;
    ScanPaths(listOf(paths), options, [&](const ScanRecord& r) { lines.push_back(describe(r)); });
    return lines;
}

TEST(ScanEngine, DigestsOfOneModuleAreTheSameWhateverTheWorkers) {
    TempDir dir;
    const std::vector<DigestGroup> groups = digestFixtureGroups();
    const std::string path = writeDigestFixture(dir, groups);
    const ScanRecord whole = ScanFile(path, true);
    ASSERT_EQ(whole.groupIcons.size(), groups.size());
    // The same bytes give the same digest; the same undecodable largest frame does not
    // give the digest of another group's stand-in.
    EXPECT_EQ(whole.groupIcons[0].pixels, whole.groupIcons[10].pixels);
    EXPECT_EQ(whole.groupIcons[1].pixels, whole.groupIcons[41].pixels);
    EXPECT_NE(whole.groupIcons[0].pixels, whole.groupIcons[5].pixels);
    EXPECT_NE(whole.groupIcons[20].pixels, "");
    EXPECT_NE(whole.groupIcons[20].pixels, whole.groupIcons[21].pixels);

    // Budgets: all, none, one that ends inside the groups, and one that every group up to
    // the 14th fits if the 13th paid its claim: it pays 256 x 256, so the 14th is cut.
    std::uint64_t upToFourteenth = 0;
    for (std::size_t k = 0; k <= 13; ++k)
        if (groups[k].stored > 0)
            upToFourteenth += static_cast<std::uint64_t>(groups[k].claimed * groups[k].claimed);
    for (const std::uint64_t budget :
         {std::uint64_t{32} << 20, std::uint64_t{0}, std::uint64_t{40000}, upToFourteenth}) {
        // The in-order rule over the fixture's known sizes.
        std::vector<bool> expected;
        std::uint64_t left = budget;
        for (const DigestGroup& g : groups) {
            const auto claim = static_cast<std::uint64_t>(g.claimed * g.claimed);
            const auto price = static_cast<std::uint64_t>(g.stored > 0      ? g.stored * g.stored
                                                          : g.fallback != 0 ? 16 * 16
                                                                            : 0);
            if (g.claimed == 0 || claim > left) {
                if (g.claimed > 0) left = 0;
                expected.push_back(false);
            } else {
                expected.push_back(price > 0);
                if (price > 0) left -= std::min(std::max(price, claim), left);
            }
        }
        ScanLimits limits;
        limits.digestPixels = budget;
        const ScanRecord alone = ScanFile(path, true, limits);
        ASSERT_EQ(alone.groupIcons.size(), groups.size());
        for (std::size_t k = 0; k < groups.size(); ++k) {
            // A digest is the whole budget's digest of the group, or none.
            const std::string& pixels = alone.groupIcons[k].pixels;
            EXPECT_EQ(!pixels.empty(), expected[k]) << budget << " group " << k;
            if (!pixels.empty()) {
                EXPECT_EQ(pixels, whole.groupIcons[k].pixels);
            }
        }
        if (budget == upToFourteenth) {
            EXPECT_NE(alone.groupIcons[12].pixels, "");
            EXPECT_EQ(alone.groupIcons[13].pixels, "");
        }
        // The module alone and among small files, with more workers than groups too.
        const std::string a = iconModule(0xFF010203).writeTo(dir, "a.dll").string();
        const std::vector<std::string> paths = {a, path, a, path};
        const std::vector<std::string> reference = scanInOrder(paths, 1, limits);
        ASSERT_EQ(reference[1], describe(alone));
        for (int round = 0; round < 8; ++round)
            for (const int workers : {2, 3, 8, 64})
                EXPECT_EQ(scanInOrder(paths, workers, limits), reference)
                    << budget << " " << workers;
    }
}

TEST(ScanEngine, WineFolderScansAlikeWithOneAndSeveralWorkers) {
    const fs::path wine = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
    if (!fs::is_directory(wine)) GTEST_SKIP() << "Wine's modules not installed";
    // The whole budget, and one that shell32.dll's groups run past.
    for (const std::uint64_t budget : {std::uint64_t{32} << 20, std::uint64_t{1} << 20}) {
        ScanLimits limits;
        limits.digestPixels = budget;
        const std::vector<std::string> one = scanInOrder({wine.string()}, 1, limits);
        ASSERT_GT(one.size(), 100u);
        EXPECT_EQ(scanInOrder({wine.string()}, 2, limits), one) << budget;
        EXPECT_EQ(scanInOrder({wine.string()}, 5, limits), one) << budget;
    }
}

TEST(ScanEngine, FilesInFlightStayBoundedAndStopEndsTheScan) {
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i)
        paths.push_back(iconModule(0xFF000000u + static_cast<std::uint32_t>(i))
                            .writeTo(dir, "m" + std::to_string(i) + ".dll")
                            .string());

    for (const bool inOrder : {false, true}) {
        ScanOptions options;
        options.workers = 3;
        options.inFlight = 4;
        options.inOrder = inOrder;
        std::atomic<int> handedOut{0}, delivered{0};
        int mostInFlight = 0;
        auto source = listOf(paths);
        std::vector<std::string> seen;
        ScanPaths(
            [&]() {
                mostInFlight = std::max(mostInFlight, handedOut - delivered);
                std::optional<std::string> p = source();
                if (p) ++handedOut;
                return p;
            },
            options,
            [&](const ScanRecord& r) {
                ++delivered;
                seen.push_back(r.path);
            });
        EXPECT_LE(mostInFlight, 4) << inOrder;
        ASSERT_EQ(seen.size(), paths.size());
        if (inOrder) {
            EXPECT_EQ(seen, paths);
        } else {
            EXPECT_EQ(std::set(seen.begin(), seen.end()), std::set(paths.begin(), paths.end()));
        }
    }

    // A stop request from the callback: the files in flight finish, no new one starts.
    std::atomic<bool> stop{false};
    ScanOptions options;
    options.workers = 2;
    options.inFlight = 2;
    options.stop = &stop;
    int records = 0;
    const ScanSummary summary = ScanPaths(listOf(paths), options, [&](const ScanRecord&) {
        ++records;
        stop = true;
    });
    EXPECT_TRUE(summary.stopped);
    EXPECT_LE(records, 3);
    EXPECT_EQ(summary.files, static_cast<std::uint64_t>(records));
}

TEST(ScanEngine, IconFileDirectoryIsReadWithinTheFile) {
    test::IconFileFrame small{16, 16, 32, 0, 0, test::dibIconImage(16, 16, 32)};
    test::IconFileFrame large{256, 256, 32, 0, 0, test::pngImage(256, 256)};
    test::ByteVec file = test::icoFile({small, large});
    {
        const std::optional<IconFrames> icon = IconFrames::OfIconFile(file);
        ASSERT_TRUE(icon);
        ASSERT_EQ(icon->entries().size(), 2u);
        EXPECT_EQ(icon->entries()[1].width, 256);  // stored as 0
        EXPECT_TRUE(icon->entries()[1].png);
        EXPECT_FALSE(icon->entries()[0].png);
        EXPECT_EQ(DecodeFrameForSize(*icon, 48, {}).frame, 1);
    }
    // A count beyond the entries present, and a frame whose bytes run past the end: the
    // entries present are listed, the broken frame gives way to the other.
    test::setU16(file, 4, 9);
    test::setU32(file, 6 + 16 + 8, 0x7FFFFFFF);
    const std::optional<IconFrames> icon = IconFrames::OfIconFile(file);
    ASSERT_TRUE(icon);
    EXPECT_LE(icon->entries().size(), (file.size() - 6) / 16);
    EXPECT_TRUE(icon->frameBytes(1).empty());
    const ChosenFrame chosen = DecodeFrameForSize(*icon, 256, {});
    EXPECT_EQ(chosen.frame, 0);
    EXPECT_FALSE(IconFrames::OfIconFile(test::ByteVec{0, 0, 2, 0, 1, 0}));  // a cursor file
    // A header cut before or inside its frame count is no icon file; the whole header with
    // no entry is one of no frames.
    EXPECT_FALSE(IconFrames::OfIconFile(test::ByteVec{0, 0, 1, 0}));
    EXPECT_FALSE(IconFrames::OfIconFile(test::ByteVec{0, 0, 1, 0, 2}));
    const std::optional<IconFrames> empty = IconFrames::OfIconFile(test::ByteVec{0, 0, 1, 0, 2, 0});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->entries().empty());
}

TEST(IconRanking, LargestFrameThenDepthThenProgramThenName) {
    auto record = [](std::string path, ScanKind kind, std::vector<IconFrameEntry> frames) {
        ScanRecord r;
        r.path = std::move(path);
        r.kind = kind;
        r.valid = true;
        r.groupIcons.push_back({"1", std::move(frames), {}});
        r.appIcon = 0;
        return r;
    };
    const std::vector<ScanRecord> records = {
        record("g/lib.dll", ScanKind::Module, {{256, 256, 32, true}}),
        record("g/other.exe", ScanKind::Module, {{256, 256, 32, true}}),
        record("g/game.exe", ScanKind::Module, {{256, 256, 32, true}, {48, 48, 8, false}}),
        record("g/art/big.ico", ScanKind::Icon, {{256, 256, 32, true}}),
        record("g/small.exe", ScanKind::Module, {{48, 48, 32, false}}),
        record("g/deep.dll", ScanKind::Module, {{256, 256, 8, false}}),
    };
    std::vector<IconCandidate> candidates;
    for (const ScanRecord& r : records) candidates.push_back(*CandidateOf(r, "Game"));
    std::sort(candidates.begin(), candidates.end(),
              [](const IconCandidate& a, const IconCandidate& b) { return a.score() > b.score(); });
    std::vector<std::string> order;
    for (const IconCandidate& c : candidates) order.push_back(c.path);
    EXPECT_EQ(order, (std::vector<std::string>{"g/game.exe", "g/other.exe", "g/art/big.ico",
                                               "g/lib.dll", "g/deep.dll", "g/small.exe"}));
    ScanRecord empty = records[0];
    empty.groupIcons.clear();
    empty.appIcon.reset();
    EXPECT_FALSE(CandidateOf(empty, "Game"));
}

TEST(IconRanking, NameMatch) {
    struct Case {
        const char* file;
        const char* folder;
        int match;
    };
    const Case cases[] = {
        {"/x/Game.exe", "/games/game", 100},
        {"/x/GAME_1.exe", "Game 1/", 100},
        {"/x/launcher.exe", "/games/Game", 0},
        {"/x/gamesetup.exe", "game", 61},
        {"/x/.exe", "game", 0},
        {"/x/a.exe", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameMatch(c.file, c.folder), c.match) << c.file << " " << c.folder;
}

}  // namespace
}  // namespace tess
