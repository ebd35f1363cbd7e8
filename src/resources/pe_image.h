// The headers of a Portable Executable image that locate its resources: the section
// table and data directory 2, and the mapping of RVAs to file bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/byte_reader.h"

namespace tess {

struct PeSection {
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawOffset = 0;
    std::uint32_t rawSize = 0;  // SizeOfRawData, clipped to the end of the file
};

struct PeImage {
    Bytes file;
    bool pe32Plus = false;
    std::vector<PeSection> sections;
    std::uint32_t resourceRva = 0;  // 0: the image has no resource directory
    std::uint32_t resourceSize = 0;
    // Where the furthest section's raw data ends as its header declares it: past the end
    // of `file` when the file was cut short.
    std::uint64_t declaredRawEnd = 0;
};

// nullopt when `file` is not a PE32 / PE32+ image or its headers are cut short.
std::optional<PeImage> parsePeImage(Bytes file);

// For reading a large file in parts: where the PE signature and COFF header lie (offset
// and length, from the DOS header among `start`'s bytes), and then how far the headers
// reach, section table included (from those bytes too). nullopt when `start` does not
// hold what is asked for; the end may lie past `start`.
struct PeHeaderSpan {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};
std::optional<PeHeaderSpan> peFileHeaderSpan(Bytes start);
std::optional<std::uint64_t> peHeadersEnd(Bytes start);

// The file bytes of [rva, rva + size) when they lie wholly inside one section's raw data.
std::optional<Bytes> mapRva(const PeImage& image, std::uint32_t rva, std::uint32_t size);
// The file bytes from `rva` to the end of its section's raw data.
std::optional<Bytes> mapRvaToSectionEnd(const PeImage& image, std::uint32_t rva);

}  // namespace tess
