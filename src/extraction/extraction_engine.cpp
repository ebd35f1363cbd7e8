#include "extraction/extraction_engine.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <compare>
#include <condition_variable>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <thread>
#include <utility>

#include "extraction/name_routines.h"
#include "extraction/resource_tree_model.h"
#include "iconfile/icon_codec.h"
#include "imaging/image.h"
#include "imaging/image_extent.h"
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

// What a single resource of a kind is written as.
struct SingleKind {
    std::string_view typeName;
    int formatCode;
    std::string_view extension;
    std::string_view category;
    ExtractedItem item;
    bool sizeFolder;  // one folder per image size below the category folder
};
constexpr SingleKind kSingleKinds[] = {
    {kBitmapType, FormatCode::Bitmap, ".bmp", "BMP", ExtractedItem::Bitmap, false},
    {kPngType, FormatCode::Png, ".png", "PNG", ExtractedItem::Png, false},
    {kIconType, FormatCode::Icon, ".ico", "ICONS", ExtractedItem::Icon, true},
};

const SingleKind* singleKindOf(std::string_view typeName) {
    for (const SingleKind& kind : kSingleKinds)
        if (kind.typeName == typeName) return &kind;
    return nullptr;
}

bool kindRuns(ExtractionKind kind, std::string_view typeName) {
    if (kind == ExtractionKind::All) return true;
    if (kind == ExtractionKind::Icons) return typeName == kIconType;
    return typeName == kGroupIconType;
}

// One decoded image with the parameters its decoding set.
struct Decoded {
    Image image;
    TIOParamsVals params;
};

// A decode's outcome: the image, or why there is none.
struct FrameResult {
    std::shared_ptr<const Decoded> decoded;
    std::string failure;
};

// The bytes of one frame or resource as read with one format.
struct FrameKey {
    const std::uint8_t* data = nullptr;
    std::int32_t size = 0;
    int formatCode = FormatCode::None;
    friend auto operator<=>(const FrameKey&, const FrameKey&) = default;
};

FrameResult decodeNow(const FrameKey& key, const DecodeLimits& limits) {
    if (key.data == nullptr || key.size <= 0) return {nullptr, "no data"};
    auto decoded = std::make_shared<Decoded>();
    decoded->params.isResource = true;
    decoded->params.decodeLimits = limits;
    const LoadResult result = loadFromMemory(key.data, static_cast<std::size_t>(key.size), key.formatCode,
                                             decoded->image, decoded->params);
    if (result != LoadResult::Loaded) return {nullptr, loadResultText(result)};
    return {std::move(decoded), ""};
}

std::uint64_t imageBytes(const Image& image) {
    return static_cast<std::uint64_t>(image.width()) * static_cast<std::uint64_t>(image.height()) * 4;
}

// The decoded frames of one module run, by the span they came from: a module that names
// one frame from thousands of entries has it decoded once. Failures are kept whatever
// their number (a few bytes each, one per distinct span); images while they add up to
// kKeptBytes (enough for a module's icons to reach the group icons that name them), later
// ones are decoded again where they are named again.
class FrameCache {
  public:
    static constexpr std::uint64_t kKeptBytes = std::uint64_t{16} << 20;

    FrameResult decode(const FrameKey& key, const DecodeLimits& limits) {
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::shared_ptr<Entry>& slot = m_entries[key];
            if (!slot) slot = std::make_shared<Entry>();
            entry = slot;
        }
        // A second worker asking for the same span waits for the first one's result.
        std::call_once(entry->once, [&] {
            entry->result = decodeNow(key, limits);
            if (!entry->result.decoded) return;
            std::lock_guard<std::mutex> lock(m_mutex);
            const std::uint64_t bytes = imageBytes(entry->result.decoded->image);
            if (bytes <= kKeptBytes - m_keptBytes) {
                m_keptBytes += bytes;
            } else {
                m_entries.erase(key);
            }
        });
        return entry->result;
    }

  private:
    struct Entry {
        std::once_flag once;
        FrameResult result;
    };
    std::mutex m_mutex;
    std::map<FrameKey, std::shared_ptr<Entry>> m_entries;
    std::uint64_t m_keptBytes = 0;
};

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

// The most bytes one frame of `extent` takes in a file: a 32-bit icon frame (information
// header, colour table of a palette depth, colour rows, mask rows) or bitmap, or a PNG
// stream of 16-bit RGBA whose deflate stream grows by at most a thousandth.
std::uint64_t frameBytesBound(const DeclaredExtent& extent, int formatCode) {
    const std::uint64_t w = extent.width, h = extent.height;
    if (formatCode == FormatCode::Png) {
        const std::uint64_t raw = h * (1 + 8 * w);
        return raw + raw / 1000 + (64 << 10);
    }
    const std::uint64_t maskRow = (w + 31) / 32 * 4;
    return 124 + 1024 + h * (4 * w + maskRow) + 16;
}

// Hands items to the budget in item order, whichever worker holds them: what the budget
// lets through then never depends on how many workers run.
class Turnstile {
  public:
    void reset() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_next = 0;
    }
    void wait(std::int32_t item) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_turn.wait(lock, [&] { return m_next == item; });
    }
    void pass(std::int32_t item) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_next = item + 1;
        }
        m_turn.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    std::int32_t m_next = 0;
};

// What one item of a type (a resource, or a group icon) came to.
struct ItemOutcome {
    std::string file;    // empty when nothing was written
    std::string folder;  // the folder shown for the file
    std::vector<SkippedItem> skipped;
    std::string error;   // the run ends after this item
};

// One frame an item decodes: its bytes and what its header declares.
struct PlannedFrame {
    FrameKey key;
    std::optional<DeclaredExtent> extent;
    std::string readError;  // the bytes are listed but could not be read (the module changed)
};

// One run of a batch command over an open reader. Items of a type may be worked on by
// several threads at once (each decodes and writes its own file); outcomes are reported
// to the callbacks one at a time and listed in the report in item order.
class Run {
  public:
    Run(const TIEModuleResources& reader, std::string root, ModuleOutputNames names,
        const ExtractionCallbacks& callbacks, ExtractionReport& report, int workers, RunBudget& budget)
        : m_reader(reader),
          m_root(std::move(root)),
          m_names(std::move(names)),
          m_callbacks(callbacks),
          m_report(report),
          m_workers(std::max(workers, 1)),
          m_budget(budget) {}

    void typeFinished() {
        if (m_callbacks.typeFinished) m_callbacks.typeFinished();
    }

    bool ended() const { return m_report.stopped || !m_report.error.empty(); }

    // Bitmaps, PNG images and icons: one file per resource of type `t`.
    void singles(std::int32_t t, const SingleKind& kind) {
        const std::string typeName(kind.typeName);
        const std::string moduleFolder = CategoryFolder(m_root, kind.category, m_names.moduleFolder);
        const int base = claimNumbers(typeName, m_reader.NameCount(t));
        forEachItem(t, kind.item, [&](std::int32_t i, Admission& admission) {
            ItemOutcome outcome;
            const int number = base + i + 1;
            const std::string what = typeName + " " + std::to_string(number);
            std::int32_t size = 0;
            std::string readError;
            const std::uint8_t* data = m_reader.ResourceData(t, i, size, &readError);
            const std::vector<PlannedFrame> frames{planFrame(data, size, kind.formatCode, readError)};
            if (!admit(admission, frames, kind.formatCode, what, outcome)) return outcome;
            const RunBudget::MemoryClaim memory = m_budget.holdMemory(footprintOf(frames));
            FrameResult result = decodeFrame(frames.front());
            if (!result.decoded) {
                outcome.skipped.push_back({what, failureOf(frames.front(), result)});
                return outcome;
            }
            const Decoded& decoded = *result.decoded;
            const int w = decoded.image.width(), h = decoded.image.height();
            outcome.folder = moduleFolder;
            if (kind.sizeFolder) outcome.folder += std::to_string(w) + "x" + std::to_string(h) + "/";
            ensureFolder(outcome.folder);
            const std::string file = outcome.folder + SingleImageFileName(m_names.baseName, w, h,
                                                                          depthTextOf(decoded), number,
                                                                          kind.extension);
            TIOParamsVals params = decoded.params;
            if (kind.formatCode == FormatCode::Icon) {
                // One frame of the icon's own size and depth (kept at 32 bits when
                // partly transparent pixels need it).
                params.icoSizes.fill(IconSize{});
                params.icoBitCounts.fill(0);
                params.icoSizes[0] = IconSize{w, h};
                params.icoBitCounts[0] = IconBitCountOf(decoded.image, params);
            }
            saveToFile(file, FormatCode::ByExtension, decoded.image, params);
            outcome.file = file;
            return outcome;
        });
    }

    void groupIcons(std::int32_t t) {
        const std::string folder = CategoryFolder(m_root, "GROUPICONS", m_names.moduleFolder);
        const int base = claimNumbers(std::string(kGroupIconType), m_reader.NameCount(t));
        forEachItem(t, ExtractedItem::GroupIcon, [&](std::int32_t i, Admission& admission) {
            const int number = base + i + 1;
            return groupIcon({t, i}, number, folder + GroupIconFileName(m_names.baseName, number), folder,
                             admission);
        });
    }

    // Items wait for their turn at the budget; one made outside a type loop has it at once.
    struct Admission {
        Turnstile* turnstile = nullptr;
        std::int32_t item = 0;
        bool passed = false;
        // Waits for the item's turn, then gives it to the next item.
        void pass() {
            if (passed) return;
            passed = true;
            if (turnstile == nullptr) return;
            turnstile->wait(item);
            turnstile->pass(item);
        }
        ~Admission() { pass(); }
    };

    // One group icon written as `file`: its frames decoded in order, those that do not
    // decode left out and listed.
    ItemOutcome groupIcon(GroupIconRef group, int number, const std::string& file, const std::string& folder,
                          Admission& admission) {
        ItemOutcome outcome;
        const std::string what = std::string(kGroupIconType) + " " + std::to_string(number);
        const RunLimits& limits = m_budget.limits();
        // A group directory listed but unreadable (the module shrank) is reported as such, not
        // as a group without frames.
        std::string directoryError;
        std::int32_t directorySize = 0;
        if (!m_reader.ResourceData(group.type, group.name, directorySize, &directoryError) &&
            !directoryError.empty()) {
            if (!turnOpen(admission)) return outcome;
            admission.pass();
            outcome.skipped.push_back({what, directoryError});
            return outcome;
        }
        const std::int32_t count = std::max(m_reader.FrameCount(group.type, group.name), 0);
        if (static_cast<std::uint32_t>(count) > limits.maxGroupFrames) {
            if (!turnOpen(admission)) return outcome;
            admission.pass();
            outcome.skipped.push_back({what, std::to_string(count) + " frames, more than " +
                                                 std::to_string(limits.maxGroupFrames) +
                                                 " (more than any real group icon holds)"});
            return outcome;
        }
        std::vector<PlannedFrame> frames;
        frames.reserve(static_cast<std::size_t>(count));
        for (std::int32_t f = 0; f < count; ++f) {
            std::int32_t size = 0;
            std::string readError;
            const std::uint8_t* data = m_reader.FrameData(group.type, group.name, f, size, &readError);
            frames.push_back(planFrame(data, size, FormatCode::Icon, readError));
        }
        if (!admit(admission, frames, FormatCode::Icon, what, outcome)) return outcome;
        const RunBudget::MemoryClaim memory = m_budget.holdMemory(footprintOf(frames));

        std::vector<FrameResult> decoded;
        std::uint64_t groupPixels = 0;
        for (std::int32_t f = 0; f < count; ++f) {
            if (stopNow()) return outcome;  // the group is not written
            const PlannedFrame& planned = frames[static_cast<std::size_t>(f)];
            FrameResult result = decodeFrame(planned);
            if (!result.decoded) {
                outcome.skipped.push_back({what + " frame " + std::to_string(f + 1), failureOf(planned, result)});
                continue;
            }
            const Image& image = result.decoded->image;
            groupPixels += static_cast<std::uint64_t>(image.width()) * static_cast<std::uint64_t>(image.height());
            if (groupPixels > limits.maxGroupPixels) {
                outcome.skipped.push_back({what, "frames of more than " + std::to_string(limits.maxGroupPixels >> 20) +
                                                     " megapixels together (more than any real group icon holds)"});
                return outcome;
            }
            decoded.push_back(std::move(result));
        }
        if (decoded.empty()) {
            // An icon file without images opens nowhere; a group whose frames are all missing
            // or corrupt is reported rather than written empty.
            outcome.skipped.push_back({what, "no frame decodes"});
            return outcome;
        }
        std::vector<IconFrameSource> sources;
        sources.reserve(decoded.size());
        for (const FrameResult& frame : decoded)
            sources.push_back({&frame.decoded->image, &frame.decoded->params});
        WriteIconFile(file, sources);
        outcome.file = file;
        outcome.folder = folder;
        return outcome;
    }

  private:
    PlannedFrame planFrame(const std::uint8_t* data, std::int32_t size, int formatCode,
                           std::string readError) const {
        PlannedFrame frame{{data, size, formatCode}, std::nullopt, std::move(readError)};
        if (data != nullptr && size > 0) {
            frame.extent = DeclaredExtentOf(std::span(data, static_cast<std::size_t>(size)));
            // An icon's DIB height counts its mask rows.
            if (frame.extent && !frame.extent->png && formatCode == FormatCode::Icon)
                frame.extent->height = (frame.extent->height + 1) / 2;
        }
        return frame;
    }

    // Why a frame gave no image: its read error when its bytes could not be read.
    static const std::string& failureOf(const PlannedFrame& frame, const FrameResult& result) {
        return frame.readError.empty() ? result.failure : frame.readError;
    }

    // Waits for the item's turn; false (the turn passed on) when an earlier item met the
    // output bound: a worker that took this item before the run ended neither writes nor
    // reports it, so the report is that of one worker.
    bool turnOpen(Admission& admission) {
        if (admission.turnstile) admission.turnstile->wait(admission.item);
        if (!m_admissionClosed) return true;
        admission.pass();
        return false;
    }

    // At the item's turn: pays the decodes of frames not paid for before in this run and
    // claims the most the item's file can take. False when the item goes no further (the
    // decode budget is spent: skipped; the output bound reached: the run's error).
    bool admit(Admission& admission, const std::vector<PlannedFrame>& frames, int formatCode,
               const std::string& what, ItemOutcome& outcome) {
        if (!turnOpen(admission)) return false;
        const DecodeLimits& limits = m_budget.limits().decode;
        std::uint64_t bound = formatCode == FormatCode::Icon ? 6 : 0;
        for (const PlannedFrame& frame : frames) {
            // A frame without a header, or one the decode limits refuse from its header,
            // does not decode: nothing to pay, nothing written.
            if (!frame.extent || frame.extent->pixels() > limits.maxPixels) continue;
            bound += frameBytesBound(*frame.extent, formatCode);
            if (m_paid.count(frame.key) != 0) continue;
            if (std::optional<std::string> spent = m_budget.payDecode(frame.extent->pixels())) {
                admission.pass();
                outcome.skipped.push_back({what, *spent});
                return false;
            }
            m_paid.insert(frame.key);
        }
        std::optional<std::string> over = m_budget.claimOutput(bound);
        if (over) m_admissionClosed = true;
        admission.pass();
        if (over) {
            outcome.error = "Extraction stopped before " + what + ": " + *over + ".";
            return false;
        }
        return true;
    }

    std::uint64_t footprintOf(const std::vector<PlannedFrame>& frames) const {
        const DecodeLimits& limits = m_budget.limits().decode;
        std::uint64_t bytes = 0;
        std::set<FrameKey> counted;
        for (const PlannedFrame& frame : frames)
            if (frame.extent && frame.extent->pixels() <= limits.maxPixels && counted.insert(frame.key).second)
                bytes += DecodeFootprint(frame.extent->pixels(), limits);
        return std::min(bytes, std::max(m_budget.limits().maxMemoryInFlight, m_budget.limits().decode.maxBytes));
    }

    // The frame decoded (once per run); one whose header did not declare its size, or
    // declared it smaller than it decodes, is not written: the budget paid for the header.
    FrameResult decodeFrame(const PlannedFrame& frame) {
        if (frame.key.data == nullptr || frame.key.size <= 0) return {nullptr, "no data"};
        if (!frame.extent) return {nullptr, loadResultText(LoadResult::Corrupt)};
        FrameResult result = m_cache.decode(frame.key, m_budget.limits().decode);
        if (result.decoded) {
            const Image& image = result.decoded->image;
            if (static_cast<std::uint64_t>(image.width()) > frame.extent->width ||
                static_cast<std::uint64_t>(image.height()) > frame.extent->height)
                return {nullptr, loadResultText(LoadResult::Corrupt)};
        }
        return result;
    }

    // Numbers run on over a second type of the same name, so its files cannot replace
    // the first one's. Returns the count of numbers taken before.
    int claimNumbers(const std::string& typeName, std::int32_t names) {
        int& numbered = m_numbered[typeName];
        const int base = numbered;
        numbered += names;
        return base;
    }

    bool stopNow() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_report.stopped && m_callbacks.stopRequested && m_callbacks.stopRequested()) m_report.stopped = true;
        return m_report.stopped;
    }

    // Called with m_mutex held.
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

    // Runs `work` for every name of type `t` on a pool of up to m_workers threads (one
    // worker is the serial case, run on the calling thread). Items are taken in order;
    // no item is taken once a stop is requested or an item ended the run. The first error
    // becomes the report's, after every started item has finished and been recorded.
    template <typename Work>
    void forEachItem(std::int32_t t, ExtractedItem item, Work work) {
        const std::int32_t names = std::max(m_reader.NameCount(t), 0);
        std::vector<ItemOutcome> outcomes(static_cast<std::size_t>(names));
        m_turnstile.reset();
        std::atomic<std::int32_t> next{0};
        auto worker = [&] {
            for (;;) {
                if (stopNow()) return;
                std::int32_t i = 0;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (!m_report.error.empty()) return;
                    i = next++;  // taken under the lock, so no item is taken after an error
                }
                if (i >= names) return;
                ItemOutcome outcome;
                try {
                    Admission admission{&m_turnstile, i};
                    outcome = work(i, admission);
                } catch (const std::exception& e) {
                    outcome.file.clear();
                    outcome.error = e.what();
                }
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!outcome.error.empty() && m_report.error.empty()) m_report.error = outcome.error;
                report(outcome, item);
                outcomes[static_cast<std::size_t>(i)] = std::move(outcome);
            }
        };
        std::vector<std::thread> threads;
        const int count = std::min<int>(m_workers, std::max(names, 1));
        for (int k = 1; k < count; ++k) threads.emplace_back(worker);
        worker();
        for (std::thread& thread : threads) thread.join();
        record(outcomes);
    }

    const TIEModuleResources& m_reader;
    std::string m_root;
    ModuleOutputNames m_names;
    const ExtractionCallbacks& m_callbacks;
    ExtractionReport& m_report;
    const int m_workers;
    RunBudget& m_budget;
    std::mutex m_mutex;  // guards the callbacks and the report
    Turnstile m_turnstile;
    FrameCache m_cache;
    // Touched at an item's turn only: spans whose decode the budget paid for, and whether
    // the output bound closed the run to later items.
    std::set<FrameKey> m_paid;
    bool m_admissionClosed = false;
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
                               std::optional<ModuleOutputNames> names, int workers, RunBudget* budget) {
    const TIEModuleResources reader(modulePath);
    std::optional<RunBudget> own;
    if (budget == nullptr)
        budget = &own.emplace(RunLimits{}, static_cast<std::uint64_t>(std::max<std::int64_t>(FileSizeOf(modulePath), 0)));
    return ExtractFromReader(reader, names ? *names : OutputNamesOf(modulePath), root, kind, *budget,
                             callbacks, workers);
}

ExtractionReport ExtractFromReader(const TIEModuleResources& reader, const ModuleOutputNames& outputNames,
                                   const std::string& root, ExtractionKind kind, RunBudget& budget,
                                   const ExtractionCallbacks& callbacks, int workers) {
    ExtractionReport report;
    report.moduleValid = reader.IsValid();
    if (!report.moduleValid) return report;
    try {
        // The category folders the module needs, made before any file is written.
        for (const std::string_view category : {kBitmapType, kPngType, kIconType, kGroupIconType}) {
            if (!kindRuns(kind, category) || namesOfType(reader, category) == 0) continue;
            const SingleKind* single = singleKindOf(category);
            ensureFolder(CategoryFolder(root, single ? single->category : "GROUPICONS", outputNames.moduleFolder));
        }
        Run run(reader, root, outputNames, callbacks, report, workers, budget);
        for (std::int32_t t = 0; t < reader.TypeCount() && !run.ended(); ++t) {
            const std::string& typeName = reader.TypeName(t);
            if (kindRuns(kind, typeName)) {
                if (const SingleKind* single = singleKindOf(typeName)) {
                    run.singles(t, *single);
                } else if (typeName == kGroupIconType) {
                    run.groupIcons(t);
                }
            }
            if (kind == ExtractionKind::All && !run.ended()) run.typeFinished();
        }
    } catch (const std::exception& e) {
        if (report.error.empty()) report.error = e.what();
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
                               const std::string& fileName, RunBudget& budget) {
    ExtractionReport report;
    report.moduleValid = reader.IsValid();
    if (!IsIconFileName(fileName)) {
        report.error = "\"" + fileName +
                       "\" names another format: a group icon is written only as an icon file (.ico).";
        return report;
    }
    if (!report.moduleValid) return report;
    const ExtractionCallbacks none;
    Run run(reader, "", {}, none, report, 1, budget);
    Run::Admission admission;
    ItemOutcome outcome;
    try {
        outcome = run.groupIcon(group, group.name + 1, fileName, parentFolder(fileName), admission);
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    report.error = std::move(outcome.error);
    report.skipped = std::move(outcome.skipped);
    if (!outcome.file.empty()) {
        report.filesWritten = 1;
        report.files.push_back(std::move(outcome.file));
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
