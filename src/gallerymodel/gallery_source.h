// The files of a gallery opened again to draw or save their pictures.
//
// Trust: the file is untrusted and may have changed since the scan. A module is read
// through TIEModuleResources, an icon file through IconFrames over at most
// kMaxScanIconFileBytes; every frame is decoded within kIconExportDecodeLimits. A group
// that is no longer there, or a frame that no longer decodes, gives no picture.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extraction/icon_frames.h"
#include "gallerymodel/gallery_model.h"

namespace tess {

class TIEModuleResources;

class GallerySourceFile {
  public:
    explicit GallerySourceFile(const GalleryFile& file);
    ~GallerySourceFile();
    GallerySourceFile(const GallerySourceFile&) = delete;
    GallerySourceFile& operator=(const GallerySourceFile&) = delete;

    const std::string& path() const { return m_path; }
    // Why the file cannot be read ("" when it can).
    const std::string& reason() const { return m_reason; }
    // The frames of the group icon at `group` in the scan's order, or nothing.
    std::optional<IconFrames> icon(int group) const;
    // The module's reader; null for an icon file or a file that did not open.
    const TIEModuleResources* module() const { return m_module.get(); }
    // An icon file's bytes; empty for a module.
    Bytes iconFileBytes() const { return m_iconFileBytes; }

  private:
    std::string m_path;
    std::string m_reason;
    std::unique_ptr<TIEModuleResources> m_module;
    std::vector<std::uint8_t> m_iconFileBytes;
};

// A single image resource of a module decoded within kIconExportDecodeLimits, with the
// parameters its decoding set (its depth, for an .ico of one frame); nothing when the
// resource is no longer there, is of another kind now, or does not decode.
struct DecodedSingle {
    Image image;
    TIOParamsVals params;
};
std::optional<DecodedSingle> SingleImage(const GallerySourceFile& file,
                                         const GalleryPictureRef& picture);

// A cell's picture fitted to `size` x `size` (scaled down, never up), as 24-bit colour with
// alpha: GroupPicture for a group icon or icon file, the single image otherwise.
std::optional<Image> CellPicture(const GallerySourceFile& file, const GalleryPictureRef& picture,
                                 int size);
// A cell's picture unscaled: the largest frame that decodes, or the single image.
std::optional<Image> CellBestPicture(const GallerySourceFile& file,
                                     const GalleryPictureRef& picture);

// The picture of a group at `size`: the frame serving that size (the thumbnailer's
// choice), scaled down to fit `size` x `size`, never up, as 24-bit colour with alpha.
std::optional<Image> GroupPicture(const GallerySourceFile& file, int group, int size);
// The largest frame that decodes, unscaled.
std::optional<Image> GroupBestFrame(const GallerySourceFile& file, int group);

// Draws cells for one thread: keeps the last few files open, since neighbouring cells
// mostly come from one file.
class GalleryPictureSource {
  public:
    std::optional<Image> picture(const GalleryFile& file, const GalleryPictureRef& picture,
                                 int size);

  private:
    static constexpr std::size_t kOpenFiles = 4;
    std::list<std::unique_ptr<GallerySourceFile>> m_open;  // most recent first
};

}  // namespace tess
