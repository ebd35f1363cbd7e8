// CountIconFrames and CountImageFrames.
#include "iconfile/icon_codec.h"
#include "imaging/file_io.h"
#include "imaging/format_codes.h"
#include "iconfile/icon_layout.h"
#include "platform/byte_reader.h"
#include "platform/paths.h"

namespace tess {

std::int32_t CountIconFrames(const std::string& fileName) {
    return CountIconFrames(readFileBytes(fileName));
}

// Reserved word, kind word, then the frame count word at 4.
std::int32_t CountIconFrames(std::span<const std::uint8_t> fileBytes) {
    // A file too short to hold the header holds no frames.
    if (fileBytes.size() < 6) return 0;
    return fileBytes[4] | (fileBytes[5] << 8);
}

std::optional<IconFrameSpan> IconFrameSpanOf(std::span<const std::uint8_t> fileBytes, std::int32_t index) {
    if (index < 0) return std::nullopt;
    // Entry k: ... u32 bytes in resource at +8, u32 offset at +12.
    const std::size_t entry = icon::kHeaderBytes + icon::kEntryBytes * static_cast<std::size_t>(index);
    const std::optional<std::uint32_t> size = readU32(fileBytes, entry + 8);
    const std::optional<std::uint32_t> offset = readU32(fileBytes, entry + 12);
    if (!size || !offset) return std::nullopt;
    return IconFrameSpan{*offset, *size};
}

std::int32_t CountImageFrames(const std::string& fileName) {
    const int code = formatCodeForExtension(extensionOf(fileName));
    if (code == FormatCode::Icon || code == FormatCode::Cursor) return CountIconFrames(fileName);
    return CountImageFrames({}, code);
}

std::int32_t CountImageFrames(std::span<const std::uint8_t> fileBytes, int formatCode) {
    switch (formatCode) {
        case FormatCode::Icon:
        case FormatCode::Cursor:
            return CountIconFrames(fileBytes);
        case FormatCode::Bitmap:
        case FormatCode::Png:
        case FormatCode::Jpeg:
            return 1;
        default:
            return 0;
    }
}

}  // namespace tess
