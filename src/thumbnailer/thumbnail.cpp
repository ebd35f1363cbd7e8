#include "thumbnailer/thumbnail.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <span>
#include <tuple>

#include "iconfile/icon_codec.h"
#include "imaging/load_result.h"
#include "imaging/png_codec.h"
#include "imaging/resample.h"
#include "platform/byte_reader.h"
#include "platform/file_queries.h"
#include "platform/file_replacement.h"
#include "resources/module_resources.h"
#include "thumbnailer/module_file.h"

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

// The frame's image and colour chunks, as a PNG stream of their own, when the frame is a
// PNG stream of 8-bit RGBA without interlacing whose chunks follow one another up to IEND
// inside the frame; else nothing. One step per chunk, each at least 12 bytes long.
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
        if (first) {
            // IHDR: width, height, bit depth, colour type, compression, filter, interlace.
            if (!typeIs(*header, "IHDR") || bigEndian32(*header, 0) != 13) return std::nullopt;
            const Bytes ihdr = frame.subspan(position + 8, 13);
            if (ihdr[8] != 8 || ihdr[9] != 6 || ihdr[12] != 0) return std::nullopt;
        }
        bool keep = false;
        for (const char* type : {"IHDR", "IDAT", "IEND", "gAMA", "cHRM", "sRGB", "iCCP"})
            keep = keep || typeIs(*header, type);
        if (keep) kept.insert(kept.end(), frame.begin() + static_cast<std::ptrdiff_t>(position),
                              frame.begin() + static_cast<std::ptrdiff_t>(end));
        if (typeIs(*header, "IEND")) return kept;
        position = static_cast<std::size_t>(end);
    }
}

ThumbnailResult writeFailure(const std::string& format, const std::string& outputPath, int error) {
    return {ThumbnailOutcome::WriteFailed, format + " file " + quotedName(outputPath) + ". " + systemErrorText(error)};
}

}  // namespace

ThumbnailImage MakeThumbnail(const TIEModuleResources& reader, int size) {
    if (!reader.IsValid()) return {std::nullopt, "not a Windows module", {}};
    const std::optional<GroupIconRef> group = GroupIconByNumber(reader, 1);
    if (!group) return {std::nullopt, "no group icon", {}};
    const IconFrames icon = IconFrames::OfGroup(reader, *group);
    if (icon.entries().empty()) return {std::nullopt, "its group icon has no frames", {}};
    ChosenFrame chosen = DecodeFrameForSize(icon, size, kThumbnailDecodeLimits);
    if (!chosen.image) return {std::nullopt, "its icon does not decode: " + chosen.reason, {}};
    Image image = std::move(*chosen.image);
    image.convertToBgr24();  // a 1-bit frame is averaged, not picked, when scaled
    const FittedSize fit = FitWithin(image.width(), image.height(), size);
    if (fit.width != image.width() || fit.height != image.height())
        return {resample(image, fit.width, fit.height), "", {}};
    std::optional<std::vector<std::uint8_t>> png = rgbaPngStream(icon.frameBytes(chosen.frame));
    return {std::move(image), "", png ? std::move(*png) : std::vector<std::uint8_t>{}};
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
    const ThumbnailModule module(inputPath);
    if (module.tooLarge())
        return {ThumbnailOutcome::Refused, quotedName(inputPath) + ": too large for a thumbnail (more than " +
                                               std::to_string(kThumbnailMaxReadBytes >> 20) + " MiB to read)"};
    if (!module.readable()) return {ThumbnailOutcome::Refused, quotedName(inputPath) + ": not a readable file"};
    return WriteThumbnail(module.reader(), inputPath, size, outputPath);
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
