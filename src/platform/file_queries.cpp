// File and folder queries over POSIX calls.
#include "platform/file_queries.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_replacement.h"
#include "platform/paths.h"

namespace tess {

namespace {

bool statPath(std::string_view path, struct stat& st) {
    if (path.empty()) return false;
    return ::stat(std::string(path).c_str(), &st) == 0;
}

// Closes a descriptor on every path out of a function.
class FdCloser {
public:
    explicit FdCloser(int fd) : m_fd(fd) {}
    ~FdCloser() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int m_fd;
};

std::atomic<std::uint64_t> g_wholeFileReads{0};

}  // namespace

std::uint64_t wholeFileReads() { return g_wholeFileReads.load(std::memory_order_relaxed); }

std::int64_t FileSizeOf(std::string_view path) {
    struct stat st {};
    if (!statPath(path, st)) return -1;
    if (S_ISDIR(st.st_mode)) return 0;
    return static_cast<std::int64_t>(st.st_size);
}

bool fileExists(std::string_view path) {
    struct stat st {};
    return statPath(path, st) && S_ISREG(st.st_mode);
}

bool folderExists(std::string_view path) {
    struct stat st {};
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

bool createFolders(std::string_view path) {
    const std::string native = withoutTrailingSeparator(path);
    if (native.empty()) return false;
    if (folderExists(native)) return true;
    // Create each missing level from the top down.
    for (std::size_t pos = native.find('/', 1);; pos = native.find('/', pos + 1)) {
        const std::string prefix = native.substr(0, pos);
        if (!folderExists(prefix) && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        if (pos == std::string::npos) break;
    }
    return folderExists(native);
}

FileReadResult readWholeFile(std::string_view path, std::size_t limit) {
    FileReadResult result;
    if (path.empty()) {
        result.errorCode = ENOENT;
        return result;
    }
    const std::string native(path);
    // O_NONBLOCK keeps open() of a FIFO from waiting for a writer; the type test below
    // then refuses it.
    g_wholeFileReads.fetch_add(1, std::memory_order_relaxed);
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.errorCode = errno;
        return result;
    }
    FdCloser closer(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.errorCode = errno;
        return result;
    }
    if (S_ISDIR(st.st_mode)) {
        result.errorCode = EISDIR;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.errorCode = EINVAL;
        return result;
    }
    if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > limit) {
        result.errorCode = EFBIG;
        return result;
    }
    // Read straight into a buffer of the size reported; the size may change while
    // reading, so the limit is enforced on what arrives, and a file that shrank gives
    // what it still held.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // Usually the end of the file. A one-byte probe tells before the buffer grows:
            // growing copies everything read so far into a buffer twice its size.
            std::uint8_t probe = 0;
            const ssize_t more = ::read(fd, &probe, 1);
            if (more < 0 && errno == EINTR) continue;
            if (more < 0) {
                result.errorCode = errno;
                return result;
            }
            if (more == 0) break;
            if (bytes.size() >= limit) {
                // At the limit: anything more makes the file too large.
                result.errorCode = EFBIG;
                return result;
            }
            // The file grew: make room for another chunk, within the limit.
            bytes.resize(filled + std::min<std::size_t>(limit - filled, 65536));
            bytes[filled++] = probe;
            continue;
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            result.errorCode = errno;
            return result;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    result.ok = true;
    result.bytes = std::move(bytes);
    return result;
}

int writeWholeFile(std::string_view path, std::span<const std::uint8_t> bytes) {
    FileReplacement file(path);
    if (file.createError() != 0) return file.createError();
    if (const int error = file.write(bytes); error != 0) return error;
    return file.commit();
}

std::string typedPath(std::string_view typed) {
    std::string path(typed);
    if (path.find('\\') == std::string::npos) return path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return path;
    return toNativePath(path);
}

std::string systemErrorText(int errorCode) {
    char buffer[256] = {};
    // GNU strerror_r returns the text (possibly not in the buffer); XSI returns an int.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return ::strerror_r(errorCode, buffer, sizeof buffer);
#else
    if (::strerror_r(errorCode, buffer, sizeof buffer) != 0) return "Unknown error";
    return buffer;
#endif
}

}  // namespace tess
