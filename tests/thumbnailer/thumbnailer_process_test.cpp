// tessarine-thumbnailer as a separate process: exit statuses and one-line messages for bad
// input, usage errors and unwritable outputs, with no file left behind; file URIs; and the
// installed thumbnailer entry run the way a file manager runs it, on a built module and on
// Wine's notepad.exe, winemine.exe and shell32.dll where installed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/image.h"
#include "imaging/image_io.h"
#include "support/module_builder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::RunResult;
using test::TempDir;

// The folder probed for Wine's built-in Windows modules; the installed-entry test adds a case for
// a module only when that file here is readable.
const std::string kWine = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/";

// Builds a module with one group icon of two frames, 16 and 48 pixels on a side, so a 16-pixel
// request can be met exactly and larger requests top out at 48.
test::ModuleBuilder iconModule() {
    test::ModuleBuilder b;
    b.addGroupIcon(1, {{16, 16, 32, 0x80FF0000}, {48, 48, 32, 0x800000FF}});
    return b;
}

// Width, height and colour type from a PNG header; nothing for a file that is not a PNG.
struct PngHeader {
    // Zero and -1 are only defaults; every returned header overwrites all three fields from the
    // file.
    std::uint32_t width = 0, height = 0;
    int colourType = -1;
};
// Reads the whole file, and returns nothing when reading throws or when the bytes do not start
// with the PNG signature. The IHDR chunk always comes first, so width, height and colour type sit
// at fixed offsets 16, 20 and 25.
std::optional<PngHeader> pngHeader(const fs::path& file) {
    std::vector<std::uint8_t> b;
    try {
        b = test::readFile(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes is the 8-byte signature plus the 25-byte IHDR chunk (length, type, 13 data bytes,
    // CRC), the least needed for the reads below.
    if (b.size() < 33 || !std::equal(std::begin(kSignature), std::end(kSignature), b.begin())) return std::nullopt;
    auto be32 = [&](std::size_t o) {
        // Big-endian, as PNG stores integers: bytes 00 00 01 00 give 256.
        return std::uint32_t{b[o]} << 24 | std::uint32_t{b[o + 1]} << 16 | std::uint32_t{b[o + 2]} << 8 | b[o + 3];
    };
    return PngHeader{be32(16), be32(20), b[25]};
}

struct ThumbnailerProcess : ::testing::Test {
    TempDir dir;
    // Puts the thumbnailer path in front as argv[0]; each test gets its own fresh TempDir to run
    // in.
    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), TESS_THUMBNAILER);
        return test::runProgram(dir, std::move(args));
    }
};

TEST_F(ThumbnailerProcess, BadInputExitsOneWithOneLineAndNoFile) {
    fs::create_directories(dir.file("in"));
    fs::create_directories(dir.file("out"));
    test::ModuleBuilder noIcon;
    noIcon.addBitmap(1, 8, 8, 24);
    noIcon.writeTo(dir, "in/noicon.dll");
    test::writeFile(dir.file("in/text.exe"), std::string_view("This is not a program.\n"));
    const std::vector<std::uint8_t> whole = test::readFile(iconModule().writeTo(dir, "in/whole.dll"));
    // The first half of a valid module, so its headers promise sections that the file does not
    // hold.
    test::writeFile(dir.file("in/truncated.dll"), std::span(whole).first(whole.size() / 2));
    test::writeFile(dir.file("in/header.dll"), std::span(whole).first(200));
    test::writeFile(dir.file("in/empty.exe"), std::string_view(""));
    // A group icon whose one frame is garbage.
    test::ModuleBuilder hostile;
    // A group directory that names one 32 x 32 frame, with resource type 3 (icon images in the
    // Windows scheme) holding only 300 bytes of 0xEE, which cannot decode.
    hostile.add(test::kRtGroupIcon, 1, test::groupIconDirectory({{32, 32, 32, 1}}));
    hostile.add(3, 1, test::ByteVec(300, 0xEE));
    hostile.writeTo(dir, "in/hostile.dll");
    // A named pipe: opening it for reading would wait for a writer, so its case checks that the
    // program refuses it instead of hanging.
    ASSERT_EQ(::mkfifo(dir.str("in/fifo.exe").c_str(), 0600), 0);

    struct Case {
        const char* input;
        const char* message;  // a part of the one line
    };
    const Case cases[] = {
        {"noicon.dll", "no group icon"},
        {"text.exe", "not a Windows module"},
        // Messages name the cause: a file cut short or empty is not called unreadable.
        {"truncated.dll", "the file is truncated (it ends inside its sections)"},
        {"empty.exe", "the file is empty"},
        {"header.dll", "not a Windows module"},
        {"hostile.dll", "its icon does not decode: corrupt image"},
        {"fifo.exe", "not a regular file"},  // refused without blocking
        {"missing.exe", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string input = dir.str(std::string("in/") + c.input);
        // Every case targets the same out/t.png; the check below that out stays empty shows that a
        // failed run leaves no partial thumbnail.
        const RunResult r = run({"-s", "128", input, dir.str("out/t.png")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // rfind at position 0 is a starts-with test: the line must begin with the program name and
        // the quoted input path.
        EXPECT_EQ(r.err.rfind("tessarine-thumbnailer: \"" + input + "\": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_TRUE(test::folderEntries(dir.file("out")).empty());
    }
}

// A module with gigabytes of payload appended behind its image (sparse: it takes no disk),
// as installers carry them: the thumbnail is the bare module's, byte for byte.
TEST_F(ThumbnailerProcess, AppendedPayloadOfGigabytesGivesTheBareModulesThumbnail) {
    // The bare and padded modules come from the same builder, so any difference in their
    // thumbnails would come from the padding alone.
    const std::string bare = iconModule().writeTo(dir, "bare.exe").string();
    const std::string padded = iconModule().writeTo(dir, "padded.exe").string();
    // The file is extended sparsely to 5 GiB (5 << 30 = 5,368,709,120 bytes), so the module's own
    // bytes come first and the padding follows them.
    ASSERT_EQ(::truncate(padded.c_str(), off_t{5} << 30), 0);
    ASSERT_EQ(run({"-s", "48", bare, dir.str("bare.png")}).status, 0);
    const RunResult r = run({"-s", "48", padded, dir.str("padded.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::readFile(dir.file("padded.png")), test::readFile(dir.file("bare.png")));
}

TEST_F(ThumbnailerProcess, UnwritableOutputExitsTwoAndLeavesNothing) {
    const std::string module = iconModule().writeTo(dir, "m.dll").string();
    test::writeFile(dir.file("plain"), std::string_view("x"));
    fs::create_directories(dir.file("out/folder.png"));
    struct Case {
        std::string output;
        const char* reason;
    };
    const Case cases[] = {
        {dir.str("missing/t.png"), "No such file or directory"},
        {dir.str("plain/t.png"), "Not a directory"},
        {dir.str("out/folder.png"), "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const RunResult r = run({module, c.output});
        // Output errors exit with 2, unlike input errors, which exit with 1, and the message
        // carries the system's reason text.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "tessarine-thumbnailer: Cannot create file \"" + c.output + "\". " + c.reason + "\n");
    }
    // The listing is compared as a sorted list; cli.err and cli.out are the captures the runs
    // leave in the folder, and no t.png was created anywhere.
    EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"cli.err", "cli.out", "m.dll", "out", "plain"}));
    // The existing directory named folder.png is neither replaced nor written into.
    EXPECT_EQ(test::folderEntries(dir.file("out")), std::vector<std::string>{"folder.png"});
    EXPECT_TRUE(test::folderEntries(dir.file("out/folder.png")).empty());
}

TEST_F(ThumbnailerProcess, UsageErrorsHelpAndVersion) {
    const std::string module = iconModule().writeTo(dir, "m.dll").string();
    const std::string out = dir.str("t.png");
    // Each of these must fail as a usage error: a wrong argument count, sizes 0 and 4097, a size
    // with a unit, a missing size, an unknown option, a non-file URI and a URI with a bad percent
    // escape.
    const std::vector<std::vector<std::string>> usage = {
        {},
        {module},
        {module, out, "extra"},
        {"-s", "0", module, out},
        {"-s", "4097", module, out},
        {"-s", "12px", module, out},
        {"-s"},
        {"-x", module, out},
        {"http://example.org/m.dll", out},
        {"file:///m%zz.dll", out},
    };
    for (const auto& args : usage) {
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
        EXPECT_NE(r.err.find("usage: tessarine-thumbnailer [-s SIZE] INPUT OUTPUT"), std::string::npos);
        EXPECT_FALSE(fs::exists(out));
    }
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: tessarine-thumbnailer [-s SIZE] INPUT OUTPUT\n", 0), 0u);
    const RunResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("tessarine-thumbnailer ") + TESS_PROJECT_VERSION + "\n");

    // Help that cannot be written is not a success.
    if (fs::exists("/dev/full")) {
        // Standard output goes to /dev/full, where every write fails with ENOSPC, so help that is
        // printed but cannot be flushed must still exit with 2.
        const RunResult full = test::runProgram(dir, {TESS_THUMBNAILER, "--help"}, "/dev/full");
        EXPECT_EQ(full.status, 2);
        EXPECT_EQ(full.err, "tessarine-thumbnailer: cannot write the output: No space left on device\n");
    }
}

TEST_F(ThumbnailerProcess, FileUriWithPercentEscapes) {
    fs::create_directories(dir.file("a folder"));
    iconModule().writeTo(dir, "a folder/my icon%1.dll");
    // %20 decodes to a space and %25 to '%', so "my%20icon%251.dll" names the file "my
    // icon%1.dll"; a second decoding pass would wrongly read "%1" as an escape.
    const std::string uri = "file://" + dir.path().string() + "/a%20folder/my%20icon%251.dll";
    const RunResult r = run({"-s", "32", uri, dir.str("t.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto header = pngHeader(dir.file("t.png"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 32u);  // the 48 frame scaled down
    // Colour type 6 is PNG's RGBA.
    EXPECT_EQ(header->colourType, 6);
}

// The thumbnailer entry as installed by `cmake --install` into a scratch prefix, run the
// way a host runs it: %s, %i and %o of its Exec line replaced, the program found in the
// prefix's bin folder.
TEST(ThumbnailerInstalled, EntryRunsLikeAFileManagerRunsIt) {
    TempDir dir;
    const fs::path prefix = dir.file("prefix");
    // Installs the configured build tree into a scratch prefix, so the entry and the program are
    // checked as installed files rather than as build outputs.
    const RunResult install =
        test::runProgram(dir, {TESS_CMAKE_COMMAND, "--install", TESS_BUILD_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    EXPECT_TRUE(fs::exists(prefix / "share/man/man1/tessarine-thumbnailer.1.gz"));

    std::ifstream in(prefix / "share/thumbnailers/tessarine.thumbnailer");
    ASSERT_TRUE(in) << "entry not installed";
    std::map<std::string, std::string> keys;
    std::string line, group;
    // `group` holds the last header line seen, so only key=value lines under [Thumbnailer Entry]
    // are recorded; a later '=' in a line stays part of the value.
    while (std::getline(in, line)) {
        if (line.starts_with('[')) group = line;
        else if (const auto eq = line.find('='); eq != std::string::npos && group == "[Thumbnailer Entry]")
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    EXPECT_EQ(keys["TryExec"], "tessarine-thumbnailer");
    EXPECT_TRUE(fs::exists(prefix / "bin" / keys["TryExec"]));
    // Each type is matched with its trailing ';', so a longer type that merely starts with it does
    // not count.
    for (const char* type : {"application/x-ms-dos-executable;", "application/x-msdownload;",
                             "application/vnd.microsoft.portable-executable;", "application/x-dosexec;"})
        EXPECT_NE(keys["MimeType"].find(type), std::string::npos) << type;

    // Splits Exec on whitespace and swaps only whole %s, %i and %o words, then resolves the
    // program name inside prefix/bin rather than through PATH. An empty Exec gives a default
    // RunResult instead of running anything.
    auto runEntry = [&](const std::string& input, int size, const std::string& output) {
        std::istringstream words(keys["Exec"]);
        std::vector<std::string> argv;
        for (std::string w; words >> w;) {
            if (w == "%s") w = std::to_string(size);
            else if (w == "%i") w = input;
            else if (w == "%o") w = output;
            argv.push_back(w);
        }
        if (argv.empty()) return RunResult{};
        argv[0] = (prefix / "bin" / argv[0]).string();
        return test::runProgram(dir, argv);
    };

    struct Case {
        std::string module;
        int size;
        std::uint32_t side;  // 0: at most `size`
    };
    // The built module at 16 must give exactly its 16 frame; at 256 it must give 48, its largest
    // frame, not enlarged.
    std::vector<Case> cases = {{iconModule().writeTo(dir, "built.dll").string(), 16, 16},
                               {dir.str("built.dll"), 256, 48}};
    for (const char* name : {"notepad.exe", "winemine.exe", "shell32.dll"})
        if (::access((kWine + name).c_str(), R_OK) == 0) cases.push_back({kWine + name, 256, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module + " at " + std::to_string(c.size));
        const std::string output = dir.str("thumb.png");
        const RunResult r = runEntry(c.module, c.size, output);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto header = pngHeader(output);
        ASSERT_TRUE(header);
        if (c.side != 0) {
            EXPECT_EQ(header->width, c.side);
            EXPECT_EQ(header->height, c.side);
        } else {
            EXPECT_GE(std::max(header->width, header->height), 32u);
            EXPECT_LE(std::max(header->width, header->height), static_cast<std::uint32_t>(c.size));
        }
        EXPECT_EQ(header->colourType, 6);  // RGBA
        Image image;
        TIOParamsVals params;
        // Loading the PNG back through the project's own reader confirms that it decodes and still
        // has transparency.
        ASSERT_EQ(loadFromFile(output, image, params), LoadResult::Loaded);
        EXPECT_TRUE(image.hasTransparency());
        // Removing the output means that the next case cannot pass by reading this case's
        // thumbnail.
        fs::remove(output);
    }
}

}  // namespace
}  // namespace tess
