/*
 * Mounts a size-capped tmpfs on a freshly made temporary folder and lets a test fill it. The
 * constructor records a failure in m_reason instead of throwing, so m_mounted tells whether
 * freeBytes and fill have a disk to work on. The destructor undoes only the steps that succeeded.
 */
#include "support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tess::test {

SmallDisk::SmallDisk(std::size_t bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tess-disk-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_reason = std::string("cannot create a folder: ") + std::strerror(errno);
        return;
    }
    // m_path is set only once the folder exists, so the destructor removes nothing when mkdtemp
    // failed.
    m_path = pattern;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        m_reason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH detaches the mount even while it is busy, so the folder removal below works on
    // the plain folder.
    if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

std::size_t SmallDisk::freeBytes() const {
    struct statvfs s {};
    if (::statvfs(m_path.c_str(), &s) != 0) throw std::runtime_error("statvfs failed");
    // f_bavail counts blocks of f_frsize bytes: for example, 3 blocks of 4096 give 12288.
    return static_cast<std::size_t>(s.f_bavail) * s.f_frsize;
}

void SmallDisk::fill(std::size_t leave) {
    const int fd = ::open(str("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create the filler");
    const std::vector<char> page(4096, 'f');
    while (freeBytes() > leave) {
        // The last write is cut to what stays above leave: with 5000 free and leave 1000, the
        // chunk is 4000 rather than 4096.
        const std::size_t chunk = std::min(page.size(), freeBytes() - leave);
        if (::write(fd, page.data(), chunk) <= 0) break;  // full before the last page
    }
    ::close(fd);
    // Reaching here with more than leave free means a write failed or wrote nothing before the
    // target was met.
    if (freeBytes() > leave) throw std::runtime_error("the disk did not fill up");
}

}  // namespace tess::test
