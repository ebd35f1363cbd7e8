// tessarine-cli frames and convert: output lines, conversions and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <vector>

#include "cli/cli_commands.h"
#include "iconfile/icon_codec.h"
#include "imaging/image_io.h"
#include "imaging/jpeg_codec.h"
#include "imaging/png_fixture.h"
#include "imaging/test_images.h"
#include "platform/byte_reader.h"
#include "platform/file_queries.h"
#include "support/resource_bytes.h"
#include "support/temp_dir.h"

namespace tess {
namespace {

// Exit status and captured standard output and error of one in-process handler call.
struct Result {
    int status;
    std::string out, err;
};

// Runs the frames handler in this process. Both streams are captured from before the call, and
// each GetCaptured call ends its capture.
Result frames(const cli::Args& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = cli::runFrames(args);
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
}

// Same as frames, for the convert handler.
Result convert(const cli::Args& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = cli::runConvert(args);
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
}

// Builds parameters from samples per pixel and bits per sample: pair(4, 8) is 32-bit with alpha,
// pair(3, 8) is 24-bit, and pair(1, 4) is 4-bit.
TIOParamsVals pair(int spp, int bps) {
    TIOParamsVals p;
    p.samplesPerPixel = spp;
    p.bitsPerSample = bps;
    return p;
}

TEST(CliFrames, ListsEveryFrameOfOurOwnIconFile) {
    test::TempDir dir;
    // Square frames of 16 and 256, and a 48 x 32 frame that keeps its unequal sides.
    const Image a = test::gradientImage(16, 16), b = test::gradientImage(48, 32), c = test::gradientImage(256, 256);
    Image bw(32, 32, PixelFormat::BlackWhite1);
    const TIOParamsVals p4 = pair(1, 4), p24 = pair(3, 8), p32 = pair(4, 8), p1 = pair(1, 1);
    const IconFrameSource src[] = {{&a, &p4}, {&b, &p24}, {&c, &p32}, {&bw, &p1}};
    WriteIconFile(dir.str("g.ico"), src);
    const Result r = frames({dir.str("g.ico")});
    EXPECT_EQ(r.status, 0) << r.err;
    // One line per frame: its number from 1, width x height, the colour model and the depth. Here
    // only the 32-bit frame is RGBA.
    EXPECT_EQ(r.out, "1\t16 x 16\tRGB 4 bit\n2\t48 x 32\tRGB 24 bit\n3\t256 x 256\tRGBA 32 bit\n4\t32 x 32\tRGB 1 bit\n");
}

TEST(CliFrames, SingleImageFilesHaveOneFrame) {
    test::TempDir dir;
    const Image img = test::gradientImage(5, 3);
    // The PNG is saved at 24 bits and the bitmap at 8, and each file lists as one frame.
    saveToFile(dir.str("x.png"), FormatCode::ByExtension, img, pair(3, 8));
    saveToFile(dir.str("x.bmp"), FormatCode::ByExtension, img, pair(1, 8));
    EXPECT_EQ(frames({dir.str("x.png")}).out, "1\t5 x 3\tRGB 24 bit\n");
    EXPECT_EQ(frames({dir.str("x.bmp")}).out, "1\t5 x 3\tRGB 8 bit\n");
}

TEST(CliFrames, AFileCountingNoFramesListsWhatDecodesOrExitsOne) {
    test::TempDir dir;
    const Image img = test::gradientImage(7, 5);
    saveToFile(dir.str("bitmap.bmp"), FormatCode::ByExtension, img, pair(3, 8));
    // A bitmap named .ico is still listed from its contents, as one frame.
    std::filesystem::copy_file(dir.file("bitmap.bmp"), dir.file("bitmap.ico"));
    // Too short for the six-byte header.
    test::writeFile(dir.file("short.ico"), std::vector<std::uint8_t>{0, 0, 1});
    // A full header whose frame count is zero.
    test::writeFile(dir.file("empty.ico"), std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0});
    const Result named = frames({dir.str("bitmap.ico")});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "1\t7 x 5\tRGB 24 bit\n");
    for (const char* name : {"short.ico", "empty.ico"}) {
        const Result r = frames({dir.str(name)});
        EXPECT_EQ(r.status, 1) << name;
        // Nothing on standard output: the reason goes to standard error only.
        EXPECT_EQ(r.out, "") << name;
        EXPECT_NE(r.err.find("holds no frame that can be read"), std::string::npos) << r.err;
    }
}

TEST(CliFrames, ExitStatusesAndHelp) {
    test::TempDir dir;
    test::writeFile(dir.file("bad.ico"), std::vector<std::uint8_t>{0, 0, 1, 0, 1, 0, 1, 2, 3});
    struct Case {
        cli::Args args;
        int status;
    };
    // Help gives 0; a wrong argument count, a missing file or an unknown format gives 2; a
    // readable file that fails to decode gives 1.
    const Case cases[] = {
        {{"--help"}, 0},
        {{}, 2},
        {{"a.ico", "b.ico"}, 2},
        {{dir.str("missing.ico")}, 2},
        {{dir.str("x.tga")}, 2},
        {{dir.str("bad.ico")}, 1},
    };
    for (const Case& c : cases) {
        const Result r = frames(c.args);
        EXPECT_EQ(r.status, c.status) << (c.args.empty() ? "" : c.args[0]) << r.err;
        if (c.status == 0) {
            EXPECT_NE(r.out.find("usage: tessarine-cli frames"), std::string::npos);
        } else {
            // rfind from position 0 matches only at the start, so every error begins with the
            // program's prefix.
            EXPECT_EQ(r.err.rfind("tessarine-cli: ", 0), 0u) << r.err;
        }
    }
}

TEST(CliConvert, IcoOutputIsOneFrameOfTheImagesOwnSizeAndDepth) {
    test::TempDir dir;
    const Image a = test::gradientImage(16, 16), b = test::gradientImage(40, 24);
    const TIOParamsVals p8 = pair(1, 8), p32 = pair(4, 8);
    const IconFrameSource src[] = {{&a, &p8}, {&b, &p32}};
    WriteIconFile(dir.str("in.ico"), src);
    // Frame 2 is the 40 x 24 one, and the output keeps its 32-bit RGBA.
    ASSERT_EQ(convert({dir.str("in.ico"), dir.str("out.ico"), "--frame", "2"}).status, 0);
    EXPECT_EQ(frames({dir.str("out.ico")}).out, "1\t40 x 24\tRGBA 32 bit\n");
    // Without --frame the first frame is taken, and its 8-bit depth is kept.
    ASSERT_EQ(convert({dir.str("in.ico"), dir.str("out8.ico")}).status, 0);
    EXPECT_EQ(frames({dir.str("out8.ico")}).out, "1\t16 x 16\tRGB 8 bit\n");
    // A PNG becomes an icon at its own size, a bitmap at its own depth.
    ASSERT_EQ(convert({dir.str("in.ico"), dir.str("mid.png"), "--frame", "2"}).status, 0);
    ASSERT_EQ(convert({dir.str("mid.png"), dir.str("fromPng.ico")}).status, 0);
    EXPECT_EQ(frames({dir.str("fromPng.ico")}).out, "1\t40 x 24\tRGB 24 bit\n");
}

TEST(CliConvert, TransparentIconPixelsBecomeWhiteInJpeg) {
    test::TempDir dir;
    // 32-bit frame: the left half fully transparent black, the right half opaque blue.
    Image icon(16, 16, PixelFormat::Bgr24);
    // Alpha is set for each pixel below.
    icon.ensureAlpha(255);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            icon.setPixel(x, y, x < 8 ? Rgb{0, 0, 0} : Rgb{255, 0, 0});
            icon.alphaRow(y)[x] = x < 8 ? 0 : 255;
        }
    const TIOParamsVals p32 = pair(4, 8);
    const IconFrameSource src[] = {{&icon, &p32}};
    WriteIconFile(dir.str("in.ico"), src);
    ASSERT_EQ(convert({dir.str("in.ico"), dir.str("out.jpg")}).status, 0);
    Image out;
    TIOParamsVals p;
    ASSERT_EQ(loadFromFile(dir.str("out.jpg"), out, p), LoadResult::Loaded);
    // Columns 2 and 13 lie away from the edge at x 8, where JPEG blurs the two halves together.
    const Rgb left = out.pixel(2, 8), right = out.pixel(13, 8);
    // Above 240 in each channel means near white rather than the black under the transparent
    // pixels; the margins allow for JPEG loss.
    EXPECT_GT(std::min({left.r, left.g, left.b}), 240)
        << int(left.r) << " " << int(left.g) << " " << int(left.b);
    EXPECT_GT(right.b, 230);
    EXPECT_LT(std::max(right.r, right.g), 25);
}

TEST(CliConvert, ExitStatuses) {
    test::TempDir dir;
    const Image img = test::gradientImage(4, 4);
    saveToFile(dir.str("ok.png"), FormatCode::ByExtension, img, pair(3, 8));
    // A PNG signature followed by text that does not decode.
    test::writeFile(dir.file("corrupt.png"), std::string_view("\x89PNG\r\n\x1a\nnot really"));
    struct Case {
        const char* what;
        cli::Args args;
        int status;
    };
    const Case cases[] = {
        {"help", {"--help"}, 0},
        {"ok", {dir.str("ok.png"), dir.str("o.bmp")}, 0},
        {"jpeg", {dir.str("ok.png"), dir.str("o.jpg")}, 0},
        {"one file", {dir.str("ok.png")}, 2},
        {"frame without number", {dir.str("ok.png"), dir.str("o.bmp"), "--frame"}, 2},
        {"negative frame", {dir.str("ok.png"), dir.str("o.bmp"), "--frame", "-1"}, 2},
        {"frame 0: frames count from 1", {dir.str("ok.png"), dir.str("o.bmp"), "--frame", "0"}, 2},
        {"unknown option", {dir.str("ok.png"), dir.str("o.bmp"), "--fast"}, 2},
        {"unwritable extension", {dir.str("ok.png"), dir.str("o.tga")}, 2},
        {"cursor output", {dir.str("ok.png"), dir.str("o.cur")}, 2},
        {"missing input", {dir.str("none.png"), dir.str("o.bmp")}, 2},
        {"unwritable folder", {dir.str("ok.png"), dir.str("no/dir/o.bmp")}, 2},
        {"corrupt input", {dir.str("corrupt.png"), dir.str("o2.bmp")}, 1},
    };
    for (const Case& c : cases) {
        const Result r = convert(c.args);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        if (c.status != 0) {
            // One line of message.
            EXPECT_EQ(r.err.rfind("tessarine-cli: ", 0), 0u) << c.what;
            // The only newline is the last character, so the message is one line.
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what;
        }
    }
    // A refused extension and a failed decode both leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.tga")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("o2.bmp")));
    // A frame beyond the icon file decodes nothing: status 1, nothing written.
    const TIOParamsVals p = pair(3, 8);
    const IconFrameSource one{&img, &p};
    WriteIconFile(dir.str("one.ico"), std::span(&one, 1));
    const Result beyond = convert({dir.str("one.ico"), dir.str("f.png"), "--frame", "2"});
    // A frame beyond the file is a content failure, so status 1 rather than 2.
    EXPECT_EQ(beyond.status, 1);
    EXPECT_NE(beyond.err.find("has no frame 2"), std::string::npos) << beyond.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("f.png")));
}

TEST(CliDamagedInput, TruncatedJpegAndHugePngExitOneWithTheReason) {
    test::TempDir dir;
    const std::vector<std::uint8_t> jpeg = encodeJpeg(test::photoImage(64, 48), pair(3, 8), 90);
    // Only the first half of the encoded JPEG is written.
    test::writeFile(dir.file("cut.jpg"), std::span(jpeg.data(), jpeg.size() / 2));
    // 16,384 x 16,384 1-bit palette with transparency in 32 KB.
    const std::vector<std::uint8_t> rows(2049 * 16384, 0);  // filter byte and 2048 bytes a row
    // Bit depth 1, colour type 3 (palette), a black and a white entry, and a transparency entry
    // for index 0. 16,384 squared is 268,435,456 pixels, well above the 64-megapixel limit.
    test::writeFile(dir.file("huge.png"),
                    test::makePng(16384, 16384, 1, 3, rows, {0, 0, 0, 255, 255, 255}, {0}));
    struct Case {
        const char* what;
        Result result;
        const char* reason;
    };
    // Each command runs once, while the array is built.
    const Case cases[] = {
        {"convert cut JPEG", convert({dir.str("cut.jpg"), dir.str("o.png")}), "corrupt image"},
        {"frames cut JPEG", frames({dir.str("cut.jpg")}), "corrupt image"},
        {"convert huge PNG", convert({dir.str("huge.png"), dir.str("o.bmp")}),
         "image too large (limits: 64 megapixels, 512 MiB of decoded pixels)"},
        {"frames huge PNG", frames({dir.str("huge.png")}), "image too large"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.status, 1) << c.what;
        EXPECT_EQ(c.result.out, "") << c.what;
        EXPECT_NE(c.result.err.find(c.reason), std::string::npos) << c.what << ": " << c.result.err;
    }
    // The refused conversions wrote neither output.
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.bmp")));
}

TEST(CliImageMagick, FramesAndConvertOnImageMagickFiles) {
    const char* im = TESS_IM_CONVERT;
    if (!test::toolPresent(im)) GTEST_SKIP() << "ImageMagick convert not installed";
    test::TempDir dir;
    // A 32 x 32 gradient from a translucent green to navy.
    const std::string base = std::string(im) + " -size 32x32 gradient:'rgba(0,255,0,0.4)'-navy ";
    // auto-resize makes two frames, 48 and 16, in that order.
    ASSERT_EQ(test::run(base + "-define icon:auto-resize=48,16 " + test::quoted(dir.str("m.ico"))), 0);
    ASSERT_EQ(test::run(base + test::quoted(dir.str("m.png"))), 0);
    // bmp3 with truecolor gives the 24-bit bitmap the next lines expect.
    ASSERT_EQ(test::run(std::string(im) + " -size 32x32 gradient:red-blue -type truecolor bmp3:" + test::quoted(dir.str("m.bmp"))), 0);
    const Result ico = frames({dir.str("m.ico")});
    EXPECT_EQ(ico.status, 0) << ico.err;
    EXPECT_EQ(ico.out, "1\t48 x 48\tRGBA 32 bit\n2\t16 x 16\tRGBA 32 bit\n");
    // ImageMagick writes this gradient as 16-bit RGBA: 16 x 4.
    EXPECT_EQ(frames({dir.str("m.png")}).out, "1\t32 x 32\tRGB 64 bit\n");
    EXPECT_EQ(frames({dir.str("m.bmp")}).out, "1\t32 x 32\tRGB 24 bit\n");
    // Twelve conversions. An icon input gives its first frame, 48, and the others keep 32.
    for (const char* in : {"m.ico", "m.png", "m.bmp"}) {
        for (const char* out : {"o.ico", "o.png", "o.bmp", "o.jpg"}) {
            ASSERT_EQ(convert({dir.str(in), dir.str(out)}).status, 0) << in << " -> " << out;
            // ImageMagick reads what we wrote, at the input's size.
            const std::string size = test::capture(std::string(TESS_IM_IDENTIFY) + " -format '%w x %h ' " + test::quoted(dir.str(out)));
            const std::string expected = std::string(in) == "m.ico" ? "48 x 48 " : "32 x 32 ";
            EXPECT_EQ(size, expected) << in << " -> " << out;
        }
    }
    // The 64-bit PNG's depth names no icon encoding; its transparency survives at 32 bits.
    ASSERT_EQ(convert({dir.str("m.png"), dir.str("t.ico")}).status, 0);
    EXPECT_EQ(frames({dir.str("t.ico")}).out, "1\t32 x 32\tRGBA 32 bit\n");
}

TEST(CliBinary, SubcommandsReachTheirHandlersWithTheirExitStatuses) {
    // The built program itself is run through the shell, so the real argument dispatch is tested.
    const std::string cli = std::string(TESS_BIN_DIR) + "/tessarine-cli";
    if (!std::filesystem::exists(cli)) GTEST_SKIP() << "tessarine-cli not built";
    test::TempDir dir;
    const Image img = test::gradientImage(6, 6);
    const TIOParamsVals p = pair(4, 8);
    const IconFrameSource one{&img, &p};
    WriteIconFile(dir.str("a.ico"), std::span(&one, 1));
    EXPECT_EQ(test::capture(test::quoted(cli) + " frames " + test::quoted(dir.str("a.ico"))), "1\t6 x 6\tRGBA 32 bit\n");
    // test::run returns a wait status, so WEXITSTATUS takes the exit code.
    EXPECT_EQ(WEXITSTATUS(test::run(test::quoted(cli) + " convert " + test::quoted(dir.str("a.ico")) + " " +
                                    test::quoted(dir.str("a.png")))),
              0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.png")));
    // convert with no output file is a usage error.
    EXPECT_EQ(WEXITSTATUS(test::run(test::quoted(cli) + " convert " + test::quoted(dir.str("a.ico")))), 2);
    test::writeFile(dir.file("bad.png"), std::string_view("\x89PNG\r\n\x1a\n...."));
    // A PNG signature with nothing valid after it fails to decode: status 1.
    EXPECT_EQ(WEXITSTATUS(test::run(test::quoted(cli) + " frames " + test::quoted(dir.str("bad.png")))), 1);
}

// An icon file of many frames is read once, not once per frame.
TEST(CliFrames, ReadsAFileOfManyFramesOnce) {
    test::TempDir dir;
    constexpr int kFrames = 3'000;
    const Image tiny = test::gradientImage(2, 2);
    const TIOParamsVals p32 = pair(4, 8);
    // 3,000 entries that all point at the same 2 x 2 32-bit image.
    const std::vector<IconFrameSource> sources(kFrames, IconFrameSource{&tiny, &p32});
    WriteIconFile(dir.str("many.ico"), sources);
    // wholeFileReads is a running counter, so the difference counts the reads made by this one
    // call.
    const std::uint64_t before = wholeFileReads();
    const Result r = frames({dir.str("many.ico")});
    EXPECT_EQ(wholeFileReads() - before, 1u);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), kFrames);
    // The search starts at size - 2 to skip the final newline, so it finds the newline before the
    // last line, which must be frame 3000.
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), "3000\t2 x 2\tRGBA 32 bit\n");
}

// An icon directory whose 2,000 entries name two frames in turn: each entry's line is that
// of the frame it names (a frame's bytes are decoded once, its line kept by its span).
TEST(CliFrames, EntriesNamingTheSameFrameListItsLine) {
    test::TempDir dir;
    // A two-frame file, a 16 x 16 DIB and an 8 x 4 PNG; its directory starts at byte 6 and has
    // 16-byte entries.
    const test::ByteVec two = test::icoFile({test::IconFileFrame{16, 16, 32, 0, 0, test::dibIconImage(16, 16, 32)},
                                             test::IconFileFrame{8, 4, 32, 0, 0, test::pngImage(8, 4)}});
    constexpr int kEntries = 2'000;
    // Type 1 and a little-endian count: 2000 & 0xFF is 208 and 2000 >> 8 is 7.
    test::ByteVec ico{0, 0, 1, 0, kEntries & 0xFF, kEntries >> 8};
    // 2,000 entries in place of 2 make the directory 16 * 1998 = 31,968 bytes longer.
    const std::uint32_t shift = 16 * (kEntries - 2);  // the images move behind the longer directory
    for (int k = 0; k < kEntries; ++k) {
        // Entry k copies entry k % 2 of the two-frame file, so the entries alternate.
        const auto entry = two.begin() + 6 + 16 * (k % 2);
        ico.insert(ico.end(), entry, entry + 16);
        // The last four bytes written are the entry's image offset (entry byte 12), which is moved
        // by shift.
        test::setU32(ico, ico.size() - 4, test::getU32(two, 6 + 16 * static_cast<std::size_t>(k % 2) + 12) + shift);
    }
    // The image bytes that follow the two original entries are appended once.
    ico.insert(ico.end(), two.begin() + 6 + 32, two.end());
    test::writeFile(dir.file("two.ico"), ico);
    const Result r = frames({dir.str("two.ico")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected;
    for (int k = 0; k < kEntries; ++k)
        expected += std::to_string(k + 1) + (k % 2 ? "\t8 x 4\tRGBA 32 bit\n" : "\t16 x 16\tRGBA 32 bit\n");
    EXPECT_EQ(r.out, expected);
}

// A FIFO named like an image is not read (nothing ever writes to it): both commands
// refuse it as an unreadable file at once. Run in a child with an alarm, so a hang fails.
TEST(CliSpecialFile, AFifoNamedLikeAnImageIsRefusedWithoutBlocking) {
    // The threadsafe style re-runs the test binary for the child, so the child does not inherit
    // this process's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempDir dir;
    const std::string fifo = dir.str("x.ico");
    // No writer ever opens the FIFO, so opening it for reading would block.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = dir.str("out.png");
    // After 5 seconds the alarm kills a hung child by a signal, which ExitedWithCode(0) rejects.
    // The child exits 0 only if both commands returned 2 with "Cannot open file".
    EXPECT_EXIT(
        {
            ::alarm(5);
            const Result f = frames({fifo});
            const Result c = convert({fifo, out});
            const bool refused = f.status == 2 && c.status == 2 &&
                                 f.err.find("Cannot open file") != std::string::npos &&
                                 c.err.find("Cannot open file") != std::string::npos;
            std::exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tess
