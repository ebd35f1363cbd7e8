#include "extraction/extraction_engine.h"

#include <cerrno>
#include <limits>
#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "extraction/name_routines.h"
#include "extraction/resource_tree_model.h"
#include "iconfile/icon_codec.h"
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "imaging/io_params.h"
#include "platform/error.h"
#include "platform/file_queries.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "resources/module_resources.h"

namespace tess {

namespace {

constexpr std::string_view kBitmapType = "Bitmap";
constexpr std::string_view kPngType = "PNG";
constexpr std::string_view kIconType = "Icon";
constexpr std::string_view kGroupIconType = "GroupIcon";

// One decoded image with the parameters its decoding set.
struct Decoded {
    Image image;
    TIOParamsVals params;
};

// Decodes raw resource bytes with `formatCode`. Returns the reason when there is no
// image: the bytes are missing, or they do not decode.
std::optional<std::string> decodeResource(const std::uint8_t* data, std::int32_t size,
                                          int formatCode, const DecodeLimits& limits, Decoded& out) {
    if (data == nullptr || size <= 0) return std::string("no data");
    out.params = TIOParamsVals{};
    out.params.isResource = true;
    out.params.decodeLimits = limits;
    const LoadResult result =
        loadFromMemory(data, static_cast<std::size_t>(size), formatCode, out.image, out.params);
    if (result != LoadResult::Loaded) return loadResultText(result);
    return std::nullopt;
}

std::string depthTextOf(const Decoded& d) {
    return ColorDepthText(d.params.samplesPerPixel, d.params.bitsPerSample);
}

void ensureFolder(const std::string& folder) {
    if (folderExists(folder)) return;
    if (!createFolders(folder)) {
        const int error = errno;
        throw Error("Cannot create folder \"" + withoutTrailingSeparator(folder) + "\". " +
                    systemErrorText(error));
    }
}

std::int32_t namesOfType(const TIEModuleResources& reader, std::string_view typeName) {
    std::int64_t total = 0;
    for (std::int32_t t = 0; t < reader.TypeCount(); ++t)
        if (reader.TypeName(t) == typeName) total += reader.NameCount(t);
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

// Counts `pixels` more against the run's output bound; raises, before `file` is written,
// when they would pass it.
void claimOutput(std::atomic<std::uint64_t>& used, std::uint64_t pixels, const ExtractionLimits& limits,
                 const std::string& file) {
    const std::uint64_t before = used.fetch_add(pixels);
    if (before + pixels > limits.maxOutputPixels)
        throw Error("Extraction stopped before \"" + file + "\": the images of this module add up to more than " +
                    std::to_string(limits.maxOutputPixels >> 20) +
                    " megapixels, more than any real module holds; it looks made to fill the disk.");
}

std::uint64_t pixelsOf(const Image& image) {
    return static_cast<std::uint64_t>(image.width()) * static_cast<std::uint64_t>(image.height());
}

// The frames of one group icon, decoded in order. Frames that do not decode are left out
// and listed in `skipped`.
std::vector<Decoded> decodeGroup(const TIEModuleResources& reader, GroupIconRef group, int number,
                                 const ExtractionLimits& limits, std::atomic<std::uint64_t>& used,
                                 const std::string& file, std::vector<SkippedItem>& skipped) {
    std::vector<Decoded> frames;
    const std::int32_t count = reader.FrameCount(group.type, group.name);
    std::uint64_t groupPixels = 0;
    for (std::int32_t f = 0; f < count; ++f) {
        std::int32_t size = 0;
        const std::uint8_t* data = reader.FrameData(group.type, group.name, f, size);
        Decoded frame;
        if (auto reason = decodeResource(data, size, FormatCode::Icon, limits.decode, frame)) {
            skipped.push_back({std::string(kGroupIconType) + " " + std::to_string(number) +
                                   " frame " + std::to_string(f + 1),
                               *reason});
            continue;
        }
        // Counted as they are decoded, so that a group naming one frame thousands of times
        // is stopped before its copies fill the memory.
        groupPixels += pixelsOf(frame.image);
        if (groupPixels > limits.maxGroupPixels)
            throw Error("Extraction stopped before \"" + file + "\": its frames add up to more than " +
                        std::to_string(limits.maxGroupPixels >> 20) +
                        " megapixels, more than any real group icon holds.");
        claimOutput(used, pixelsOf(frame.image), limits, file);
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Writes decoded frames as one icon file; false (and a skipped entry) when there is none.
bool writeGroup(const std::vector<Decoded>& frames, const std::string& fileName, int number,
                std::vector<SkippedItem>& skipped) {
    if (frames.empty()) {
        // An icon file without images opens nowhere; a group whose frames are all missing
        // or corrupt is reported rather than written empty.
        skipped.push_back(
            {std::string(kGroupIconType) + " " + std::to_string(number), "no frame decodes"});
        return false;
    }
    std::vector<IconFrameSource> sources;
    sources.reserve(frames.size());
    for (const Decoded& frame : frames) sources.push_back({&frame.image, &frame.params});
    WriteIconFile(fileName, sources);
    return true;
}

// What one item of a type (a resource, or a group icon) came to.
struct ItemOutcome {
    std::string file;    // empty when nothing was written
    std::string folder;  // the folder shown for the file
    std::vector<SkippedItem> skipped;
};

// One run of a batch command over an open reader. Items of a type may be worked on by
// several threads at once (each decodes and writes its own file); outcomes are reported
// to the callbacks one at a time and listed in the report in item order.
class Run {
  public:
    Run(const TIEModuleResources& reader, std::string root, ModuleOutputNames names,
        const ExtractionCallbacks& callbacks, ExtractionReport& report, int workers,
        const ExtractionLimits& limits)
        : m_reader(reader),
          m_root(std::move(root)),
          m_names(std::move(names)),
          m_callbacks(callbacks),
          m_report(report),
          m_workers(std::max(workers, 1)),
          m_limits(limits) {}

    void typeFinished() {
        if (m_callbacks.typeFinished) m_callbacks.typeFinished();
    }

    // Bitmaps, PNG images and icons: one file per resource of type `t`.
    void singles(std::int32_t t, const std::string& typeName) {
        const bool icon = typeName == kIconType;
        const bool png = typeName == kPngType;
        const int code = icon ? FormatCode::Icon : png ? FormatCode::Png : FormatCode::Bitmap;
        const std::string extension = icon ? ".ico" : png ? ".png" : ".bmp";
        const ExtractedItem item = icon  ? ExtractedItem::Icon
                                   : png ? ExtractedItem::Png
                                         : ExtractedItem::Bitmap;
        const std::string moduleFolder =
            CategoryFolder(m_root, icon ? "ICONS" : png ? "PNG" : "BMP", m_names.moduleFolder);
        const int base = claimNumbers(typeName, m_reader.NameCount(t));
        forEachItem(t, item, [&](std::int32_t i) {
            ItemOutcome outcome;
            const int number = base + i + 1;
            std::int32_t size = 0;
            const std::uint8_t* data = m_reader.ResourceData(t, i, size);
            Decoded decoded;
            if (auto reason = decodeResource(data, size, code, m_limits.decode, decoded)) {
                outcome.skipped.push_back({typeName + " " + std::to_string(number), *reason});
                return outcome;
            }
            const int w = decoded.image.width(), h = decoded.image.height();
            outcome.folder = moduleFolder;
            if (icon) outcome.folder += std::to_string(w) + "x" + std::to_string(h) + "/";
            ensureFolder(outcome.folder);
            outcome.file = outcome.folder + SingleImageFileName(m_names.baseName, w, h,
                                                                depthTextOf(decoded), number,
                                                                extension);
            if (icon) {
                // One frame of the icon's own size and depth (kept at 32 bits when
                // partly transparent pixels need it).
                decoded.params.icoSizes.fill(IconSize{});
                decoded.params.icoBitCounts.fill(0);
                decoded.params.icoSizes[0] = IconSize{w, h};
                decoded.params.icoBitCounts[0] = IconBitCountOf(decoded.image, decoded.params);
            }
            claimOutput(m_pixelsWritten, pixelsOf(decoded.image), m_limits, outcome.file);
            saveToFile(outcome.file, FormatCode::ByExtension, decoded.image, decoded.params);
            return outcome;
        });
    }

    void groupIcons(std::int32_t t) {
        const std::string folder = CategoryFolder(m_root, "GROUPICONS", m_names.moduleFolder);
        const int base = claimNumbers(std::string(kGroupIconType), m_reader.NameCount(t));
        forEachItem(t, ExtractedItem::GroupIcon, [&](std::int32_t i) {
            ItemOutcome outcome;
            const int number = base + i + 1;
            const std::string file = folder + GroupIconFileName(m_names.baseName, number);
            const std::vector<Decoded> frames =
                decodeGroup(m_reader, {t, i}, number, m_limits, m_pixelsWritten, file, outcome.skipped);
            if (writeGroup(frames, file, number, outcome.skipped)) {
                outcome.file = file;
                outcome.folder = folder;
            }
            return outcome;
        });
    }

  private:
    // Numbers run on over a second type of the same name, so its files cannot replace
    // the first one's. Returns the count of numbers taken before.
    int claimNumbers(const std::string& typeName, std::int32_t names) {
        int& numbered = m_numbered[typeName];
        const int base = numbered;
        numbered += names;
        return base;
    }

    bool stopNow() {
        if (m_callbacks.stopRequested && m_callbacks.stopRequested()) m_report.stopped = true;
        return m_report.stopped;
    }

    void report(const ItemOutcome& outcome, ExtractedItem item) {
        if (outcome.file.empty()) {
            if (m_callbacks.itemSkipped) m_callbacks.itemSkipped();
            return;
        }
        ++m_report.filesWritten;
        if (m_callbacks.fileWritten) m_callbacks.fileWritten(outcome.file, outcome.folder, item);
    }

    void record(std::vector<ItemOutcome>& outcomes) {
        for (ItemOutcome& o : outcomes) {
            if (!o.file.empty()) m_report.files.push_back(std::move(o.file));
            for (SkippedItem& s : o.skipped) m_report.skipped.push_back(std::move(s));
        }
    }

    // Runs `work` for every name of type `t`, on m_workers threads. Stops before the next
    // item when a stop is requested or an item raised; the first error is raised again
    // once every started item has finished, after the finished ones are recorded.
    template <typename Work>
    void forEachItem(std::int32_t t, ExtractedItem item, Work work) {
        const std::int32_t names = m_reader.NameCount(t);
        std::vector<ItemOutcome> outcomes(static_cast<std::size_t>(std::max(names, 0)));
        if (m_workers == 1 || names < 2) {
            try {
                for (std::int32_t i = 0; i < names && !stopNow(); ++i) {
                    outcomes[static_cast<std::size_t>(i)] = work(i);
                    report(outcomes[static_cast<std::size_t>(i)], item);
                }
            } catch (...) {
                record(outcomes);
                throw;
            }
            record(outcomes);
            return;
        }
        std::mutex mutex;  // guards the callbacks, the report and `failure`
        std::exception_ptr failure;
        std::atomic<std::int32_t> next{0};
        auto worker = [&] {
            for (;;) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (failure || stopNow()) return;
                }
                const std::int32_t i = next++;
                if (i >= names) return;
                try {
                    ItemOutcome outcome = work(i);
                    std::lock_guard<std::mutex> lock(mutex);
                    report(outcome, item);
                    outcomes[static_cast<std::size_t>(i)] = std::move(outcome);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (!failure) failure = std::current_exception();
                }
            }
        };
        std::vector<std::thread> threads;
        const int count = std::min<int>(m_workers, names);
        for (int k = 1; k < count; ++k) threads.emplace_back(worker);
        worker();
        for (std::thread& thread : threads) thread.join();
        record(outcomes);
        if (failure) std::rethrow_exception(failure);
    }

    const TIEModuleResources& m_reader;
    std::string m_root;
    ModuleOutputNames m_names;
    const ExtractionCallbacks& m_callbacks;
    ExtractionReport& m_report;
    const int m_workers;
    const ExtractionLimits m_limits;
    std::atomic<std::uint64_t> m_pixelsWritten{0};
    std::map<std::string, int> m_numbered;  // resources numbered so far, per type name
};

}  // namespace

ModuleOutputNames OutputNamesOf(std::string_view modulePath) {
    std::string m = ModuleBaseName(modulePath);
    std::string b = CapitalizeWords(m);
    return {std::move(m), std::move(b)};
}

std::string CategoryFolder(std::string_view root, std::string_view category,
                           std::string_view moduleFolder) {
    return withTrailingSeparator(root) + std::string(category) + "/" + std::string(moduleFolder) +
           "/";
}

std::string SingleImageFileName(std::string_view baseName, std::int32_t width, std::int32_t height,
                                std::string_view depthText, int number,
                                std::string_view extension) {
    return std::string(baseName) + "_" + std::to_string(width) + "x" + std::to_string(height) +
           "_" + std::string(depthText) + "_" + std::to_string(number) + std::string(extension);
}

std::string GroupIconFileName(std::string_view baseName, int number) {
    return std::string(baseName) + "_GroupIcon_" + std::to_string(number) + ".ico";
}

int ExtractionTotal(const TIEModuleResources& reader, ExtractionKind kind) {
    if (!reader.IsValid()) return 0;
    std::int64_t total = 0;
    if (kind == ExtractionKind::All || kind == ExtractionKind::Icons)
        total += namesOfType(reader, kIconType);
    if (kind == ExtractionKind::All || kind == ExtractionKind::GroupIcons)
        total += namesOfType(reader, kGroupIconType);
    if (kind == ExtractionKind::All)
        total += std::int64_t{namesOfType(reader, kBitmapType)} + namesOfType(reader, kPngType);
    return static_cast<int>(std::min<std::int64_t>(total, std::numeric_limits<int>::max()));
}

ExtractionReport ExtractModule(const std::string& modulePath, const std::string& root,
                               ExtractionKind kind, const ExtractionCallbacks& callbacks,
                               std::optional<ModuleOutputNames> names, int workers) {
    const TIEModuleResources reader(modulePath);
    return ExtractFromReader(reader, names ? *names : OutputNamesOf(modulePath), root, kind,
                             callbacks, workers);
}

ExtractionReport ExtractFromReader(const TIEModuleResources& reader, const ModuleOutputNames& outputNames,
                                   const std::string& root, ExtractionKind kind,
                                   const ExtractionCallbacks& callbacks, int workers,
                                   const ExtractionLimits& limits) {
    ExtractionReport report;
    report.moduleValid = reader.IsValid();
    if (!report.moduleValid) return report;

    // The category folders the module needs, made before any file is written.
    const bool all = kind == ExtractionKind::All;
    if (all && namesOfType(reader, kBitmapType) > 0)
        ensureFolder(CategoryFolder(root, "BMP", outputNames.moduleFolder));
    if (all && namesOfType(reader, kPngType) > 0)
        ensureFolder(CategoryFolder(root, "PNG", outputNames.moduleFolder));
    if ((all || kind == ExtractionKind::Icons) && namesOfType(reader, kIconType) > 0)
        ensureFolder(CategoryFolder(root, "ICONS", outputNames.moduleFolder));
    if ((all || kind == ExtractionKind::GroupIcons) && namesOfType(reader, kGroupIconType) > 0)
        ensureFolder(CategoryFolder(root, "GROUPICONS", outputNames.moduleFolder));

    Run run(reader, root, outputNames, callbacks, report, workers, limits);
    for (std::int32_t t = 0; t < reader.TypeCount() && !report.stopped; ++t) {
        const std::string typeName = reader.TypeName(t);
        const bool single = typeName == kBitmapType || typeName == kPngType;
        if (typeName == kIconType && (all || kind == ExtractionKind::Icons)) {
            run.singles(t, typeName);
        } else if (single && all) {
            run.singles(t, typeName);
        } else if (typeName == kGroupIconType && (all || kind == ExtractionKind::GroupIcons)) {
            run.groupIcons(t);
        }
        if (all && !report.stopped) run.typeFinished();
    }
    return report;
}

std::optional<GroupIconRef> GroupIconOfNode(const ResourceTree& tree, const ResourceTreeNode* node,
                                            const TIEModuleResources& reader) {
    if (node == nullptr || !reader.IsValid()) return std::nullopt;
    const ResourceTreeNode* group = node->level == 2 ? tree.parentOf(*node) : node;
    if (group == nullptr || group->level != 1) return std::nullopt;
    const ResourceTreeNode* typeNode = tree.parentOf(*group);
    if (typeNode == nullptr || typeNode->text != kGroupIconType) return std::nullopt;

    // The tree holds one top-level node per type and one group node per name, both in the
    // reader's order, so positions give the indices; a frame's bookmark confirms them.
    GroupIconRef ref;
    for (std::size_t i = 0; i < tree.topLevel().size(); ++i)
        if (tree.topLevel()[i] == typeNode->index) ref.type = static_cast<std::int32_t>(i);
    for (std::size_t i = 0; i < typeNode->children.size(); ++i)
        if (typeNode->children[i] == group->index) ref.name = static_cast<std::int32_t>(i);
    if (!group->children.empty()) {
        const TIEResourceBookmark* mark = tree.node(group->children.front()).bookmark;
        if (mark != nullptr) ref = {mark->TypeIndex, mark->NameIndex};
    }
    if (ref.type < 0 || ref.type >= reader.TypeCount() ||
        reader.TypeName(ref.type) != kGroupIconType)
        return std::nullopt;
    if (ref.name < 0 || ref.name >= reader.NameCount(ref.type)) return std::nullopt;
    return ref;
}

std::optional<GroupIconRef> GroupIconByNumber(const TIEModuleResources& reader, int number) {
    if (!reader.IsValid() || number < 1) return std::nullopt;
    int remaining = number;
    for (std::int32_t t = 0; t < reader.TypeCount(); ++t) {
        if (reader.TypeName(t) != kGroupIconType) continue;
        const std::int32_t names = reader.NameCount(t);
        if (remaining <= names) return GroupIconRef{t, remaining - 1};
        remaining -= names;
    }
    return std::nullopt;
}

ExtractionReport SaveGroupIcon(const TIEModuleResources& reader, GroupIconRef group,
                               const std::string& fileName, const ExtractionLimits& limits) {
    if (!IsIconFileName(fileName))
        throw Error(
            "\"" + fileName +
            "\" names another format: a group icon is written only as an icon file (.ico).");
    ExtractionReport report;
    report.moduleValid = reader.IsValid();
    if (!report.moduleValid) return report;
    const int number = group.name + 1;
    std::atomic<std::uint64_t> pixels{0};
    const std::vector<Decoded> frames = decodeGroup(reader, group, number, limits, pixels, fileName, report.skipped);
    if (writeGroup(frames, fileName, number, report.skipped)) {
        report.filesWritten = 1;
        report.files.push_back(fileName);
    }
    return report;
}

std::optional<ResolvedRoot> ResolveRoot(const std::string& destinationFolder,
                                        const std::function<std::string()>& pickFolder) {
    if (folderExists(destinationFolder))
        return ResolvedRoot{withTrailingSeparator(destinationFolder), false};
    std::string root;
    try {
        root = DefaultDestinationRoot();
    } catch (const Error&) {
        root.clear();  // no home folder: only the picker can give a root
    }
    if (!root.empty() && (folderExists(root) || createFolders(root)))
        return ResolvedRoot{withTrailingSeparator(root), false};
    const std::string picked = pickFolder ? pickFolder() : std::string();
    if (picked.empty() || !folderExists(picked)) return std::nullopt;
    return ResolvedRoot{withTrailingSeparator(picked), true};
}

}  // namespace tess
