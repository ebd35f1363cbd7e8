#include "gallery_source.h"

#include <exception>

#include "extraction/extraction_engine.h"
#include "extraction/frame_choice.h"
#include "extraction/icon_export.h"
#include "extraction/module_scan.h"
#include "imaging/resample.h"
#include "platform/file_queries.h"
#include "resources/module_resources.h"

namespace tess {
namespace {

// Larger than any frame side, so FrameOrderForSize puts the largest frame first.
constexpr int kLargestSize = 0x10000;

}  // namespace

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
        m_module.reset();
        m_reason = "not a valid module (no readable PE resource data)";
    }
}

GallerySourceFile::~GallerySourceFile() = default;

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
    if (!icon || icon->entries().empty()) return std::nullopt;
    return FittedFrameForSize(*icon, size, kIconExportDecodeLimits).image;
}

std::optional<Image> GalleryPictureSource::picture(const GalleryFile& file, int group, int size) {
    auto open = m_open.begin();
    while (open != m_open.end() && (*open)->path() != file.path) ++open;
    if (open == m_open.end()) {
        m_open.push_front(std::make_unique<GallerySourceFile>(file));
        if (m_open.size() > kOpenFiles) m_open.pop_back();
    } else {
        m_open.splice(m_open.begin(), m_open, open);
    }
    try {
        return GroupPicture(*m_open.front(), group, size);
    } catch (const std::exception&) {
        return std::nullopt;  // memory exhausted by one picture: that cell stays empty
    }
}

}  // namespace tess
