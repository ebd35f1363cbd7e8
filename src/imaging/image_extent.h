// The pixel count an image's header declares, read before anything is decoded, so that a
// run can pay for a decode and hold its memory first.
//
// Trust: the bytes are untrusted; only the fixed header fields are read, bounds-checked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tess {

struct DeclaredExtent {
    std::uint64_t width = 0;
    std::uint64_t height = 0;  // the magnitude: rows may run top-down
    bool png = false;
    std::uint64_t pixels() const { return width * height; }  // both below 2^32
};

// Width and height as declared by a PNG stream's IHDR, or by the information header of a
// DIB (a bitmap, icon or cursor image: an icon's DIB height counts its mask rows too).
// With `cursorHotspot` the DIB follows a 4-byte hotspot. Nothing when the header is
// neither.
std::optional<DeclaredExtent> DeclaredExtentOf(std::span<const std::uint8_t> bytes,
                                               bool cursorHotspot = false);

}  // namespace tess
