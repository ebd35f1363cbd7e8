#include "thumbnailer/thumbnail.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <span>
#include <set>
#include <tuple>
#include <utility>

#include <zlib.h>

#include <cerrno>

#include "iconfile/icon_codec.h"
#include "imaging/image_extent.h"
#include "imaging/load_result.h"
#include "imaging/png_codec.h"
#include "imaging/resample.h"
#include "platform/byte_reader.h"
#include "platform/file_queries.h"
#include "platform/file_replacement.h"
#include "resources/module_resources.h"

namespace tess {
namespace {

std::string quotedName(std::string_view name) { return "\"" + std::string(name) + "\""; }

// -1 when `c` is not a hexadecimal digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::uint32_t bigEndian32(Bytes b, std::size_t offset) {
    return std::uint32_t{b[offset]} << 24 | std::uint32_t{b[offset + 1]} << 16 |
           std::uint32_t{b[offset + 2]} << 8 | b[offset + 3];
}

// True when the chunk at `chunk` (length, type, data, CRC) carries the CRC of its type and
// data. A chunk damaged in the module is not passed on to the thumbnail.
bool crcHolds(Bytes chunk) {
    const std::size_t covered = chunk.size() - 8;  // type and data
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), chunk.data() + 4, static_cast<uInt>(covered));
    return crc == bigEndian32(chunk, chunk.size() - 4);
}

// An ICC profile as iCCP holds it: a profile name of 1 to 79 bytes, a NUL, compression
// method 0, then a zlib stream that inflates to a profile whose header gives its own size
// and the signature "acsp" at offset 36. Inflated in 64 KiB steps up to kMaxProfileBytes:
// a stream that inflates further is no profile a thumbnail carries.
bool iccpHoldsAProfile(Bytes data) {
    constexpr std::size_t kMaxProfileBytes = 4 << 20;
    constexpr std::size_t kStep = 64 << 10;
    constexpr std::size_t kHeaderBytes = 128;
    const std::size_t nul = static_cast<std::size_t>(std::find(data.begin(), data.end(), 0) - data.begin());
    if (nul == 0 || nul > 79 || nul + 2 > data.size() || data[nul + 1] != 0) return false;
    const Bytes compressed = data.subspan(nul + 2);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(compressed.data());
    z.avail_in = static_cast<uInt>(compressed.size());
    std::vector<std::uint8_t> profile;
    int status = Z_OK;
    while (status == Z_OK && profile.size() < kMaxProfileBytes) {
        const std::size_t produced = profile.size();
        profile.resize(produced + kStep);
        z.next_out = profile.data() + produced;
        z.avail_out = static_cast<uInt>(kStep);
        status = inflate(&z, Z_NO_FLUSH);
        profile.resize(static_cast<std::size_t>(z.next_out - profile.data()));
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;  // the stream is cut short
    }
    inflateEnd(&z);
    return status == Z_STREAM_END && profile.size() >= kHeaderBytes &&
           bigEndian32(profile, 0) == profile.size() &&
           std::equal(profile.begin() + 36, profile.begin() + 40, "acsp");
}

// True when a colour chunk's data has the size and values its type allows: gAMA a gamma
// above zero, cHRM eight values, sRGB one of four rendering intents, iCCP a profile.
bool colourChunkValid(Bytes header, Bytes data) {
    auto typeIs = [&](const char* type) { return std::equal(type, type + 4, header.begin() + 4); };
    if (typeIs("gAMA")) return data.size() == 4 && bigEndian32(data, 0) != 0;
    if (typeIs("cHRM")) return data.size() == 32;
    if (typeIs("sRGB")) return data.size() == 1 && data[0] <= 3;
    if (typeIs("iCCP")) return iccpHoldsAProfile(data);
    return true;
}

// The frame's image and colour chunks, as a PNG stream of their own, when the frame is a
// PNG stream of 8-bit RGBA without interlacing whose chunks follow one another up to IEND
// inside the frame; else nothing. One step per chunk, each at least 12 bytes long. Every
// chunk kept must carry its CRC: a damaged image chunk gives nothing (the image is encoded
// again from its decoded pixels), a damaged or malformed colour chunk is left out, so the
// thumbnail holds only chunks that a strict reader accepts.
std::optional<std::vector<std::uint8_t>> rgbaPngStream(Bytes frame) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (frame.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), frame.begin()))
        return std::nullopt;
    auto typeIs = [](Bytes header, const char* type) { return std::equal(type, type + 4, header.begin() + 4); };
    std::vector<std::uint8_t> kept(std::begin(kSignature), std::end(kSignature));
    std::size_t position = 8;
    for (bool first = true;; first = false) {
        const std::optional<Bytes> header = subspan(frame, position, 8);
        if (!header) return std::nullopt;
        const std::uint64_t end = std::uint64_t{position} + 12 + bigEndian32(*header, 0);  // length, type, data, CRC
        if (end > frame.size()) return std::nullopt;
        const Bytes chunk = frame.subspan(position, static_cast<std::size_t>(end) - position);
        const Bytes data = chunk.subspan(8, chunk.size() - 12);
        if (first) {
            // IHDR: width, height, bit depth, colour type, compression, filter, interlace.
            if (!typeIs(*header, "IHDR") || bigEndian32(*header, 0) != 13) return std::nullopt;
            if (data[8] != 8 || data[9] != 6 || data[12] != 0) return std::nullopt;
        }
        const bool image = typeIs(*header, "IHDR") || typeIs(*header, "IDAT") || typeIs(*header, "IEND");
        bool colour = false;
        for (const char* type : {"gAMA", "cHRM", "sRGB", "iCCP"}) colour = colour || typeIs(*header, type);
        if (image && !crcHolds(chunk)) return std::nullopt;
        if (image || (colour && crcHolds(chunk) && colourChunkValid(*header, data)))
            kept.insert(kept.end(), chunk.begin(), chunk.end());
        if (typeIs(*header, "IEND")) return kept;
        position = static_cast<std::size_t>(end);
    }
}

// Why a module file could not be read, from what the file system says of it now.
// Why a module could not be read at all, named by its cause.
std::string unreadableReason(const TIEModuleResources& reader) {
    if (!reader.Opened())
        return reader.OpenError() == EINVAL ? "not a regular file" : systemErrorText(reader.OpenError());
    if (reader.FileSize() == 0) return "the file is empty";
    return "not a readable file";
}

ThumbnailResult writeFailure(const std::string& format, const std::string& outputPath, int error) {
    return {ThumbnailOutcome::WriteFailed, format + " file " + quotedName(outputPath) + ". " + systemErrorText(error)};
}

}  // namespace

RunLimits ThumbnailRunLimits() {
    RunLimits limits;
    limits.decode = kThumbnailDecodeLimits;
    return limits;
}

ThumbnailImage MakeThumbnail(const TIEModuleResources& reader, int size) {
    RunBudget budget(ThumbnailRunLimits());
    return MakeThumbnail(reader, size, budget);
}

ThumbnailImage MakeThumbnail(const TIEModuleResources& reader, int size, RunBudget& budget) {
    if (!reader.IsValid()) return {std::nullopt, "not a Windows module", {}};
    // What is missing from a module cut short is missing because of the cut: say so first.
    const std::string cut = reader.IsTruncated() ? "the file is truncated (it ends inside its sections); " : "";
    const std::optional<GroupIconRef> group = GroupIconByNumber(reader, 1);
    if (!group) return {std::nullopt, cut + "no group icon", {}};
    std::string groupReadError;
    std::int32_t groupSize = 0;
    if (!reader.ResourceData(group->type, group->name, groupSize, &groupReadError) &&
        !groupReadError.empty())
        return {std::nullopt, groupReadError, {}};
    const IconFrames icon = IconFrames::OfGroup(reader, *group);
    if (icon.entries().empty()) return {std::nullopt, cut + "its group icon has no frames", {}};
    FittedFrame fitted = FittedFrameForSize(icon, size, budget.limits().decode, &budget);
    if (!fitted.image) return {std::nullopt, cut + "its icon does not decode: " + fitted.reason, {}};
    if (fitted.scaled) return {std::move(fitted.image), "", {}};
    std::optional<std::vector<std::uint8_t>> png = rgbaPngStream(icon.frameBytes(fitted.frame));
    return {std::move(fitted.image), "", png ? std::move(*png) : std::vector<std::uint8_t>{}};
}

std::vector<std::uint8_t> ThumbnailPng(const Image& image) {
    TIOParamsVals params;
    params.samplesPerPixel = 4;  // true colour, with alpha when some pixel is not opaque
    params.bitsPerSample = 8;
    params.dpiX = params.dpiY = 0;  // no resolution chunk
    params.pngCompressionLevel = kThumbnailPngLevel;
    return encodePng(image, params);
}

ThumbnailResult WriteThumbnail(const TIEModuleResources& reader, std::string_view inputName, int size,
                               const std::string& outputPath) {
    ThumbnailImage thumbnail = MakeThumbnail(reader, size);
    if (!thumbnail.image)
        return {ThumbnailOutcome::Refused, quotedName(inputName) + ": " + thumbnail.reason};
    const Image& image = *thumbnail.image;
    std::vector<std::uint8_t> encoded;
    try {
        if (thumbnail.png.empty()) encoded = ThumbnailPng(image);
    } catch (const std::exception& e) {
        return {ThumbnailOutcome::Refused, quotedName(inputName) + ": " + e.what()};
    }
    FileReplacement file(outputPath, Durability::Flushed);
    if (const int error = file.createError()) return writeFailure("Cannot create", outputPath, error);
    const Bytes png = thumbnail.png.empty() ? Bytes(encoded) : Bytes(thumbnail.png);
    if (const int error = file.write(png)) return writeFailure("Cannot write", outputPath, error);
    if (const int error = file.commit()) return writeFailure("Cannot write", outputPath, error);
    return {ThumbnailOutcome::Written, "", image.width(), image.height()};
}

ThumbnailResult WriteThumbnailOfFile(const std::string& inputPath, int size, const std::string& outputPath) {
    // Read in part whatever the file's size: the headers, the directory tables and the
    // first group icon with its frames.
    const TIEModuleResources reader(inputPath);
    if (!reader.Opened() || reader.FileSize() == 0)
        return {ThumbnailOutcome::Refused, quotedName(inputPath) + ": " + unreadableReason(reader)};
    return WriteThumbnail(reader, inputPath, size, outputPath);
}

std::optional<std::string> LocalPathOfArgument(std::string_view argument) {
    constexpr std::string_view kScheme = "file:";
    const bool fileScheme =
        argument.size() >= kScheme.size() &&
        std::equal(kScheme.begin(), kScheme.end(), argument.begin(),
                   [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b); });
    if (!fileScheme) {
        // No "file:" prefix: a path, unless it starts like another URI ("scheme://").
        const std::size_t colon = argument.find("://");
        if (colon != std::string_view::npos && colon > 0 && argument.find('/') == colon + 1)
            return std::nullopt;
        return std::string(argument);
    }
    std::string_view rest = argument.substr(kScheme.size());
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") return std::nullopt;
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) return std::nullopt;
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        if (i + 2 >= rest.size()) return std::nullopt;
        const int high = hexValue(rest[i + 1]), low = hexValue(rest[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

}  // namespace tess
