// Writing a file by replacement over POSIX calls.
#include "platform/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/paths.h"
#include "platform/stop_signals.h"

namespace tess {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr int kNameAttempts = 100;

std::atomic<std::uint64_t> g_sequence{0};
std::atomic<std::uint64_t> g_committed{0};

// "<folder>/.tess-<pid>-<sequence>-<attempt>.tmp": hidden, unique within the process, and
// unlikely to collide with another process (O_EXCL settles the rest). The target's own name
// is not part of it: a legal name of up to NAME_MAX bytes must leave room for the
// temporary one, which stays under 64 bytes whatever the target is called.
std::string temporaryNameFor(const std::string& target, unsigned attempt) {
    const std::size_t sep = target.rfind('/');
    const std::string folder = sep == std::string::npos ? std::string() : target.substr(0, sep + 1);
    const std::uint64_t sequence = g_sequence.fetch_add(1, std::memory_order_relaxed);
    return folder + ".tess-" + std::to_string(::getpid()) + "-" + std::to_string(sequence) + "-" +
           std::to_string(attempt) + ".tmp";
}

int writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

// Makes the rename itself durable; a folder that cannot be synced changes nothing about
// the file already in place, so its errors are not reported.
void syncFolderOf(const std::string& path) {
    const std::size_t sep = path.rfind('/');
    const std::string folder = sep == std::string::npos ? "."
                               : sep == 0               ? "/"
                                                        : path.substr(0, sep);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileReplacement::FileReplacement(std::string_view target, Durability durability)
    : m_durability(durability), m_target(target) {
    if (m_target.empty()) {
        m_createError = m_error = ENOENT;
        return;
    }
    struct stat existing {};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    if (exists) {
        // Replace what a symbolic link names, not the link.
        struct stat link {};
        if (::lstat(m_target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            char resolved[PATH_MAX];
            if (::realpath(m_target.c_str(), resolved) != nullptr) m_target = resolved;
        }
        int refused = 0;
        if (S_ISDIR(existing.st_mode))
            refused = EISDIR;
        else if (!S_ISREG(existing.st_mode))
            refused = EINVAL;  // a FIFO or device is not replaced
        else if (::access(m_target.c_str(), W_OK) != 0)
            refused = errno;
        if (refused != 0) {
            m_createError = m_error = refused;
            return;
        }
    }
    for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
        m_temporary = temporaryNameFor(m_target, attempt);
        // Mode 0666 lets the umask decide, as for any newly created file.
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0 || errno != EEXIST) break;
    }
    if (m_fd < 0) {
        m_createError = m_error = errno;
        m_temporary.clear();
        return;
    }
    m_signalSlot = registerTemporary(m_temporary.c_str());
    if (exists && ::fchmod(m_fd, existing.st_mode & 07777) != 0) {
        m_createError = m_error = errno;
        discard();
        return;
    }
    m_buffer.reserve(kBufferBytes);
}

FileReplacement::~FileReplacement() {
    discard();
}

std::uint64_t FileReplacement::committedCount() {
    return g_committed.load(std::memory_order_relaxed);
}

int FileReplacement::fail(int error) {
    if (m_error == 0) m_error = error;
    return m_error;
}

int FileReplacement::flushBuffer() {
    if (m_buffer.empty()) return 0;
    if (::lseek(m_fd, static_cast<off_t>(m_bufferStart), SEEK_SET) < 0) return fail(errno);
    if (const int error = writeAll(m_fd, m_buffer.data(), m_buffer.size()); error != 0)
        return fail(error);
    m_buffer.clear();
    return 0;
}

int FileReplacement::write(std::span<const std::uint8_t> bytes) {
    if (m_error != 0) return m_error;
    if (stopSignal() != 0) return fail(ECANCELED);
    if (m_buffer.empty()) m_bufferStart = m_position;
    if (m_buffer.size() + bytes.size() > kBufferBytes) {
        if (flushBuffer() != 0) return m_error;
        m_bufferStart = m_position;
        if (bytes.size() >= kBufferBytes) {
            if (::lseek(m_fd, static_cast<off_t>(m_position), SEEK_SET) < 0) return fail(errno);
            if (const int error = writeAll(m_fd, bytes.data(), bytes.size()); error != 0)
                return fail(error);
            m_position += bytes.size();
            return 0;
        }
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    m_position += bytes.size();
    return 0;
}

int FileReplacement::seek(std::uint64_t position) {
    if (m_error != 0) return m_error;
    if (position > static_cast<std::uint64_t>(LLONG_MAX)) return fail(EINVAL);
    if (flushBuffer() != 0) return m_error;
    m_position = position;
    return 0;
}

int FileReplacement::commit() {
    // A run asked to stop puts no new file in place: the one being written is dropped.
    if (stopSignal() != 0) fail(ECANCELED);
    if (m_error == 0) flushBuffer();
    if (m_error == 0 && m_durability == Durability::Synced && ::fsync(m_fd) != 0) fail(errno);
    if (m_fd >= 0) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) fail(errno);
    }
    if (m_error == 0 && ::rename(m_temporary.c_str(), m_target.c_str()) != 0) fail(errno);
    if (m_error != 0) {
        discard();
        return m_error;
    }
    m_temporary.clear();
    releaseTemporary(m_signalSlot);
    m_signalSlot = -1;
    if (m_durability == Durability::Synced) syncFolderOf(m_target);
    g_committed.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void FileReplacement::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    releaseTemporary(m_signalSlot);
    m_signalSlot = -1;
    if (m_error == 0) m_error = ECANCELED;
}

}  // namespace tess
