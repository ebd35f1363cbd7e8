// The gallery's cells as a Qt list model: a view of GalleryModel through a GalleryFilter,
// the pictures from a GalleryPictureCache, the drag's data from GalleryDragData.
#pragma once

#include <QAbstractListModel>
#include <cstddef>
#include <string>
#include <vector>

#include "gallerymodel/gallery_filter.h"
#include "gallerymodel/gallery_model.h"

namespace tess {

class GalleryPictureCache;

class GalleryListModel : public QAbstractListModel {
    Q_OBJECT

  public:
    GalleryListModel(GalleryPictureCache& pictures, QObject* parent = nullptr);

    void addRecords(const std::vector<ScanRecord>& records);
    void clear();
    void setFilter(const GalleryFilter& filter);
    const GalleryFilter& filter() const { return m_filter; }
    const GalleryModel& gallery() const { return m_gallery; }
    // The cell a row shows.
    std::size_t cellAt(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }
    std::vector<std::size_t> cellsOf(const QModelIndexList& indexes) const;
    // Where a drag writes its files.
    void setDragFolder(std::string folder) { m_dragFolder = std::move(folder); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

  private:
    void pictureReady(std::size_t cell);

    GalleryPictureCache& m_pictures;
    GalleryModel m_gallery;
    GalleryFilter m_filter;
    std::vector<std::size_t> m_rows;  // the cells shown, in order
    std::vector<int> m_rowOfCell;     // -1 for a cell filtered out
    std::string m_dragFolder;
};

}  // namespace tess
