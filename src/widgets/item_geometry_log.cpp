/*
 * Takes repeated snapshots of where shown windows, named buttons and item-view rows sit on screen,
 * and writes them to a file as tab-separated lines. A timer owned by the application calls
 * writeLog, which walks each visible top-level window. writeItems handles one view, walking the
 * visible rows of a tree or listing the rows under the root of any other view. screenRect clips
 * each item to its view's viewport and maps it to screen coordinates. QSaveFile writes to a
 * temporary file and replaces the target only on commit.
 */
#include "widgets/item_geometry_log.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFileSystemModel>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

namespace tess {

namespace {

QString rectText(const QRect& r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The on-screen rectangle of `index`, empty when it is not inside the viewport.
QRect screenRect(const QAbstractItemView& view, const QModelIndex& index) {
    // Clipping to the viewport drops rows that are scrolled out of sight. A row that is only half
    // visible logs only its visible part, so the centre of the logged rectangle lies on screen.
    const QRect local = view.visualRect(index).intersected(view.viewport()->rect());
    if (local.isEmpty()) return {};
    return QRect(view.viewport()->mapToGlobal(local.topLeft()), local.size());
}

// Items of a file-system model go by their full path, others by their text.
QString itemName(const QAbstractItemModel& model, const QModelIndex& index) {
    if (const auto* files = qobject_cast<const QFileSystemModel*>(&model))
        return files->filePath(index);
    return index.data(Qt::DisplayRole).toString();
}

void writeItems(QTextStream& out, const QAbstractItemView& view, const QAbstractItemModel& model) {
    // The file list's inner views have no names of their own: they go by the list's.
    const QWidget* named = &view;
    // The parent's name is used only when the view itself has no object name.
    if (view.objectName().isEmpty() && view.parentWidget()) named = view.parentWidget();
    const QString prefix =
        QStringLiteral("item\t%1\t%2\t").arg(view.window()->objectName(), named->objectName());
    const auto line = [&](const QModelIndex& index) {
        const QRect r = screenRect(view, index);
        if (!r.isEmpty()) out << prefix << itemName(model, index) << '\t' << rectText(r) << '\n';
    };
    if (const auto* tree = qobject_cast<const QTreeView*>(&view)) {
        // Only the rows in view: walk down from the top one.
        const int bottom = view.viewport()->height();
        // indexAt(1,1) is the row at the top of the viewport, and indexBelow follows the expanded
        // rows in display order. The loop stops at the first row whose top is below the viewport,
        // or when no row is left. A row whose top is exactly at the bottom edge still gets through
        // here, but it clips to nothing and is skipped.
        for (QModelIndex index = tree->indexAt(QPoint(1, 1)); index.isValid();
             index = tree->indexBelow(index)) {
            if (tree->visualRect(index).top() > bottom) break;
            line(index);
        }
        return;
    }
    const QModelIndex root = view.rootIndex();
    const int rows = model.rowCount(root);
    // Other views list every row under the root in column 0, whether in view or not; screenRect
    // leaves out the ones outside the viewport.
    for (int row = 0; row < rows; ++row) line(model.index(row, 0, root));
}

void writeLog(const QString& fileName) {
    QSaveFile file(fileName);
    // When the file cannot be opened, this tick writes nothing and the previous log stays as it
    // was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return;
    QTextStream out(&file);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        out << "window\t" << window->windowTitle() << '\t' << rectText(window->geometry()) << '\n';
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->objectName().isEmpty()) continue;
            const QRect r(button->mapToGlobal(QPoint(0, 0)), button->size());
            out << "button\t" << window->objectName() << '\t' << button->objectName() << '\t'
                << rectText(r) << '\n';
        }
        for (const QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
            if (view->model() && view->isVisible()) writeItems(out, *view, *view->model());
        }
    }
    out.flush();
    // Readers see the previous file until commit swaps in the new one whole.
    file.commit();
}

}  // namespace

void startItemGeometryLog(const QString& fileName, int intervalMs) {
    // The timer is parented to the application object, so it keeps firing for as long as that
    // object exists.
    auto* timer = new QTimer(qApp);
    // fileName is captured by value, so the timer keeps its own copy after the caller's string is
    // gone.
    QObject::connect(timer, &QTimer::timeout, qApp, [fileName] { writeLog(fileName); });
    timer->start(intervalMs);
}

}  // namespace tess
