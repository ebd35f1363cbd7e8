// Writing by replacement: the old file stays whole until the new one is complete.
#include "platform/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_queries.h"
#include "platform/ini_file.h"
#include "platform/stop_signals.h"
#include "support/temp_dir.h"

namespace tess {
namespace {

using test::TempDir;

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string textOf(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = test::readFile(file);
    return {bytes.begin(), bytes.end()};
}

TEST(FileReplacement, ReplacesTheContentsKeepingPermissionsAndLinks) {
    TempDir dir;
    test::writeFile(dir.file("a.txt"), std::string_view("old contents"));
    ASSERT_EQ(::chmod(dir.str("a.txt").c_str(), 0640), 0);
    std::filesystem::create_symlink("a.txt", dir.file("link.txt"));

    FileReplacement file(dir.str("link.txt"));
    ASSERT_EQ(file.createError(), 0);
    const std::string temporary = file.temporaryName();
    EXPECT_EQ(std::filesystem::path(temporary).parent_path(), dir.path());
    // Positioned writes, as the icon writer makes them: the header is filled in last.
    EXPECT_EQ(file.write(bytesOf("....body")), 0);
    EXPECT_EQ(file.position(), 8u);
    EXPECT_EQ(file.seek(0), 0);
    EXPECT_EQ(file.write(bytesOf("HEAD")), 0);
    EXPECT_EQ(file.seek(8), 0);
    EXPECT_EQ(file.write(bytesOf("!")), 0);
    // Until the commit the old file is what readers see.
    EXPECT_EQ(textOf(dir.file("a.txt")), "old contents");
    EXPECT_EQ(file.commit(), 0);

    EXPECT_EQ(textOf(dir.file("a.txt")), "HEADbody!");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.txt")));
    struct stat st {};
    ASSERT_EQ(::stat(dir.str("a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"a.txt", "link.txt"}));
}

TEST(FileReplacement, LargeWritesPastTheBufferArriveWhole) {
    TempDir dir;
    std::vector<std::uint8_t> big(300'000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(writeWholeFile(dir.str("big.bin"), std::span(big).first(10)), 0);
    ASSERT_EQ(writeWholeFile(dir.str("big.bin"), big), 0);
    EXPECT_EQ(test::readFile(dir.file("big.bin")), big);
}

TEST(FileReplacement, DestroyedWithoutCommitLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    test::writeFile(dir.file("a.txt"), std::string_view("old"));
    {
        FileReplacement file(dir.str("a.txt"));
        EXPECT_EQ(file.write(bytesOf("new and longer")), 0);
    }
    EXPECT_EQ(textOf(dir.file("a.txt")), "old");
    EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"a.txt"});
}

// Targets that are not regular files are refused before anything is created; a FIFO
// is neither opened (which would wait for a reader) nor replaced.
// The temporary name stays short whatever the target is called, so every legal name works.
TEST(FileReplacement, TargetNamesUpToNameMaxWork) {
    TempDir dir;
    for (const std::size_t length : {std::size_t{240}, std::size_t{241}, std::size_t{255}}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'x');
        FileReplacement file(dir.str(name));
        ASSERT_EQ(file.createError(), 0);
        EXPECT_LT(std::filesystem::path(file.temporaryName()).filename().string().size(), 64u);
        EXPECT_EQ(file.write(bytesOf("data")), 0);
        EXPECT_EQ(file.commit(), 0);
        EXPECT_EQ(textOf(dir.file(name)), "data");
    }
    EXPECT_EQ(test::folderEntries(dir.path()).size(), 3u);
}

// After SIGINT or SIGTERM (recorded here as the handler records it) a replacement being
// written is dropped: the next write or the commit fails, the temporary is gone and the old
// file stays. A second signal removes the temporaries still open and ends the process.
TEST(FileReplacement, AStopSignalDropsTheFileBeingWritten) {
    TempDir dir;
    test::writeFile(dir.file("a.txt"), std::string_view("old"));
    for (const bool writeAfterStop : {true, false}) {
        SCOPED_TRACE(writeAfterStop);
        {
            FileReplacement file(dir.str("a.txt"));
            ASSERT_EQ(file.write(bytesOf("half of it")), 0);
            requestStop(SIGTERM);
            if (writeAfterStop) {
                EXPECT_EQ(file.write(bytesOf("the rest")), ECANCELED);
            }
            EXPECT_EQ(file.commit(), ECANCELED);
            EXPECT_EQ(file.temporaryName(), "");
        }
        clearStopRequest();
        EXPECT_EQ(textOf(dir.file("a.txt")), "old");
        EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"a.txt"});
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        installStopSignals();
        FileReplacement file(dir.str("b.txt"));
        if (file.write(bytesOf("partial")) != 0) ::_exit(1);
        ::raise(SIGINT);
        ::raise(SIGINT);  // ends the process with the temporary still open
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"a.txt"});
}

TEST(FileReplacement, RefusesTargetsThatAreNotRegularFiles) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.str("pipe.ini").c_str(), 0600), 0);
    const struct {
        std::string target;
        int error;
    } cases[] = {
        {dir.path().string(), EISDIR},
        {dir.str("pipe.ini"), EINVAL},
        {dir.str("missing/a.txt"), ENOENT},
    };
    for (const auto& c : cases) {
        FileReplacement file(c.target);
        EXPECT_EQ(file.createError(), c.error) << c.target;
        EXPECT_EQ(file.write(bytesOf("x")), c.error) << c.target;
        EXPECT_EQ(file.commit(), c.error) << c.target;
    }
    EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"pipe.ini"});
}

// A write that fails part-way, as on a full disk: the file-size limit stops the new
// contents after 4,096 bytes. The old file stays whole and no temporary file is left.
TEST(FileReplacement, AFailedWriteLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string old(3000, 'o');
    test::writeFile(dir.file("a.bin"), old);
    const std::vector<std::uint8_t> big(200'000, 'n');
    const int status =
        test::runWithFileSizeLimit(4096, [&] { return writeWholeFile(dir.str("a.bin"), big); });
    EXPECT_EQ(status, EFBIG);
    EXPECT_EQ(textOf(dir.file("a.bin")), old);
    EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"a.bin"});
}

// Permissions do not bind the superuser: run as such, the write is made in a child that
// has given its rights up for those of "nobody".
int asUnprivileged(const std::function<int()>& body) {
    if (::geteuid() != 0) return body();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 256;
}

TEST(FileReplacement, AReadOnlyFolderLeavesTheOldFileAndSaysWhy) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    std::filesystem::create_directory(dir.file("ro"));
    test::writeFile(dir.file("ro") / "a.txt", std::string_view("old"));
    ASSERT_EQ(::chmod(dir.str("ro/a.txt").c_str(), 0666), 0);  // the file itself is writable
    ASSERT_EQ(::chmod(dir.str("ro").c_str(), 0555), 0);
    const int error =
        asUnprivileged([&] { return writeWholeFile(dir.str("ro/a.txt"), bytesOf("new")); });
    ASSERT_NE(error, 255) << "cannot give up the superuser's rights";
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(systemErrorText(EACCES), "Permission denied");
    EXPECT_EQ(textOf(dir.file("ro") / "a.txt"), "old");
    EXPECT_EQ(test::folderEntries(dir.file("ro")), std::vector<std::string>{"a.txt"});
    ::chmod(dir.str("ro").c_str(), 0755);
}

// A settings save of many keys is one rewrite: under a limit that the old file fits but
// the new one does not, the save fails as a whole and the old file is kept.
TEST(IniFileUpdate, ASaveThatCannotBeWrittenKeepsTheOldSettings) {
    TempDir dir;
    const std::string path = dir.str("Tessarine.ini");
    std::string old = "[Form Main]\nLeft=10\n[DestinationFolders]\n";
    for (int i = 0; i < 120; ++i)
        old += std::to_string(i) + "=/home/user/Pictures/folder " + std::to_string(i) + "\n";
    test::writeFile(path, old);
    ASSERT_LT(old.size(), 6000u);
    const int status = test::runWithFileSizeLimit(6000, [&] {
        IniFileUpdate update(path);
        update.writeInteger("Form Main", "Left", 20);
        update.eraseSection("DestinationFolders");
        for (int i = 0; i < 120; ++i)
            update.writeString(
                "DestinationFolders", std::to_string(i),
                "/home/user/Pictures/a much longer folder name " + std::to_string(i));
        try {
            update.commit();
        } catch (const Error& e) {
            return std::string(e.what()) == "Unable to write to " + path ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(textOf(path), old);
    EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"Tessarine.ini"});
}

TEST(IniFileUpdate, WritesEveryKeyInOneReplacementAtCommit) {
    TempDir dir;
    const std::string path = dir.str("s.ini");
    test::writeFile(path, std::string_view("[A]\nx=1\n[B]\ny=2\n"));
    IniFileUpdate update(path);
    update.writeString("A", "x", "3");
    update.eraseSection("B");
    update.writeInteger("B", "0", 7);
    // Nothing reaches the file before the commit.
    EXPECT_EQ(textOf(path), "[A]\nx=1\n[B]\ny=2\n");
    update.commit();
    EXPECT_EQ(textOf(path), "[A]\nx=3\n\n[B]\n0=7\n");
    EXPECT_EQ(IniFile(path).readInteger("B", "0", 0), 7);
}

}  // namespace
}  // namespace tess
