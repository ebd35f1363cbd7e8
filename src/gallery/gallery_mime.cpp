/*
 * Builds the QMimeData the gallery hands to other programs: one cell as PNG bytes for the
 * clipboard, or several cells saved as PNG files and offered as file URLs for a drag. Each
 * function returns a new object for the caller to take, or null when nothing could be produced.
 */
#include "gallery_mime.h"

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <atomic>

#include "gallerymodel/gallery_save.h"

namespace tess {

QMimeData* GalleryClipboardData(const GalleryModel& model, const GalleryCell& cell) {
    const std::vector<std::uint8_t> png = CellPngBytes(model, cell);
    if (png.empty()) return nullptr;
    const QByteArray bytes(reinterpret_cast<const char*>(png.data()),
                           static_cast<qsizetype>(png.size()));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), bytes);
    // The same bytes decoded again, so programs that read Qt's image data rather than "image/png"
    // still get the picture.
    data->setImageData(QImage::fromData(bytes, "PNG"));
    return data;
}

QMimeData* GalleryDragData(const GalleryModel& model, const std::vector<std::size_t>& cells,
                           const std::string& folder) {
    // Each drag gets its own folder: a program may still be reading the files of the last.
    static std::atomic<int> drags{0};
    // The static atomic counter keeps growing across calls: the first drag writes into "drag-1",
    // the next into "drag-2".
    const QString dragFolder =
        QDir(QString::fromStdString(folder)).filePath(QStringLiteral("drag-%1").arg(++drags));
    if (!QDir().mkpath(dragFolder)) return nullptr;
    const GallerySaveReport report =
        SaveCells(model, cells, dragFolder.toStdString(), GallerySaveFormat::Png);
    // Only files SaveCells reports as written become URLs, so a partly failed save still drags
    // what it wrote.
    if (report.written.empty()) return nullptr;
    QList<QUrl> urls;
    for (const std::string& file : report.written)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

}  // namespace tess
