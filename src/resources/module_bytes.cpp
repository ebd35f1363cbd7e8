/*
 * Serves byte ranges of one module. Ranges the source can view are served in place; all others
 * come from buffers cached under m_mutex, where a range inside one 64 KiB block uses that block
 * and any other range gets its own extent. block and extent both read through readHeld. readHeld
 * claims the length against m_maxHeld before allocating and reading with readInto, and gives the
 * claim back on failure. The first failure reason is kept for firstError.
 */
#include "resources/module_bytes.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/file_queries.h"

namespace tess {

// m_size is read from m_source after the move because m_source is declared first and so is
// initialised first.
ModuleBytes::ModuleBytes(std::unique_ptr<ByteSource> source, std::uint64_t maxHeld)
    : m_source(std::move(source)), m_size(m_source->size()), m_maxHeld(maxHeld) {}

std::optional<Bytes> ModuleBytes::bytes(std::uint64_t offset, std::size_t length, std::string* error) {
    // Written as a subtraction so that offset + length cannot overflow. With m_size 100, offset 90
    // and length 20, the test is 20 > 10: nullopt, and error is left untouched.
    if (offset > m_size || length > m_size - offset) return std::nullopt;
    if (const std::uint8_t* in = m_source->view(offset, length)) return Bytes(in, length);
    // An empty range has no last byte, so it is handled before the arithmetic below, where offset
    // + length - 1 would wrap at offset 0.
    if (length == 0) return Bytes();
    std::string reason;
    const std::uint8_t* data = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::uint64_t first = offset / kModuleBlockSize;
        // Example: offset 70000 with length 100 lies in block 1 and is served from 4464 bytes into
        // it; offset 65530 with length 10 spans blocks 0 and 1, so it gets its own extent.
        if (first == (offset + length - 1) / kModuleBlockSize) {
            if (const std::uint8_t* b = block(first, reason)) data = b + (offset - first * kModuleBlockSize);
        } else {
            data = extent(offset, length, reason);
        }
        if (!data && m_firstError.empty()) m_firstError = reason;
    }
    if (!data) {
        if (error) *error = reason;
        return std::nullopt;
    }
    // The pointer outlives the lock because the maps own every buffer until the object is
    // destroyed.
    return Bytes(data, length);
}

std::optional<Bytes> ModuleBytes::blockAround(std::uint64_t offset, std::uint64_t& blockStart) {
    if (offset >= m_size) return std::nullopt;
    // With m_size 100000 and offset 70000, blockStart is 65536 and the length is 34464, the rest
    // of the file.
    blockStart = offset - offset % kModuleBlockSize;
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kModuleBlockSize, m_size - blockStart));
    return bytes(blockStart, length);
}

std::optional<std::uint16_t> ModuleBytes::u16(std::uint64_t offset) {
    const std::optional<Bytes> b = bytes(offset, 2);
    return b ? readU16(*b, 0) : std::nullopt;
}

std::optional<std::uint32_t> ModuleBytes::u32(std::uint64_t offset) {
    const std::optional<Bytes> b = bytes(offset, 4);
    return b ? readU32(*b, 0) : std::nullopt;
}

std::string ModuleBytes::firstError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_firstError;
}

std::uint64_t ModuleBytes::bytesRead() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_read;
}

std::unique_ptr<std::uint8_t[]> ModuleBytes::readHeld(std::uint64_t offset, std::size_t length,
                                                     std::string& error) {
    // The claim comes first and is given back on each later failure, so m_held counts only buffers
    // that are kept.
    if (!claim(length, error)) return nullptr;
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[length]);
    if (!bytes) {
        m_held -= length;
        error = systemErrorText(ENOMEM);
        return nullptr;
    }
    if (!readInto(offset, bytes.get(), length, error)) {
        m_held -= length;
        return nullptr;
    }
    return bytes;
}

const std::uint8_t* ModuleBytes::block(std::uint64_t index, std::string& error) {
    // m_lastIndex starts at UINT64_MAX, which no block inside the source can have, so the first
    // call always searches the map.
    if (index == m_lastIndex) return m_lastBlock;
    auto found = m_blocks.find(index);
    if (found == m_blocks.end()) {
        const std::uint64_t start = index * kModuleBlockSize;
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kModuleBlockSize, m_size - start));
        std::unique_ptr<std::uint8_t[]> bytes = readHeld(start, length, error);
        if (!bytes) return nullptr;
        found = m_blocks.emplace(index, std::move(bytes)).first;
    }
    m_lastIndex = index;
    m_lastBlock = found->second.get();
    return m_lastBlock;
}

const std::uint8_t* ModuleBytes::extent(std::uint64_t offset, std::size_t length, std::string& error) {
    const auto key = std::make_pair(offset, length);
    // Keyed by offset and length: the same offset with another length is read and claimed again.
    if (const auto found = m_extents.find(key); found != m_extents.end()) return found->second.get();
    std::unique_ptr<std::uint8_t[]> bytes = readHeld(offset, length, error);
    if (!bytes) return nullptr;
    return m_extents.emplace(key, std::move(bytes)).first->second.get();
}

bool ModuleBytes::claim(std::uint64_t length, std::string& error) {
    // Compared by subtraction, since m_held never exceeds m_maxHeld.
    if (length > m_maxHeld - m_held) {
        error = "more than " + std::to_string(m_maxHeld >> 20) + " MiB of the module read";
        return false;
    }
    m_held += length;
    return true;
}

bool ModuleBytes::readInto(std::uint64_t offset, std::uint8_t* out, std::size_t length, std::string& error) {
    // Counted even when the read then fails.
    m_read += length;
    const SourceRead read = m_source->read(offset, {out, length});
    if (read.complete()) return true;
    error = read.status == SourceRead::Status::Short ? kModuleChangedText : systemErrorText(read.errorCode);
    return false;
}

}  // namespace tess
