/*
 * Builds IconFrames from a module's group directory or from an icon file's bytes. For each frame
 * it keeps three parallel records, pushed together so that one index names the same frame in all
 * three: its byte span (empty when missing), its read error and its directory entry. The spans
 * point into the reader's or the file's storage. decode differs by source: a group frame is handed
 * to ReadIconFrame alone as a resource, and an icon-file frame by its index within the whole file.
 */
#include "extraction/icon_frames.h"

#include <algorithm>

#include "iconfile/icon_codec.h"
#include "iconfile/icon_layout.h"
#include "resources/module_resources.h"

namespace tess {
namespace {

// Compares the eight-byte PNG signature; a stream shorter than eight bytes is not PNG.
bool isPngStream(Bytes bytes) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return bytes.size() >= 8 &&
           std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

}  // namespace

IconFrames IconFrames::OfGroup(const TIEModuleResources& reader, GroupIconRef group) {
    IconFrames icon;
    // A negative frame count is treated as zero frames.
    const std::int32_t count = std::max(reader.FrameCount(group.type, group.name), 0);
    for (std::int32_t f = 0; f < count; ++f) {
        std::int32_t length = 0;
        std::string readError;
        const std::uint8_t* data = reader.FrameData(group.type, group.name, f, length, &readError);
        // Null data or a length of zero or less becomes an empty span, which decode later reports
        // as Corrupt.
        const Bytes bytes =
            data != nullptr && length > 0 ? Bytes(data, static_cast<std::size_t>(length)) : Bytes();
        icon.m_frames.push_back(bytes);
        icon.m_readErrors.push_back(std::move(readError));
        icon.m_entries.push_back({reader.FrameWidth(group.type, group.name, f),
                                  reader.FrameHeight(group.type, group.name, f),
                                  reader.FrameBitCount(group.type, group.name, f),
                                  isPngStream(bytes)});
    }
    return icon;
}

std::optional<IconFrames> IconFrames::OfIconFile(Bytes fileBytes) {
    // The six-byte header: reserved 0, type 1, the frame count.
    const std::optional<std::uint16_t> count = readU16(fileBytes, 4);
    // A file too short for a field fails its read, and an empty optional never equals 0 or 1, so
    // such a file yields nothing.
    if (readU16(fileBytes, 0) != 0 || readU16(fileBytes, 2) != 1 || !count) return std::nullopt;
    const std::size_t claimed = *count;
    // This bounds the entries by the file's size. For example, a 54-byte file whose header claims
    // 5 frames lists (54 - 6) / 16 = 3.
    const std::size_t present = (fileBytes.size() - icon::kHeaderBytes) / icon::kEntryBytes;
    IconFrames icon;
    icon.m_file = fileBytes;
    for (std::size_t k = 0; k < std::min(claimed, present); ++k) {
        const std::size_t entry = icon::kHeaderBytes + k * icon::kEntryBytes;
        // k < present keeps each entry's bytes within the file, so these fixed-offset reads find
        // their bytes.
        const std::uint8_t width = *readU8(fileBytes, entry);
        const std::uint8_t height = *readU8(fileBytes, entry + 1);
        const std::uint32_t length = *readU32(fileBytes, entry + 8);
        const std::uint32_t offset = *readU32(fileBytes, entry + 12);
        // A frame whose offset and length fall outside the file keeps its entry with an empty
        // span.
        const Bytes bytes = subspan(fileBytes, offset, length).value_or(Bytes());
        icon.m_frames.push_back(bytes);
        icon.m_readErrors.emplace_back();
        // A width or height byte of 0 stands for 256. The bit count is the 16-bit field at offset
        // 6 of the entry.
        icon.m_entries.push_back({width == 0 ? 256 : width, height == 0 ? 256 : height,
                                  *readU16(fileBytes, entry + 6), isPngStream(bytes)});
    }
    return icon;
}

Bytes IconFrames::frameBytes(std::int32_t frame) const {
    // An index out of range gives an empty span rather than failing.
    if (frame < 0 || static_cast<std::size_t>(frame) >= m_frames.size()) return {};
    return m_frames[static_cast<std::size_t>(frame)];
}

const std::string& IconFrames::readError(std::int32_t frame) const {
    // A static empty string lets an out-of-range index still return a valid reference.
    static const std::string kNone;
    if (frame < 0 || static_cast<std::size_t>(frame) >= m_readErrors.size()) return kNone;
    return m_readErrors[static_cast<std::size_t>(frame)];
}

LoadResult IconFrames::decode(std::int32_t frame, Image& image, const DecodeLimits& limits) const {
    const Bytes bytes = frameBytes(frame);
    if (bytes.empty()) return LoadResult::Corrupt;
    TIOParamsVals params;
    params.decodeLimits = limits;
    // m_file is empty only for a group icon, whose frame decodes from its own bytes. An icon-file
    // frame decodes from the whole file by its index.
    if (m_file.empty()) {
        params.isResource = true;
        return ReadIconFrame(bytes, image, params);
    }
    params.imageIndex = frame;
    return ReadIconFrame(m_file, image, params);
}

}  // namespace tess
