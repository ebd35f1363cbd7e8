/*
 * Opens a module's group icon or an icon file for export, then writes it as one PNG, an .ico file
 * or a hicolor tree. The constructor picks the source by ScanKindOf, and on any failure it leaves
 * m_icon empty and records m_reason. Every writer checks m_icon first and reports NoIcon with that
 * reason. writePng gets its frame from FittedFrameForSize and pays from the one RunBudget made at
 * construction, so the many writePng calls of writeHicolor share one budget. Every output goes
 * through replaceFile.
 */
#include "extraction/icon_export.h"

#include <algorithm>
#include <exception>

#include "extraction/extraction_engine.h"
#include "extraction/frame_choice.h"
#include "extraction/module_scan.h"
#include "imaging/png_codec.h"
#include "imaging/resample.h"
#include "platform/error.h"
#include "platform/file_queries.h"
#include "platform/file_replacement.h"
#include "resources/module_resources.h"

namespace tess {
namespace {

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

IconExportResult noIcon(const std::string& message) {
    return {IconOutcome::NoIcon, message, {}};
}

IconExportResult writeFailure(const std::string& path, int error) {
    return {IconOutcome::WriteFailed,
            "Cannot write file " + quoted(path) + ". " + systemErrorText(error),
            {}};
}

// Writes `bytes` to `path` by replacement: 0 or the errno of the failed step.
int replaceFile(const std::string& path, Bytes bytes) {
    // Steps run in order create, write, commit; the first nonzero errno ends the sequence,
    // otherwise commit's result is returned.
    FileReplacement file(path, Durability::Flushed);
    if (const int error = file.createError()) return error;
    if (const int error = file.write(bytes)) return error;
    return file.commit();
}

// Only the decode limit is set; every other RunLimits field keeps its default.
RunLimits exportLimits() {
    RunLimits limits;
    limits.decode = kIconExportDecodeLimits;
    return limits;
}

}  // namespace

// The budget is sized from the file's length, and a negative FileSizeOf result counts as 0 bytes.
IconInput::IconInput(const std::string& path, int group)
    : m_path(path),
      m_group(group),
      m_budget(std::make_unique<RunBudget>(
          exportLimits(), static_cast<std::uint64_t>(std::max<std::int64_t>(FileSizeOf(path), 0)))) {
    if (ScanKindOf(path) == ScanKind::Icon) {
        if (group != 0) {
            m_reason = "an icon file holds one icon";
            return;
        }
        // The bytes are moved into the member before OfIconFile runs, because the frames keep
        // spans into them and those spans must outlive the IconFrames.
        FileReadResult file = readWholeFile(path, kMaxScanIconFileBytes);
        if (!file.ok) {
            m_reason = systemErrorText(file.errorCode);
            return;
        }
        m_iconFileBytes = std::move(file.bytes);
        m_icon = IconFrames::OfIconFile(m_iconFileBytes);
        // An icon file with no entries is treated like no icon, so no writer ever sees an empty
        // frame list.
        if (!m_icon || m_icon->entries().empty()) {
            m_icon.reset();
            m_reason = "not a valid icon file";
        }
        return;
    }
    // The reader is kept as a member because OfGroup's frames point into its data and writeIco
    // reads the group through it again.
    m_reader = std::make_unique<TIEModuleResources>(path);
    if (!m_reader->IsValid()) {
        m_reason = "not a valid module (no readable PE resource data)";
        return;
    }
    // `group` counts from 0 and GroupIconByNumber counts from 1, so group 0, the application icon,
    // is number 1.
    const std::optional<GroupIconRef> ref = GroupIconByNumber(*m_reader, group + 1);
    if (!ref) {
        m_reason = "no group icon";
        return;
    }
    m_icon = IconFrames::OfGroup(*m_reader, *ref);
    if (m_icon->entries().empty()) {
        m_icon.reset();
        m_reason = "its group icon has no frames";
    }
}

IconInput::~IconInput() = default;

IconExportResult IconInput::writePng(int size, const std::string& outputPath) const {
    if (!m_icon) return noIcon(quoted(m_path) + ": " + m_reason);
    FittedFrame fitted = FittedFrameForSize(*m_icon, size, kIconExportDecodeLimits, m_budget.get());
    if (!fitted.image)
        return noIcon(quoted(m_path) + ": its icon does not decode: " + fitted.reason);
    const Image& image = *fitted.image;
    TIOParamsVals params;
    params.samplesPerPixel = 4;  // true colour, with alpha when some pixel is not opaque
    params.bitsPerSample = 8;
    params.dpiX = params.dpiY = 0;  // no resolution chunk
    std::vector<std::uint8_t> png;
    // An encoder exception becomes a NoIcon result with its message, and nothing is written.
    try {
        png = encodePng(image, params);
    } catch (const std::exception& e) {
        return noIcon(quoted(m_path) + ": " + e.what());
    }
    if (const int error = replaceFile(outputPath, png)) return writeFailure(outputPath, error);
    return {IconOutcome::Written, "", {outputPath}};
}

IconExportResult IconInput::writeIco(const std::string& outputPath) const {
    if (!m_icon) return noIcon(quoted(m_path) + ": " + m_reason);
    // Only an icon file has these bytes, and they are written unchanged with every frame.
    if (!m_iconFileBytes.empty()) {
        if (const int error = replaceFile(outputPath, m_iconFileBytes))
            return writeFailure(outputPath, error);
        return {IconOutcome::Written, "", {outputPath}};
    }
    // This is reached only for a module. m_icon is set only after the constructor's lookup of this
    // same group succeeded.
    const ExtractionReport report =
        SaveGroupIcon(*m_reader, *GroupIconByNumber(*m_reader, m_group + 1), outputPath, *m_budget);
    if (!report.error.empty()) return {IconOutcome::WriteFailed, report.error, {}};
    // No error and no file written means that no frame of the group decoded.
    if (report.filesWritten == 0) return noIcon(quoted(m_path) + ": no frame of its icon decodes");
    return {IconOutcome::Written, "", {outputPath}};
}

IconExportResult IconInput::writeHicolor(const std::string& dir, const std::string& name,
                                         std::vector<int> sizes) const {
    if (!m_icon) return noIcon(quoted(m_path) + ": " + m_reason);
    // Default sizes depend on the largest frame's longer side. For example, a 48-pixel largest
    // frame gives 16, 24, 32 and 48.
    if (sizes.empty()) sizes = DefaultHicolorSizes(LargestFrameOf(m_icon->entries()).side);
    IconExportResult result{IconOutcome::Written, "", {}};
    for (const int size : sizes) {
        const std::string folder =
            dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        // A folder that cannot be created stops the tree, and the result still lists the PNGs
        // written before it.
        if (!createFolders(folder))
            return {IconOutcome::WriteFailed, "Cannot create folder " + quoted(folder) + ".",
                    result.files};
        IconExportResult one = writePng(size, folder + "/" + name + ".png");
        if (one.outcome != IconOutcome::Written) {
            // The earlier sizes' files are put ahead of the failed call's, so the result names
            // every file already written.
            one.files.insert(one.files.begin(), result.files.begin(), result.files.end());
            return one;
        }
        result.files.push_back(one.files.front());
    }
    return result;
}

// The sizes are those of kHicolorSizes no larger than `largestSide`. For example, 100 gives 16,
// 24, 32, 48 and 64, and 10 gives only 16.
std::vector<int> DefaultHicolorSizes(int largestSide) {
    std::vector<int> sizes;
    for (const int size : kHicolorSizes)
        if (size <= largestSide) sizes.push_back(size);
    if (sizes.empty()) sizes.push_back(kHicolorSizes[0]);
    return sizes;
}

}  // namespace tess
