// Draws each picture file of a folder view (icons, cursors, bitmaps, PNG, JPEG) as its
// own picture instead of a file-type icon: for icon and cursor files the frame that best
// fits the view's icon size. Pictures decode on demand, for the items being drawn, on a
// worker thread; the view shows the file-type icon until its picture is ready. Decoded
// pictures are kept in a cache of bounded size.
#pragma once

#include <QCache>
#include <QImage>
#include <QSet>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <string>

namespace tess {

// The picture of an image file for a `size` x `size` cell, scaled down to fit when larger;
// a null image when the file is not a picture this program reads or does not decode.
// Reads at most kMaxPictureFileBytes; decodes one frame, within small limits.
QImage filePicture(const std::string& path, int size);
inline constexpr qint64 kMaxPictureFileBytes = 16 << 20;

class PictureItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit PictureItemDelegate(QAbstractItemView* view);
    ~PictureItemDelegate() override;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    void request(const QString& key, const QString& path, int size) const;

    QAbstractItemView* m_view;
    QThreadPool m_pool;
    // Keyed by path, size, modification time and length, so a changed file decodes again.
    mutable QCache<QString, QImage> m_cache{1024};
    mutable QSet<QString> m_pending;
};

}  // namespace tess
