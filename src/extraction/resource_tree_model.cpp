// Building the resource tree of a module.
#include "extraction/resource_tree_model.h"

#include <stdexcept>

#include "extraction/name_routines.h"
#include "platform/paths.h"

namespace tess {

namespace {

// The extension of the file name without its dot, upper-cased: "DLL".
std::string extensionWord(std::string_view modulePath) {
    const std::string extension = extensionOf(LastPathPart(modulePath));
    // A name with no extension gives an empty word, so the file-list prefix is the base name
    // alone; returning here also keeps DropFirstChar off an empty string.
    if (extension.empty()) return {};
    return asciiUpperCase(DropFirstChar(extension));
}

// A type that is not a group lists its resources only when its name has an image format; any other
// name maps to None, and its type node stays childless.
bool hasSingleImageNodes(FormatCode::Code formatCode) { return formatCode != FormatCode::None; }

}  // namespace

const ResourceTreeNode& ResourceTree::node(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_nodes.size()) {
        throw std::out_of_range("resource tree node index " + std::to_string(index));
    }
    return m_nodes[static_cast<std::size_t>(index)];
}

const ResourceTreeNode* ResourceTree::parentOf(const ResourceTreeNode& node) const {
    // There is no bounds check here: addNode sets parent either to -1 or to the index of a node
    // added earlier.
    return node.parent < 0 ? nullptr : &m_nodes[static_cast<std::size_t>(node.parent)];
}

int ResourceTree::addNode(int parent, std::string text, TIEResourceBookmark* bookmark) {
    // A parent past the end is refused before the cap is tested, so it leaves the tree unmarked;
    // any negative parent makes a top-level node.
    if (parent >= static_cast<int>(m_nodes.size())) return -1;
    if (m_nodes.size() >= kMaxResourceTreeNodes) {
        // Every call after the cap fails and keeps this flag set.
        m_truncated = true;
        return -1;
    }
    ResourceTreeNode node;
    node.text = std::move(text);
    node.index = static_cast<int>(m_nodes.size());
    node.parent = parent < 0 ? -1 : parent;
    // The parent is reached by index, both here and after push_back, because push_back may
    // reallocate m_nodes.
    node.level = parent < 0 ? 0 : m_nodes[static_cast<std::size_t>(parent)].level + 1;
    node.bookmark = bookmark;
    m_nodes.push_back(std::move(node));
    const int index = static_cast<int>(m_nodes.size()) - 1;
    if (parent < 0) m_topLevel.push_back(index);
    else m_nodes[static_cast<std::size_t>(parent)].children.push_back(index);
    return index;
}

std::string typeKindWord(std::string_view typeName) {
    // Matches are exact and case-sensitive: "Image" has a Bitmap format but gets no kind word
    // here.
    if (typeName == "GroupIcon" || typeName == "Icon") return "Icon";
    if (typeName == "GroupCursor" || typeName == "Cursor") return "Cursor";
    if (typeName == "Bitmap") return "Bitmap";
    if (typeName == "PNG") return "Png";
    return {};
}

FormatCode::Code typeFormatCode(std::string_view typeName) {
    if (typeName == "GroupIcon" || typeName == "Icon") return FormatCode::Icon;
    if (typeName == "GroupCursor" || typeName == "Cursor") return FormatCode::Cursor;
    if (typeName == "Bitmap" || typeName == "Image") return FormatCode::Bitmap;
    if (typeName == "PNG") return FormatCode::Png;
    return FormatCode::None;
}

std::string frameNodeText(std::int32_t width, std::int32_t height, std::int32_t bitCount) {
    return std::to_string(width) + " x " + std::to_string(height) + " " + std::to_string(bitCount) +
           "-bit";
}

std::string groupNodeText(NodeTextForm form, std::string_view modulePath,
                          std::string_view typeName, std::string_view kindWord, int number) {
    if (form == NodeTextForm::OpenDialog) return singleNodeText(form, modulePath, typeName, number);
    // The extension word joins the base name with no space; type, kind and number each follow
    // after one space.
    return CapitalizeWords(ModuleBaseName(modulePath)) + extensionWord(modulePath) + " " +
           std::string(typeName) + " " + std::string(kindWord) + " " + std::to_string(number);
}

std::string singleNodeText(NodeTextForm form, std::string_view modulePath,
                           std::string_view typeName, int number) {
    // The open-dialog prefix is the file name as it stands in the path, extension included.
    const std::string prefix = form == NodeTextForm::OpenDialog
                                   ? LastPathPart(modulePath)
                                   : CapitalizeWords(ModuleBaseName(modulePath)) + extensionWord(modulePath);
    return prefix + " " + std::string(typeName) + " " + std::to_string(number);
}

ResourceTree BuildResourceTree(TIEModuleResources& reader, std::string_view modulePath,
                               NodeTextForm form) {
    ResourceTree tree;
    if (!reader.IsValid()) return tree;
    for (std::int32_t t = 0; t < reader.TypeCount(); ++t) {
        const std::string typeName = reader.TypeName(t);
        // Every type gets a level-0 node, even one skipped below; with -1 as parent, a failure
        // here can only be the size cap.
        const int typeNode = tree.addNode(-1, typeName);
        if (typeNode < 0) return tree;
        const bool group = reader.IsGroupType(t);
        const FormatCode::Code formatCode = typeFormatCode(typeName);
        // The kind word is the one of this type. A file-list scan could carry the word of
        // an earlier group type over to later single-resource types; that stray word in
        // the node text helps nobody, so each type uses its own.
        const std::string kind = typeKindWord(typeName);
        // Such a type's names are never read, so no bookmarks are added for it.
        if (!group && !hasSingleImageNodes(formatCode)) continue;
        for (std::int32_t n = 0; n < reader.NameCount(t); ++n) {
            if (group) {
                const int groupNode =
                    tree.addNode(typeNode, groupNodeText(form, modulePath, typeName, kind, n + 1));
                if (groupNode < 0) return tree;
                // A group with no frames stays a level-1 node with no children and no bookmark.
                const std::int32_t frames = reader.FrameCount(t, n);
                for (std::int32_t f = 0; f < frames; ++f) {
                    const std::string text = frameNodeText(reader.FrameWidth(t, n, f),
                                                           reader.FrameHeight(t, n, f),
                                                           reader.FrameBitCount(t, n, f));
                    // The cap is tested before AddBookmark, so the reader gets no bookmark for a
                    // refused node; the bare addNode only sets the truncated flag.
                    if (tree.size() >= kMaxResourceTreeNodes) {
                        tree.addNode(groupNode, text);  // records the truncation
                        return tree;
                    }
                    tree.addNode(groupNode, text, reader.AddBookmark(t, n, f));
                }
            } else {
                const std::string text = singleNodeText(form, modulePath, typeName, n + 1);
                if (tree.size() >= kMaxResourceTreeNodes) {
                    tree.addNode(typeNode, text);
                    return tree;
                }
                // A single resource is bookmarked with frame index -1.
                tree.addNode(typeNode, text, reader.AddBookmark(t, n, -1));
            }
        }
    }
    return tree;
}

int CountChildrenAfter(const ResourceTree& tree, const ResourceTreeNode* node) {
    // For example, children a, b and c where only b has children give 2: a counts, then b counts
    // and ends the run.
    if (node == nullptr) return 0;
    int count = 0;
    for (int child : node->children) {
        ++count;
        // The next node in depth-first order is this child's first child, whose parent
        // is not `node`: the run ends here.
        if (!tree.node(child).children.empty()) break;
    }
    return count;
}

int CountChildrenOfSelection(const ResourceTree& tree, const ResourceTreeNode* selected) {
    // A selected node answers from its own children; the tree is read only when nothing is
    // selected.
    if (selected == nullptr) return static_cast<int>(tree.topLevel().size());
    return static_cast<int>(selected->children.size());
}

}  // namespace tess
