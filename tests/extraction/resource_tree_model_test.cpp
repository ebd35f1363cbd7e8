/*
 * Tests how BuildResourceTree turns a module's resource directory into a flat list of nodes
 * forming a tree. Each type gets a top-level node, each image resource a child, and each frame of
 * a group icon or cursor a grandchild. A node holds its level, text, child indices and, for leaves
 * and frames, a bookmark of type, name and frame indices. render flattens this into indented text,
 * so a whole tree compares as one string. Later tests cover the text helpers, the child counts for
 * a selection, the node cap and the lookup work on a module with many types.
 */
#include "extraction/resource_tree_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/module_builder.h"
#include "support/resource_bytes.h"
#include "support/temp_dir.h"
#include "support/windres_module.h"

namespace tess {
namespace {

using test::FrameSpec;
using test::ModuleBuilder;
using test::TempDir;

// One line per node, indented two blanks per level, with the bookmark when there is one.
std::string render(const ResourceTree& tree) {
    std::string out;
    for (const ResourceTreeNode& node : tree.nodes()) {
        // Two blanks per level make nesting visible in the rendered string.
        out += std::string(static_cast<std::size_t>(node.level) * 2, ' ') + node.text;
        // Type nodes and group nodes carry no bookmark; a single resource has frame index -1, and
        // a frame has its position in the group.
        if (node.bookmark != nullptr) {
            out += "  @" + std::to_string(node.bookmark->TypeIndex) + "," +
                   std::to_string(node.bookmark->NameIndex) + "," +
                   std::to_string(node.bookmark->FrameIndex);
        }
        out += "\n";
    }
    return out;
}

// A module holding every kind the tree distinguishes. Sorted type order:
// "IMAGE", "Image", "PNG", Cursor (1), Bitmap (2), Icon (3), GroupCursor (12),
// GroupIcon (14), Version (16); string names ("MAINICON") come before integer ones.
ModuleBuilder mixedModule() {
    ModuleBuilder b;
    // The two groups add three icon resources in all, which become Icon 1 to 3 in the expected
    // tree.
    b.addGroupIcon(1, {{32, 32, 32}, {256, 256, 32, 0xFF000000, true}});
    b.addGroupIcon("MAINICON", {{16, 16, 4}});
    b.addGroupCursor(1, {{32, 32, 1}});
    b.addBitmap(1, 8, 8, 24);
    b.addBitmap(2, 4, 4, 8);
    b.addPng(1, 2, 2);
    b.add("IMAGE", 1, test::dibBitmap(2, 2, 24));
    b.add("Image", 1, test::dibBitmap(2, 2, 24));
    // Version data holds no image, so the Version type node gets no children.
    b.add(test::kRtVersion, 1, test::ByteVec(8, 0));
    return b;
}

class ResourceTreeTest : public ::testing::Test {
protected:
    std::string modulePath(const ModuleBuilder& b, const char* name = "shell32.dll") {
        return b.writeTo(m_dir, name).string();
    }
    TempDir m_dir;
};

TEST_F(ResourceTreeTest, FileListFormNamesNodesFromTheCapitalisedBaseName) {
    const std::string path = modulePath(mixedModule());
    TIEModuleResources reader(path);
    ASSERT_TRUE(reader.IsValid());
    const ResourceTree tree = BuildResourceTree(reader, path, NodeTextForm::FileList);
    // FileList text is the capitalised base name, the extension in capitals, the type, the kind
    // word for groups, then a 1-based position rather than the resource's id. MAINICON, a string
    // name, sorts first and so reads "Icon 1". IMAGE gets no resource nodes but still takes type
    // index 0, which is why Image is bookmarked at type 1.
    EXPECT_EQ(render(tree),
              "IMAGE\n"
              "Image\n"
              "  Shell32DLL Image 1  @1,0,-1\n"
              "PNG\n"
              "  Shell32DLL PNG 1  @2,0,-1\n"
              "Cursor\n"
              "  Shell32DLL Cursor 1  @3,0,-1\n"
              "Bitmap\n"
              "  Shell32DLL Bitmap 1  @4,0,-1\n"
              "  Shell32DLL Bitmap 2  @4,1,-1\n"
              "Icon\n"
              "  Shell32DLL Icon 1  @5,0,-1\n"
              "  Shell32DLL Icon 2  @5,1,-1\n"
              "  Shell32DLL Icon 3  @5,2,-1\n"
              "GroupCursor\n"
              "  Shell32DLL GroupCursor Cursor 1\n"
              "    32 x 32 1-bit  @6,0,0\n"
              "GroupIcon\n"
              "  Shell32DLL GroupIcon Icon 1\n"
              "    16 x 16 4-bit  @7,0,0\n"
              "  Shell32DLL GroupIcon Icon 2\n"
              "    32 x 32 32-bit  @7,1,0\n"
              "    256 x 256 32-bit  @7,1,1\n"
              "Version\n");
    EXPECT_FALSE(tree.truncated());
}

TEST_F(ResourceTreeTest, OpenDialogFormUsesTheFileNameAsChosen) {
    // Both forms are built for a name with two dots: OpenDialog uses the last path part as written
    // and omits the kind word, while FileList cuts the base name at its first dot.
    const std::string path = modulePath(mixedModule(), "My.Shell32.DLL");
    TIEModuleResources reader(path);
    const ResourceTree tree = BuildResourceTree(reader, path, NodeTextForm::OpenDialog);
    const std::string text = render(tree);
    EXPECT_NE(text.find("\n  My.Shell32.DLL GroupIcon 1\n    16 x 16 4-bit  @7,0,0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  My.Shell32.DLL Bitmap 2  @4,1,-1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  My.Shell32.DLL GroupCursor 1\n"), std::string::npos) << text;

    TIEModuleResources again(path);
    const ResourceTree listed = BuildResourceTree(again, path, NodeTextForm::FileList);
    EXPECT_NE(render(listed).find("\n  MyDLL GroupIcon Icon 1\n"), std::string::npos);
}

TEST_F(ResourceTreeTest, NodeLinksAreConsistent) {
    const std::string path = modulePath(mixedModule());
    TIEModuleResources reader(path);
    const ResourceTree tree = BuildResourceTree(reader, path, NodeTextForm::FileList);
    // mixedModule has nine distinct types, each a top-level node.
    ASSERT_EQ(tree.topLevel().size(), 9u);
    for (const ResourceTreeNode& node : tree.nodes()) {
        // node(index) must return the stored node, so every index field equals its position.
        EXPECT_EQ(&tree.node(node.index), &node);
        const ResourceTreeNode* parent = tree.parentOf(node);
        if (parent == nullptr) {
            EXPECT_EQ(node.level, 0);
            continue;
        }
        EXPECT_EQ(node.level, parent->level + 1);
        EXPECT_NE(std::find(parent->children.begin(), parent->children.end(), node.index),
                  parent->children.end());
    }
    // node() throws std::out_of_range for an index past the end and for -1.
    EXPECT_THROW(tree.node(static_cast<int>(tree.size())), std::out_of_range);
    EXPECT_THROW(tree.node(-1), std::out_of_range);
}

TEST_F(ResourceTreeTest, UnsortedDirectoryKeepsEachTypesOwnKindWord) {
    ModuleBuilder b;
    // With sorting off, the tree follows the directory's own order, and each group still takes its
    // kind word from its own type.
    b.writer().sortEntries(false);
    b.addGroupIcon(1, {{32, 32, 32}});
    b.addBitmap(1, 4, 4, 24);
    const std::string path = modulePath(b, "app.exe");
    TIEModuleResources reader(path);
    const ResourceTree tree = BuildResourceTree(reader, path, NodeTextForm::FileList);
    // Type order follows the directory: Icon, GroupIcon, Bitmap.
    EXPECT_EQ(render(tree),
              "Icon\n"
              "  AppEXE Icon 1  @0,0,-1\n"
              "GroupIcon\n"
              "  AppEXE GroupIcon Icon 1\n"
              "    32 x 32 32-bit  @1,0,0\n"
              "Bitmap\n"
              "  AppEXE Bitmap 1  @2,0,-1\n");
}

TEST_F(ResourceTreeTest, TypesWithoutImagesGetChildlessNodes) {
    ModuleBuilder b;
    // Type 4 is shown as "Menu". Like "Version", it has no images, and lowercase "png" has format
    // code 0, so none of the three types gets children.
    b.add(4, 1, test::ByteVec(4, 0));  // Menu
    b.add(test::kRtVersion, 1, test::ByteVec(4, 0));
    b.add("png", 1, test::pngImage(1, 1));
    const std::string path = modulePath(b);
    TIEModuleResources reader(path);
    const ResourceTree tree = BuildResourceTree(reader, path, NodeTextForm::FileList);
    EXPECT_EQ(render(tree), "png\nMenu\nVersion\n");
}

TEST_F(ResourceTreeTest, FileThatIsNotAModuleGivesAnEmptyTree) {
    // A file that is not a module yields an empty tree rather than an error.
    test::writeFile(m_dir.file("text.dll"), std::string_view("not a module"));
    TIEModuleResources reader(m_dir.str("text.dll"));
    EXPECT_TRUE(BuildResourceTree(reader, m_dir.str("text.dll"), NodeTextForm::FileList).empty());
}

TEST(ResourceTreeTexts, KindWordsAndFormatCodesAreCaseSensitive) {
    struct Case {
        const char* type;
        const char* kind;
        int code;
    } cases[] = {{"GroupIcon", "Icon", 6},     {"Icon", "Icon", 6},   {"GroupCursor", "Cursor", 7},
                 {"Cursor", "Cursor", 7},      {"Bitmap", "Bitmap", 5}, {"Image", "", 5},
                 {"PNG", "Png", 8},            {"IMAGE", "", 0},      {"png", "", 0},
                 {"INTRESOURCE:99", "", 0},    {"Version", "", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(typeKindWord(c.type), c.kind) << c.type;
        EXPECT_EQ(typeFormatCode(c.type), c.code) << c.type;
    }
    EXPECT_EQ(frameNodeText(48, 48, 32), "48 x 48 32-bit");
    EXPECT_EQ(groupNodeText(NodeTextForm::FileList, "/usr/lib/wine/shell32.dll",
                            "GroupIcon", "Icon", 1),
              "Shell32DLL GroupIcon Icon 1");
    EXPECT_EQ(singleNodeText(NodeTextForm::FileList, "/lib/shell32.dll", "Bitmap", 1),
              "Shell32DLL Bitmap 1");
    EXPECT_EQ(groupNodeText(NodeTextForm::OpenDialog, "/usr/lib/wine/shell32.dll",
                            "GroupIcon", "Icon", 1),
              "shell32.dll GroupIcon 1");
    // The dot in the directory is ignored and a name without an extension gets nothing appended.
    EXPECT_EQ(singleNodeText(NodeTextForm::FileList, "/x.y/noext", "Bitmap", 3), "Noext Bitmap 3");
}

// Type "A" with a resource of 5 frames; type "B" whose first resource has frames and
// whose second has none; type "C" with three leaf resources; type "D" empty.
ResourceTree handBuiltTree() {
    // Node indices follow insertion order: A is 0, A 1 is 1, its frames are 2 to 6, B is 7, B 1 is
    // 8, its frame is 9, B 2 is 10, C is 11, the leaves are 12 to 14 and D is 15.
    ResourceTree tree;
    const int a = tree.addNode(-1, "A");
    const int group = tree.addNode(a, "A 1");
    for (int f = 0; f < 5; ++f) tree.addNode(group, "frame");
    const int b = tree.addNode(-1, "B");
    const int b1 = tree.addNode(b, "B 1");
    tree.addNode(b1, "frame");
    tree.addNode(b, "B 2");
    const int c = tree.addNode(-1, "C");
    for (int n = 0; n < 3; ++n) tree.addNode(c, "leaf");
    tree.addNode(-1, "D");
    return tree;
}

TEST(ResourceTreeCounts, ChildrenAfterStopsAtTheFirstChildWithChildren) {
    const ResourceTree tree = handBuiltTree();
    // Children are counted in order and the count stops after the first child that has children of
    // its own. So A counts 1, B counts 1 and C counts 3.
    EXPECT_EQ(CountChildrenAfter(tree, nullptr), 0);
    EXPECT_EQ(CountChildrenAfter(tree, &tree.node(1)), 5);  // group with 5 frames
    EXPECT_EQ(CountChildrenAfter(tree, &tree.node(0)), 1);  // its first resource has frames
    EXPECT_EQ(CountChildrenAfter(tree, &tree.node(7)), 1);  // "B": first child has a frame
    EXPECT_EQ(CountChildrenAfter(tree, &tree.node(11)), 3); // "C": three leaves
    EXPECT_EQ(CountChildrenAfter(tree, &tree.node(2)), 0);  // a frame
    EXPECT_EQ(CountChildrenAfter(tree, &tree.node(15)), 0); // "D"
}

TEST(ResourceTreeCounts, ChildrenOfSelectionOrTopLevel) {
    const ResourceTree tree = handBuiltTree();
    // With no selection the top-level nodes are counted (A, B, C, D); otherwise a node's direct
    // children are counted.
    EXPECT_EQ(CountChildrenOfSelection(tree, nullptr), 4);
    EXPECT_EQ(CountChildrenOfSelection(tree, &tree.node(7)), 2);
    EXPECT_EQ(CountChildrenOfSelection(tree, &tree.node(1)), 5);
    EXPECT_EQ(CountChildrenOfSelection(tree, &tree.node(2)), 0);
    EXPECT_EQ(CountChildrenOfSelection(ResourceTree{}, nullptr), 0);
}

TEST(ResourceTreeLimits, AddNodeStopsAtTheCapAndRejectsUnknownParents) {
    ResourceTree tree;
    // A parent of -1 makes a top-level node; a parent index that does not exist yet is refused
    // with -1.
    EXPECT_EQ(tree.addNode(0, "no parent yet"), -1);
    const int root = tree.addNode(-1, "root");
    // The root plus kMaxResourceTreeNodes - 1 children fill the tree exactly to the cap without
    // marking it truncated.
    for (std::size_t i = 1; i < kMaxResourceTreeNodes; ++i) ASSERT_GE(tree.addNode(root, "n"), 0);
    EXPECT_FALSE(tree.truncated());
    // Past the cap addNode returns -1, sets truncated and leaves the size at the cap.
    EXPECT_EQ(tree.addNode(root, "one too many"), -1);
    EXPECT_TRUE(tree.truncated());
    EXPECT_EQ(tree.size(), kMaxResourceTreeNodes);
}

TEST_F(ResourceTreeTest, ManyNamesSharingOneHugeGroupAreCapped) {
    // Every group resource holds the same 4000-entry directory: 4000 frames each.
    std::vector<test::GroupEntry> entries(4000);
    // Sixty groups of 4000 frames each would need over 240,000 frame nodes, and the builder must
    // stop at the cap and report truncation.
    const test::ByteVec directory = test::groupIconDirectory(entries);
    ModuleBuilder b;
    for (int n = 1; n <= 60; ++n) b.add(test::kRtGroupIcon, n, directory);
    const std::string path = modulePath(b);
    TIEModuleResources reader(path);
    ASSERT_TRUE(reader.IsValid());
    const ResourceTree tree = BuildResourceTree(reader, path, NodeTextForm::FileList);
    EXPECT_TRUE(tree.truncated());
    EXPECT_EQ(tree.size(), kMaxResourceTreeNodes);
}

TEST_F(ResourceTreeTest, WindresModuleListsIconsAndBitmaps) {
    if (!test::windresAvailable()) GTEST_SKIP() << "windres or ld not found";
    test::writeFile(m_dir.file("a.ico"),
                    test::icoFile({{16, 16, 32, 0, 0, test::dibIconImage(16, 16, 32)},
                                   {48, 48, 8, 0, 0, test::dibIconImage(48, 48, 8)}}));
    // The BMP file header is written by hand: "BM", the total size of the 14-byte header plus the
    // DIB, a zero reserved word, and the pixel offset of 14 plus the 40-byte info header.
    test::ByteVec bmp = {'B', 'M'};
    const test::ByteVec dib = test::dibBitmap(4, 4, 24);
    test::putU32(bmp, static_cast<std::uint32_t>(14 + dib.size()));
    test::putU32(bmp, 0);
    test::putU32(bmp, 14 + 40);
    bmp.insert(bmp.end(), dib.begin(), dib.end());
    test::writeFile(m_dir.file("b.bmp"), bmp);
    std::string error;
    test::WindresOptions options;
    options.stem = "imageres";
    // Icon id 1 and bitmap id 7 still appear as positions 1, and the types come out ordered by
    // type number: Bitmap, Icon, GroupIcon.
    const auto module = test::buildWindresModule(m_dir, "1 ICON \"a.ico\"\n7 BITMAP \"b.bmp\"\n",
                                                 &error, options);
    ASSERT_TRUE(module) << error;
    TIEModuleResources reader(module->string());
    const ResourceTree tree = BuildResourceTree(reader, module->string(), NodeTextForm::FileList);
    EXPECT_EQ(render(tree),
              "Bitmap\n"
              "  ImageresDLL Bitmap 1  @0,0,-1\n"
              "Icon\n"
              "  ImageresDLL Icon 1  @1,0,-1\n"
              "  ImageresDLL Icon 2  @1,1,-1\n"
              "GroupIcon\n"
              "  ImageresDLL GroupIcon Icon 1\n"
              "    16 x 16 32-bit  @2,0,0\n"
              "    48 x 48 8-bit  @2,0,1\n");
}

}  // namespace
}  // namespace tess

namespace tess {
namespace {

// The tree of a module of 40,000 types: its groups' frames are counted without searching
// the types per group, so the lookups stay within a small multiple of the entries.
TEST(ResourceTreeWork, StaysLinearInTheEntriesOfAModuleWithManyTypes) {
    // The string types plus Icon and GroupIcon make 40,000 types. The tree has one node per type,
    // one icon node, and per group a group node and one frame node.
    constexpr int kStringTypes = 39'998;
    constexpr int kGroups = 2'000;
    test::TempDir dir;
    const std::string path =
        test::manyTypesModule(kStringTypes, kGroups).writeTo(dir, "types.dll").string();
    // ResourceLookupSteps is a running counter, so only the difference over reading and building
    // is measured.
    const std::uint64_t before = ResourceLookupSteps();
    TIEModuleResources reader(path);
    const ResourceTree tree = BuildResourceTree(reader, path, NodeTextForm::FileList);
    const std::uint64_t steps = ResourceLookupSteps() - before;
    // Every type, the icon, the group nodes and one frame node each.
    EXPECT_EQ(tree.size(), static_cast<std::size_t>(kStringTypes + 2 + 1 + 2 * kGroups));
    // The bound is four lookup steps per type and group, so searching all types for each group
    // would exceed it.
    EXPECT_LE(steps, 4u * (kStringTypes + 3 + kGroups)) << steps << " lookup steps";
}

}  // namespace
}  // namespace tess
