// The bytes of one module as its reader asks for them, read on demand from a ByteSource.
//
// Small reads (headers, directory tables, group directories) go through a cache of
// fixed-size aligned blocks, each read once with one positional read; a range that does not
// lie inside one block (a large resource) is read once into a buffer of its own. Either
// way the bytes handed out stay where they are until the ModuleBytes is destroyed, so
// pointers into them may be kept that long; memory grows with what is read, never with
// the size of the file. A source that keeps its bytes in memory is read in place.
//
// A read that comes back short (the file shrank after it was opened) or fails gives no
// bytes and says why; nothing is ever made up for the missing bytes. Every function may be
// called from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/byte_reader.h"
#include "platform/byte_source.h"

namespace tess {

inline constexpr std::size_t kModuleBlockSize = std::size_t{64} << 10;
// The most a reader holds of its module: overlapping resources of a hostile module cannot
// make it copy the same bytes without end.
inline constexpr std::uint64_t kMaxModuleBytesHeld = std::uint64_t{1} << 30;

// The reason given for a read that came back short.
inline constexpr const char* kModuleChangedText = "the module changed while it was read";

class ModuleBytes {
public:
    explicit ModuleBytes(std::unique_ptr<ByteSource> source, std::uint64_t maxHeld = kMaxModuleBytesHeld);
    ModuleBytes(const ModuleBytes&) = delete;
    ModuleBytes& operator=(const ModuleBytes&) = delete;

    std::uint64_t size() const { return m_size; }

    // The bytes [offset, offset + length), or nullopt: with `error` untouched when the range
    // does not lie inside the source, set to the reason when reading it failed.
    std::optional<Bytes> bytes(std::uint64_t offset, std::size_t length, std::string* error = nullptr);
    // The whole block that holds `offset` (shorter at the end of the source), for a caller
    // that reads many small fields near one another without asking for each; nullopt as
    // for bytes().
    std::optional<Bytes> blockAround(std::uint64_t offset, std::uint64_t& blockStart);
    std::optional<std::uint16_t> u16(std::uint64_t offset);
    std::optional<std::uint32_t> u32(std::uint64_t offset);

    // The reason of the first read that failed, empty while none has.
    std::string firstError() const;
    // Bytes asked of the source so far (bytes read in place from memory not counted).
    std::uint64_t bytesRead() const;

private:
    const std::uint8_t* block(std::uint64_t index, std::string& error);
    const std::uint8_t* extent(std::uint64_t offset, std::size_t length, std::string& error);
    bool claim(std::uint64_t length, std::string& error);
    bool readInto(std::uint64_t offset, std::uint8_t* out, std::size_t length, std::string& error);
    // A new buffer of `length` bytes read from `offset`, counted against what the reader may
    // hold; null (and `error`) when it may not hold them or the read fails.
    std::unique_ptr<std::uint8_t[]> readHeld(std::uint64_t offset, std::size_t length, std::string& error);

    std::unique_ptr<ByteSource> m_source;
    const std::uint64_t m_size;
    const std::uint64_t m_maxHeld;
    mutable std::mutex m_mutex;  // guards everything below
    std::unordered_map<std::uint64_t, std::unique_ptr<std::uint8_t[]>> m_blocks;
    std::map<std::pair<std::uint64_t, std::size_t>, std::unique_ptr<std::uint8_t[]>> m_extents;
    std::uint64_t m_lastIndex = UINT64_MAX;  // the block read last, looked up most often
    const std::uint8_t* m_lastBlock = nullptr;
    std::uint64_t m_held = 0;
    std::uint64_t m_read = 0;
    std::string m_firstError;
};

}  // namespace tess
