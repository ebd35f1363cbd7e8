// The frames of one icon, wherever it is stored: a group icon of a module (its directory in
// the resource section, each frame a raw icon resource) or an icon file (its directory at
// the start of the file, each frame at an offset in it).
//
// Trust: the icon file is untrusted; its directory is read through bounds checks, at most
// one entry per 16 bytes of the file, so a header that claims more frames than the file
// holds lists only those present. A frame whose bytes lie outside the file keeps its
// entry and fails to decode.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "extraction/extraction_engine.h"
#include "imaging/image.h"
#include "imaging/io_params.h"
#include "imaging/load_result.h"
#include "platform/byte_reader.h"

namespace tess {

class TIEModuleResources;

// One frame as its directory entry describes it (0 in an icon directory means 256).
struct IconFrameEntry {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    bool png = false;  // the frame's bytes are a PNG stream
};

class IconFrames {
  public:
    // The frames of a group icon of `reader`, which must outlive the result.
    static IconFrames OfGroup(const TIEModuleResources& reader, GroupIconRef group);
    // The frames of an icon file's bytes, which must outlive the result; nothing when the
    // bytes do not start with an icon file header (reserved 0, type 1).
    static std::optional<IconFrames> OfIconFile(Bytes fileBytes);

    const std::vector<IconFrameEntry>& entries() const { return m_entries; }
    // The stored bytes of a frame (empty when they are missing).
    Bytes frameBytes(std::int32_t frame) const;
    // Decodes one frame within `limits`.
    LoadResult decode(std::int32_t frame, Image& image, const DecodeLimits& limits) const;

  private:
    IconFrames() = default;
    std::vector<IconFrameEntry> m_entries;
    std::vector<Bytes> m_frames;
    Bytes m_file;  // the whole icon file; empty for a group icon
};

}  // namespace tess
