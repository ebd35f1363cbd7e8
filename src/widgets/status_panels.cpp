/*
 * A row of fixed-width sunken panels that are laid out by hand. The constructor makes one
 * ElidedLabel per width. Each resize runs place(), which walks the panels left to right and hides
 * any panel whose right edge would pass the row's width. ElidedLabel draws its plain text elided
 * in the middle inside its margins.
 */
#include "widgets/status_panels.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>

namespace tess {

QSize ElidedLabel::minimumSizeHint() const {
    // The text shortens, so it sets no minimum width.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    // Font metrics cannot elide rich text or a pixmap, so QLabel's own painting handles those
    // unchanged.
    if (textFormat() == Qt::RichText || Qt::mightBeRichText(text()) || !pixmap().isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shown, foregroundRole());
}

StatusPanelRow::StatusPanelRow(std::span<const int> widths, QWidget* parent, int spacing)
    : QWidget(parent), m_spacing(spacing) {
    for (const int width : widths) {
        auto* panel = new ElidedLabel(this);
        panel->setFixedWidth(width);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        m_panels.push_back(panel);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StatusPanelRow::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLabel* panel : m_panels) {
        // Spacing goes only between panels: widths 100 and 50 with spacing 2 give 100, then 50 +
        // 2, for a total of 152.
        width += panel->width() + (width > 0 ? m_spacing : 0);
        height = std::max(height, panel->sizeHint().height());
    }
    return QSize(width, height);
}

QSize StatusPanelRow::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

void StatusPanelRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void StatusPanelRow::place() {
    int x = 0;
    for (QLabel* panel : m_panels) {
        // x advances even past a panel that did not fit, so every panel after the first hidden one
        // is hidden too, even a narrower one.
        const bool fits = x + panel->width() <= width();
        panel->setVisible(fits);
        if (fits) panel->setGeometry(x, 0, panel->width(), height());
        x += panel->width() + m_spacing;
    }
}

}  // namespace tess
