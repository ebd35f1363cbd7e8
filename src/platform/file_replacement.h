// Writing a file by replacement: the new contents go to a temporary file in the target's
// folder, are flushed to the disk, and are then renamed over the target in one step.
//
// Every file the product writes goes through FileReplacement, so that a failure part-way
// (a full disk, a file-size limit, a removed folder) leaves the old file whole and no
// temporary file behind. Once a stop signal arrived (platform/stop_signals.h) writes and
// commits fail with ECANCELED, so an interrupted run drops the file it was writing.
// Nothing here raises: each step reports the system error code
// (errno, 0 when fine) and the caller words the message. The first failure sticks: later
// writes do nothing and commit() reports it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// Whether commit() also syncs the new file and its folder to the disk before it counts as
// done. Settings are synced: they are the user's state and exist once. Extracted images
// are not: a batch writes thousands of them, syncing each would make it many times slower,
// and an image can be extracted again. Both are written whole under a temporary name and
// renamed, with every write and the close checked, so a failure never leaves a partial file.
enum class Durability { Synced, Flushed };

class FileReplacement {
  public:
    // Creates the temporary file beside `target`, a path taken as it is.
    // createError() tells whether that worked. A target that exists must be a regular file
    // the caller may write (else EISDIR, EINVAL or EACCES, and nothing is created); a
    // symbolic link is followed, so the file it names is replaced and the link stays. The
    // new file gets the old file's permissions, or those of a newly created file.
    explicit FileReplacement(std::string_view target, Durability durability = Durability::Synced);
    // Removes the temporary file unless commit() succeeded.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    int createError() const { return m_createError; }
    // Writes at the current position (buffered). 0 or the errno of the first failure.
    int write(std::span<const std::uint8_t> bytes);
    std::uint64_t position() const { return m_position; }
    int seek(std::uint64_t position);
    // Flushes, syncs (when Synced) and closes the temporary file, then renames it over the
    // target.
    // 0 on success; on failure the temporary file is removed, the target is untouched,
    // and the errno is returned.
    int commit();

    // The name of the temporary file ("" once it is gone), for tests.
    const std::string& temporaryName() const { return m_temporary; }
    // How many replacements this process has put in place: tests check that a save is
    // one write.
    static std::uint64_t committedCount();

  private:
    int fail(int error);
    int flushBuffer();
    void discard();

    Durability m_durability;
    std::string m_target;     // the file replaced (the link's target for a symbolic link)
    std::string m_temporary;  // beside m_target
    int m_fd = -1;
    int m_signalSlot = -1;  // where a second stop signal finds m_temporary to remove it
    int m_createError = 0;
    int m_error = 0;
    std::uint64_t m_position = 0;
    std::uint64_t m_bufferStart = 0;  // file position of m_buffer[0]
    std::vector<std::uint8_t> m_buffer;
};

}  // namespace tess
