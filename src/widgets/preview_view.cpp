/*
 * PreviewView keeps a decoded Image in m_image and its screen copy in m_display, rebuilt by
 * imageChanged after every load or clear. Both load paths end in finishLoad, which applies the
 * screen limits, empties the image on failure, records the result and emits progress(100) and then
 * finished. Painting fills the exposed area with the background or chessboard, then draws
 * m_display at effectiveScale into imageRect. The scroll bar ranges are the overhang of that
 * scaled size past the viewport, so every change to zoom, fit or size calls updateScrollBars
 * before repainting.
 */
#include "widgets/preview_view.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include "imaging/image_io.h"
#include "widgets/image_to_qimage.h"

namespace tess {

PreviewView::PreviewView(QWidget* parent)
    : QAbstractScrollArea(parent), m_background(palette().color(QPalette::Base)) {
    setFrameShape(QFrame::StyledPanel);
}

LoadResult PreviewView::loadFromMemory(const std::uint8_t* data, std::size_t size, int formatCode) {
    emit progress(0);
    // Qualified with tess:: to reach the imaging layer's free function rather than this member.
    return finishLoad(tess::loadFromMemory(data, size, formatCode, m_image, m_params));
}

LoadResult PreviewView::finishLoad(LoadResult result) {
    // A decode that succeeded but whose screen image the limits refuse is reported as TooLarge and
    // cleared like any other failure.
    if (result == LoadResult::Loaded && !screenImageAllowed(m_image, m_params.decodeLimits))
        result = LoadResult::TooLarge;
    if (result != LoadResult::Loaded) m_image = Image();
    m_lastResult = result;
    emit progress(100);
    // The display image is rebuilt before finished, so slots on that signal already see the new
    // picture.
    imageChanged();
    emit finished();
    return result;
}

void PreviewView::clear() {
    m_image = Image();
    // A cleared view reports Loaded, not the failure of an earlier load.
    m_lastResult = LoadResult::Loaded;
    imageChanged();
}

void PreviewView::setZoom(double percent) {
    // Keeps the zoom between 1% and 6400%; for example, 0.5 becomes 1.
    m_zoom = std::clamp(percent, 1.0, 6400.0);
    updateScrollBars();
    viewport()->update();
}

void PreviewView::setAutoFit(bool on) {
    m_autoFit = on;
    updateScrollBars();
    viewport()->update();
}

// For example, a 2000x1000 image in a 500x400 viewport gives fit = min(0.25, 0.4) = 0.25. With
// auto-shrink at zoom 100 that yields 0.25, and at zoom 10 it yields 0.1.
double PreviewView::effectiveScale() const {
    if (m_display.isNull()) return m_zoom / 100.0;
    if (!m_autoFit && !m_autoShrink) return m_zoom / 100.0;
    const QSize area = viewport()->size();
    // The viewport is still empty before the widget is shown, so no fit can be computed yet.
    if (area.isEmpty()) return m_autoFit ? 1.0 : m_zoom / 100.0;
    const double fit = std::min(double(area.width()) / m_display.width(),
                                double(area.height()) / m_display.height());
    if (m_autoFit) return fit;
    return fit < 1.0 ? std::min(m_zoom / 100.0, fit) : m_zoom / 100.0;
}

void PreviewView::setAutoShrink(bool on) {
    m_autoShrink = on;
    updateScrollBars();
    viewport()->update();
}

void PreviewView::setBackground(const QColor& colour) {
    m_background = colour;
    viewport()->update();
}

void PreviewView::setChessboard(bool on, int squareSize) {
    m_chessboard = on;
    m_square = std::max(1, squareSize);
    viewport()->update();
}

QColor PreviewView::backgroundAt(const QPoint& p) const {
    if (!m_chessboard) return m_background;
    // The parity of the square's column plus row decides its colour; with 4-pixel squares, (5,2)
    // lies in column 1 and row 0, so it is odd.
    const bool odd = ((p.x() / m_square) + (p.y() / m_square)) % 2 == 1;
    if (!odd) return m_background;
    // The odd squares take the complement of the background, so white turns into black.
    return QColor(255 - m_background.red(), 255 - m_background.green(),
                  255 - m_background.blue());
}

void PreviewView::imageChanged() {
    m_display = toQImage(m_image, m_params.decodeLimits);
    updateScrollBars();
    viewport()->update();
}

QSize PreviewView::scaledSize() const {
    if (m_display.isNull()) return {};
    const double s = effectiveScale();
    // Each side is rounded and kept at least 1 pixel, so a very small scale still yields a
    // drawable rectangle.
    return QSize(std::max(1, int(std::lround(m_display.width() * s))),
                 std::max(1, int(std::lround(m_display.height() * s))));
}

// Centred while it fits the viewport; scrolled by the scroll bars where it does not.
QRect PreviewView::imageRect() const {
    const QSize size = scaledSize();
    const QSize area = viewport()->size();
    // A 300-pixel image in a 500-pixel viewport starts at x = 100; a wider one shifts left by the
    // scroll value.
    const int x = size.width() <= area.width() ? (area.width() - size.width()) / 2
                                               : -horizontalScrollBar()->value();
    const int y = size.height() <= area.height() ? (area.height() - size.height()) / 2
                                                 : -verticalScrollBar()->value();
    return QRect(QPoint(x, y), size);
}

void PreviewView::updateScrollBars() {
    const QSize size = scaledSize();
    const QSize area = viewport()->size();
    // The range is the overhang: an 800-pixel image in a 500-pixel viewport scrolls from 0 to 300.
    horizontalScrollBar()->setRange(0, std::max(0, size.width() - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, size.height() - area.height()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setPageStep(area.height());
}

void PreviewView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, m_background);
    if (m_chessboard) {
        // (m_square, 0) lies in column 1 and row 0, an odd square, so this yields the complement
        // colour.
        const QColor other = backgroundAt(QPoint(m_square, 0));
        // The loops start at the square boundary at or before the exposed edge, so a partial
        // repaint lines up with the rest of the grid.
        for (int y = (area.top() / m_square) * m_square; y <= area.bottom(); y += m_square)
            for (int x = (area.left() / m_square) * m_square; x <= area.right(); x += m_square)
                if (((x / m_square) + (y / m_square)) % 2 == 1)
                    painter.fillRect(x, y, m_square, m_square, other);
    }
    if (m_display.isNull()) return;
    // Enlarged icons keep their hard pixel edges; reduced images are smoothed.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, effectiveScale() < 1.0);
    painter.drawImage(imageRect(), m_display);
}

void PreviewView::resizeEvent(QResizeEvent* event) {
    // The fitted scale depends on the viewport size, so the ranges are recomputed after the base
    // class resizes it.
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// imageRect reads the scroll values at paint time, so a repaint is all that scrolling needs.
void PreviewView::scrollContentsBy(int, int) { viewport()->update(); }

LoadResult PreviewView::loadFromFileBytes(const std::string& fileName,
                                          std::span<const std::uint8_t> bytes) {
    emit progress(0);
    LoadResult result = LoadResult::Corrupt;
    try {
        result = tess::loadFromFileBytes(fileName, bytes, m_image, m_params);
    } catch (...) {
        m_image = Image();
        m_lastResult = LoadResult::Corrupt;
        imageChanged();
        emit finished();
        throw;
    }
    return finishLoad(result);
}

}  // namespace tess
