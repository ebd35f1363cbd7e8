/*
 * Reopens a scanned file to produce its pictures. GallerySourceFile reads an icon file's bytes up
 * to a cap, or builds a module resource reader, and records a reason string when neither works.
 * icon() turns a group number into frames, GroupPicture picks the frame serving a size, and
 * SingleImage decodes one image resource of a module. CellPicture chooses between these and scales
 * down, and GalleryPictureSource keeps recent files open for drawing.
 */
#include "gallery_source.h"

#include <exception>

#include "extraction/extraction_engine.h"
#include "extraction/frame_choice.h"
#include "extraction/icon_export.h"
#include "extraction/module_scan.h"
#include "imaging/image_io.h"
#include "imaging/resample.h"
#include "platform/file_queries.h"
#include "resources/module_resources.h"

namespace tess {
namespace {

// Larger than any frame side, so FrameOrderForSize puts the largest frame first.
constexpr int kLargestSize = 0x10000;

}  // namespace

// Construction never throws for an unreadable file: it stores a reason, and icon() then gives
// nothing.
GallerySourceFile::GallerySourceFile(const GalleryFile& file) : m_path(file.path) {
    if (file.kind == ScanKind::Icon) {
        FileReadResult read = readWholeFile(file.path, kMaxScanIconFileBytes);
        if (!read.ok) {
            m_reason = systemErrorText(read.errorCode);
            return;
        }
        m_iconFileBytes = std::move(read.bytes);
        return;
    }
    m_module = std::make_unique<TIEModuleResources>(file.path);
    if (!m_module->IsValid()) {
        // With the reader dropped, module() returns null and icon() takes the icon-file branch,
        // which finds no bytes.
        m_module.reset();
        m_reason = "not a valid module (no readable PE resource data)";
    }
}

GallerySourceFile::~GallerySourceFile() = default;

// group counts from 0 while module groups are numbered from 1, so group 0 asks GroupIconByNumber
// for 1. An icon file has only group 0.
std::optional<IconFrames> GallerySourceFile::icon(int group) const {
    if (m_module) {
        const std::optional<GroupIconRef> ref = GroupIconByNumber(*m_module, group + 1);
        if (!ref) return std::nullopt;
        return IconFrames::OfGroup(*m_module, *ref);
    }
    if (group != 0 || m_iconFileBytes.empty()) return std::nullopt;
    return IconFrames::OfIconFile(m_iconFileBytes);
}

std::optional<Image> GroupBestFrame(const GallerySourceFile& file, int group) {
    return GroupPicture(file, group, kLargestSize);
}

std::optional<Image> GroupPicture(const GallerySourceFile& file, int group, int size) {
    const std::optional<IconFrames> icon = file.icon(group);
    // An empty directory gives no picture, so no frame choice is ever asked of zero frames.
    if (!icon || icon->entries().empty()) return std::nullopt;
    return FittedFrameForSize(*icon, size, kIconExportDecodeLimits).image;
}

std::optional<DecodedSingle> SingleImage(const GallerySourceFile& file,
                                         const GalleryPictureRef& picture) {
    const TIEModuleResources* module = file.module();
    // Every index is checked against the module as it is now, since the file may have changed
    // since the scan.
    if (module == nullptr || !picture.single() || picture.type < 0 ||
        picture.type >= module->TypeCount() || picture.index < 0 ||
        picture.index >= module->NameCount(picture.type))
        return std::nullopt;
    const std::optional<ScanImageKind> kind = ScanImageKindOf(module->TypeName(picture.type));
    if (!kind) return std::nullopt;
    std::int32_t size = 0;
    const std::uint8_t* data = module->ResourceData(picture.type, picture.index, size);
    if (data == nullptr || size <= 0) return std::nullopt;
    DecodedSingle decoded;
    // isResource marks the bytes as a raw resource rather than a file with a header.
    decoded.params.isResource = true;
    decoded.params.decodeLimits = kIconExportDecodeLimits;
    if (loadFromMemory(data, static_cast<std::size_t>(size), FormatCodeOf(*kind), decoded.image,
                       decoded.params) != LoadResult::Loaded)
        return std::nullopt;
    return decoded;
}

std::optional<Image> CellPicture(const GallerySourceFile& file, const GalleryPictureRef& picture,
                                 int size) {
    if (!picture.single()) return GroupPicture(file, picture.group, size);
    std::optional<DecodedSingle> decoded = SingleImage(file, picture);
    if (!decoded) return std::nullopt;
    Image image = std::move(decoded->image);
    // Conversion comes before fitting, so both the unscaled and the resampled results are 24-bit
    // colour.
    image.convertToBgr24();
    const FittedSize fit = FitWithin(image.width(), image.height(), size);
    if (fit.width == image.width() && fit.height == image.height()) return image;
    return resample(image, fit.width, fit.height);
}

std::optional<Image> CellBestPicture(const GallerySourceFile& file,
                                     const GalleryPictureRef& picture) {
    return CellPicture(file, picture, kLargestSize);
}

// The cache is a move-to-front list keyed by path, holding at most 4 files. After opening A, B, C
// and D, opening E puts it first and drops A; a later hit on C moves it to the front without
// reopening. A file that failed to open is cached with its reason as well.
std::optional<Image> GalleryPictureSource::picture(const GalleryFile& file,
                                                   const GalleryPictureRef& picture, int size) {
    auto open = m_open.begin();
    while (open != m_open.end() && (*open)->path() != file.path) ++open;
    if (open == m_open.end()) {
        m_open.push_front(std::make_unique<GallerySourceFile>(file));
        if (m_open.size() > kOpenFiles) m_open.pop_back();
    } else {
        m_open.splice(m_open.begin(), m_open, open);
    }
    try {
        // A throw while decoding one picture leaves only that cell empty; the file stays in the
        // cache.
        return CellPicture(*m_open.front(), picture, size);
    } catch (const std::exception&) {
        return std::nullopt;  // memory exhausted by one picture: that cell stays empty
    }
}

}  // namespace tess
