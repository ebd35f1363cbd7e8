#include "extraction/module_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <exception>

#include "extraction/group_digests.h"
#include "extraction/name_routines.h"
#include "imaging/format_codes.h"
#include "imaging/image_extent.h"
#include "imaging/image_io.h"
#include "platform/file_queries.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "resources/module_resources.h"

namespace tess {
namespace {

std::string groupName(const TIEModuleResources& reader, GroupIconRef group) {
    static constexpr std::string_view kIntegerPrefix = "INTRESOURCE:";
    std::string id = reader.NameId(group.type, group.name);
    if (id.starts_with(kIntegerPrefix)) id.erase(0, kIntegerPrefix.size());
    return id;
}

// Adds the groups' records, their digests when asked for (DigestGroups' rule: a group
// past the file's budget gets none rather than the digest of a smaller frame, so a digest
// always stands for the same frame of a picture).
// `pixelsLeft`, when given, receives the file's digest budget the groups left.
void addGroups(ScanRecord& record, std::vector<std::string>& names,
               const std::vector<IconFrames>& icons, bool digests, const ScanLimits& limits,
               const DigestHelpers& helpers, std::uint64_t* pixelsLeft = nullptr) {
    std::vector<std::string> pixels;
    if (digests) pixels = DigestGroups(icons, limits.frame, limits.digestPixels, helpers, pixelsLeft);
    for (std::size_t i = 0; i < icons.size(); ++i)
        record.groupIcons.push_back({std::move(names[i]), icons[i].entries(),
                                     digests ? std::move(pixels[i]) : std::string()});
}

// Why `path` cannot be scanned as a file, or "".
std::string unreadableReason(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return systemErrorText(errno);
    if (S_ISDIR(status.st_mode)) return "is a folder";
    if (!S_ISREG(status.st_mode)) return "not a regular file";
    return "";
}

// Bits per pixel from the fixed header fields: a DIB's biBitCount (bcBitCount of a core
// header), a PNG's IHDR sample depth times its channels; 0 when the header is too short.
int headerBitCount(std::span<const std::uint8_t> bytes, bool png) {
    const auto u16 = [&](std::size_t at) {
        return at + 2 <= bytes.size() ? bytes[at] | (bytes[at + 1] << 8) : 0;
    };
    if (png) {
        if (bytes.size() < 26) return 0;
        static constexpr int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
        const int colourType = bytes[25];
        return colourType < 7 ? bytes[24] * kChannels[colourType] : 0;
    }
    if (bytes.size() < 4) return 0;
    const std::uint32_t headerSize = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                     (static_cast<std::uint32_t>(bytes[3]) << 24);
    return u16(headerSize == 12 ? 10 : 14);
}

// The entry of one single image from its header and, while the budget lasts, its digest.
ScanImage singleImage(const TIEModuleResources& reader, std::int32_t type, std::int32_t index,
                      ScanImageKind kind, bool digest, const ScanLimits& limits,
                      std::uint64_t& pixelsLeft) {
    ScanImage image{kind, type, index, groupName(reader, {type, index}), 0, 0, 0, false, {}};
    std::int32_t size = 0;
    const std::uint8_t* data = reader.ResourceData(type, index, size);
    if (data == nullptr || size <= 0) return image;
    std::span<const std::uint8_t> bytes(data, static_cast<std::size_t>(size));
    const bool cursor = kind == ScanImageKind::Cursor;
    const std::optional<DeclaredExtent> extent = DeclaredExtentOf(bytes, cursor);
    if (!extent || extent->width > 0xFFFF || extent->height > 0x1FFFF) return image;
    image.png = extent->png;
    image.width = static_cast<int>(extent->width);
    // An icon's or cursor's DIB counts its mask rows too.
    const bool masked = !extent->png && (kind == ScanImageKind::Icon || cursor);
    image.height = static_cast<int>(masked ? extent->height / 2 : extent->height);
    // A cursor's DIB follows its 4-byte hotspot (DeclaredExtentOf read it there).
    const std::span<const std::uint8_t> header = cursor && !extent->png ? bytes.subspan(4) : bytes;
    image.bitCount = headerBitCount(header, extent->png);
    if (!digest) return image;
    const std::uint64_t claimed = extent->pixels();
    if (claimed > pixelsLeft) {
        pixelsLeft = 0;
        return image;
    }
    Image decoded;
    TIOParamsVals params;
    params.isResource = true;
    params.decodeLimits = limits.frame;
    const LoadResult loaded =
        loadFromMemory(data, bytes.size(), FormatCodeOf(kind), decoded, params);
    pixelsLeft -= claimed;
    if (loaded == LoadResult::Loaded) image.pixels = PixelDigest(decoded);
    return image;
}

// Every single image resource in type order, each one entry of the file's budget.
void scanSingleImages(const TIEModuleResources& reader, ScanRecord& record, bool digests,
                      const ScanLimits& limits, std::uint64_t& pixelsLeft,
                      std::size_t& entriesLeft) {
    for (std::int32_t t = 0; t < reader.TypeCount() && !record.truncated; ++t) {
        const std::optional<ScanImageKind> kind = ScanImageKindOf(reader.TypeName(t));
        if (!kind) continue;
        for (std::int32_t n = 0; n < reader.NameCount(t); ++n) {
            if (entriesLeft == 0) {
                record.truncated = true;
                break;
            }
            --entriesLeft;
            record.images.push_back(singleImage(reader, t, n, *kind, digests, limits, pixelsLeft));
        }
    }
}

void scanModule(ScanRecord& record, bool digests, const ScanLimits& limits, bool singleImages,
                const DigestHelpers& helpers) {
    const TIEModuleResources reader(record.path);
    record.counts = StatisticsOf(reader);
    record.valid = reader.IsValid();
    if (!record.valid) {
        record.error = "not a valid module (no readable PE resource data)";
        return;
    }
    std::size_t entriesLeft = limits.frameEntries;
    std::vector<std::string> names;
    std::vector<IconFrames> icons;
    // Every "GroupIcon" type in type order, as GroupIconByNumber counts them; the first
    // group is the application icon. Each group costs at least one entry, so a module of
    // very many empty groups is bounded too.
    for (std::int32_t t = 0; t < reader.TypeCount() && !record.truncated; ++t) {
        if (reader.TypeName(t) != "GroupIcon") continue;
        for (std::int32_t n = 0; n < reader.NameCount(t); ++n) {
            const GroupIconRef group{t, n};
            IconFrames icon = IconFrames::OfGroup(reader, group);
            const std::size_t cost = std::max<std::size_t>(icon.entries().size(), 1);
            if (cost > entriesLeft) {
                record.truncated = true;
                break;
            }
            entriesLeft -= cost;
            names.push_back(groupName(reader, group));
            icons.push_back(std::move(icon));
        }
    }
    std::uint64_t pixelsLeft = limits.digestPixels;
    addGroups(record, names, icons, digests, limits, helpers, &pixelsLeft);
    if (!record.groupIcons.empty()) record.appIcon = 0;
    if (singleImages) scanSingleImages(reader, record, digests, limits, pixelsLeft, entriesLeft);
}

void scanIconFile(ScanRecord& record, bool digests, const ScanLimits& limits) {
    const FileReadResult file = readWholeFile(record.path, kMaxScanIconFileBytes);
    if (!file.ok) {
        record.error = file.errorCode == EFBIG ? "too large for an icon file"
                                               : systemErrorText(file.errorCode);
        return;
    }
    const std::optional<IconFrames> icon = IconFrames::OfIconFile(file.bytes);
    if (!icon || icon->entries().empty() || icon->entries().size() > limits.frameEntries) {
        record.error = "not a valid icon file";
        return;
    }
    record.valid = true;
    const auto frames = static_cast<std::int32_t>(icon->entries().size());
    record.counts = ModuleStatistics{};
    record.counts.valid = true;
    record.counts.resources = record.counts.images = record.counts.icons = frames;
    record.counts.groupIcons = 1;
    record.counts.extractable = frames + 1;
    record.counts.hasGroupIconType = true;
    std::vector<std::string> names{"1"};
    addGroups(record, names, {*icon}, digests, limits, {});
    record.appIcon = 0;
}

}  // namespace

ScanKind ScanKindOf(std::string_view path) {
    return equalsIgnoreAsciiCase(extensionOf(path), ".ico") ? ScanKind::Icon : ScanKind::Module;
}

bool IsScanFileName(std::string_view fileName) {
    return IsModuleFileName(fileName) || equalsIgnoreAsciiCase(extensionOf(fileName), ".ico");
}

std::optional<ScanImageKind> ScanImageKindOf(std::string_view typeName) {
    if (typeName == "Icon") return ScanImageKind::Icon;
    if (typeName == "Cursor") return ScanImageKind::Cursor;
    if (typeName == "Bitmap") return ScanImageKind::Bitmap;
    if (typeName == "PNG") return ScanImageKind::Png;
    return std::nullopt;
}

int FormatCodeOf(ScanImageKind kind) {
    switch (kind) {
        case ScanImageKind::Icon:
            return FormatCode::Icon;
        case ScanImageKind::Cursor:
            return FormatCode::Cursor;
        case ScanImageKind::Bitmap:
            return FormatCode::Bitmap;
        case ScanImageKind::Png:
            return FormatCode::Png;
    }
    return FormatCode::None;
}

ScanRecord ScanFile(const std::string& path, bool digests, const ScanLimits& limits,
                    bool singleImages, const DigestHelpers& helpers) {
    ScanRecord record;
    record.path = path;
    record.kind = ScanKindOf(path);
    record.counts.png = record.counts.extractable = -1;  // as stats gives for a file it cannot read
    record.error = unreadableReason(path);
    if (!record.error.empty()) return record;
    try {
        if (record.kind == ScanKind::Module)
            scanModule(record, digests, limits, singleImages, helpers);
        else
            scanIconFile(record, digests, limits);
    } catch (const std::exception& e) {
        // Memory exhausted by one file: that file's record says so, the scan goes on.
        ScanRecord failed;
        failed.path = path;
        failed.kind = record.kind;
        failed.counts.png = failed.counts.extractable = -1;
        failed.error = e.what();
        return failed;
    }
    return record;
}

std::string PixelDigest(const Image& image) {
    // Decoded icon frames are 24-bit already; only a 1-bit one is copied to convert it.
    std::optional<Image> converted;
    if (image.format() != PixelFormat::Bgr24) {
        converted = image;
        converted->convertToBgr24();
    }
    const Image& rgb = converted ? *converted : image;
    Sha256 sha;
    const auto width = static_cast<std::size_t>(rgb.width());
    // Opaque rows keep the 255 of every fourth byte; a loop per case keeps the test of
    // the alpha plane out of the per-pixel work, which is a large part of a scan's time.
    std::vector<std::uint8_t> row(width * 4, 255);
    for (int y = 0; y < rgb.height(); ++y) {
        const std::uint8_t* bgr = rgb.row(y);
        std::uint8_t* rgba = row.data();
        if (rgb.hasAlpha()) {
            const std::uint8_t* alpha = rgb.alphaRow(y);
            for (std::size_t x = 0; x < width; ++x, bgr += 3, rgba += 4) {
                rgba[0] = bgr[2];
                rgba[1] = bgr[1];
                rgba[2] = bgr[0];
                rgba[3] = alpha[x];
            }
        } else {
            for (std::size_t x = 0; x < width; ++x, bgr += 3, rgba += 4) {
                rgba[0] = bgr[2];
                rgba[1] = bgr[1];
                rgba[2] = bgr[0];
            }
        }
        sha.update(row);
    }
    return HexText(sha.finish());
}

}  // namespace tess
