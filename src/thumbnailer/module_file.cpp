/*
 * Reads a module file into a zero-filled buffer of the file's full size, filling in only the
 * headers and the section holding the resource directory unless the file is small or the
 * thumbnail's icon lies elsewhere. readPart records each (offset, length) it reads in m_parts.
 * After opening a TIEModuleResources over the buffer, groupIconCovered uses covers to check that
 * the group icon and each of its frames lie inside one recorded part. If they do not, the
 * constructor reads the whole file and reopens the reader. m_reader is set first, so reader() has
 * an object to return on every early exit.
 */
#include "thumbnailer/module_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <span>

#include "extraction/extraction_engine.h"
#include "platform/byte_reader.h"
#include "platform/paths.h"
#include "resources/module_resources.h"
#include "resources/pe_image.h"

namespace tess {
namespace {

// The first read: the DOS header and, in almost every module, all the PE headers.
constexpr std::size_t kFirstRead = 4096;

// Closes the descriptor on every return path after a successful open.
struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

}  // namespace

void ThumbnailModule::FreeBuffer::operator()(std::uint8_t* p) const { std::free(p); }

ThumbnailModule::ThumbnailModule(const std::string& path, std::size_t wholeReadBelow,
                                 std::size_t maxReadBytes) {
    m_reader = TIEModuleResources::FromBytes({});
    const std::string native = toNativePath(path);
    // O_NONBLOCK keeps opening a FIFO from waiting for a writer. The S_ISREG test below then
    // rejects it.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    const FdCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return;
    // Checked against kMaxModuleFileBytes before the buffer is allocated. The maxReadBytes limit
    // applies separately, later.
    if (static_cast<std::uint64_t>(st.st_size) > kMaxModuleFileBytes) {
        m_tooLarge = true;
        return;
    }
    m_size = static_cast<std::size_t>(st.st_size);
    // calloc: zeros that take no memory until written (large blocks are fresh pages).
    m_buffer.reset(static_cast<std::uint8_t*>(std::calloc(m_size, 1)));
    if (!m_buffer) return;
    const Bytes file(m_buffer.get(), m_size);
    // Clears m_parts and m_bytesRead so a fallback after a partial read counts each byte once. It
    // rereads earlier parts at the same offsets.
    auto readWholeFile = [&] {
        if (m_size > maxReadBytes) {
            m_tooLarge = true;
            return false;
        }
        m_parts.clear();
        m_bytesRead = 0;
        m_whole = true;
        return readPart(fd, 0, m_size);
    };

    if (m_size <= wholeReadBelow) {
        if (!readWholeFile()) return;
    } else {
        // The headers: the DOS header tells where the PE headers start, their COFF header how
        // long the optional header and the section table are.
        if (!readPart(fd, 0, std::min(m_size, kFirstRead))) return;
        // The span is read only when it ends inside the file. The full headers are reread from 0
        // when peHeadersEnd lies past the first 4096 bytes.
        if (const std::optional<PeHeaderSpan> span = peFileHeaderSpan(file.first(std::min(m_size, kFirstRead)));
            span && span->offset + span->length <= m_size) {
            if (!readPart(fd, static_cast<std::size_t>(span->offset), static_cast<std::size_t>(span->length)))
                return;
            if (const std::optional<std::uint64_t> end = peHeadersEnd(file)) {
                const std::size_t headerEnd = static_cast<std::size_t>(std::min<std::uint64_t>(*end, m_size));
                if (headerEnd > kFirstRead && !readPart(fd, 0, headerEnd)) return;
            }
        }
        // The section holding the resource directory, whole.
        if (const std::optional<PeImage> image = parsePeImage(file); image && image->resourceRva != 0)
            for (const PeSection& s : image->sections)
                if (image->resourceRva >= s.virtualAddress && image->resourceRva - s.virtualAddress < s.rawSize) {
                    if (s.rawSize > maxReadBytes) {
                        m_tooLarge = true;
                        return;
                    }
                    if (!readPart(fd, s.rawOffset, s.rawSize)) return;
                    break;
                }
    }
    // Set even when no resource section was found, because the reader then decides what the bytes
    // hold.
    m_readable = true;
    m_reader = TIEModuleResources::FromBytes(file);
    if (!m_whole && !groupIconCovered()) {
        if (!readWholeFile()) {
            m_readable = false;
            m_reader = TIEModuleResources::FromBytes({});
            return;
        }
        m_reader = TIEModuleResources::FromBytes(file);
    }
}

ThumbnailModule::~ThumbnailModule() {
    // Resetting here does not depend on member declaration order.
    m_reader.reset();  // before the bytes it reads
}

bool ThumbnailModule::readPart(int fd, std::size_t offset, std::size_t length) {
    // Clamps to the file's end: offset 4096 and length 12288 in an 8192-byte file read 4096 bytes.
    length = std::min(length, m_size - std::min(offset, m_size));
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, m_buffer.get() + offset + done, length - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;  // the file shrank: the rest stays zero
        done += static_cast<std::size_t>(got);
    }
    // A short read still records the clamped length, since bytes past the file's end stay zero. A
    // read error returns false and records nothing.
    m_parts.emplace_back(offset, length);
    m_bytesRead += done;
    return true;
}

// A span that crosses from one part into an adjacent part returns false, which forces a whole-file
// read.
bool ThumbnailModule::covers(const std::uint8_t* data, std::int32_t length) const {
    if (data == nullptr || length <= 0) return true;  // nothing to read
    const auto offset = static_cast<std::size_t>(data - m_buffer.get());
    const auto end = offset + static_cast<std::size_t>(length);
    return std::any_of(m_parts.begin(), m_parts.end(), [&](const auto& part) {
        return offset >= part.first && end <= part.first + part.second;
    });
}

bool ThumbnailModule::groupIconCovered() const {
    const std::optional<GroupIconRef> group = GroupIconByNumber(*m_reader, 1);
    // Without a group icon there is nothing more to read, and the partial read stands.
    if (!group) return true;
    // Each pointer is taken before its length is read: the call sets the length.
    std::int32_t length = 0;
    const std::uint8_t* data = m_reader->ResourceData(group->type, group->name, length);
    if (!covers(data, length)) return false;
    const std::int32_t frames = m_reader->FrameCount(group->type, group->name);
    for (std::int32_t f = 0; f < frames; ++f) {
        length = 0;
        data = m_reader->FrameData(group->type, group->name, f, length);
        if (!covers(data, length)) return false;
    }
    return true;
}

}  // namespace tess
