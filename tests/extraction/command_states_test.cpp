// Enabled-state rules of the main window's save commands, per event.
#include "extraction/command_states.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// All fourteen states must hold a value, and that value must be false, so the window opens with no
// save command usable.
TEST(CommandStates, EveryCommandStartsDisabled) {
    const CommandStates s = initialStates();
    for (const auto& state :
         {s.saveImageAsMenu, s.saveAllImagesMenu, s.saveAllIconsMenu, s.saveAllGroupIconsMenu,
          s.saveSelectedGroupIconMenu, s.saveAsButton, s.saveAllButton, s.saveAllIconsButton,
          s.saveAllGroupIconsButton, s.saveSelectedGroupIconButton, s.popupSaveSelectedImage,
          s.popupSaveAllImages, s.popupSaveAllGroupIcons, s.popupSaveSelectedGroupIcon}) {
        // ASSERT_TRUE stops the test before the dereference on the next line if a state is empty.
        ASSERT_TRUE(state.has_value());
        EXPECT_FALSE(*state);
    }
}

// Each scan turns a four-field facts struct into states; the test comment names only the first
// field, the extractable count.
TEST(CommandStates, ListScanFollowsExtractableGroupIconsAndIcons) {
    // A file that is not a module counts -1 extractable: nothing is enabled.
    CommandStates s = statesAfterListScan({-1, 0, false, false});
    // EXPECT_EQ compares an optional<bool> with a bool, so it fails on an empty state as well as
    // on a true one.
    EXPECT_EQ(s.saveAsButton, false);
    EXPECT_EQ(s.saveAllButton, false);
    EXPECT_EQ(s.saveAllGroupIconsButton, false);
    EXPECT_EQ(s.saveAllIconsMenu, false);

    // With a positive extractable count, the Save As, Save All and both all-icon commands turn on
    // together.
    s = statesAfterListScan({5, 1, true, false});
    EXPECT_EQ(s.saveImageAsMenu, true);
    EXPECT_EQ(s.saveAllImagesMenu, true);
    EXPECT_EQ(s.saveAsButton, true);
    EXPECT_EQ(s.saveAllButton, true);
    EXPECT_EQ(s.saveAllGroupIconsButton, true);
    EXPECT_EQ(s.saveAllGroupIconsMenu, true);
    EXPECT_EQ(s.saveAllIconsButton, true);
    EXPECT_EQ(s.saveAllIconsMenu, true);
    // The scan leaves the selected group icon commands and the popup alone.
    EXPECT_FALSE(s.saveSelectedGroupIconButton.has_value());
    EXPECT_FALSE(s.saveSelectedGroupIconMenu.has_value());
    EXPECT_FALSE(s.popupSaveSelectedImage.has_value());
}

TEST(CommandStates, OpenScanEnablesSaveAsByImagesNotByExtractable) {
    // Only cursors: images but nothing Save All writes.
    const CommandStates s = statesAfterOpenScan({0, 0, false, true});
    EXPECT_EQ(s.saveAsButton, true);
    EXPECT_EQ(s.saveImageAsMenu, true);
    EXPECT_EQ(s.saveAllButton, false);
    EXPECT_EQ(s.saveAllImagesMenu, false);
    // With the extractable count at 0, the list scan keeps Save As off even though the last field
    // is true.
    EXPECT_EQ(statesAfterListScan({0, 0, false, true}).saveAsButton, false);
}

TEST(CommandStates, CountsRefreshKeepsTheIconCommands) {
    // The counts refresh sets Save As and the group icon commands, but leaves both all-icons
    // commands empty.
    const CommandStates s = statesAfterCountsRefresh({3, 2, true, true});
    EXPECT_EQ(s.saveAsButton, true);
    EXPECT_EQ(s.saveAllGroupIconsMenu, true);
    EXPECT_FALSE(s.saveAllIconsButton.has_value());
    EXPECT_FALSE(s.saveAllIconsMenu.has_value());
}

// One row of the leaf table: the expected Save As state for the button and the menu, the expected
// selected group icon button, and one flag for the selected group icon menu and popup.
struct LeafCase {
    const char* name;
    const char* typeName;
    FormatCode::Code code;
    bool saveAs;
    std::optional<bool> selectedGroupButton;
    bool selectedGroupOthers;
};

// Every row has a list selection and a group type. Only icon formats enable the selected group
// icon commands. Cursors and the None code also turn Save As off.
TEST(CommandStates, LeafNodeByFormatCode) {
    const LeafCase cases[] = {
        {"group icon frame", "GroupIcon", FormatCode::Icon, true, true, true},
        {"single icon", "Icon", FormatCode::Icon, true, true, true},
        {"group cursor frame", "GroupCursor", FormatCode::Cursor, false, false, false},
        {"single cursor", "Cursor", FormatCode::Cursor, false, false, false},
        {"bitmap", "Bitmap", FormatCode::Bitmap, true, false, false},
        {"png", "PNG", FormatCode::Png, true, false, false},
        {"other", "Image", FormatCode::None, false, false, false},
    };
    for (const LeafCase& c : cases) {
        SCOPED_TRACE(c.name);
        LeafFacts f;
        f.typeName = c.typeName;
        f.formatCode = c.code;
        f.listHasSelection = true;
        f.hasGroupType = true;
        // Every row uses extractable 0, and every row expects the Save All button off.
        f.extractable = 0;
        const CommandStates s = statesForLeaf(f);
        EXPECT_EQ(s.saveAsButton, c.saveAs);
        EXPECT_EQ(s.saveImageAsMenu, c.saveAs);
        EXPECT_EQ(s.saveSelectedGroupIconButton, c.selectedGroupButton);
        EXPECT_EQ(s.saveSelectedGroupIconMenu, c.selectedGroupOthers);
        EXPECT_EQ(s.popupSaveSelectedGroupIcon, c.selectedGroupOthers);
        EXPECT_EQ(s.saveAllGroupIconsButton, true);
        EXPECT_EQ(s.popupSaveAllGroupIcons, true);
        EXPECT_EQ(s.saveAllButton, false);
    }
}

// listHasSelection is left at its default here, unlike in the table above.
TEST(CommandStates, LeafWithoutListSelectionOnlyEnablesTheGroupIconButton) {
    LeafFacts f;
    f.typeName = "GroupIcon";
    f.formatCode = FormatCode::Icon;
    CommandStates expected;
    expected.saveSelectedGroupIconButton = true;
    // Comparing whole structs checks that every other state stays empty, not merely false.
    EXPECT_EQ(statesForLeaf(f), expected);
    f.typeName = "Bitmap";
    f.formatCode = FormatCode::Bitmap;
    // A bitmap leaf with no selection changes no state at all.
    EXPECT_EQ(statesForLeaf(f), CommandStates{});
}

// The facts are positional, with the kind first. A group icon resource branch enables Save As and
// the selected group icon commands, but sets Save All Icons to false.
TEST(CommandStates, BranchNodes) {
    BranchFacts f{BranchKind::GroupIconResource, true, true, false};
    CommandStates s = statesForBranch(f);
    EXPECT_EQ(s.saveAsButton, true);
    EXPECT_EQ(s.saveSelectedGroupIconButton, true);
    EXPECT_EQ(s.saveSelectedGroupIconMenu, true);
    EXPECT_EQ(s.saveAllButton, true);
    EXPECT_EQ(s.saveAllIconsButton, false);
    EXPECT_FALSE(s.saveAllGroupIconsButton.has_value());

    // Only the kind changes, yet Save As turns off and the selected group button is left empty.
    f.kind = BranchKind::GroupCursorResource;
    s = statesForBranch(f);
    EXPECT_EQ(s.saveAsButton, false);
    EXPECT_FALSE(s.saveSelectedGroupIconButton.has_value());

    // An Other branch with the last two flags swapped enables the all-group-icons and all-icons
    // commands. It turns Save As, Save All and the selected group icon button off.
    f = {BranchKind::Other, true, false, true};
    s = statesForBranch(f);
    EXPECT_EQ(s.saveAsButton, false);
    EXPECT_EQ(s.saveAllGroupIconsButton, true);
    EXPECT_EQ(s.saveAllGroupIconsMenu, true);
    EXPECT_EQ(s.saveSelectedGroupIconButton, false);
    EXPECT_EQ(s.saveAllIconsMenu, true);
    EXPECT_EQ(s.saveAllButton, false);
}

// The first case sets every popup fact, so every popup command is on.
TEST(CommandStates, TreePopupNeedsGroupTypeSelectionAndIconLikeType) {
    PopupFacts f{true, 2, true, true, true};
    CommandStates s = statesForTreePopup(f);
    EXPECT_EQ(s.popupSaveSelectedImage, true);
    EXPECT_EQ(s.saveAsButton, true);
    EXPECT_EQ(s.popupSaveAllImages, true);
    EXPECT_EQ(s.saveAllImagesMenu, true);
    EXPECT_EQ(s.popupSaveAllGroupIcons, true);
    EXPECT_EQ(s.popupSaveSelectedGroupIcon, true);

    f.selectedTypeIsIconLike = false;
    EXPECT_EQ(statesForTreePopup(f).popupSaveSelectedGroupIcon, false);
    // A false fourth field alone is enough to turn the selected group icon popup off.
    f = {true, 2, true, false, true};
    EXPECT_EQ(statesForTreePopup(f).popupSaveSelectedGroupIcon, false);
    // A false first field and -1 turn off the image commands and Save As as well.
    f = {false, -1, false, true, true};
    s = statesForTreePopup(f);
    EXPECT_EQ(s.popupSaveSelectedGroupIcon, false);
    EXPECT_EQ(s.popupSaveAllImages, false);
    EXPECT_EQ(s.saveAsButton, false);
}

// A type node keeps the whole-module commands even when every other fact allows the single-item
// ones.
TEST(CommandStates, TreePopupOnATypeNodeOffersOnlyTheWholeModuleCommands) {
    PopupFacts f{true, 2, true, true, true};
    f.selectionIsTypeNode = true;
    const CommandStates s = statesForTreePopup(f);
    EXPECT_EQ(s.popupSaveSelectedImage, false);
    EXPECT_EQ(s.saveAsButton, false);
    EXPECT_EQ(s.saveImageAsMenu, false);
    EXPECT_EQ(s.popupSaveSelectedGroupIcon, false);
    EXPECT_EQ(s.popupSaveAllImages, true);
    EXPECT_EQ(s.popupSaveAllGroupIcons, true);
}

}  // namespace
}  // namespace tess
