// Positional reads of untrusted bytes: a regular file read with pread, or bytes in memory.
//
// A reader that needs only parts of a large file (a module's headers and resources, not
// its code or an appended payload) asks a ByteSource for those parts and nothing else, so
// its memory and time follow what it reads, not the file's size. No file is mapped: a
// mapped file that another process truncates raises SIGBUS on the next touch of a lost
// page, while a read of a file that shrank simply comes back short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace tess {

// How one read ended: every byte asked for, fewer because the source ended first (a file
// that shrank since it was opened), or a system error.
struct SourceRead {
    enum class Status { Complete, Short, Failed };
    Status status = Status::Complete;
    int errorCode = 0;  // errno, for Failed
    bool complete() const { return status == Status::Complete; }
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The size when the source was opened; reads are asked for inside it.
    virtual std::uint64_t size() const = 0;
    // Fills `out` with the bytes at `offset`. Anything but Complete leaves `out` undefined.
    virtual SourceRead read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
    // The bytes [offset, offset + length) in place, valid for the source's lifetime, when
    // the source holds them in memory; null when they must be read.
    virtual const std::uint8_t* view(std::uint64_t offset, std::size_t length) const;
};

// A regular file opened without blocking (a FIFO or device named like the file is
// refused before anything waits on it), read with pread.
class FileByteSource final : public ByteSource {
public:
    // Null with `errorCode` set (errno; EINVAL for what is not a regular file) on failure.
    static std::unique_ptr<FileByteSource> open(std::string_view path, int& errorCode);
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    std::uint64_t size() const override { return m_size; }
    SourceRead read(std::uint64_t offset, std::span<std::uint8_t> out) override;

private:
    FileByteSource(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    int m_fd;
    std::uint64_t m_size;
};

// Bytes the caller keeps alive for the source's lifetime.
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    SourceRead read(std::uint64_t offset, std::span<std::uint8_t> out) override;
    const std::uint8_t* view(std::uint64_t offset, std::size_t length) const override;

private:
    std::span<const std::uint8_t> m_bytes;
};

// How many files FileByteSource::open has opened, and how many bytes all of them have read,
// in this process: tests bound how often a command or a click opens its module and how
// much of it is read.
std::uint64_t fileByteSourceOpens();
std::uint64_t fileByteSourceBytesRead();

}  // namespace tess
