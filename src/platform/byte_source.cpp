/*
 * Positional reads over an open file descriptor or a caller's span of memory, behind the
 * ByteSource interface. FileByteSource::open checks the path and the file type before it builds a
 * source. read then loops pread until the span is full, and reports Short when the file ends
 * first. MemoryByteSource bounds-checks each request with inside() and either copies the bytes or
 * hands back a pointer to them. Two process-wide relaxed counters record opens and bytes read, for
 * tests.
 */
#include "platform/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/paths.h"

namespace tess {

namespace {

std::atomic<std::uint64_t> g_opens{0};
std::atomic<std::uint64_t> g_bytesRead{0};

// Subtracting rather than adding cannot overflow: with size 10, offset 8 and length 3, 3 <= 2
// fails, while offset + length near UINT64_MAX would wrap.
bool inside(std::uint64_t size, std::uint64_t offset, std::uint64_t length) {
    return offset <= size && length <= size - offset;
}

}  // namespace

std::uint64_t fileByteSourceOpens() { return g_opens.load(std::memory_order_relaxed); }
std::uint64_t fileByteSourceBytesRead() { return g_bytesRead.load(std::memory_order_relaxed); }

// The default holds nothing in memory, so callers must fall back to read().
const std::uint8_t* ByteSource::view(std::uint64_t, std::size_t) const { return nullptr; }

std::unique_ptr<FileByteSource> FileByteSource::open(std::string_view path, int& errorCode) {
    errorCode = 0;
    if (path.empty()) {
        errorCode = ENOENT;
        return nullptr;
    }
    // A name from the file system is opened as it is: '\' is part of a Linux file name.
    const std::string native(path);
    // Counted before ::open, so failed opens are counted too.
    g_opens.fetch_add(1, std::memory_order_relaxed);
    // O_NONBLOCK keeps open() of a FIFO from waiting for a writer; the type test refuses it.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        errorCode = errno;
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) errorCode = errno;
    else if (S_ISDIR(st.st_mode)) errorCode = EISDIR;
    else if (!S_ISREG(st.st_mode) || st.st_size < 0) errorCode = EINVAL;
    if (errorCode != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileByteSource>(new FileByteSource(fd, static_cast<std::uint64_t>(st.st_size)));
}

FileByteSource::~FileByteSource() { ::close(m_fd); }

SourceRead FileByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t at = offset + done;
        // An offset beyond off_t cannot be passed to pread, so it reads as a source that ended.
        if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
            return {SourceRead::Status::Short, 0};
        const ssize_t got = ::pread(m_fd, out.data() + done, out.size() - done, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return {SourceRead::Status::Failed, errno};
        if (got == 0) return {SourceRead::Status::Short, 0};  // the file ends before what it held
        done += static_cast<std::size_t>(got);
        // Only bytes actually delivered are counted, across retries.
        g_bytesRead.fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
    }
    return {};
}

SourceRead MemoryByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (!inside(m_bytes.size(), offset, out.size())) return {SourceRead::Status::Short, 0};
    // Skipping an empty copy keeps memcpy from getting a null data pointer.
    if (!out.empty()) std::memcpy(out.data(), m_bytes.data() + offset, out.size());
    return {};
}

const std::uint8_t* MemoryByteSource::view(std::uint64_t offset, std::size_t length) const {
    if (!inside(m_bytes.size(), offset, length)) return nullptr;
    return m_bytes.data() + offset;
}

}  // namespace tess
