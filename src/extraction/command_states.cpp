/*
 * Decides, for each window event, which save commands are enabled. Every function starts from a
 * CommandStates whose members are all std::nullopt and sets only the commands that event decides;
 * initialStates alone sets every member. The two module scans share their group icon and icon
 * decisions through setGroupAndIconCommands. The leaf, branch and popup functions read facts about
 * the selected tree node and the list selection.
 */
#include "extraction/command_states.h"

namespace tess {

CommandStates initialStates() {
    CommandStates s;
    // Every member is set to false, so the window starts with nothing left as std::nullopt.
    s.saveImageAsMenu = s.saveAllImagesMenu = s.saveAllIconsMenu = false;
    s.saveAllGroupIconsMenu = s.saveSelectedGroupIconMenu = false;
    s.saveAsButton = s.saveAllButton = s.saveAllIconsButton = false;
    s.saveAllGroupIconsButton = s.saveSelectedGroupIconButton = false;
    s.popupSaveSelectedImage = s.popupSaveAllImages = false;
    s.popupSaveAllGroupIcons = s.popupSaveSelectedGroupIcon = false;
    return s;
}

namespace {

// The group icon and icon commands that both scans decide the same way.
void setGroupAndIconCommands(CommandStates& s, const ModuleCounts& c) {
    s.saveAllGroupIconsButton = s.saveAllGroupIconsMenu = c.groupIcons > 0;
    s.saveAllIconsButton = s.saveAllIconsMenu = c.hasIcons;
}

}  // namespace

CommandStates statesAfterListScan(const ModuleCounts& c) {
    CommandStates s;
    // The -1 given for a file that is not a module disables these commands, the same as 0.
    const bool extractable = c.extractable > 0;
    s.saveImageAsMenu = s.saveAllImagesMenu = s.saveAsButton = s.saveAllButton = extractable;
    setGroupAndIconCommands(s, c);
    return s;
}

CommandStates statesAfterOpenScan(const ModuleCounts& c) {
    CommandStates s;
    // Unlike the list scan, Save As follows hasImages while the save-all commands follow the
    // extractable count.
    s.saveImageAsMenu = s.saveAsButton = c.hasImages;
    s.saveAllImagesMenu = s.saveAllButton = c.extractable > 0;
    setGroupAndIconCommands(s, c);
    return s;
}

// The icon commands and both selected-group-icon commands stay std::nullopt here, so a counts
// refresh keeps their states from the last scan.
CommandStates statesAfterCountsRefresh(const ModuleCounts& c) {
    CommandStates s;
    const bool extractable = c.extractable > 0;
    s.saveImageAsMenu = s.saveAllImagesMenu = s.saveAsButton = s.saveAllButton = extractable;
    s.saveAllGroupIconsButton = s.saveAllGroupIconsMenu = c.groupIcons > 0;
    return s;
}

CommandStates statesForLeaf(const LeafFacts& f) {
    CommandStates s;
    // Frames of a group icon: the whole group can be saved, even without a list item.
    if (f.typeName == "GroupIcon") s.saveSelectedGroupIconButton = true;
    if (!f.listHasSelection) return s;

    s.saveAllImagesMenu = s.saveAllButton = f.extractable > 0;
    s.saveAllGroupIconsButton = s.saveAllGroupIconsMenu = s.popupSaveAllGroupIcons =
        f.hasGroupType;
    // An Icon leaf enables both Save As and the selected group icon commands. Bitmap and PNG
    // leaves enable Save As but disable the group icon commands. All other codes disable both.
    switch (f.formatCode) {
    case FormatCode::Icon:
        s.saveAsButton = s.saveImageAsMenu = true;
        s.saveSelectedGroupIconMenu = s.popupSaveSelectedGroupIcon = true;
        // A single "Icon" resource: the button follows the menu item that runs the same
        // command, instead of keeping whatever the previous selection left.
        s.saveSelectedGroupIconButton = true;
        break;
    case FormatCode::Bitmap:
    case FormatCode::Png:
        s.saveAsButton = s.saveImageAsMenu = true;
        s.saveSelectedGroupIconButton = false;
        s.saveSelectedGroupIconMenu = s.popupSaveSelectedGroupIcon = false;
        break;
    default:  // Cursor (cursors are previewed but not saved one by one) and None
        s.saveAsButton = s.saveImageAsMenu = false;
        s.saveSelectedGroupIconButton = false;
        s.saveSelectedGroupIconMenu = s.popupSaveSelectedGroupIcon = false;
        break;
    }
    return s;
}

CommandStates statesForBranch(const BranchFacts& f) {
    CommandStates s;
    // Only the button follows hasImages; the "Save all images" menu item keeps its state.
    s.saveAllButton = f.hasImages;
    s.saveAllIconsButton = s.saveAllIconsMenu = f.hasIcons;
    switch (f.kind) {
    case BranchKind::GroupIconResource:
        s.saveAsButton = s.saveImageAsMenu = true;
        s.saveSelectedGroupIconButton = s.saveSelectedGroupIconMenu = true;
        break;
    // A group cursor disables Save As but leaves the selected group icon commands as they were.
    case BranchKind::GroupCursorResource:
        s.saveAsButton = s.saveImageAsMenu = false;
        break;
    case BranchKind::Other:
        s.saveAsButton = s.saveImageAsMenu = false;
        s.saveAllGroupIconsButton = s.saveAllGroupIconsMenu = f.hasGroupType;
        s.saveSelectedGroupIconButton = s.saveSelectedGroupIconMenu = false;
        break;
    }
    return s;
}

CommandStates statesForTreePopup(const PopupFacts& f) {
    CommandStates s;
    // A type node disables all three image commands even when the module has images.
    s.popupSaveSelectedImage = s.saveAsButton = s.saveImageAsMenu =
        f.hasImages && !f.selectionIsTypeNode;
    s.popupSaveAllImages = s.saveAllButton = s.saveAllImagesMenu = f.extractable > 0;
    s.popupSaveAllGroupIcons = f.hasGroupType;
    // All four conditions must hold. With hasGroupType true but a type node selected, the popup
    // item stays disabled.
    s.popupSaveSelectedGroupIcon =
        f.hasGroupType && f.treeHasSelection && f.selectedTypeIsIconLike && !f.selectionIsTypeNode;
    return s;
}

}  // namespace tess
