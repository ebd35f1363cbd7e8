/*
 * Shows the gallery's cells as the rows of a flat list. m_rows holds the cell index of each
 * visible row, and m_rowOfCell holds the reverse, -1 for a cell the filter hides; addRecords,
 * setFilter and clear keep the two in step. Scan records that pass the filter are appended, and
 * pictures are fetched from the shared picture cache on demand. The cache's pictureReady signal
 * repaints the row of a cell once its picture exists, and drags turn the selected cells into
 * uri-list data.
 */
#include "gallery_list_model.h"

#include <QMimeData>
#include <QPixmap>
#include <algorithm>

#include "gallery/gallery_mime.h"
#include "gallery/gallery_picture_cache.h"

namespace tess {

GalleryListModel::GalleryListModel(GalleryPictureCache& pictures, QObject* parent)
    : QAbstractListModel(parent), m_pictures(pictures) {
    connect(&m_pictures, &GalleryPictureCache::pictureReady, this, &GalleryListModel::pictureReady);
}

void GalleryListModel::addRecords(const std::vector<ScanRecord>& records) {
    // Cells from this batch start at this index; PassingCells is asked only about them, so earlier
    // rows stay where they are.
    const std::size_t firstCell = m_gallery.cells().size();
    std::vector<std::size_t> merged;
    for (const ScanRecord& record : records) {
        const GalleryChange change = m_gallery.add(record);
        merged.insert(merged.end(), change.mergedCells.begin(), change.mergedCells.end());
    }
    // New cells start hidden (-1) until the passing ones get rows below.
    m_rowOfCell.resize(m_gallery.cells().size(), -1);
    const std::vector<std::size_t> passing = PassingCells(m_filter, m_gallery, firstCell);
    if (!passing.empty()) {
        const int first = static_cast<int>(m_rows.size());
        // Passing cells are appended as one block: with 10 rows and 3 passing cells, they become
        // rows 10 to 12.
        beginInsertRows({}, first, first + static_cast<int>(passing.size()) - 1);
        for (const std::size_t cell : passing) {
            m_rowOfCell[cell] = static_cast<int>(m_rows.size());
            m_rows.push_back(cell);
        }
        endInsertRows();
    }
    // A cell found in one more file has a new caption, and may now pass the text filter.
    bool passesChanged = false;
    for (const std::size_t cell : merged) {
        const bool passes = CellPasses(m_filter, m_gallery, m_gallery.cells()[cell]);
        if (passes != (m_rowOfCell[cell] >= 0)) passesChanged = true;
        if (m_rowOfCell[cell] >= 0) {
            const QModelIndex at = index(m_rowOfCell[cell]);
            emit dataChanged(at, at, {Qt::DisplayRole, Qt::ToolTipRole});
        }
    }
    // A change in any cell's pass state rebuilds every row through a reset, which also drops the
    // selection.
    if (passesChanged) setFilter(m_filter);
}

void GalleryListModel::clear() {
    beginResetModel();
    m_gallery.clear();
    m_rows.clear();
    m_rowOfCell.clear();
    // The picture cache is reset with the cells, so indices from the old gallery do not find its
    // pictures.
    m_pictures.reset();
    endResetModel();
}

void GalleryListModel::setFilter(const GalleryFilter& filter) {
    beginResetModel();
    m_filter = filter;
    m_rows = PassingCells(m_filter, m_gallery);
    // Every cell is marked hidden first, then the rows of the passing cells are written back.
    std::fill(m_rowOfCell.begin(), m_rowOfCell.end(), -1);
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        m_rowOfCell[m_rows[row]] = static_cast<int>(row);
    endResetModel();
}

std::vector<std::size_t> GalleryListModel::cellsOf(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    // Only valid, in-range rows are kept; they are then sorted and de-duplicated, so each cell
    // appears once and in row order.
    for (const QModelIndex& at : indexes)
        if (at.isValid() && at.row() < rowCount()) rows.push_back(at.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<std::size_t> cells;
    for (const int row : rows) cells.push_back(cellAt(row));
    return cells;
}

int GalleryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant GalleryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::size_t cellIndex = cellAt(index.row());
    const GalleryCell& cell = m_gallery.cells()[cellIndex];
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(CellCaption(m_gallery, cell));
        case Qt::ToolTipRole:
            return QString::fromStdString(m_gallery.files()[cell.file].path + "\n" +
                                          CellFramesText(cell));
        case Qt::DecorationRole: {
            // Returns an empty variant until the cache holds the picture; pictureReady then
            // signals this row.
            const QPixmap* picture =
                m_pictures.picture(cellIndex, m_gallery.files()[cell.file], cell.picture);
            if (picture) return *picture;
            return {};
        }
        default:
            return {};
    }
}

Qt::ItemFlags GalleryListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList GalleryListModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

QMimeData* GalleryListModel::mimeData(const QModelIndexList& indexes) const {
    return GalleryDragData(m_gallery, cellsOf(indexes), m_dragFolder);
}

void GalleryListModel::pictureReady(std::size_t cell) {
    // Ignores a cell outside the current gallery, for example after clear, and a cell the filter
    // hides.
    if (cell >= m_rowOfCell.size() || m_rowOfCell[cell] < 0) return;
    const QModelIndex at = index(m_rowOfCell[cell]);
    emit dataChanged(at, at, {Qt::DecorationRole});
}

}  // namespace tess
