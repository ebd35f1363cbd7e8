// Fuzzes the icon-file side of a scan and of `tessarine-cli icon`: the directory read by
// IconFrames::OfIconFile, the frame order, the frame decoded for a size (the first byte
// chooses it) and its pixel digest. The directory never lists more entries than the bytes
// hold, and every frame's bytes lie inside the file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "extraction/frame_choice.h"
#include "extraction/module_scan.h"
#include "fuzz_limits.h"

volatile std::size_t g_sink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int wanted = 1 + data[0] * 2;
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    const std::optional<tess::IconFrames> icon = tess::IconFrames::OfIconFile(file);
    if (!icon) return 0;
    if (file.size() < 6 || icon->entries().size() > (file.size() - 6) / 16) __builtin_trap();
    for (std::size_t f = 0; f < icon->entries().size(); ++f) {
        const std::span<const std::uint8_t> bytes = icon->frameBytes(static_cast<std::int32_t>(f));
        if (!bytes.empty() && (bytes.data() < file.data() || bytes.data() + bytes.size() > file.data() + file.size()))
            __builtin_trap();
    }
    if (tess::FrameOrderForSize(icon->entries(), wanted).size() != icon->entries().size()) __builtin_trap();
    const tess::ChosenFrame chosen = tess::DecodeFrameForSize(*icon, wanted, tess::fuzz::smallLimits());
    if (chosen.image) g_sink = g_sink + tess::PixelDigest(*chosen.image).size();
    return 0;
}
