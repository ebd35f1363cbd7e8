// Writing a program's icon for a desktop: one PNG at a size, the icon as an .ico file with
// every frame, or a hicolor theme tree (DIR/NxN/apps/NAME.png) for a desktop entry's
// Icon=NAME. The icon is a module's application icon (its first group icon) or an icon
// file's frames; the frame for each size is the thumbnailer's choice (DecodeFrameForSize),
// scaled down, never up. Every file is written by replacement.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extraction/icon_frames.h"
#include "extraction/run_budget.h"
#include "imaging/io_params.h"

namespace tess {

class TIEModuleResources;

// The sizes a hicolor tree gets when none are asked for, up to the largest frame.
inline constexpr int kHicolorSizes[] = {16, 24, 32, 48, 64, 128, 256};
inline constexpr int kDefaultIconPngSize = 256;
// A frame of at most 2048 x 2048 pixels or 64 MiB of decoding memory.
inline constexpr DecodeLimits kIconExportDecodeLimits{std::uint64_t{1} << 22,
                                                      std::uint64_t{64} << 20};

enum class IconOutcome {
    Written,     // every file is in place
    NoIcon,      // no icon, or none of its frames decodes: nothing written
    WriteFailed  // an output could not be written (files written before it stay)
};

struct IconExportResult {
    IconOutcome outcome = IconOutcome::NoIcon;
    std::string message;  // one line when not Written
    std::vector<std::string> files;
};

// The icon of a module or an icon file (by its ".ico" extension), opened for export.
class IconInput {
  public:
    // Never raises for a bad file: icon() is then empty and reason() says why. `group` is
    // the index of the group icon in the scan's order (GroupIconByNumber(group + 1)); the
    // default is the application icon. An icon file has only group 0.
    explicit IconInput(const std::string& path, int group = 0);
    ~IconInput();
    IconInput(const IconInput&) = delete;
    IconInput& operator=(const IconInput&) = delete;

    const std::optional<IconFrames>& icon() const { return m_icon; }
    const std::string& reason() const { return m_reason; }

    // The PNG of the frame serving `size`, scaled down to fit it.
    IconExportResult writePng(int size, const std::string& outputPath) const;
    // The icon as an .ico file with every frame: a module's group as save-group-icon
    // writes it, an icon file's bytes as they are.
    IconExportResult writeIco(const std::string& outputPath) const;
    // DIR/NxN/apps/NAME.png for each size of `sizes`, or when empty for each of
    // kHicolorSizes up to the largest frame (the smallest of them when every frame is
    // smaller). Folders are created as needed.
    IconExportResult writeHicolor(const std::string& dir, const std::string& name,
                                  std::vector<int> sizes) const;

  private:
    std::string m_path;
    int m_group = 0;
    std::unique_ptr<TIEModuleResources> m_reader;
    std::vector<std::uint8_t> m_iconFileBytes;
    std::optional<IconFrames> m_icon;
    std::string m_reason;
    // The decode work and output of every write of this input, one run however many sizes
    // are written: a directory naming one frame that does not decode from thousands of
    // entries is tried once per span.
    std::unique_ptr<RunBudget> m_budget;
};

// The hicolor sizes for an icon whose largest frame has `largestSide`: those of
// kHicolorSizes up to it, at least the smallest.
std::vector<int> DefaultHicolorSizes(int largestSide);

}  // namespace tess
