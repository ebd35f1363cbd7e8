// Runs the batch commands on arbitrary module bytes into a scratch folder (in memory when
// /dev/shm exists): Save All, which covers Save All Icons and Save All Group Icons, then
// the first group icon alone. Every file the engine says it wrote must exist, nothing else
// may be left behind, and each must read back with our own decoders, every frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "extraction/extraction_engine.h"
#include "fuzz_limits.h"
#include "iconfile/icon_codec.h"
#include "imaging/file_io.h"
#include "imaging/image_io.h"
#include "platform/error.h"
#include "resources/module_resources.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Every frame of a written file decodes.
void readsBack(const std::string& file) {
    const std::vector<std::uint8_t> bytes = tess::readFileBytes(file);
    const bool icon = file.size() > 4 && file.compare(file.size() - 4, 4, ".ico") == 0;
    const std::int32_t frames = icon ? tess::CountIconFrames(bytes) : 1;
    if (frames < 1) std::abort();
    for (std::int32_t k = 0; k < frames; ++k) {
        tess::Image image;
        tess::TIOParamsVals params;
        params.imageIndex = k;
        if (tess::loadFromFileBytes(file, bytes, image, params) != tess::LoadResult::Loaded) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reader = tess::TIEModuleResources::FromBytes({data, size});
    const std::string root = tess::fuzz::scratchFolder() + "root/";
    fs::remove_all(root);
    tess::RunLimits limits;
    limits.decode = tess::fuzz::smallLimits();
    limits.maxOutputBytes = std::uint64_t{16} << 20;
    limits.maxGroupPixels = std::uint64_t{1} << 20;
    tess::RunBudget budget(limits, size);
    tess::ExtractionReport report;
    try {
        report = tess::ExtractFromReader(*reader, {"fuzzed", "Fuzzed"}, root, tess::ExtractionKind::All, budget);
        if (const auto group = tess::GroupIconByNumber(*reader, 1)) {
            const tess::ExtractionReport one = tess::SaveGroupIcon(*reader, *group, root + "one.ico", budget);
            report.files.insert(report.files.end(), one.files.begin(), one.files.end());
            report.filesWritten += one.filesWritten;
        }
    } catch (const tess::Error&) {
        // A refused write (an image too large for its format) ends the run; fine.
        return 0;
    }
    const std::set<std::string> listed(report.files.begin(), report.files.end());
    if (listed.size() != static_cast<std::size_t>(report.filesWritten)) std::abort();
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && !listed.count(it->path().string())) std::abort();
    for (const std::string& file : listed) readsBack(file);
    return 0;
}
