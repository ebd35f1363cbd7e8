// Whole-file reading and positioned output for the codecs.
#include "imaging/file_io.h"

#include <cerrno>

#include "platform/error.h"
#include "platform/file_queries.h"
#include "platform/file_replacement.h"

namespace tess {

namespace {

// Marked noreturn, so readFileBytes can call it on failure without a return path; the message ends
// with the system's text for the error code.
[[noreturn]] void cannotOpen(const std::string& name, int err) {
    throw Error("Cannot open file \"" + name + "\". " + systemErrorText(err));
}

}  // namespace

// Regular files only, opened without blocking (a FIFO or device named like an image is
// refused with the system's reason, EINVAL), at most kMaxInputFileBytes.
std::vector<std::uint8_t> readFileBytes(const std::string& fileName) {
    // The size limit goes to the reader. A failed read gives no bytes, only an error code, which
    // cannotOpen turns into the user's message.
    FileReadResult read = readWholeFile(fileName, kMaxInputFileBytes);
    if (!read.ok) cannotOpen(fileName, read.errorCode);
    return std::move(read.bytes);
}

void writeFileBytes(const std::string& fileName, std::span<const std::uint8_t> bytes) {
    // close() is what puts the new content in place; if write() throws first, the OutputFile is
    // destroyed uncommitted and the target stays as it was.
    OutputFile out(fileName);
    out.write(bytes);
    out.close();
}

OutputFile::OutputFile(const std::string& fileName)
    : m_name(fileName), m_file(std::make_unique<FileReplacement>(fileName, Durability::Flushed)) {
    // Raising here ends construction, but the FileReplacement member is still destroyed.
    if (const int error = m_file->createError(); error != 0) {
        throw Error("Cannot create file \"" + fileName + "\". " + systemErrorText(error));
    }
}

OutputFile::~OutputFile() = default;

void OutputFile::fail(int error) const {
    // An error code of 0 would give no reason, so EIO takes its place.
    throw Error("Cannot write file \"" + m_name + "\". " + systemErrorText(error ? error : EIO));
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
    // m_file is null only after close() has moved it out; later writes, positions and seeks raise
    // EBADF.
    if (!m_file) fail(EBADF);
    if (const int error = m_file->write(bytes); error != 0) fail(error);
}

std::uint64_t OutputFile::position() const {
    if (!m_file) fail(EBADF);
    return m_file->position();
}

void OutputFile::seek(std::uint64_t position) {
    if (!m_file) fail(EBADF);
    if (const int error = m_file->seek(position); error != 0) fail(error);
}

void OutputFile::close() {
    if (!m_file) return;
    // Moving the pointer out before commit() means a failed commit still leaves m_file null, so a
    // second close() does nothing and the replacement is destroyed as fail() unwinds.
    const std::unique_ptr<FileReplacement> file = std::move(m_file);
    if (const int error = file->commit(); error != 0) fail(error);
}

}  // namespace tess
