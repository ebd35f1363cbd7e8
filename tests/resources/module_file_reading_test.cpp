// A module read in part from its file gives what a reader of its whole bytes gives: for
// entries pointing past the end of the file or into data appended behind the image, with or
// without gigabytes of appended payload; and a source that ends early fails its reads, never
// giving bytes it does not hold.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "platform/byte_source.h"
#include "resources/module_bytes.h"
#include "resources/module_resources.h"
#include "support/module_builder.h"
#include "support/pe_writer.h"
#include "support/resource_bytes.h"
#include "support/temp_dir.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::ByteVec;
using test::PeFile;
using test::PeWriter;
using test::TempDir;

// Everything a reader lists and every byte it gives, as text to compare.
std::string describe(const TIEModuleResources& r) {
    std::ostringstream out;
    out << r.IsValid() << " " << r.TypeCount() << "\n";
    auto bytes = [&](const std::uint8_t* data, std::int32_t size) {
        std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
        for (std::int32_t i = 0; data && i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
        out << " [" << (data != nullptr) << " " << size << " " << hash << "]";
    };
    for (std::int32_t t = 0; t < r.TypeCount(); ++t) {
        out << r.TypeName(t) << ":";
        for (std::int32_t n = 0; n < r.NameCount(t); ++n) {
            std::int32_t size = 0;
            out << " " << r.NameId(t, n);
            const std::uint8_t* data = r.ResourceData(t, n, size);
            bytes(data, size);
            for (std::int32_t f = 0; f < r.FrameCount(t, n); ++f) {
                size = 0;
                data = r.FrameData(t, n, f, size);
                bytes(data, size);
            }
        }
        out << "\n";
    }
    return out.str();
}

PeFile baseModule() {
    return PeWriter()
        .add(test::kRtBitmap, 1, ByteVec(40, 0x11))
        .add(test::kRtBitmap, 2, ByteVec(70000, 0x22))  // longer than one block
        .add(test::kRtGroupIcon, 1, test::groupIconDirectory({{16, 16, 32, 1}}))
        .add(test::kRtIcon, 1, ByteVec(60, 0x33))
        .build();
}

struct Variant {
    const char* label;
    std::function<void(PeFile&)> change;
    bool imageWhole = true;  // false: padding the file would fill in the image's missing end
};

TEST(ModuleFileReading, EntriesPastTheEndOrInAppendedDataGiveWhatTheWholeBytesGive) {
    const Variant variants[] = {
        {"as built", [](PeFile&) {}},
        {"data entry past the end of the file",
         [](PeFile& pe) { pe.put32(pe.layout.resources[0].dataEntry, pe.layout.rsrcRva + 0x100000); }},
        {"section raw size past the end of the file",
         [](PeFile& pe) { pe.put32(pe.layout.rsrcSectionHeader + 16, 0x7FFFFFF0u); }},
        {"directory past the end of the file",
         [](PeFile& pe) {
             pe.put32(pe.layout.resources[1].typeEntry + 4, 0x80000000u | 0x7FFFFF00u);
         }},
        {"data entry inside the appended data",
         [](PeFile& pe) {
             // Behind the section's raw end, in bytes appended to the image.
             const std::uint32_t rawSize = pe.get32(pe.layout.rsrcSectionHeader + 16);
             pe.bytes.resize(pe.bytes.size() + 4096, 0x44);
             pe.put32(pe.layout.resources[0].dataEntry, pe.layout.rsrcRva + rawSize + 16);
         }},
        {"file cut inside the large bitmap",
         [](PeFile& pe) { pe.bytes.resize(pe.layout.resources[1].data + 1000); }, false},
    };
    TempDir dir;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.label);
        PeFile pe = baseModule();
        v.change(pe);
        const std::string expected = describe(*TIEModuleResources::FromBytes(pe.bytes));
        const fs::path file = dir.file("m.dll");
        pe.writeTo(file);
        EXPECT_EQ(describe(TIEModuleResources(file.string())), expected);
        // The same behind a sparse payload of 3 GiB: nothing past the image changes anything.
        if (!v.imageWhole) continue;
        fs::resize_file(file, std::uint64_t{3} << 30);
        const TIEModuleResources padded(file.string());
        EXPECT_EQ(describe(padded), expected);
        EXPECT_LT(padded.BytesRead(), 4 * kModuleBlockSize);
    }
}

// Holds `bytes` but claims `claimed` of them: reads past what it holds come back short, as
// from a file that shrank after it was opened.
class ShrunkSource : public ByteSource {
public:
    ShrunkSource(const ByteVec& bytes, std::uint64_t claimed) : m_bytes(bytes), m_claimed(claimed) {}
    std::uint64_t size() const override { return m_claimed; }
    SourceRead read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset > m_bytes.size() || out.size() > m_bytes.size() - offset) return {SourceRead::Status::Short, 0};
        std::memcpy(out.data(), m_bytes.data() + offset, out.size());
        return {};
    }

private:
    const ByteVec& m_bytes;
    std::uint64_t m_claimed;
};

TEST(ModuleFileReading, ASourceEndingEarlyFailsTheReadsPastItsEnd) {
    const PeFile pe = baseModule();
    const std::string whole = describe(*TIEModuleResources::FromBytes(pe.bytes));
    // Holding exactly the first block: what lies wholly inside it was read with the
    // directory tables; whatever reaches past it cannot be read.
    ASSERT_GT(pe.bytes.size(), kModuleBlockSize);
    std::int32_t pastFirstBlock = 0;
    for (const test::ResourceLayout& r : pe.layout.resources)
        pastFirstBlock += r.data + pe.get32(r.dataEntry + 4) > kModuleBlockSize;
    ASSERT_GE(pastFirstBlock, 1);
    struct Case {
        std::size_t held;
        bool valid;  // the headers and the directory tables were read whole
        std::int32_t unreadable;  // resources whose bytes could not be read
    };
    const Case cases[] = {
        {pe.bytes.size(), true, 0},
        {0, false, 0},
        {pe.layout.sectionTable + 10, false, 0},  // inside the section table
        {pe.layout.rootDirectory + 8, false, 0},  // inside the root directory
        {kModuleBlockSize, true, pastFirstBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        const ByteVec held(pe.bytes.begin(), pe.bytes.begin() + static_cast<std::ptrdiff_t>(c.held));
        const auto r = TIEModuleResources::FromSource(std::make_unique<ShrunkSource>(held, pe.bytes.size()));
        ASSERT_EQ(r->IsValid(), c.valid);
        std::int32_t unreadable = 0;
        for (std::int32_t t = 0; t < r->TypeCount(); ++t)
            for (std::int32_t n = 0; n < r->NameCount(t); ++n) {
                std::int32_t size = 0;
                std::string error;
                const std::uint8_t* data = r->ResourceData(t, n, size, &error);
                if (data) {
                    EXPECT_TRUE(error.empty());
                    continue;
                }
                EXPECT_EQ(error, kModuleChangedText);
                EXPECT_EQ(size, 0);
                ++unreadable;
            }
        EXPECT_EQ(unreadable, c.unreadable);
        if (c.held == pe.bytes.size()) {
            EXPECT_EQ(describe(*r), whole);
        }
    }
}

}  // namespace
}  // namespace tess
