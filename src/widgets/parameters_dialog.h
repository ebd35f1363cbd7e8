// The "Parameters preview" dialog: the settings the bitmap, PNG and JPEG writers honour,
// with a preview of the image as the chosen settings write it. It edits a copy of the
// image's save parameters; the caller takes params() when the user confirmed.
//
// Pages, one per output format:
//   bitmap  colour depth 1, 4, 8 bit (palette) or true colour (24 bit, 32 bit when the
//           image has an alpha plane: the writer keeps it), resolution;
//   PNG     1 bit black and white, 8 bit palette, or true colour (RGB, RGBA when some
//           pixel is transparent), resolution;
//   JPEG    quality 1 to 100, the background colour transparent pixels are written in,
//           resolution.
#pragma once

#include <QDialog>
#include <cstddef>
#include <vector>

#include "imaging/image.h"
#include "imaging/io_params.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;

namespace tess {

// One colour depth a writer can produce, as the parameters that select it.
struct DepthChoice {
    const char* label;
    int bitsPerSample;
    int samplesPerPixel;
};

// The depths offered for `formatCode` (5 bitmap, 8 PNG) and `image`; empty for others.
std::vector<DepthChoice> DepthChoicesFor(int formatCode, const Image& image);

class ParametersDialog : public QDialog {
    Q_OBJECT
  public:
    // `formatCode` is 5, 8 or 3; the page of that format is shown.
    ParametersDialog(int formatCode, const Image& image, const TIOParamsVals& params,
                     QWidget* parent = nullptr);

    const TIOParamsVals& params() const { return m_params; }
    int formatCode() const { return m_format; }
    // The image as the current settings write it, decoded back from the written bytes,
    // and the size of those bytes (0 when the image is too large to preview).
    const Image& previewImage() const { return m_preview; }
    std::size_t encodedSize() const { return m_encodedSize; }
    // The JPEG page's background colour, as the colour dialog behind its button sets it.
    void setJpegBackground(Rgb colour);

    QStackedWidget* Pages = nullptr;
    QWidget* BitmapPage = nullptr;
    QWidget* PngPage = nullptr;
    QWidget* JpegPage = nullptr;
    QComboBox* BitmapDepth = nullptr;
    QComboBox* PngDepth = nullptr;
    QSpinBox* JpegQuality = nullptr;
    QSlider* JpegQualitySlider = nullptr;
    QPushButton* JpegBackground = nullptr;
    QSpinBox* Resolution = nullptr;
    QLabel* PreviewLabel = nullptr;
    QLabel* SizeLabel = nullptr;
    QDialogButtonBox* Buttons = nullptr;

  private:
    QWidget* createDepthPage(QComboBox*& combo, const char* title);
    QWidget* createJpegPage();
    void settingsChanged();
    void updatePreview();
    void showJpegBackground();

    int m_format;
    Image m_image;
    TIOParamsVals m_params;
    std::vector<DepthChoice> m_depths;
    Image m_preview;
    std::size_t m_encodedSize = 0;
};

}  // namespace tess
