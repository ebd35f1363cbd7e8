/*
 * Builds the zoom combo box and maps a chosen entry back onto a view. A list entry's index is also
 * its slot in the percent table, and slot 0 stands for fitting the view.
 */
#include "widgets/zoom_list.h"

#include <QComboBox>

#include "widgets/preview_view.h"

namespace tess {

namespace {

constexpr int kZoomPercents[] = {0, 25, 50, 100, 200, 400, 800};
constexpr int kEntries = sizeof kZoomPercents / sizeof kZoomPercents[0];

}  // namespace

QComboBox* createZoomList(QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QStringLiteral("Zoom1"));
    list->addItem(QStringLiteral("Auto Fit"));
    for (int i = 1; i < kEntries; ++i) list->addItem(QStringLiteral("%1%").arg(kZoomPercents[i]));
    // Index 3 is the 100% entry.
    list->setCurrentIndex(3);
    return list;
}

void applyZoomChoice(PreviewView& view, int index) {
    if (index < 0 || index >= kEntries) return;
    if (index == 0) {
        view.setAutoFit(true);
    } else {
        view.setAutoFit(false);
        view.setZoom(kZoomPercents[index]);
    }
    view.viewport()->update();
}

}  // namespace tess
