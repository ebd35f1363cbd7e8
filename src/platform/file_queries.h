// File and folder queries: existence, sizes, folder creation, whole-file reads and writes.
//
// Paths are taken as they are: '/' separates folders, '\' is a character of a name
// (typedPath converts a path a user typed in Windows form). Nothing here raises: queries answer false or
// -1, reads and writes report the system error code (errno) so that callers can word the
// message. Reads never trust the file: they stop at an explicit byte limit and accept
// regular files only, so a FIFO or device cannot block or flood the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// Size in bytes of the file or folder of that name; a folder reports 0, as a directory
// entry of a file search does. -1 when nothing of that name exists. Wildcards have no
// special meaning: the name is looked up exactly.
std::int64_t FileSizeOf(std::string_view path);

bool fileExists(std::string_view path);    // a regular file (symbolic links followed)
bool folderExists(std::string_view path);  // a folder (symbolic links followed)

// Creates the folder and every missing parent. True when the folder exists afterwards.
bool createFolders(std::string_view path);

struct FileReadResult {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    int errorCode = 0;  // errno; EFBIG when the file is larger than the limit
};

// Reads a regular file of at most `limit` bytes. The file is opened without blocking and
// refused (EINVAL) when it is not a regular file, so a FIFO or device never blocks.
FileReadResult readWholeFile(std::string_view path, std::size_t limit);
// How many times readWholeFile has opened a file in this process: tests bound how often
// a command reads its input with it.
std::uint64_t wholeFileReads();

// Replaces the file's contents (creating it) through a FileReplacement: a temporary file
// beside it, synced, then renamed over it. 0 on success, else the errno of the failed
// step, and the old file is then left as it was.
int writeWholeFile(std::string_view path, std::span<const std::uint8_t> bytes);

// A path a user typed (an argument, a folder field), made a path of this system: taken as
// it is when it has no '\' or names something that exists (a Linux file may be called
// "a\b.exe"); else read in Windows form, every '\' a folder separator ("out\icons" is
// out/icons). Paths that come from the file system never go through here.
std::string typedPath(std::string_view typed);

// The system's text for an errno value ("No such file or directory"). Thread-safe
// (strerror_r): the workers of a batch word their errors with it. The one helper for
// such texts.
std::string systemErrorText(int errorCode);

}  // namespace tess
