/*
 * Writes gallery cells a user picked to disk as .ico, .png or .bmp files, and also gives a cell's
 * PNG bytes or a hicolor icon set. SaveCells walks the chosen cells in order and builds each
 * output name from CellFileStem and one UniqueNames set shared by the whole save, so no two
 * outputs collide. Group icons and icon files saved as .ico go straight to IconInput; every other
 * cell first opens a GallerySourceFile and picks a per-format writer. No failure stops the loop:
 * each adds a line to the report's problems, and each written file adds its path to written.
 */
#include "gallery_save.h"

#include <exception>
#include <set>

#include "extraction/frame_choice.h"
#include "extraction/icon_export.h"
#include "gallerymodel/gallery_source.h"
#include "iconfile/icon_codec.h"
#include "imaging/format_codes.h"
#include "imaging/image_io.h"
#include "imaging/png_codec.h"
#include "imaging/resample.h"
#include "platform/error.h"
#include "platform/file_replacement.h"

namespace tess {
namespace {

constexpr std::size_t kMaxNamePart = 64;  // a text group name may be long
constexpr int kMaxIconSide = 256;

// Every byte outside letters, digits, '-', '_' and '.' becomes '_', so each byte of a multi-byte
// character gives its own '_'. An empty result or one starting with '.' gets a leading "_", so a
// part is never empty and never starts with a dot: "" gives "_", ".x" gives "_.x", "a b" gives
// "a_b".
std::string safeNamePart(const std::string& text) {
    std::string part;
    for (const char c : text) {
        // Stops after 64 output characters; the "_" prefix below can make the part one longer.
        if (part.size() == kMaxNamePart) break;
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        part += keep ? c : '_';
    }
    return part.empty() || part.front() == '.' ? "_" + part : part;
}

// Names made unique within one save: "x.png", then "x_2.png", "x_3.png", ...
class UniqueNames {
  public:
    // Tries the plain name first, then counts up from 2 until the set accepts one: three takes of
    // ("x", ".png") give x.png, x_2.png, x_3.png. A generated name also blocks a later stem that
    // spells it out.
    std::string take(const std::string& stem, const std::string& extension) {
        std::string name = stem + extension;
        for (int n = 2; !m_taken.insert(name).second; ++n)
            name = stem + "_" + std::to_string(n) + extension;
        return name;
    }

  private:
    // Every name handed out in this save, with the folder prefix, since SaveCells passes full-path
    // stems.
    std::set<std::string> m_taken;
};

// True colour with alpha when some pixel is not opaque; no resolution chunk.
TIOParamsVals trueColourParams() {
    TIOParamsVals params;
    params.samplesPerPixel = 4;
    params.bitsPerSample = 8;
    params.dpiX = params.dpiY = 0;
    return params;
}

// Takes the image by value so the conversion to 24-bit colour leaves the caller's copy alone. The
// format follows the path's extension, and a throw becomes one problem line instead of ending the
// save.
void writeImage(const std::string& path, Image image, GallerySaveReport& report) {
    image.convertToBgr24();
    try {
        saveToFile(path, FormatCode::ByExtension, image, trueColourParams());
        report.written.push_back(path);
    } catch (const std::exception& e) {
        report.problems.push_back(e.what());
    }
}

// IconInput reads the original file itself, so this path never opens a GallerySourceFile; any
// outcome other than Written contributes its message.
void saveIco(const GalleryFile& file, const GalleryCell& cell, const std::string& path,
             GallerySaveReport& report) {
    const IconExportResult result = IconInput(file.path, cell.group).writeIco(path);
    if (result.outcome == IconOutcome::Written)
        report.written.push_back(path);
    else
        report.problems.push_back(result.message);
}

// A single image as an icon file of one frame at the image's own size and depth.
void saveSingleIco(const GallerySourceFile& source, const GalleryCell& cell,
                   const std::string& path, GallerySaveReport& report) {
    const std::optional<DecodedSingle> single = SingleImage(source, cell.picture);
    if (!single) {
        report.problems.push_back("\"" + source.path() +
                                  "\": " + GalleryKindText(cell.picture.kind) + " " + cell.name +
                                  " does not decode");
        return;
    }
    // An icon frame holds at most 256 pixels a side (its directory stores each side in a
    // byte, 0 for 256): a larger image is scaled down to fit, keeping its proportions.
    std::optional<Image> fitted;
    // An image no larger than 256 on either side keeps its size, and the condition below leaves
    // fitted empty.
    const FittedSize fit = FitWithin(single->image.width(), single->image.height(), kMaxIconSide);
    if (fit.width != single->image.width() || fit.height != single->image.height()) {
        // The resample works on a 24-bit copy, so the decoded image stays unchanged. The frame
        // still takes its parameters, and so its depth, from the decoded image's params even when
        // resized.
        Image colour = single->image;
        colour.convertToBgr24();
        fitted = resample(colour, fit.width, fit.height);
    }
    // Both fitted and single outlive the write, so the pointers held by frame stay valid for it.
    const IconFrameSource frame{fitted ? &*fitted : &single->image, &single->params};
    try {
        WriteIconFile(path, std::span(&frame, 1));
        report.written.push_back(path);
    } catch (const std::exception& e) {
        report.problems.push_back(e.what());
    }
}

// Writes one PNG per directory entry, named after the entry: a 32x32 entry of bit count 32 becomes
// "stem_32x32_32bit.png". Two entries with equal size and depth get "_2". The name is taken before
// decoding, so a frame that fails still reserves its name.
void saveEveryFrame(const GallerySourceFile& source, const GalleryCell& cell,
                    const std::string& folderStem, UniqueNames& names, GallerySaveReport& report) {
    // The group may be gone if the file changed after the scan.
    const std::optional<IconFrames> icon = source.icon(cell.group);
    if (!icon) {
        report.problems.push_back("\"" + source.path() + "\": its icon " + cell.name +
                                  " is no longer there");
        return;
    }
    for (std::int32_t f = 0; f < static_cast<std::int32_t>(icon->entries().size()); ++f) {
        const IconFrameEntry& entry = icon->entries()[static_cast<std::size_t>(f)];
        const std::string path = names.take(folderStem + "_" + std::to_string(entry.width) + "x" +
                                                std::to_string(entry.height) + "_" +
                                                std::to_string(entry.bitCount) + "bit",
                                            ".png");
        Image image;
        const LoadResult loaded = icon->decode(f, image, kIconExportDecodeLimits);
        if (loaded != LoadResult::Loaded) {
            // Frames are counted from 1 in the message, while f starts at 0.
            report.problems.push_back("\"" + source.path() + "\": frame " + std::to_string(f + 1) +
                                      " of icon " + cell.name + " does not decode");
            continue;
        }
        writeImage(path, std::move(image), report);
    }
}

}  // namespace

// The file name loses only its last extension; a dot at position 0 is kept, so ".ico" is not
// emptied. For letters, the kind text is lower-cased and its spaces become '_', so "Bitmap" adds
// "_bitmap". Only module files add the cell's name.
std::string CellFileStem(const GalleryModel& model, const GalleryCell& cell) {
    const GalleryFile& file = model.files()[cell.file];
    std::string fileName = GalleryFileName(file.path);
    const std::size_t dot = fileName.find_last_of('.');
    if (dot != std::string::npos && dot > 0) fileName.resize(dot);
    std::string stem = safeNamePart(fileName);
    if (cell.picture.single()) {
        std::string kind = GalleryKindText(cell.picture.kind);
        for (char& c : kind) c = c == ' ' ? '_' : static_cast<char>(c | 0x20);  // ASCII lower
        stem += "_" + kind;
    }
    if (file.kind == ScanKind::Module) stem += "_" + safeNamePart(cell.name);
    return stem;
}

// The shared UniqueNames spans every cell of this call, so two cells from one file with one stem
// still get distinct names.
GallerySaveReport SaveCells(const GalleryModel& model, const std::vector<std::size_t>& cells,
                            const std::string& folder, GallerySaveFormat format) {
    GallerySaveReport report;
    UniqueNames names;
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    for (const std::size_t index : cells) {
        const GalleryCell& cell = model.cells().at(index);
        const GalleryFile& file = model.files()[cell.file];
        const std::string stem = prefix + CellFileStem(model, cell);
        // This test precedes opening the source, because saveIco reads the file through IconInput.
        if (format == GallerySaveFormat::Ico && !cell.picture.single()) {
            saveIco(file, cell, names.take(stem, ".ico"), report);
            continue;
        }
        const GallerySourceFile source(file);
        // A file that no longer reads gives one problem for this cell, and the save moves on to
        // the next cell.
        if (!source.reason().empty()) {
            report.problems.push_back("\"" + file.path + "\": " + source.reason());
            continue;
        }
        if (format == GallerySaveFormat::Ico) {
            saveSingleIco(source, cell, names.take(stem, ".ico"), report);
            continue;
        }
        // A single image is its own only frame.
        if (format == GallerySaveFormat::PngEveryFrame && !cell.picture.single()) {
            saveEveryFrame(source, cell, stem, names, report);
            continue;
        }
        // This point is reached for Png and Bmp, and for PngEveryFrame with a single image, which
        // has one frame.
        std::optional<Image> best = CellBestPicture(source, cell.picture);
        if (!best) {
            const std::string what =
                cell.picture.single() ? GalleryKindText(cell.picture.kind) : "icon";
            report.problems.push_back("\"" + file.path + "\": " + what + " " + cell.name +
                                      " does not decode");
            continue;
        }
        // Only Bmp writes .bmp; Png and PngEveryFrame both write .png.
        writeImage(names.take(stem, format == GallerySaveFormat::Bmp ? ".bmp" : ".png"),
                   std::move(*best), report);
    }
    return report;
}

// Any failure, whether decoding or encoding throws, gives an empty vector, so an empty result does
// not say which step failed.
std::vector<std::uint8_t> CellPngBytes(const GalleryModel& model, const GalleryCell& cell) {
    const GallerySourceFile source(model.files()[cell.file]);
    std::optional<Image> best = CellBestPicture(source, cell.picture);
    if (!best) return {};
    try {
        return encodePng(*best, trueColourParams());
    } catch (const std::exception&) {
        return {};
    }
}

// Single images are refused with a problem, since a hicolor set is built from an icon's frames.
// The written list is taken from result.files even when the outcome is not Written.
GallerySaveReport SaveCellHicolor(const GalleryModel& model, const GalleryCell& cell,
                                  const std::string& dir, const std::string& name) {
    if (cell.picture.single())
        return {
            {},
            {"\"" + model.files()[cell.file].path + "\": " + GalleryKindText(cell.picture.kind) +
             " " + cell.name + " is not an icon with frames; choose a group icon or an icon file"}};
    const IconExportResult result =
        IconInput(model.files()[cell.file].path, cell.group).writeHicolor(dir, name, {});
    GallerySaveReport report{result.files, {}};
    if (result.outcome != IconOutcome::Written) report.problems.push_back(result.message);
    return report;
}

}  // namespace tess
