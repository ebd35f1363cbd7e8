/*
 * Builds the Gallery window and drives it. openPath clears the list model and starts the scan;
 * recordsReady is drained into the model in time-limited turns, and finished hides the progress
 * bar. Every change to a filter widget builds a new GalleryFilter for the model, and the size
 * slider resizes the picture cache, the cell delegate and the grid together. Selection changes
 * enable or disable the commands, and the save, copy and application-icon commands read the
 * selected cells through the model. The destructor fixes the order in which the model, the scan
 * and the picture cache go.
 */
#include "form_gallery.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "gallery/gallery_cell_delegate.h"
#include "gallery/gallery_list_model.h"
#include "gallery/gallery_mime.h"
#include "gallery/gallery_picture_cache.h"
#include "gallery/gallery_scan.h"
#include "gallerymodel/gallery_filter.h"
#include "widgets/dialogs.h"

namespace tess {
namespace {

// The first picture side and slider value; it lies within the slider's range of 16 to 256.
constexpr int kDefaultCellSize = 64;
// Records added per turn of the event loop, and the time one turn may spend adding them.
constexpr std::size_t kRecordsPerTurn = 64;
constexpr int kTurnBudgetMs = 8;

// Index i matches the i-th item of MinSizeCombo: 0 is "Any size", and each later step is one item,
// so index 3 means 32 px. filtersChanged relies on this order.
const int kSizeSteps[] = {0, 16, 24, 32, 48, 64, 128, 256};
// The same mapping for DepthCombo: index 0 is "Any depth", and index 2 means 8 bits or more.
const int kDepthSteps[] = {0, 4, 8, 24, 32};

std::string lowerAscii(std::string text) {
    // The cast to unsigned char keeps bytes above 127 out of tolower's undefined negative range;
    // in the C locale only ASCII letters change.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// The picture cache gets one thread fewer than the ideal thread count, held to 1..4: 8 threads
// give 4, 2 give 1, and 1 gives clamp(0) = 1.
TFormGallery::TFormGallery(Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      m_dialogs(dialogs),
      m_pictures(
          std::make_unique<GalleryPictureCache>(std::clamp(QThread::idealThreadCount() - 1, 1, 4))),
      m_scan(std::make_unique<GalleryScan>()) {
    setObjectName(QStringLiteral("FormGallery"));
    setWindowTitle(QStringLiteral("Gallery"));
    // The model must exist before buildWidgets, which sets it on the grid, and before
    // connectWidgets, which connects its reset signal.
    m_model = new GalleryListModel(*m_pictures, this);
    m_model->setDragFolder(m_dragFolder.path().toStdString());
    buildWidgets();
    connectWidgets();
    // Must follow buildWidgets because it uses the delegate and the grid; it gives the cache, the
    // delegate and the grid their first size, and the grid its cell size.
    sizeChanged(kDefaultCellSize);
    updateStatus();
    // With an empty grid nothing is selected, so every selection command starts disabled.
    updateCommands();
}

TFormGallery::~TFormGallery() {
    // The view lets go of the model before the scan and the picture cache it draws from go.
    Grid->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
}

void TFormGallery::buildWidgets() {
    auto* file = menuBar()->addMenu(QStringLiteral("&File"));
    OpenFolder1 = file->addAction(QStringLiteral("Open Folder..."));
    file->addSeparator();
    SaveIco1 = file->addAction(QStringLiteral("Save as .ico..."));
    SavePng1 = file->addAction(QStringLiteral("Save as .png..."));
    SaveEveryPng1 = file->addAction(QStringLiteral("Save every frame as .png..."));
    SaveBmp1 = file->addAction(QStringLiteral("Save as .bmp..."));
    UseAsAppIcon1 = file->addAction(QStringLiteral("Use as application icon..."));
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("&Close"));
    close->setShortcut(QKeySequence::Close);
    connect(close, &QAction::triggered, this, &QWidget::close);
    auto* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    Copy1 = edit->addAction(QStringLiteral("&Copy"));
    Copy1->setShortcut(QKeySequence::Copy);
    SelectAll1 = edit->addAction(QStringLiteral("Select &All"));
    SelectAll1->setShortcut(QKeySequence::SelectAll);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* filters = new QHBoxLayout;
    KindCombo = new QComboBox(central);
    for (const std::string_view choice : kGalleryKindChoices)
        KindCombo->addItem(QString::fromUtf8(choice.data(), static_cast<qsizetype>(choice.size())));
    MinSizeCombo = new QComboBox(central);
    MinSizeCombo->addItem(QStringLiteral("Any size"));
    // The zero step is the "Any size" item added above, which keeps each combo index equal to its
    // kSizeSteps index.
    for (const int size : kSizeSteps)
        if (size > 0) MinSizeCombo->addItem(QStringLiteral("%1 px or larger").arg(size));
    Has256Check = new QCheckBox(QStringLiteral("Has a 256-pixel frame"), central);
    DepthCombo = new QComboBox(central);
    DepthCombo->addItem(QStringLiteral("Any depth"));
    for (const int bits : kDepthSteps)
        if (bits > 0) DepthCombo->addItem(QStringLiteral("%1 bits or more").arg(bits));
    TextFilter = new QLineEdit(central);
    TextFilter->setPlaceholderText(QStringLiteral("File name"));
    TextFilter->setClearButtonEnabled(true);
    SizeSlider = new QSlider(Qt::Horizontal, central);
    SizeSlider->setRange(16, 256);
    SizeSlider->setSingleStep(8);
    SizeSlider->setPageStep(32);
    SizeSlider->setValue(kDefaultCellSize);
    SizeSlider->setMinimumWidth(120);
    filters->addWidget(KindCombo);
    filters->addWidget(MinSizeCombo);
    filters->addWidget(Has256Check);
    filters->addWidget(DepthCombo);
    filters->addWidget(TextFilter, 1);
    filters->addWidget(new QLabel(QStringLiteral("Size"), central));
    filters->addWidget(SizeSlider);
    layout->addLayout(filters);

    Grid = new QListView(central);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(m_model);
    m_delegate = new GalleryCellDelegate(Grid);
    Grid->setItemDelegate(m_delegate);
    Grid->setMouseTracking(true);  // the hovered cell is drawn lighter
    Grid->setViewMode(QListView::IconMode);
    Grid->setMovement(QListView::Static);
    Grid->setResizeMode(QListView::Adjust);
    Grid->setWrapping(true);
    Grid->setWordWrap(true);
    // Uniform item sizes and a batched layout of 256 items let the view lay out a large grid
    // without measuring every cell.
    Grid->setUniformItemSizes(true);
    Grid->setLayoutMode(QListView::Batched);
    Grid->setBatchSize(256);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Drags take their data from the model's mimeData; the grid only copies out and accepts no
    // drops.
    Grid->setDragEnabled(true);
    Grid->setDragDropMode(QAbstractItemView::DragOnly);
    Grid->setDefaultDropAction(Qt::CopyAction);
    layout->addWidget(Grid, 1);
    setCentralWidget(central);

    RecursiveCheck = new QCheckBox(QStringLiteral("Recursive"), this);
    // Read when a scan starts, so a change applies to the next openPath and not to a running scan.
    RecursiveCheck->setChecked(true);
    Status = new QLabel(this);
    Progress = new QProgressBar(this);
    Progress->setMaximumWidth(200);
    Progress->setTextVisible(false);
    Progress->hide();
    StopButton = new QPushButton(QStringLiteral("Stop"), this);
    StopButton->setEnabled(false);
    statusBar()->addWidget(Status, 1);
    statusBar()->addPermanentWidget(RecursiveCheck);
    statusBar()->addPermanentWidget(Progress);
    statusBar()->addPermanentWidget(StopButton);
    resize(960, 640);
}

void TFormGallery::connectWidgets() {
    connect(OpenFolder1, &QAction::triggered, this, &TFormGallery::OpenFolder1Click);
    connect(SaveIco1, &QAction::triggered, this, [this] { saveClick(GallerySaveFormat::Ico); });
    connect(SavePng1, &QAction::triggered, this, [this] { saveClick(GallerySaveFormat::Png); });
    connect(SaveEveryPng1, &QAction::triggered, this,
            [this] { saveClick(GallerySaveFormat::PngEveryFrame); });
    connect(SaveBmp1, &QAction::triggered, this, [this] { saveClick(GallerySaveFormat::Bmp); });
    connect(UseAsAppIcon1, &QAction::triggered, this, &TFormGallery::UseAsAppIcon1Click);
    connect(Copy1, &QAction::triggered, this, &TFormGallery::Copy1Click);
    connect(SelectAll1, &QAction::triggered, Grid, &QListView::selectAll);
    connect(StopButton, &QPushButton::clicked, m_scan.get(), &GalleryScan::stop);
    // recordsReady only triggers a turn: takeRecords pulls from the scan's queue rather than
    // receiving the records.
    connect(m_scan.get(), &GalleryScan::recordsReady, this, &TFormGallery::takeRecords);
    connect(m_scan.get(), &GalleryScan::finished, this, &TFormGallery::scanFinished);
    connect(SizeSlider, &QSlider::valueChanged, this, &TFormGallery::sizeChanged);
    connect(KindCombo, &QComboBox::currentIndexChanged, this, &TFormGallery::filtersChanged);
    connect(MinSizeCombo, &QComboBox::currentIndexChanged, this, &TFormGallery::filtersChanged);
    connect(DepthCombo, &QComboBox::currentIndexChanged, this, &TFormGallery::filtersChanged);
    connect(Has256Check, &QCheckBox::toggled, this, &TFormGallery::filtersChanged);
    connect(TextFilter, &QLineEdit::textChanged, this, &TFormGallery::filtersChanged);
    // A reset, from clear or from a filter change, drops the selection, so the commands are
    // re-evaluated then too.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFormGallery::updateCommands);
    connect(Grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFormGallery::updateCommands);
}

void TFormGallery::openPath(const std::string& path) {
    m_path = path;
    // For a file, the folder dialogs later start in its folder, so /a/b/x.dll gives /a/b.
    m_lastFolder = QFileInfo(QString::fromStdString(path)).isDir()
                       ? path
                       : QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    setWindowTitle(QStringLiteral("Gallery - ") + QString::fromStdString(path));
    // Cleared before the scan starts, so records from this scan never mix with the previous grid's
    // cells; clear also resets the picture cache.
    m_model->clear();
    m_scan->start({path}, RecursiveCheck->isChecked());
    // A range of 0..0 turns the bar into a busy indicator.
    Progress->setRange(0, 0);  // the number of files is known only at the end
    Progress->show();
    StopButton->setEnabled(true);
    updateStatus();
}

void TFormGallery::takeRecords() {
    // Cleared on entry so that this turn may post the next one.
    m_takePosted = false;
    QElapsedTimer turn;
    turn.start();
    bool added = false;
    // Each batch holds at most 64 records, and the loop stops after 8 ms or when the queue is
    // empty. For example, 200 waiting records that are added quickly go in as 64, 64, 64 and 8
    // within one turn.
    while (turn.elapsed() < kTurnBudgetMs) {
        const std::vector<ScanRecord> records = m_scan->take(kRecordsPerTurn);
        if (records.empty()) break;
        m_model->addRecords(records);
        added = true;
    }
    if (added) updateStatus();
    // What is left waits for the next turn, so input and painting come first.
    if (m_scan->hasRecords() && !m_takePosted) {
        m_takePosted = true;
        QTimer::singleShot(0, this, &TFormGallery::takeRecords);
    }
}

void TFormGallery::scanFinished() {
    // Pulls a last batch first; anything beyond one turn's budget is taken by the timer-posted
    // turns that follow.
    takeRecords();
    Progress->hide();
    StopButton->setEnabled(false);
    updateStatus();
}

void TFormGallery::filtersChanged() {
    GalleryFilter filter;
    SetKindChoice(filter, KindCombo->currentIndex());
    // The clamp keeps any index, such as -1 from an empty combo, inside the 8-entry table; index 5
    // gives 64.
    filter.minSize = kSizeSteps[std::clamp(MinSizeCombo->currentIndex(), 0, 7)];
    filter.needs256 = Has256Check->isChecked();
    // The table has 5 entries, hence the bound 4; index 0, "Any depth", gives 0.
    filter.minBitCount = kDepthSteps[std::clamp(DepthCombo->currentIndex(), 0, 4)];
    filter.text = TextFilter->text().toStdString();
    // The model rebuilds its rows here, so updateStatus comes after it to show the new row count.
    m_model->setFilter(filter);
    updateStatus();
}

void TFormGallery::sizeChanged(int size) {
    m_pictures->setSize(size);
    // The delegate's size must be set before cellSize is read, because the grid size is computed
    // from it.
    m_delegate->setPictureSize(size);
    Grid->setIconSize(QSize(size, size));
    Grid->setGridSize(m_delegate->cellSize(Grid->fontMetrics()));
    // Lays the grid out again with the new grid size.
    Grid->doItemsLayout();
}

QString TFormGallery::statusText() const {
    return Status->text();
}

void TFormGallery::updateStatus() {
    const GalleryModel& gallery = m_model->gallery();
    Status->setText(QString::fromStdString(
        GalleryStatusText(gallery, static_cast<std::size_t>(m_model->rowCount()), m_scan->running(),
                          m_scan->stopped())));
}

void TFormGallery::updateCommands() {
    const bool any = Grid->selectionModel()->hasSelection();
    for (QAction* action : {SaveIco1, SavePng1, SaveEveryPng1, SaveBmp1, UseAsAppIcon1, Copy1})
        action->setEnabled(any);
}

std::vector<std::size_t> TFormGallery::selectedCells() const {
    // cellsOf sorts and de-duplicates the rows, which gives grid order.
    return m_model->cellsOf(Grid->selectionModel()->selectedIndexes());
}

GallerySaveReport TFormGallery::saveSelection(const std::string& folder, GallerySaveFormat format) {
    return SaveCells(m_model->gallery(), selectedCells(), folder, format);
}

void TFormGallery::OpenFolder1Click() {
    // Starts in the folder of the last opened path, or in the home folder before any path was
    // opened.
    const std::string folder = SelectFolder(
        m_dialogs, this, m_lastFolder.empty() ? QDir::homePath().toStdString() : m_lastFolder);
    if (!folder.empty()) openPath(folder);
}

void TFormGallery::saveClick(GallerySaveFormat format) {
    // With nothing selected, no folder is asked for.
    if (selectedCells().empty()) return;
    const std::string folder = SelectFolder(m_dialogs, this, m_lastFolder);
    if (folder.empty()) return;
    const GallerySaveReport report = saveSelection(folder, format);
    // A partial save is shown as an error: the count of written files, then one line per problem.
    if (!report.problems.empty()) {
        std::string message = std::to_string(report.written.size()) + " files saved in \"" +
                              folder + "\"; not saved:";
        for (const std::string& problem : report.problems) message += "\n" + problem;
        m_dialogs.showError(this, message);
        return;
    }
    m_dialogs.showMessage(
        this, "Gallery",
        std::to_string(report.written.size()) + " files saved in \"" + folder + "\".");
}

void TFormGallery::Copy1Click() {
    const std::vector<std::size_t> cells = selectedCells();
    if (cells.empty()) return;
    // Only the first selected cell, in grid order, goes to the clipboard.
    QMimeData* data =
        GalleryClipboardData(m_model->gallery(), m_model->gallery().cells()[cells.front()]);
    // A null result means no data could be built for the cell; the clipboard is left unchanged.
    if (!data) {
        m_dialogs.showError(this, "The picture no longer decodes; nothing was copied.");
        return;
    }
    // The clipboard takes ownership of the mime data.
    QApplication::clipboard()->setMimeData(data);
}

void TFormGallery::UseAsAppIcon1Click() {
    const std::vector<std::size_t> cells = selectedCells();
    if (cells.empty()) return;
    // The per-user hicolor icon theme folder is offered when it exists, else the home folder.
    const QString icons = QDir::homePath() + QStringLiteral("/.local/share/icons/hicolor");
    const std::string start =
        QDir(icons).exists() ? icons.toStdString() : QDir::homePath().toStdString();
    const std::string dir =
        m_dialogs.browseForFolder(this, start, "Use as Application Icon: hicolor folder");
    if (dir.empty()) return;
    const GalleryCell& cell = m_model->gallery().cells()[cells.front()];
    // The icon name is the cell's file stem in lower-case ASCII; it is the name reported after
    // Icon=.
    const std::string name = lowerAscii(CellFileStem(m_model->gallery(), cell));
    const GallerySaveReport report = SaveCellHicolor(m_model->gallery(), cell, dir, name);
    if (!report.problems.empty()) {
        // Only the first problem is shown.
        m_dialogs.showError(this, report.problems.front());
        return;
    }
    m_dialogs.showMessage(this, "Gallery",
                          std::to_string(report.written.size()) +
                              " files written for Icon=" + name + " in \"" + dir + "\".");
}

TFormGallery* ShowGallery(Dialogs& dialogs, QWidget* owner, const std::string& path) {
    auto* gallery = new TFormGallery(dialogs, owner);
    // Qt::Window makes it a top-level window even with an owner, and WA_DeleteOnClose frees it on
    // close, so the returned pointer is only good until the window closes.
    gallery->setWindowFlag(Qt::Window);
    gallery->setAttribute(Qt::WA_DeleteOnClose);
    gallery->show();
    // The window is shown before the scan starts, so it appears at once and fills as records
    // arrive.
    gallery->openPath(path);
    return gallery;
}

}  // namespace tess
