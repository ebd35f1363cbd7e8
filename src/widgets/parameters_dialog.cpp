/*
 * Builds the parameters preview dialog: one stacked page per output format, a shared resolution
 * box and a preview pane. Every edit goes through settingsChanged, which copies the widget values
 * into the dialog's own TIOParamsVals; updatePreview then encodes the image with the matching
 * writer, decodes the bytes back, and shows the result with the encoded size. DepthChoicesFor
 * supplies the depth list, and depthIndexFor maps the incoming parameters onto one of its entries.
 * The constructor creates the pages before wiring any signals and calls settingsChanged last, so
 * the first preview matches the initial values.
 */
#include "widgets/parameters_dialog.h"

#include <QBoxLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <algorithm>
#include <exception>
#include <string_view>

#include "imaging/bitmap_codec.h"
#include "imaging/image_io.h"
#include "imaging/jpeg_codec.h"
#include "imaging/png_codec.h"
#include "widgets/image_to_qimage.h"

namespace tess {

namespace {

// Beyond this many pixels the preview shows the image as it is instead of writing and
// reading it back on every change.
constexpr std::int64_t kMaxPreviewPixels = 1024 * 1024;
// The edge of the square preview area in pixels; shown images are scaled to fit it.
constexpr int kPreviewSide = 256;

// Returns the entry whose bitsPerSample and samplesPerPixel both match. For a bitmap without
// alpha, 16-bit samples with 3 samples per pixel match nothing and fall to the last entry, 24 bit.
// 16-bit grey with 1 sample goes to the 8 bit entry at index 2.
int depthIndexFor(const std::vector<DepthChoice>& choices, const TIOParamsVals& p) {
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].bitsPerSample == p.bitsPerSample &&
            choices[i].samplesPerPixel == p.samplesPerPixel)
            return static_cast<int>(i);
    // Depths no writer produces (16-bit samples, grey with alpha) go out as true colour
    // when they have several samples, else as the palette depth.
    if (p.samplesPerPixel >= 2) return static_cast<int>(choices.size()) - 1;
    // With the lists DepthChoicesFor builds, this loop always finds the 8-bit one-sample entry;
    // the last line matters only for a list without one.
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].samplesPerPixel == 1 && choices[i].bitsPerSample == 8)
            return static_cast<int>(i);
    return static_cast<int>(choices.size()) - 1;
}

}  // namespace

std::vector<DepthChoice> DepthChoicesFor(int formatCode, const Image& image) {
    // The bitmap writer picks 24 or 32 bit from the alpha plane, the PNG writer RGB or
    // RGBA from transparency: one true-colour entry each, labelled with what it writes.
    if (formatCode == FormatCode::Bitmap) {
        const bool alpha = image.hasAlpha();
        return {{"1 bit (2 colours)", 1, 1},
                {"4 bit (16 colours)", 4, 1},
                {"8 bit (256 colours)", 8, 1},
                {alpha ? "32 bit (with alpha)" : "24 bit (true colour)", 8, alpha ? 4 : 3}};
    }
    if (formatCode == FormatCode::Png) {
        const bool transparent = image.hasTransparency();
        return {{"1 bit (black and white)", 1, 1},
                {"8 bit (palette)", 8, 1},
                {transparent ? "32 bit (RGBA)" : "24 bit (RGB)", 8, transparent ? 4 : 3}};
    }
    // JPEG and any other code get no depth list, and the constructor then fills no combo box.
    return {};
}

ParametersDialog::ParametersDialog(int formatCode, const Image& image, const TIOParamsVals& params,
                                   QWidget* parent)
    : QDialog(parent), m_format(formatCode), m_image(image), m_params(params) {
    setObjectName(QStringLiteral("ParametersDialog"));
    setWindowTitle(QStringLiteral("Parameters preview"));
    setSizeGripEnabled(true);
    // m_depths is filled first, so the combo items added below and the indexes read in
    // settingsChanged refer to the same list.
    m_depths = DepthChoicesFor(formatCode, image);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // createDepthPage sets BitmapDepth and PngDepth through its reference parameter.
    // createJpegPage sets the quality box, the slider and the background button. The connections
    // further down need all of them.
    BitmapPage = createDepthPage(BitmapDepth, "Bitmap");
    PngPage = createDepthPage(PngDepth, "PNG");
    JpegPage = createJpegPage();
    Pages->addWidget(BitmapPage);
    Pages->addWidget(PngPage);
    Pages->addWidget(JpegPage);
    left->addWidget(Pages);

    auto* common = new QFormLayout;
    Resolution = new QSpinBox(this);
    Resolution->setObjectName(QStringLiteral("Resolution"));
    Resolution->setRange(1, 65535);
    Resolution->setSuffix(QStringLiteral(" DPI"));
    // The stored dpiX is clamped into the box's range, so a stored 0 shows as 1 DPI;
    // settingsChanged then writes 1 into both dpiX and dpiY.
    Resolution->setValue(std::clamp(m_params.dpiX, 1, 65535));
    common->addRow(QStringLiteral("Resolution:"), Resolution);
    left->addLayout(common);
    left->addStretch(1);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    left->addWidget(Buttons);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    PreviewLabel = new QLabel(this);
    PreviewLabel->setObjectName(QStringLiteral("PreviewLabel"));
    PreviewLabel->setMinimumSize(kPreviewSide, kPreviewSide);
    PreviewLabel->setAlignment(Qt::AlignCenter);
    PreviewLabel->setFrameShape(QFrame::StyledPanel);
    SizeLabel = new QLabel(this);
    SizeLabel->setObjectName(QStringLiteral("SizeLabel"));
    right->addWidget(PreviewLabel, 1);
    right->addWidget(SizeLabel);
    layout->addLayout(right, 1);

    // Any code other than bitmap or PNG shows the JPEG page, matching the default branch of
    // updatePreview.
    switch (formatCode) {
        case FormatCode::Bitmap:
            Pages->setCurrentWidget(BitmapPage);
            break;
        case FormatCode::Png:
            Pages->setCurrentWidget(PngPage);
            break;
        default:
            Pages->setCurrentWidget(JpegPage);
            break;
    }
    // Only the combo of the shown format is filled and connected; the other depth page keeps an
    // empty combo.
    if (QComboBox* depth = formatCode == FormatCode::Bitmap ? BitmapDepth
                           : formatCode == FormatCode::Png  ? PngDepth
                                                            : nullptr) {
        int longest = 0;
        for (const DepthChoice& c : m_depths) {
            depth->addItem(QString::fromLatin1(c.label));
            longest = std::max(longest, static_cast<int>(std::string_view(c.label).size()));
        }
        // The whole label stays readable however the dialog lays out its columns.
        depth->setMinimumContentsLength(longest + 2);
        depth->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The index is set before the combo is connected, so picking the initial entry does not
        // call settingsChanged; the single call at the end covers it.
        depth->setCurrentIndex(depthIndexFor(m_depths, m_params));
        connect(depth, &QComboBox::currentIndexChanged, this, &ParametersDialog::settingsChanged);
    }
    // The box and the slider follow each other; both start at the stored quality.
    connect(JpegQuality, &QSpinBox::valueChanged, JpegQualitySlider, &QSlider::setValue);
    connect(JpegQualitySlider, &QSlider::valueChanged, JpegQuality, &QSpinBox::setValue);
    // The two widgets are linked before the value is set, so the slider follows the box.
    // settingsChanged is connected only afterwards, so these first changes do not rebuild the
    // preview.
    JpegQuality->setValue(std::clamp(m_params.jpegQuality, 1, 100));
    // The slider is set again in case the box already held this value and emitted nothing, which
    // would leave the slider at its own starting value.
    JpegQualitySlider->setValue(JpegQuality->value());
    showJpegBackground();
    // The quality box calls settingsChanged for every format, but only the JPEG format stores the
    // quality into m_params.
    connect(JpegQuality, &QSpinBox::valueChanged, this, &ParametersDialog::settingsChanged);
    connect(Resolution, &QSpinBox::valueChanged, this, &ParametersDialog::settingsChanged);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Writes the resolution and the shown depth into m_params and builds the first preview before
    // the dialog appears.
    settingsChanged();
}

QWidget* ParametersDialog::createDepthPage(QComboBox*& combo, const char* title) {
    // The titles "Bitmap" and "PNG" give the object names BitmapPage and BitmapDepth, and PNGPage
    // and PNGDepth.
    auto* page = new QGroupBox(QString::fromLatin1(title), this);
    page->setObjectName(QString::fromLatin1(title) + QStringLiteral("Page"));
    auto* form = new QFormLayout(page);
    combo = new QComboBox(page);
    combo->setObjectName(QString::fromLatin1(title) + QStringLiteral("Depth"));
    form->addRow(QStringLiteral("Colour depth:"), combo);
    return page;
}

QWidget* ParametersDialog::createJpegPage() {
    auto* page = new QGroupBox(QStringLiteral("JPEG"), this);
    page->setObjectName(QStringLiteral("JpegPage"));
    auto* form = new QFormLayout(page);
    auto* row = new QHBoxLayout;
    JpegQualitySlider = new QSlider(Qt::Horizontal, page);
    JpegQualitySlider->setObjectName(QStringLiteral("JpegQualitySlider"));
    // The slider has the same range as the box, so keeping the two in step never clamps either
    // value.
    JpegQualitySlider->setRange(1, 100);
    JpegQuality = new QSpinBox(page);
    JpegQuality->setObjectName(QStringLiteral("JpegQuality"));
    JpegQuality->setRange(1, 100);
    row->addWidget(JpegQualitySlider, 1);
    row->addWidget(JpegQuality);
    form->addRow(QStringLiteral("Quality:"), row);
    // JPEG keeps no transparency: transparent pixels are written in this colour.
    JpegBackground = new QPushButton(page);
    JpegBackground->setObjectName(QStringLiteral("JpegBackground"));
    JpegBackground->setToolTip(QStringLiteral("The colour transparent pixels are written in"));
    // Cancelling the colour dialog gives an invalid colour, which leaves the background as it was.
    connect(JpegBackground, &QPushButton::clicked, this, [this] {
        const Rgb c = m_params.backgroundColor;
        const QColor chosen = QColorDialog::getColor(QColor(c.r, c.g, c.b), this,
                                                     QStringLiteral("Background colour"));
        if (chosen.isValid())
            setJpegBackground(Rgb{static_cast<std::uint8_t>(chosen.blue()),
                                  static_cast<std::uint8_t>(chosen.green()),
                                  static_cast<std::uint8_t>(chosen.red())});
    });
    form->addRow(QStringLiteral("Background:"), JpegBackground);
    return page;
}

void ParametersDialog::setJpegBackground(Rgb colour) {
    m_params.backgroundColor = colour;
    showJpegBackground();
    // The preview is redrawn here directly, because no widget value changed that would call
    // settingsChanged.
    updatePreview();
}

void ParametersDialog::showJpegBackground() {
    const Rgb c = m_params.backgroundColor;
    const QColor colour(c.r, c.g, c.b);
    QPixmap swatch(16, 16);
    swatch.fill(colour);
    // A grey frame keeps a white swatch visible on a light button.
    QPainter frame(&swatch);
    frame.setPen(Qt::darkGray);
    // With the default one-pixel pen, this outline covers (0,0) to (15,15), the outer ring of the
    // 16 × 16 swatch.
    frame.drawRect(0, 0, 15, 15);
    // The painter is ended before the pixmap is copied into the icon.
    frame.end();
    JpegBackground->setIcon(QIcon(swatch));
    // The button text is the colour's #rrggbb name, for example #ffffff for white.
    JpegBackground->setText(colour.name());
}

void ParametersDialog::settingsChanged() {
    QComboBox* depth = m_format == FormatCode::Bitmap ? BitmapDepth
                       : m_format == FormatCode::Png  ? PngDepth
                                                      : nullptr;
    // The index is range-checked because an empty combo reports -1; for JPEG there is no combo and
    // the depth fields stay as they are.
    if (depth && depth->currentIndex() >= 0 &&
        static_cast<std::size_t>(depth->currentIndex()) < m_depths.size()) {
        const DepthChoice& c = m_depths[static_cast<std::size_t>(depth->currentIndex())];
        m_params.bitsPerSample = c.bitsPerSample;
        m_params.samplesPerPixel = c.samplesPerPixel;
    }
    // For bitmap and PNG the stored quality stays as it came in, whatever the hidden box shows.
    if (m_format == FormatCode::Jpeg) m_params.jpegQuality = JpegQuality->value();
    // One resolution value sets both axes.
    m_params.dpiX = m_params.dpiY = Resolution->value();
    updatePreview();
}

void ParametersDialog::updatePreview() {
    // Starts from the unchanged image and a size of 0, so a skipped or failed encode shows the
    // original image without a size.
    m_preview = m_image;
    m_encodedSize = 0;
    // Counted in 64 bits. 1024 × 1024 = 1,048,576 pixels is the largest image that is encoded;
    // 1025 × 1024 is shown as it is.
    const std::int64_t pixels = std::int64_t{m_image.width()} * m_image.height();
    QString failure;
    if (!m_image.isEmpty() && pixels <= kMaxPreviewPixels) {
        try {
            std::vector<std::uint8_t> bytes;
            switch (m_format) {
                case FormatCode::Bitmap:
                    bytes = encodeBitmapFile(m_image, m_params);
                    break;
                case FormatCode::Png:
                    bytes = encodePng(m_image, m_params);
                    break;
                default:
                    bytes = encodeJpeg(m_image, m_params, m_params.jpegQuality);
                    break;
            }
            m_encodedSize = bytes.size();
            TIOParamsVals read;
            Image decoded;
            // When decoding does not report Loaded, the preview keeps the original image, but the
            // byte count is still shown.
            if (loadFromMemory(bytes.data(), bytes.size(), m_format, decoded, read) == LoadResult::Loaded)
                m_preview = decoded;
        } catch (const std::exception& e) {
            // Shown beside the unchanged image; saving reports the same reason.
            failure = QString::fromStdString(e.what());
        }
    }
    // Uses the default decode limits; an image they refuse leaves the label empty.
    const QImage shown = toQImage(m_preview);
    if (shown.isNull()) {
        PreviewLabel->clear();
    } else {
        const QSize side(kPreviewSide, kPreviewSide);
        // Small images are enlarged without smoothing, so their pixels stay visible.
        const bool small = shown.width() <= kPreviewSide && shown.height() <= kPreviewSide;
        PreviewLabel->setPixmap(QPixmap::fromImage(shown.scaled(
            side, Qt::KeepAspectRatio, small ? Qt::FastTransformation : Qt::SmoothTransformation)));
    }
    // An error replaces the size text and returns early, so no size from an earlier preview stays
    // on screen.
    if (!failure.isEmpty()) {
        SizeLabel->setText(failure);
        return;
    }
    // The text is empty when nothing was encoded, as for an image over the preview limit; the size
    // uses the locale's digit grouping.
    SizeLabel->setText(m_encodedSize
                           ? QStringLiteral("File size: %1 bytes")
                                 .arg(QLocale().toString(static_cast<qulonglong>(m_encodedSize)))
                           : QString());
}

}  // namespace tess
