// Whole-file reading and a small output file with positioning, for the codecs.
//
// Output goes to a temporary file beside the target, renamed over it only once all of it
// is written and synced (FileReplacement): a failure part-way leaves the old file whole
// and no temporary file behind.
// Errors raise tess::Error with the messages the user sees: "Cannot open file \"%s\". %s",
// "Cannot create file \"%s\". %s" and "Cannot write file \"%s\". %s" (path, system text).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tess {

// Files above this size are refused by readFileBytes (no image file we read is larger).
inline constexpr std::uint64_t kMaxInputFileBytes = std::uint64_t{1} << 30;

std::vector<std::uint8_t> readFileBytes(const std::string& fileName);

// Replaces the file's contents with `bytes` (creating it).
void writeFileBytes(const std::string& fileName, std::span<const std::uint8_t> bytes);

class FileReplacement;

// An output file: what is written replaces the target at close(). Destroyed without a
// successful close() (an error on the way), it leaves the target as it was. Image files
// are not synced to the disk one by one (Durability::Flushed): a batch writes thousands.
class OutputFile {
public:
    explicit OutputFile(const std::string& fileName);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::span<const std::uint8_t> bytes);
    std::uint64_t position() const;
    void seek(std::uint64_t position);
    // Flushes, syncs and puts the file in place of the target; raises when the data could
    // not be written.
    void close();

private:
    [[noreturn]] void fail(int error) const;

    std::string m_name;
    std::unique_ptr<FileReplacement> m_file;
};

}  // namespace tess
