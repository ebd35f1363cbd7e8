// Image files on disk: inputs that are not regular files, and writes that fail part-way.
#include "imaging/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "iconfile/icon_codec.h"
#include "imaging/image_io.h"
#include "platform/error.h"
#include "support/temp_dir.h"
#include "test_images.h"

namespace tess {
namespace {

using test::TempDir;

TEST(ReadFileBytes, AFifoIsRefusedAtOnceWithTheReason) {
    TempDir dir;
    const std::string fifo = dir.str("x.ico");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // nothing ever writes to it
    try {
        readFileBytes(fifo);
        FAIL() << "no error raised";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + fifo + "\". Invalid argument");
    }
}

// Each way the product writes an image, into a file that already holds an older image.
struct Writer {
    const char* name;
    const char* extension;
    std::function<void(const std::string&)> write;
};

void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

std::vector<Writer> writers() {
    static const Image image = test::photoImage(300, 200);
    static TIOParamsVals params = [] {
        TIOParamsVals p;
        p.samplesPerPixel = 3;
        p.bitsPerSample = 8;
        p.icoSizes[0] = IconSize{256, 256};
        p.icoBitCounts[0] = 32;
        return p;
    }();
    auto save = [](const std::string& file) {
        saveToFile(file, FormatCode::ByExtension, image, params);
    };
    return {
        {"Bitmap", ".bmp", save},
        {"Png", ".png", save},
        {"Jpeg", ".jpg", save},
        {"IconSizes", ".ico", save},
        {"IconFile", ".ico",
         [](const std::string& file) {
             const IconFrameSource frames[] = {{&image, &params}, {&image, &params}};
             WriteIconFile(file, frames);
         }},
    };
}

class FailedImageWrite : public ::testing::TestWithParam<Writer> {};

// The file-size limit stops the new image after 2,048 bytes, as a full disk would.
TEST_P(FailedImageWrite, LeavesTheOldImageWholeAndSaysWhy) {
    TempDir dir;
    const std::string file = dir.str(std::string("old") + GetParam().extension);
    const std::vector<std::uint8_t> old(1500, 0xAB);
    test::writeFile(file, old);
    const std::string expected = "Cannot write file \"" + file + "\". File too large";
    const int status = test::runWithFileSizeLimit(2048, [&] {
        try {
            GetParam().write(file);
        } catch (const Error& e) {
            return std::string(e.what()) == expected ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(status, 0) << "1: nothing raised, 2: another message than " << expected;
    EXPECT_EQ(test::readFile(file), old);
    EXPECT_EQ(test::folderEntries(dir.path()),
              std::vector<std::string>{std::string("old") + GetParam().extension});
}

TEST_P(FailedImageWrite, AWriteThatSucceedsReplacesTheOldImage) {
    TempDir dir;
    const std::string file = dir.str(std::string("old") + GetParam().extension);
    test::writeFile(file, std::vector<std::uint8_t>(1500, 0xAB));
    GetParam().write(file);
    EXPECT_GT(test::readFile(file).size(), 2048u);
    EXPECT_EQ(test::folderEntries(dir.path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Writers, FailedImageWrite, ::testing::ValuesIn(writers()),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder the user may not write to: the image is not created, the old one stays, and
// the message gives the system's reason. Run as "nobody" when the tests run as the
// superuser, whom permissions do not bind.
TEST(ImageWrite, AReadOnlyFolderKeepsTheOldImageAndSaysWhy) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    std::filesystem::create_directory(dir.file("ro"));
    const std::string file = dir.str("ro/a.png");
    const std::vector<std::uint8_t> old(100, 0xCD);
    test::writeFile(file, old);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.str("ro").c_str(), 0555), 0);
    const std::string expected = "Cannot create file \"" + file + "\". Permission denied";
    auto attempt = [&] {
        try {
            writeFileBytes(file, std::vector<std::uint8_t>(10, 1));
        } catch (const Error& e) {
            return std::string(e.what()) == expected ? 0 : 2;
        }
        return 1;
    };
    int status = 0;
    if (::geteuid() != 0) {
        status = attempt();
    } else {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
            ::_exit(attempt());
        }
        int wait = 0;
        ::waitpid(child, &wait, 0);
        status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 256;
    }
    EXPECT_EQ(status, 0) << "1: nothing raised, 2: another message than " << expected;
    EXPECT_EQ(test::readFile(file), old);
    EXPECT_EQ(test::folderEntries(dir.file("ro")), std::vector<std::string>{"a.png"});
    ::chmod(dir.str("ro").c_str(), 0755);
}

}  // namespace
}  // namespace tess
