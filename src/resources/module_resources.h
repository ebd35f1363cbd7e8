// Reads the resource directory of a Portable Executable module as data.
//
// TIEModuleResources opens one file (PE32 or PE32+), never runs it, and lists its
// resource types and, per type, its resource names in directory order. Group icon and
// group cursor resources are read as directories of frames. The file (a regular file of
// any size, opened without blocking) is read in part, through positional reads: the
// headers and the section table at opening, the directory tables as they are walked, a
// resource's bytes when they are first asked for (ModuleBytes). Data pointers point into
// bytes the instance holds and stay valid until it is destroyed; a resource asked for
// again is not read again. A file that shrinks after opening makes the reads past its new
// end fail: the data queries then give nothing and say why, never other bytes.
//
// Trust: every byte of the file is untrusted and read through bounds checks; the walk
// over the resource directory is bounded (visited directories, entry and text limits).
// A file that is not a readable PE image, or whose headers or directory tables cannot be
// read whole (it shrank while they were read), gives an invalid instance (IsValid() false,
// no types) and nothing is raised; the bytes one instance holds are bounded by
// kMaxModuleBytesHeld; malformed parts of a valid one are left out. Type and
// name indices outside their lists raise std::out_of_range; frame and data queries that
// find nothing give 0, empty text or a null pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

class ByteSource;

// Identifies one resource (FrameIndex -1) or one frame of a group inside the reader that
// created it.
class TIEResourceBookmark {
public:
    TIEResourceBookmark(std::int32_t typeIndex, std::int32_t nameIndex, std::int32_t frameIndex)
        : TypeIndex(typeIndex), NameIndex(nameIndex), FrameIndex(frameIndex) {}

    const std::int32_t TypeIndex;
    const std::int32_t NameIndex;
    const std::int32_t FrameIndex;
};

// The text name of a type identifier text: "INTRESOURCE:14" gives "GroupIcon", a string
// type keeps its string, an integer type outside the known table keeps its identifier.
std::string TypeTextName(std::string_view identifierText);

// Entries examined by the lookups of every reader in this process so far, the indexes
// built at opening included: tests and benchmarks bound a walk's work with it.
std::uint64_t ResourceLookupSteps();

class TIEModuleResources {
public:
    // `fileName` is a path (UTF-8). Never raises for a bad file.
    explicit TIEModuleResources(const std::string& fileName);
    // A reader over bytes already in memory, which the caller keeps alive for the
    // reader's lifetime (fuzzing and tests); data pointers point into those bytes.
    static std::unique_ptr<TIEModuleResources> FromBytes(std::span<const std::uint8_t> bytes);
    // A reader over any byte source (fuzzing and tests: sources that end early or fail).
    static std::unique_ptr<TIEModuleResources> FromSource(std::unique_ptr<ByteSource> source);
    ~TIEModuleResources();
    TIEModuleResources(const TIEModuleResources&) = delete;
    TIEModuleResources& operator=(const TIEModuleResources&) = delete;

    bool IsValid() const;
    // False when the file could not be opened as a regular file (the reason in OpenError).
    bool Opened() const;
    int OpenError() const;  // errno of the failed open; 0 when opened
    std::uint64_t FileSize() const;
    // Bytes read from the file so far (tests and benchmarks bound a command's reading).
    std::uint64_t BytesRead() const;
    // True when the file ends before the raw data its section headers declare: a module
    // cut short, whose resources past the cut read as missing.
    bool IsTruncated() const;

    std::int32_t TypeCount() const;
    std::string TypeId(std::int32_t type) const;
    // Valid as long as the reader; per-frame queries look it up often, so it is not copied.
    const std::string& TypeName(std::int32_t type) const;
    std::int32_t FindType(std::string_view text) const;
    std::int32_t NameCount(std::int32_t type) const;
    std::string NameId(std::int32_t type, std::int32_t name) const;
    bool IsGroupType(std::int32_t type) const;
    bool IsIconOrCursorType(std::int32_t type) const;

    // Resource bytes; `size` is set to 0 first, then to the size when found. The data
    // queries give null as well when the resource is listed but its bytes cannot be read
    // (the file shrank, a read failed): `readError`, when given, is then set to the reason
    // ("the module changed while it was read" or the system's text) and is left untouched
    // otherwise.
    const std::uint8_t* ResourceData(std::int32_t type, std::int32_t name, std::int32_t& size,
                                     std::string* readError = nullptr) const;
    // Leaves `size` untouched when nothing is found.
    const std::uint8_t* FindResourceData(std::string_view typeText, std::string_view nameText,
                                         std::int32_t& size, std::string* readError = nullptr) const;

    std::int32_t FrameCount(std::int32_t type, std::int32_t name) const;
    std::int32_t FrameWidth(std::int32_t type, std::int32_t name, std::int32_t frame) const;
    std::int32_t FrameHeight(std::int32_t type, std::int32_t name, std::int32_t frame) const;
    std::int32_t FrameBitCount(std::int32_t type, std::int32_t name, std::int32_t frame) const;
    std::string FrameNameId(std::int32_t type, std::int32_t name, std::int32_t frame) const;
    const std::uint8_t* FrameData(std::int32_t type, std::int32_t name, std::int32_t frame,
                                  std::int32_t& size, std::string* readError = nullptr) const;

    // The reader owns the bookmark; it lives until the reader is destroyed.
    TIEResourceBookmark* AddBookmark(std::int32_t type, std::int32_t name, std::int32_t frame);
    const std::uint8_t* BookmarkData(const TIEResourceBookmark& bookmark, std::int32_t& size,
                                     std::string* readError = nullptr) const;

private:
    TIEModuleResources();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tess
