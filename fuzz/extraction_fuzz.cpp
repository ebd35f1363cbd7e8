// Runs Save All on arbitrary module bytes into a scratch folder, then checks that every
// file the engine says it wrote exists and that nothing else was left behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "extraction/extraction_engine.h"
#include "platform/error.h"
#include "resources/module_resources.h"

namespace {

const std::string& scratch() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tess-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern + "/";
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    auto reader = tess::TIEModuleResources::FromBytes({data, size});
    const std::string root = scratch() + "root/";
    fs::remove_all(root);
    tess::ExtractionReport report;
    try {
        report = tess::ExtractFromReader(*reader, {"fuzzed", "Fuzzed"}, root, tess::ExtractionKind::All);
    } catch (const tess::Error&) {
        // A refused write (an image too large for its format) ends the run; fine.
        return 0;
    }
    std::set<std::string> listed(report.files.begin(), report.files.end());
    if (listed.size() != static_cast<std::size_t>(report.filesWritten)) std::abort();
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && !listed.count(it->path().string())) std::abort();
    for (const std::string& file : listed)
        if (!fs::is_regular_file(file)) std::abort();
    return 0;
}
