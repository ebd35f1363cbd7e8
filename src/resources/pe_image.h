// The headers of a Portable Executable image that locate its resources: the section
// table and data directory 2, and the mapping of RVAs to file offsets.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "resources/module_bytes.h"

namespace tess {

struct PeSection {
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawOffset = 0;
    std::uint32_t rawSize = 0;  // SizeOfRawData, clipped to the end of the file
};

struct PeImage {
    std::uint64_t fileSize = 0;
    bool pe32Plus = false;
    std::vector<PeSection> sections;
    std::uint32_t resourceRva = 0;  // 0: the image has no resource directory
    std::uint32_t resourceSize = 0;
    // Where the furthest section's raw data ends as its header declares it: past the end
    // of `file` when the file was cut short.
    std::uint64_t declaredRawEnd = 0;
};

// Where some bytes lie in the file.
struct FileSpan {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};

// nullopt when `file` is not a PE32 / PE32+ image, its headers are cut short or cannot be
// read. Reads the headers and the section table only.
std::optional<PeImage> parsePeImage(ModuleBytes& file);

// The file span of [rva, rva + size) when it lies wholly inside one section's raw data.
std::optional<FileSpan> mapRva(const PeImage& image, std::uint32_t rva, std::uint32_t size);
// The file span from `rva` to the end of its section's raw data.
std::optional<FileSpan> mapRvaToSectionEnd(const PeImage& image, std::uint32_t rva);

}  // namespace tess
