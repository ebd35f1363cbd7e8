// Draws one cell of the gallery: its picture centred in a square of the cell size (empty
// until the picture is drawn), the caption below it, the selection around both.
#pragma once

#include <QStyledItemDelegate>

namespace tess {

class GalleryCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The side of the pictures' square.
    void setPictureSize(int size) { m_size = size; }
    // The whole cell: the square, three lines of caption and a margin.
    QSize cellSize(const QFontMetrics& metrics) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    int m_size = 64;
};

}  // namespace tess
