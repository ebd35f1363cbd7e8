// The module file a thumbnail is made from, read in part.
//
// A thumbnail needs a module's headers, its resource section and the bytes of one group
// icon, not its code. ThumbnailModule reads those parts into a buffer of the file's size at
// their own offsets and leaves the rest of the buffer untouched (memory that is never
// written takes no room), so a 15 MB library costs the few hundred kilobytes of its
// resources. The reader over the buffer sees every other byte as zero; when the first group
// icon or one of its frames lies outside the parts read (a resource outside the resource
// section), the whole file is read and the reader opened again, so the result is always the
// one a reader of the whole file gives. Files of at most `wholeReadBelow` bytes are read
// whole at once.
//
// Trust: as TIEModuleResources: regular files only, opened without blocking; every read is
// bounded by the file's size, and the header fields that choose the parts read are checked
// against it. A thumbnail reads at most kThumbnailMaxReadBytes: a larger file to be read
// whole, or a larger resource section, is refused as too large before anything is read. The bytes are read once into memory this
// instance owns, so a file changed afterwards does not affect the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tess {

class TIEModuleResources;

inline constexpr std::size_t kThumbnailWholeReadBelow = std::size_t{1} << 20;
inline constexpr std::size_t kThumbnailMaxReadBytes = std::size_t{128} << 20;

class ThumbnailModule {
public:
    // Never raises for a bad file: an unreadable one gives a reader that is not valid, and
    // readable() false.
    explicit ThumbnailModule(const std::string& path, std::size_t wholeReadBelow = kThumbnailWholeReadBelow,
                             std::size_t maxReadBytes = kThumbnailMaxReadBytes);
    ~ThumbnailModule();
    ThumbnailModule(const ThumbnailModule&) = delete;
    ThumbnailModule& operator=(const ThumbnailModule&) = delete;

    // False when the file could not be opened or read, is not a regular file, is empty, or
    // asks for more than kThumbnailMaxReadBytes to be read (tooLarge() then).
    bool readable() const { return m_readable; }
    bool tooLarge() const { return m_tooLarge; }
    const TIEModuleResources& reader() const { return *m_reader; }
    // Bytes read from the file (the whole size when it was read whole), for tests.
    std::size_t bytesRead() const { return m_bytesRead; }
    bool readWhole() const { return m_whole; }

private:
    struct FreeBuffer {
        void operator()(std::uint8_t* p) const;
    };
    bool readPart(int fd, std::size_t offset, std::size_t length);
    bool covers(const std::uint8_t* data, std::int32_t length) const;
    bool groupIconCovered() const;

    std::unique_ptr<std::uint8_t[], FreeBuffer> m_buffer;
    std::size_t m_size = 0;
    std::vector<std::pair<std::size_t, std::size_t>> m_parts;  // offset, length
    std::unique_ptr<TIEModuleResources> m_reader;
    std::size_t m_bytesRead = 0;
    bool m_readable = false;
    bool m_tooLarge = false;
    bool m_whole = false;
};

}  // namespace tess
