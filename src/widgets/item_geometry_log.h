// Where the items of the folder views are on screen, written to a file for programs that
// drive the windows with real input events (the X11 tests, the screenshot script): they
// read an item's place here and click it as a person would.
#pragma once

#include <QString>

namespace tess {

// Rewrites `fileName` every `intervalMs` with one line per visible item of every shown
// item view, one per named button and one per shown window:
//   window <TAB> title <TAB> x y width height
//   button <TAB> window object name <TAB> button object name <TAB> x y width height
//   item <TAB> window object name <TAB> view object name <TAB> name <TAB> x y width height
// in screen coordinates, an item named by its full path in the folder views and by its
// text in the others. The file is replaced whole each time, so a reader never sees a
// half-written one.
void startItemGeometryLog(const QString& fileName, int intervalMs = 150);

}  // namespace tess
