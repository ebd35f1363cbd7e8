// A status bar's row of fixed-width panels. Each panel keeps its width; a text too long
// for it is shortened in the middle (its beginning and end stay readable); a panel that
// does not fit whole in the row is hidden rather than drawn over its neighbour or cut at
// the window's edge.
#pragma once

#include <QLabel>
#include <span>
#include <vector>

namespace tess {

// A label whose plain text is elided in the middle when it is wider than the label. The
// text given stays the label's text(); only the drawing is shortened.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class StatusPanelRow : public QWidget {
    Q_OBJECT
  public:
    // One panel per width, left to right, `spacing` pixels apart.
    StatusPanelRow(std::span<const int> widths, QWidget* parent = nullptr, int spacing = 2);

    QLabel* panel(std::size_t index) const { return m_panels[index]; }
    std::size_t count() const { return m_panels.size(); }
    // The width that shows every panel.
    QSize sizeHint() const override;
    // Any width: the panels that do not fit are hidden.
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place();

    std::vector<QLabel*> m_panels;
    int m_spacing;
};

}  // namespace tess
