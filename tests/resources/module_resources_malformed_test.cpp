// The reader on hostile modules: every corruption is survived, and each bound is tested
// in pairs (exactly at the bound is accepted, one byte past is not).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>

#include "resources/module_resources.h"
#include "resources/pe_image.h"
#include "resources/resource_directory.h"
#include "support/module_builder.h"

namespace tess {
namespace {

using test::ByteVec;
using test::PeFile;
using test::PeWriter;

// Walks every type, name and frame and reads every data byte; returns the bytes read so
// the reads cannot be optimised away.
std::uint64_t walkEverything(const TIEModuleResources& r) {
    // The running sum is returned so every length, flag, frame field and data byte feeds a result
    // the compiler must keep.
    std::uint64_t sum = 0;
    auto touch = [&](const std::uint8_t* data, std::int32_t size) {
        // A null pointer reads nothing whatever size says, and the null check runs on every pass
        // of the loop.
        for (std::int32_t i = 0; data && i < size; ++i) sum += data[i];
    };
    for (std::int32_t t = 0; t < r.TypeCount(); ++t) {
        // The type name's length and the group flag count as reads, so both accessors are
        // exercised for every type.
        sum += r.TypeName(t).size() + static_cast<std::uint64_t>(r.IsGroupType(t));
        for (std::int32_t n = 0; n < r.NameCount(t); ++n) {
            std::int32_t size = 0;
            // ResourceData sets size only when it finds the data; the zero set just before keeps a
            // failed call from reading a stale size.
            touch(r.ResourceData(t, n, size), size);
            // The frame count is taken once per name, so the frame loop does not call FrameCount
            // again on each pass.
            const std::int32_t frames = r.FrameCount(t, n);
            for (std::int32_t f = 0; f < frames; ++f) {
                // Width, height and bit count are summed as signed values and then cast, so a
                // negative field still lands in the sum.
                sum += static_cast<std::uint64_t>(r.FrameWidth(t, n, f) + r.FrameHeight(t, n, f) +
                                                  r.FrameBitCount(t, n, f));
                // Reset before each frame, so a FrameData call that leaves size alone cannot reuse
                // the previous frame's size.
                size = 0;
                touch(r.FrameData(t, n, f, size), size);
            }
        }
    }
    return sum;
}

// Every data span the reader gives (resources and frames): how many there are and how
// many do not lie wholly inside `file`.
struct SpanCheck {
    std::size_t spans = 0;
    std::size_t outside = 0;
};

// Compares each returned pointer against the file's own buffer; the reader must hand out pointers
// into the bytes it was given for this to mean anything.
SpanCheck checkSpans(const TIEModuleResources& r, std::span<const std::uint8_t> file) {
    SpanCheck check;
    // Addresses become integers so the range tests below compare numbers, not pointers into
    // different objects.
    const auto begin = reinterpret_cast<std::uintptr_t>(file.data());
    const auto end = begin + file.size();
    auto record = [&](const std::uint8_t* data, std::int32_t size) {
        // A null result is not a span: it is neither counted nor checked.
        if (!data) return;
        ++check.spans;
        const auto at = reinterpret_cast<std::uintptr_t>(data);
        // The order matters: at > end is tested before end - at is formed, so the subtraction
        // cannot wrap, and the size is compared with the room left rather than forming at + size,
        // which could overflow. For a 100-byte file and at = begin + 90, size 10 is inside and
        // size 11 is outside.
        if (size < 0 || at < begin || at > end || static_cast<std::uintptr_t>(size) > end - at)
            ++check.outside;
    };
    for (std::int32_t t = 0; t < r.TypeCount(); ++t) {
        for (std::int32_t n = 0; n < r.NameCount(t); ++n) {
            std::int32_t size = 0;
            const std::uint8_t* data = r.ResourceData(t, n, size);
            record(data, size);
            const std::int32_t frames = r.FrameCount(t, n);
            for (std::int32_t f = 0; f < frames; ++f) {
                size = 0;
                data = r.FrameData(t, n, f, size);
                record(data, size);
            }
        }
    }
    return check;
}

// Reads the writer's bytes through the same FromBytes path the tests use on cut or flipped copies.
std::unique_ptr<TIEModuleResources> open(const PeFile& pe) {
    return TIEModuleResources::FromBytes(pe.bytes);
}

// A module with a two-frame group icon, a bitmap and a string-named PNG.
PeFile baseModule(test::PeFormat format = test::PeFormat::Pe32Plus) {
    // The format parameter selects PE32 or PE32+; the fuzz test uses PE32, the other callers the
    // PE32+ default.
    test::ModuleBuilder b(format);
    // Four types result: the group icon, its two icon images, the bitmap with integer name 1, and
    // the PNG with the string name "LOGO".
    b.addGroupIcon("APP", {{16, 16, 8}, {32, 32, 32}}).addBitmap(1, 4, 4, 24).addPng("LOGO", 2, 2);
    return b.build();
}

// Resource indices in add() order of baseModule: icons 0 and 1, group 2, bitmap 3, png 4.
constexpr std::size_t kGroupItem = 2;
// Indexes pe.layout.resources, whose positions follow the add() order stated above, not the
// directory order.
constexpr std::size_t kBitmapItem = 3;

// FindType gives -1 when no type matches, and the tests then pass that -1 straight on as a type
// index.
std::int32_t typeIndex(const TIEModuleResources& r, const char* name) { return r.FindType(name); }

// ---------------------------------------------------------------------------------------
// Headers.

TEST(Headers, ValidExactlyFromTheLengthHoldingTheSectionTable) {
    // Every prefix of the module, from zero bytes up to the whole file, is read in turn.
    const PeFile pe = baseModule();
    // The end of the two 40-byte section headers: the shortest prefix the reader must accept as
    // valid.
    const std::size_t tableEnd = pe.layout.sectionTable + 2 * 40;
    for (std::size_t length = 0; length <= pe.bytes.size(); ++length) {
        const ByteVec prefix(pe.bytes.begin(), pe.bytes.begin() + static_cast<std::ptrdiff_t>(length));
        const auto r = TIEModuleResources::FromBytes(prefix);
        // ASSERT stops at the first wrong length, so one mismatch does not flood the output with
        // every later length.
        ASSERT_EQ(r->IsValid(), length >= tableEnd) << "length " << length;
        // Invalid readers are walked too: their accessors must survive, not only report invalid.
        walkEverything(*r);
    }
}

TEST(Headers, ACutSectionKeepsOnlyTheResourcesInsideWhatRemains) {
    const PeFile pe = baseModule();
    const auto& bitmap = pe.layout.resources[kBitmapItem];
    // The second dword of a resource data entry is the data's size in bytes.
    const std::size_t bitmapSize = pe.get32(bitmap.dataEntry + 4);
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}}) {
        // File ends exactly after the bitmap's bytes, or one byte before.
        ByteVec prefix(pe.bytes.begin(), pe.bytes.begin() + static_cast<std::ptrdiff_t>(bitmap.data + bitmapSize - cut));
        const auto r = TIEModuleResources::FromBytes(prefix);
        // The prefix still holds all the headers, so the reader stays valid however much of the
        // section is lost.
        ASSERT_TRUE(r->IsValid());
        const std::int32_t t = typeIndex(*r, "Bitmap");
        ASSERT_GE(t, 0);
        std::int32_t size = 0;
        EXPECT_EQ(r->ResourceData(t, 0, size) != nullptr, cut == 0) << "cut " << cut;
    }
}

// One header corruption: the edit made to baseModule and the validity and type count the reader
// must then show.
struct HeaderCase {
    const char* label;
    std::function<void(PeFile&)> corrupt;
    bool valid;
    std::int32_t types;  // expected TypeCount
};

class HeaderCorruption : public ::testing::TestWithParam<HeaderCase> {};

// Each case edits a fresh module, so no corruption carries over into the next case.
TEST_P(HeaderCorruption, GivesTheExpectedReader) {
    PeFile pe = baseModule();
    GetParam().corrupt(pe);
    const auto r = open(pe);
    EXPECT_EQ(r->IsValid(), GetParam().valid);
    EXPECT_EQ(r->TypeCount(), GetParam().types);
    // Walked so that a reader built from a corrupt header is shown to stay readable.
    walkEverything(*r);
}

// The offsets are the usual COFF and section header fields: +2 is the section count and +16 the
// optional header size; in a section header +8 is the virtual size, +16 the raw size and +20 the
// raw offset. With two data directories the resource entry, which is the third, is missing; with
// three it is present and all four types return. Resource problems keep the reader valid with no
// types, and header problems make it invalid.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderCorruption,
    ::testing::Values(
        HeaderCase{"Untouched", [](PeFile&) {}, true, 4},
        HeaderCase{"LfanewPastTheEnd", [](PeFile& p) { p.put32(p.layout.lfanewField, 0xFFFFFFF0u); }, false, 0},
        HeaderCase{"LfanewAtTheLastBytes",
                   [](PeFile& p) { p.put32(p.layout.lfanewField, static_cast<std::uint32_t>(p.bytes.size() - 4)); },
                   false, 0},
        HeaderCase{"OptionalHeaderTooSmall", [](PeFile& p) { p.put16(p.layout.coffHeader + 16, 100); }, false, 0},
        HeaderCase{"OptionalHeaderPastTheEnd", [](PeFile& p) { p.put16(p.layout.coffHeader + 16, 0xFFFF); }, false, 0},
        HeaderCase{"SectionTablePastTheEnd", [](PeFile& p) { p.put16(p.layout.coffHeader + 2, 0xFFFF); }, false, 0},
        HeaderCase{"NoSections", [](PeFile& p) { p.put16(p.layout.coffHeader + 2, 0); }, true, 0},
        HeaderCase{"TwoDataDirectories", [](PeFile& p) { p.put32(p.layout.numberOfRvaAndSizes, 2); }, true, 0},
        HeaderCase{"ThreeDataDirectories", [](PeFile& p) { p.put32(p.layout.numberOfRvaAndSizes, 3); }, true, 4},
        HeaderCase{"ResourceRvaZero", [](PeFile& p) { p.put32(p.layout.resourceDirectoryEntry, 0); }, true, 0},
        HeaderCase{"ResourceRvaOutsideSections",
                   [](PeFile& p) { p.put32(p.layout.resourceDirectoryEntry, 0x7FFF0000u); }, true, 0},
        HeaderCase{"RsrcRawOffsetPastTheEnd",
                   [](PeFile& p) { p.put32(p.layout.rsrcSectionHeader + 20, 0xFFFFFF00u); }, true, 0},
        HeaderCase{"RsrcRawSizeZero", [](PeFile& p) { p.put32(p.layout.rsrcSectionHeader + 16, 0); }, true, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------
// Data entries.

TEST(DataEntry, EndingExactlyAtTheSectionRawEndIsFoundOnePastIsNot) {
    // past 0 makes the bitmap's data end exactly at the section's raw end; past 1 makes it end one
    // byte beyond.
    for (std::uint32_t past : {0u, 1u}) {
        PeFile pe = baseModule();
        const auto& bitmap = pe.layout.resources[kBitmapItem];
        const std::uint32_t rawSize = pe.get32(pe.layout.rsrcSectionHeader + 16);
        // The bytes from the bitmap data to the raw end: the largest size that still fits.
        const std::uint32_t toEnd = rawSize - static_cast<std::uint32_t>(bitmap.data - pe.layout.rsrcRaw);
        // Only the size field changes; the data offset stays where the writer put it.
        pe.put32(bitmap.dataEntry + 4, toEnd + past);
        const auto r = open(pe);
        std::int32_t size = 0;
        const std::uint8_t* data = r->ResourceData(typeIndex(*r, "Bitmap"), 0, size);
        EXPECT_EQ(data != nullptr, past == 0) << "past " << past;
        // A span the reader rejects comes back as null with size left at the zero set before the
        // call.
        EXPECT_EQ(size, past == 0 ? static_cast<std::int32_t>(toEnd) : 0);
    }
}

// Counts the names whose data the reader finds, over every type.
std::int32_t resourcesWithData(const TIEModuleResources& r) {
    std::int32_t found = 0;
    for (std::int32_t t = 0; t < r.TypeCount(); ++t)
        for (std::int32_t n = 0; n < r.NameCount(t); ++n) {
            std::int32_t size = 0;
            // size is not checked here: a name counts only by whether a pointer comes back.
            found += r.ResourceData(t, n, size) ? 1 : 0;
        }
    return found;
}

TEST(DataEntry, SizeOfRawDataDecidesNotTheVirtualSize) {
    for (std::uint32_t shortBy : {0u, 1u}) {
        PeFile pe = baseModule();
        // Taken from the writer's layout, so the raw size can be set to exactly cover all the
        // data.
        std::size_t end = 0;  // end of the highest resource data, relative to the section
        for (const auto& res : pe.layout.resources)
            end = std::max(end, res.data - pe.layout.rsrcRaw + pe.get32(res.dataEntry + 4));
        // Shortened by one byte, the raw size cuts only the resource ending highest, which must
        // then be lost.
        pe.put32(pe.layout.rsrcSectionHeader + 16, static_cast<std::uint32_t>(end) - shortBy);
        // A much larger virtual size must not make up for the short raw size.
        pe.put32(pe.layout.rsrcSectionHeader + 8, 0x100000);  // virtual size far larger
        const auto r = open(pe);
        // Five resources exist in baseModule; losing one byte of raw size loses exactly one of
        // them.
        EXPECT_EQ(resourcesWithData(*r), shortBy == 0 ? 5 : 4) << "short by " << shortBy;
    }
}

TEST(DataEntry, OutsideEverySectionIsNotFoundAndTheRestIs) {
    PeFile pe = baseModule();
    // RVA 0x10 lies in the headers, which no section covers.
    pe.put32(pe.layout.resources[kBitmapItem].dataEntry, 0x00000010);  // inside the headers
    const auto r = open(pe);
    std::int32_t size = 0;
    EXPECT_EQ(r->ResourceData(typeIndex(*r, "Bitmap"), 0, size), nullptr);
    // Only the bad entry is lost; the PNG under a string name is still found.
    EXPECT_NE(r->FindResourceData("PNG", "LOGO", size), nullptr);
    EXPECT_EQ(walkEverything(*r) > 0, true);
}

// The first pair wraps past 2^32 when the size is added to the RVA; the second has the largest
// unsigned size; the third, 0x80000000, is too large for the int32 size the reader reports.
TEST(DataEntry, HugeSizeAndRvaWrapAreNotFound) {
    for (auto [rva, size] : {std::pair{0xFFFFFFF0u, 0x20u}, std::pair{0x2000u, 0xFFFFFFFFu},
                             std::pair{0x2000u, 0x80000000u}}) {
        PeFile pe = baseModule();
        pe.put32(pe.layout.resources[kBitmapItem].dataEntry, rva);
        pe.put32(pe.layout.resources[kBitmapItem].dataEntry + 4, size);
        const auto r = open(pe);
        std::int32_t out = 0;
        EXPECT_EQ(r->ResourceData(typeIndex(*r, "Bitmap"), 0, out), nullptr);
    }
}

// ---------------------------------------------------------------------------------------
// Directories.

TEST(Directory, EntriesPointingBackAtThemselvesOrAParentAreDropped) {
    PeFile pe = baseModule();
    const auto& group = pe.layout.resources[kGroupItem];
    const auto& bitmap = pe.layout.resources[kBitmapItem];
    // The high bit marks a subdirectory, and offset 0 within the section is the root directory.
    const std::uint32_t nameDirToRoot = 0x80000000u;  // subdirectory at offset 0: the root
    pe.put32(group.nameEntry + 4, nameDirToRoot);
    const std::uint32_t bitmapNameDir = static_cast<std::uint32_t>(bitmap.nameDirectory - pe.layout.rsrcRaw);
    // The bitmap's name entry is pointed at the directory that holds it, a loop of one step.
    pe.put32(bitmap.nameEntry + 4, 0x80000000u | bitmapNameDir);  // the name points at its own directory
    const auto r = open(pe);
    ASSERT_TRUE(r->IsValid());
    // Both looping names are dropped, so their types list no names, while the types themselves
    // stay listed.
    EXPECT_EQ(r->NameCount(typeIndex(*r, "GroupIcon")), 0);
    EXPECT_EQ(r->NameCount(typeIndex(*r, "Bitmap")), 0);
    std::int32_t size = 0;
    EXPECT_NE(r->FindResourceData("PNG", "LOGO", size), nullptr);
    walkEverything(*r);
}

TEST(Directory, TwoTypesSharingOneSubtreeListItOnce) {
    PeFile pe = baseModule();
    const auto& group = pe.layout.resources[kGroupItem];
    const auto& bitmap = pe.layout.resources[kBitmapItem];
    // The bitmap type's entry now leads to the same name directory as the group icon type.
    pe.put32(bitmap.typeEntry + 4, pe.get32(group.typeEntry + 4));
    const auto r = open(pe);
    // The first type in directory order (Bitmap) keeps the subtree; the group icon type,
    // whose subtree was already walked, is dropped.
    EXPECT_EQ(r->TypeCount(), 3);
    EXPECT_EQ(r->FindType("GroupIcon"), -1);
    const std::int32_t b = r->FindType("Bitmap");
    ASSERT_GE(b, 0);
    // Under the Bitmap type the group icon's name is what is listed, since the shared subtree is
    // the group's.
    EXPECT_EQ(r->NameId(b, 0), "APP");
}

TEST(Directory, EntriesOfTheWrongKindForTheirLevelAreSkipped) {
    PeFile pe = baseModule();
    const auto& group = pe.layout.resources[kGroupItem];
    const auto& bitmap = pe.layout.resources[kBitmapItem];
    // Clearing the high bit makes the type entry look like it leads to a data entry rather than a
    // directory.
    pe.put32(group.typeEntry + 4, pe.get32(group.typeEntry + 4) & 0x7FFFFFFFu);  // type -> data entry
    // A language entry must lead to data; this one leads to a directory at offset 16.
    pe.put32(bitmap.languageEntry + 4, 0x80000000u | 16);                       // language -> directory
    const auto r = open(pe);
    EXPECT_EQ(r->FindType("GroupIcon"), -1);
    const std::int32_t b = r->FindType("Bitmap");
    ASSERT_GE(b, 0);
    // The name is still listed, though its only language is unusable.
    ASSERT_EQ(r->NameCount(b), 1);
    std::int32_t size = 0;
    EXPECT_EQ(r->ResourceData(b, 0, size), nullptr);
}

TEST(Directory, AbsurdEntryCountsAreBoundedByTheBytesPresent) {
    PeFile pe = baseModule();
    // At +12 and +14 of a resource directory are the counts of string-named and integer-named
    // entries; both are set to 65535.
    pe.put16(pe.layout.rootDirectory + 12, 0xFFFF);
    pe.put16(pe.layout.rootDirectory + 14, 0xFFFF);
    const auto& group = pe.layout.resources[kGroupItem];
    // The name directory of the group icon gets the same absurd integer-entry count.
    pe.put16(group.nameDirectory + 14, 0xFFFF);
    const auto r = open(pe);
    ASSERT_TRUE(r->IsValid());
    // The real entries, which come first, are still read despite the inflated counts.
    EXPECT_GE(r->FindType("GroupIcon"), 0);
    walkEverything(*r);
}

TEST(Directory, DirectoryHeaderAtTheSectionEndIsCut) {
    for (std::uint32_t back : {16u, 15u}) {
        // A name directory whose 16-byte header ends exactly at the raw end, or one byte past.
        PeFile pe = baseModule();
        const std::uint32_t rawSize = pe.get32(pe.layout.rsrcSectionHeader + 16);
        const auto& bitmap = pe.layout.resources[kBitmapItem];
        // The bitmap's name directory is moved to rawSize - back: 16 fits the whole 16-byte
        // header, 15 leaves one byte outside.
        pe.put32(bitmap.typeEntry + 4, 0x80000000u | (rawSize - back));
        const auto r = open(pe);
        // The padding at the section end reads as an empty directory.
        EXPECT_EQ(r->FindType("Bitmap") >= 0, back == 16) << "back " << back;
    }
}

TEST(StringId, RunningOffTheSectionDropsTheEntryEndingAtItKeepsIt) {
    for (std::uint32_t past : {0u, 1u}) {
        PeFile pe = baseModule();
        const std::uint32_t rawSize = pe.get32(pe.layout.rsrcSectionHeader + 16);
        const auto& png = pe.layout.resources.back();
        // A 3-unit string whose last unit ends at the raw end (or one byte past it).
        const std::uint32_t at = rawSize - 8 + past;
        // The PNG type entry's first dword, with the high bit set, now names the type by the
        // string at offset at.
        pe.put32(png.typeEntry, 0x80000000u | at);
        // Only the length is written when past is 1; the units would run one byte off the section.
        pe.put16(pe.layout.rsrcRaw + at, 3);
        if (past == 0) {
            pe.put16(pe.layout.rsrcRaw + at + 2, 'A');
            pe.put16(pe.layout.rsrcRaw + at + 4, 'B');
            pe.put16(pe.layout.rsrcRaw + at + 6, 'C');
        }
        const auto r = open(pe);
        EXPECT_EQ(r->FindType("ABC") >= 0, past == 0) << "past " << past;
        // A dropped string id drops the whole type, so only the other three types remain.
        EXPECT_EQ(r->TypeCount(), past == 0 ? 4 : 3);
    }
}

// ---------------------------------------------------------------------------------------
// Group directories.

struct GroupCase {
    // Raw group directory bytes and the frame count the reader must give for them.
    const char* label;
    ByteVec group;
    std::int32_t frames;
};

class GroupBytes : public ::testing::TestWithParam<GroupCase> {};

// Builds a group directory of `entries` default entries whose header claims `count`, then trims
// `trim` bytes off its end.
ByteVec groupOf(std::uint16_t count, std::size_t entries, std::size_t trim = 0) {
    std::vector<test::GroupEntry> e(entries);
    ByteVec g = test::groupIconDirectory(e, count);
    g.resize(g.size() - trim);
    return g;
}

TEST_P(GroupBytes, FrameCountIsTheCountCappedToTheEntriesPresent) {
    // The same bytes go under both the group icon and the group cursor types, so both readers are
    // held to one expectation.
    PeFile pe = PeWriter().add(test::kRtGroupIcon, 1, GetParam().group).add(test::kRtGroupCursor, 1, GetParam().group).build();
    const auto r = open(pe);
    for (const char* type : {"GroupIcon", "GroupCursor"}) {
        const std::int32_t t = r->FindType(type);
        ASSERT_GE(t, 0);
        const std::int32_t frames = r->FrameCount(t, 0);
        EXPECT_EQ(frames, GetParam().frames) << type;
        // Entries are read while they lie inside the bytes, whatever the count says.
        const std::size_t size = GetParam().group.size();
        // A 6-byte header, then 14-byte entries: groupOf(2, 2, 1) is 33 bytes, and (33 - 6) / 14
        // gives one whole entry.
        const auto present = static_cast<std::int32_t>(size < 6 ? 0 : (size - 6) / 14);
        // The first entry not wholly present reads as zero and an empty name.
        EXPECT_EQ(r->FrameBitCount(t, 0, present), 0) << type;
        EXPECT_EQ(r->FrameNameId(t, 0, present), "") << type;
        if (present > 0) {
            // The last whole entry is read even where the count is lower; a default GroupEntry is
            // expected to read as bit count 32 and image name 1.
            EXPECT_EQ(r->FrameBitCount(t, 0, present - 1), 32) << type;
            EXPECT_EQ(r->FrameNameId(t, 0, present - 1), "INTRESOURCE:1") << type;
        }
    }
}

// Fewer than 6 bytes give no frames; otherwise the frame count is the smaller of the stored count
// and the whole entries.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupBytes,
    ::testing::Values(GroupCase{"Empty", {}, 0},
                      GroupCase{"FiveBytes", ByteVec{0, 0, 1, 0, 2}, 0},
                      GroupCase{"HeaderOnlyCountingThree", groupOf(3, 0), 0},
                      GroupCase{"TwoEntriesExactly", groupOf(2, 2), 2},
                      GroupCase{"SecondEntryOneByteShort", groupOf(2, 2, 1), 1},
                      GroupCase{"CountAboveEntries", groupOf(9, 2), 2},
                      GroupCase{"CountBelowEntries", groupOf(1, 3), 1},
                      GroupCase{"CountZero", groupOf(0, 2), 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(GroupFrames, NamesBeyondTheFoundGroupTypeGiveZeroFrames) {
    // "GROUPICON" (a string type) is what FindType("GroupIcon") finds first; integer type 14
    // has more names than it, and those names have no group to read.
    PeFile pe = PeWriter()
                    .add("GROUPICON", 1, test::groupIconDirectory({{}}))
                    .add(test::kRtGroupIcon, 1, test::groupIconDirectory({{}, {}}))
                    .add(test::kRtGroupIcon, 2, test::groupIconDirectory({{}, {}, {}}))
                    .build();
    const auto r = open(pe);
    // String types are listed first, so "GROUPICON" is type 0 and integer type 14 is type 1.
    const std::int32_t integerType = 1;
    ASSERT_EQ(r->TypeId(integerType), "INTRESOURCE:14");
    // Name 0 gives one frame, the count of the "GROUPICON" group, not the two of type 14's own
    // first group.
    EXPECT_EQ(r->FrameCount(integerType, 0), 1);
    // "GROUPICON" has one name only, so type 14's second name finds no group and gives no frames.
    EXPECT_EQ(r->FrameCount(integerType, 1), 0);
    // Type 14 has two names, so name index 2 is out of range and throws.
    EXPECT_THROW(r->FrameCount(integerType, 2), std::out_of_range);
}

TEST(WalkLimits, StopTheListsWhereTheBudgetRunsOut) {
    // Root: 2 types. "PNG": 2 string names; RCData: 1 name; each name 1 language.
    const PeFile pe = PeWriter().add("PNG", "AB", {1}).add("PNG", "CD", {2}).add(test::kRtRcData, 1, {3}).build();
    // The tree is read directly from the bytes, below the reader, so the walk limits can be set
    // per call.
    ModuleBytes file(std::make_unique<MemoryByteSource>(pe.bytes));
    // The image is parsed once; each limit case below walks the same tree again.
    const auto image = parsePeImage(file);
    ASSERT_TRUE(image);
    struct Case {
        // A limit set and the type count and first type's name count it must produce.
        ResourceWalkLimits limits;
        std::size_t types, firstTypeNames;
    };
    // The first field is the entry budget and the last the text budget in bytes; limits set to the
    // defaults read the whole tree.
    const Case cases[] = {
        {{}, 2, 2},
        // Entries: root 2 + "PNG" names 2 + its languages 1 + 1, then RCData 1 + 1.
        {{8, 1024, 1 << 20}, 2, 2},
        {{7, 1024, 1 << 20}, 2, 2},   // RCData's name cannot have its languages read
        {{6, 1024, 1 << 20}, 1, 2},   // nor RCData its names
        {{3, 1024, 1 << 20}, 1, 0},   // room for the name "AB", not for its languages
        {{2, 1024, 1 << 20}, 0, 0},
        // Text: "PNG" 3 bytes, "AB" 2, "CD" 2.
        {{100, 1024, 7}, 2, 2},
        {{100, 1024, 6}, 2, 1},
        {{100, 1, 1 << 20}, 2, 2},    // names cut to one unit
    };
    for (const Case& c : cases) {
        // A walk that runs out keeps what it read and stops the lists there instead of failing.
        const auto types = readResourceTree(file, *image, c.limits);
        ASSERT_EQ(types.size(), c.types) << c.limits.maxEntries << " " << c.limits.maxTextBytes;
        if (!types.empty()) {
            EXPECT_EQ(types[0].names.size(), c.firstTypeNames) << c.limits.maxEntries << " " << c.limits.maxTextBytes;
        }
    }
    // With the second limit at 1, every identifier text is cut to its first unit.
    const auto cut = readResourceTree(file, *image, {100, 1, 1 << 20});
    EXPECT_EQ(cut[0].id.text, "P");
    // Name index 1 of "PNG" is "CD", cut to "C".
    EXPECT_EQ(cut[0].names[1].id.text, "C");
}

TEST(Fuzzed, EveryByteFlipIsSurvived) {
    // Deterministic: each byte of the headers and the resource tree in turn set to 0xFF.
    // Every span the reader returns must lie inside the file, whatever the flip did.
    const PeFile pe = baseModule(test::PeFormat::Pe32);
    // The first resource's data begins where the headers and the whole resource tree end.
    const std::size_t treeEnd = pe.layout.resources.front().data;
    // The unflipped module gives its seven spans (five resources, two frames), all inside.
    const SpanCheck whole = checkSpans(*open(pe), pe.bytes);
    // Checked before flipping, so the spans counted later can be set against a known-good module.
    EXPECT_EQ(whole.spans, 7u);
    EXPECT_EQ(whole.outside, 0u);
    std::size_t spans = 0;
    for (std::size_t i = 0; i < treeEnd; ++i) {
        // Skipped: the bytes between the end of the two 40-byte section headers and the section's
        // raw start.
        if (i >= pe.layout.sectionTable + 80 && i < pe.layout.rsrcRaw) continue;  // padding
        ByteVec bytes = pe.bytes;
        // One byte per pass, on a fresh copy, so each run sees a single flip.
        bytes[i] = 0xFF;
        const auto r = TIEModuleResources::FromBytes(bytes);
        walkEverything(*r);
        const SpanCheck check = checkSpans(*r, bytes);
        EXPECT_EQ(check.outside, 0u) << "byte " << i << " flipped";
        // Spans are summed over all flips to show the checks did not pass merely because nothing
        // came back.
        spans += check.spans;
    }
    // Most flips leave data to check.
    EXPECT_GT(spans, treeEnd);
}

}  // namespace
}  // namespace tess
