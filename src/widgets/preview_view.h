// The preview of the main window: one decoded image with its parameters, drawn at a zoom
// or fitted into the view, over a solid or chessboard background.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string>

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>

#include "imaging/image.h"
#include "imaging/io_params.h"
#include "imaging/load_result.h"

namespace tess {

class PreviewView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PreviewView(QWidget* parent = nullptr);

    // Decodes raw bytes with `formatCode` through the imaging layer's load from memory,
    // using (and updating) params(), and returns the load's result. An image whose screen
    // image params().decodeLimits refuse counts as TooLarge. On any result but Loaded
    // the preview is cleared: it never shows the image of an earlier load.
    LoadResult loadFromMemory(const std::uint8_t* data, std::size_t size, int formatCode);
    // The result of the last load; Loaded again after clear().
    LoadResult lastLoadResult() const { return m_lastResult; }
    // Removes the image; the background stays.
    void clear();

    const Image& image() const { return m_image; }
    TIOParamsVals& params() { return m_params; }
    const TIOParamsVals& params() const { return m_params; }
    const QImage& displayImage() const { return m_display; }

    // Zoom in per cent, used while auto-fit is off.
    void setZoom(double percent);
    double zoom() const { return m_zoom; }
    void setAutoFit(bool on);
    bool autoFit() const { return m_autoFit; }
    // While auto-fit is off: an image larger than the view at its own size is drawn
    // shrunk to fit (or smaller, at a zoom below that); smaller images follow the zoom.
    void setAutoShrink(bool on);
    bool autoShrink() const { return m_autoShrink; }
    // The scale the image is drawn at now (the fitted one while auto-fit is on).
    double effectiveScale() const;

    // A solid background, or a chessboard of `squareSize` pixel squares in the background
    // colour and its complement.
    void setBackground(const QColor& colour);
    QColor background() const { return m_background; }
    void setChessboard(bool on, int squareSize = 4);
    bool chessboard() const { return m_chessboard; }
    int chessboardSquare() const { return m_square; }

    // The colour drawn at a point of the viewport (for checking the background).
    QColor backgroundAt(const QPoint& viewportPos) const;

    // Decodes an image file, chosen by its extension, through the imaging layer's load
    // from file, using (and updating) params(): its frame index picks the frame of an
    // icon file. False for an aborted load; the image then stays as it was. A file that
    // cannot be read or an extension no decoder takes raises tess::Error.
    // Decodes a file's bytes (read by the caller, once per file) by the file name's
    // extension, at params().imageIndex; like loadFromMemory, any result but Loaded
    // clears the view. Raises for an extension the imaging layer cannot read.
    LoadResult loadFromFileBytes(const std::string& fileName, std::span<const std::uint8_t> bytes);

signals:
    // Progress of a load in per cent, then finished().
    void progress(int percent);
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Screen limits, the view cleared on failure, the result kept, signals sent.
    LoadResult finishLoad(LoadResult result);
    LoadResult m_lastResult = LoadResult::Loaded;
    void imageChanged();
    void updateScrollBars();
    QSize scaledSize() const;
    QRect imageRect() const;

    Image m_image;
    TIOParamsVals m_params;
    QImage m_display;
    double m_zoom = 100.0;
    bool m_autoFit = false;
    bool m_autoShrink = false;
    QColor m_background;
    bool m_chessboard = false;
    int m_square = 4;
};

}  // namespace tess
