/*
 * Sizes and paints gallery cells. cellSize gives every cell the same size, from the picture side
 * and the font. paint draws the hover or selection fill, the picture centred in its square, up to
 * three caption lines and a dotted focus frame.
 */
#include "gallery_cell_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace tess {
namespace {

constexpr int kMargin = 6;
constexpr int kCaptionLines = 3;
constexpr int kMinCellWidth = 96;  // room for a file name under a small picture

}  // namespace

QSize GalleryCellDelegate::cellSize(const QFontMetrics& metrics) const {
    // Side 64 with a 15-pixel font line gives 96 + 12 = 108 wide and 64 + 45 + 18 = 127 high; a
    // side above 96 widens the cell.
    return {std::max(m_size, kMinCellWidth) + 2 * kMargin,
            m_size + kCaptionLines * metrics.height() + 3 * kMargin};
}

QSize GalleryCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return cellSize(option.fontMetrics);
}

void GalleryCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    painter->save();
    // Inset by one pixel so the fills of neighbouring cells do not touch.
    const QRect cell = option.rect.adjusted(1, 1, -1, -1);
    const QPalette& palette = option.palette;
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(cell, palette.highlight());
    } else if (option.state & QStyle::State_MouseOver) {
        painter->fillRect(cell, palette.midlight());
    }
    // The square is centred across the cell and sits one margin below its top.
    const QRect square(cell.left() + (cell.width() - m_size) / 2, cell.top() + kMargin, m_size,
                       m_size);
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.canConvert<QPixmap>()) {
        const QPixmap picture = decoration.value<QPixmap>();
        if (!picture.isNull()) {
            // A picture smaller than the square keeps its size and is centred; a larger one is
            // drawn into a rect no bigger than the square.
            const QSize shown = picture.size().boundedTo(square.size());
            const QRect at(square.left() + (square.width() - shown.width()) / 2,
                           square.top() + (square.height() - shown.height()) / 2, shown.width(),
                           shown.height());
            painter->drawPixmap(at, picture);
        }
    }
    // The caption area runs from one margin below the square to the cell's bottom, two pixels in
    // from each side.
    const QRect text(cell.left() + 2, square.bottom() + kMargin, cell.width() - 4,
                     cell.bottom() - square.bottom() - kMargin);
    painter->setPen(option.state & QStyle::State_Selected ? palette.highlightedText().color()
                                                          : palette.text().color());
    QStringList lines = index.data(Qt::DisplayRole).toString().split(QLatin1Char('\n'));
    QString shown;
    // Only the first three lines are drawn, each elided in the middle to the text width, so a long
    // file name keeps its start and its end.
    for (const QString& line : lines.mid(0, kCaptionLines)) {
        if (!shown.isEmpty()) shown += QLatin1Char('\n');
        shown += option.fontMetrics.elidedText(line, Qt::ElideMiddle, text.width());
    }
    painter->drawText(text, Qt::AlignHCenter | Qt::AlignTop, shown);
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(palette.highlight().color(), 1, Qt::DotLine));
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

}  // namespace tess
