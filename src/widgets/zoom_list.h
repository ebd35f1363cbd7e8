// The zoom drop-down list that the main window and the icon viewer put under their image
// views: "Auto Fit", then 25% to 800%, with 100% chosen at start.
#pragma once

class QComboBox;
class QWidget;

namespace tess {

class PreviewView;

// A new list named "Zoom1" with the seven entries.
QComboBox* createZoomList(QWidget* parent);

// Applies entry `index` of the list to `view`: 0 fits the image into the view, the others
// zoom to their percentage. Any other index changes nothing.
void applyZoomChoice(PreviewView& view, int index);

}  // namespace tess
