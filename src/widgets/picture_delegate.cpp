#include "widgets/picture_delegate.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QPixmap>
#include <QStyle>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "iconfile/icon_codec.h"
#include "imaging/file_io.h"
#include "imaging/format_codes.h"
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "platform/paths.h"
#include "widgets/image_to_qimage.h"

namespace tess {

namespace {

// Frames beyond 1024 x 1024 are not worth decoding for a cell of a few dozen pixels.
constexpr DecodeLimits kPictureLimits{std::uint64_t{1} << 20, std::uint64_t{16} << 20};

std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The frame of an icon or cursor file that best fills `size`: the smallest whose longer
// side is at least `size`, else the largest; the deepest of equal sizes. 0 when the
// directory cannot be read (the decoder then says why).
int bestFrame(const std::vector<std::uint8_t>& bytes, int size) {
    if (bytes.size() < 6) return 0;
    const std::size_t count = le16(bytes, 4);
    if (count == 0 || bytes.size() < 6 + 16 * count) return 0;
    int best = 0;
    int bestSide = -1;
    int bestDepth = -1;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t entry = 6 + 16 * k;
        const int width = bytes[entry] == 0 ? 256 : bytes[entry];
        const int height = bytes[entry + 1] == 0 ? 256 : bytes[entry + 1];
        const int side = std::max(width, height);
        const int depth = le16(bytes, entry + 6);
        const bool fits = side >= size;
        const bool bestFits = bestSide >= size;
        bool better = false;
        if (bestSide < 0)
            better = true;
        else if (fits != bestFits)
            better = fits;
        else if (side != bestSide)
            better = fits ? side < bestSide : side > bestSide;
        else
            better = depth > bestDepth;
        if (better) {
            best = static_cast<int>(k);
            bestSide = side;
            bestDepth = depth;
        }
    }
    return best;
}

}  // namespace

QImage filePicture(const std::string& path, int size) {
    const FormatCode::Code format = formatCodeForExtension(asciiLowerCase(extensionOf(path)));
    if (format == FormatCode::None) return {};
    const QFileInfo info(QString::fromStdString(path));
    if (!info.isFile() || info.size() > kMaxPictureFileBytes) return {};
    try {
        const std::vector<std::uint8_t> bytes = readFileBytes(path);
        Image image;
        TIOParamsVals params;
        params.decodeLimits = kPictureLimits;
        params.bmpAlphaFromFourthByte = true;
        if (format == FormatCode::Icon || format == FormatCode::Cursor)
            params.imageIndex = bestFrame(bytes, size);
        if (loadFromFileBytes(path, bytes, image, params) != LoadResult::Loaded) return {};
        const QImage picture = toQImage(image, kPictureLimits);
        if (picture.isNull() || (picture.width() <= size && picture.height() <= size))
            return picture;
        return picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } catch (...) {
        return {};  // unreadable: the file-type icon stays
    }
}

PictureItemDelegate::PictureItemDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), m_view(view) {
    // One worker: the pictures of a folder come one after another without taking the
    // machine from the rest of the program.
    m_pool.setMaxThreadCount(1);
}

PictureItemDelegate::~PictureItemDelegate() {
    m_pool.clear();
    m_pool.waitForDone();
}

void PictureItemDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const auto* model = qobject_cast<const QFileSystemModel*>(index.model());
    if (!model) return;
    // Without an icon theme the model has no file-type icons: the style's own stand in,
    // so every item keeps the room of its picture.
    if (option->icon.isNull()) {
        const QStyle* style = m_view->style();
        option->icon =
            style->standardIcon(model->isDir(index) ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
    // The view's icon size, also where the view passes none.
    if (!option->decorationSize.isValid()) option->decorationSize = m_view->iconSize();
    if (model->isDir(index)) return;
    const QFileInfo info = model->fileInfo(index);
    const int size = std::max(option->decorationSize.width(), option->decorationSize.height());
    if (formatCodeForExtension(asciiLowerCase(extensionOf(info.fileName().toStdString()))) ==
        FormatCode::None)
        return;
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(info.filePath())
                            .arg(size)
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(info.size());
    if (const QImage* picture = m_cache.object(key)) {
        if (picture->isNull()) return;
        option->icon = QIcon(QPixmap::fromImage(*picture));
        option->features |= QStyleOptionViewItem::HasDecoration;
        return;
    }
    request(key, info.filePath(), size);
}

void PictureItemDelegate::request(const QString& key, const QString& path, int size) const {
    if (m_pending.contains(key)) return;
    m_pending.insert(key);
    auto* self = const_cast<PictureItemDelegate*>(this);
    self->m_pool.start([self, key, path, size] {
        QImage picture = filePicture(path.toStdString(), size);
        // Back on the window's thread; dropped when the delegate is gone by then.
        QMetaObject::invokeMethod(
            self,
            [self, key, picture = std::move(picture)] {
                self->m_pending.remove(key);
                self->m_cache.insert(key, new QImage(picture));
                self->m_view->viewport()->update();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace tess
