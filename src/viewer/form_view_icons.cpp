/*
 * Lets the user browse folders and see the frames of a chosen image file. Choosing a folder in the
 * tree fills the file list. Choosing a file reads its bytes once into m_listedBytes, counts its
 * frames, then shows and lists frame 0 at once. A zero-interval timer adds the other rows in
 * slices of about 20 ms. Row clicks and the step buttons decode frames from those cached bytes,
 * and CurrentFrameIndex, m_listedFile and m_rowSquare tie these paths together. Settings are read
 * when the dialog is built and written when it is destroyed, and every handler runs inside
 * guarded, so an exception becomes an error dialog.
 */
#include "viewer/form_view_icons.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <stdexcept>

#include "extraction/detail_texts.h"
#include "iconfile/icon_codec.h"
#include "imaging/file_io.h"
#include "imaging/format_codes.h"
#include "imaging/image.h"
#include "imaging/image_io.h"
#include "platform/error.h"
#include "platform/file_queries.h"
#include "platform/paths.h"
#include "viewer/viewer_folders.h"
#include "viewer/viewer_settings.h"
#include "widgets/dialogs.h"
#include "widgets/path_shortening.h"
#include "widgets/preview_view.h"
#include "widgets/shell_views.h"
#include "widgets/status_panels.h"
#include "widgets/zoom_list.h"

namespace tess {

namespace {

// Square sizes passed to the preview's chessboard: kChosenSquare when a frame comes on show by
// choosing a file or a step button, kRowSquare for a row picked in the frame list.
constexpr int kChosenSquare = 8;  // a file chosen, or a step button
constexpr int kRowSquare = 4;     // a row of the frame list chosen

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Sets a value for the lifetime of a scope and puts the old one back.
class ScopedValue {
  public:
    // The old value is taken before the new one is stored, and the destructor puts it back even
    // when the scope is left by an exception. Copying is deleted so that only one object restores
    // the value.
    ScopedValue(int& target, int value) : m_target(target), m_old(target) { target = value; }
    ~ScopedValue() { m_target = m_old; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

  private:
    int& m_target;
    int m_old;
};

}  // namespace

// Widgets are built before connectEvents wires them. FormCreate runs last because openingWidth
// measures the status row that createComponents built. With interval 0 the row timer fires on the
// next pass of the event loop.
TFormViewIcons::TFormViewIcons(Dialogs& dialogs, QWidget* owner)
    : QDialog(owner), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("FormViewIcons"));
    createComponents();
    connectEvents();
    m_rowTimer.setInterval(0);
    connect(&m_rowTimer, &QTimer::timeout, this, [this] { guarded([this] { listNextRows(); }); });
    FormCreate();
}

// Writes the window settings as the dialog goes away, so each way of closing it saves them.
TFormViewIcons::~TFormViewIcons() {
    FormDestroy();
}

// Handlers run from Qt signals and events, so no exception may leave them. Each one is shown as an
// error dialog over this window, and anything not derived from std::exception gets a fixed text.
void TFormViewIcons::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        m_dialogs.showError(this, e.what());
    } catch (...) {
        m_dialogs.showError(this, "Unknown error.");
    }
}

// ---------------------------------------------------------------------------------------
// Components

void TFormViewIcons::createComponents() {
    // Tahoma is rarely installed here; the sans-serif fallback takes its place.
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    setWindowTitle(QStringLiteral("View Icons"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(false);
    // The minimum size equals the first size; FormCreate resizes from the stored settings
    // afterwards.
    setMinimumSize(852, 299);
    resize(852, 299);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, Panel1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(5);
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);
    panelLayout->addWidget(Splitter1);

    ShellTreeView1 = new ShellTreeView(Splitter1);
    ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
    ShellListView1 = new ShellListView(Splitter1);
    ShellListView1->setObjectName(QStringLiteral("ShellListView1"));
    ShellListView1->setContextMenuPolicy(Qt::CustomContextMenu);

    Panel3 = new QWidget(Splitter1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* framesLayout = new QVBoxLayout(Panel3);
    framesLayout->setContentsMargins(0, 0, 0, 0);
    ListViewFrames1 = new QTableWidget(0, 3, Panel3);
    ListViewFrames1->setObjectName(QStringLiteral("ListViewFrames1"));
    ListViewFrames1->setHorizontalHeaderLabels(
        {QStringLiteral("#"), QStringLiteral("Dimensions"), QStringLiteral("Colors")});
    ListViewFrames1->verticalHeader()->hide();
    ListViewFrames1->setShowGrid(true);
    ListViewFrames1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewFrames1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewFrames1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewFrames1->setWordWrap(false);
    // Rows keep a fixed height of the font height plus 6 pixels, and the user cannot drag it.
    ListViewFrames1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListViewFrames1->verticalHeader()->setDefaultSectionSize(
        ListViewFrames1->fontMetrics().height() + 6);
    QHeaderView* header = ListViewFrames1->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setMinimumSectionSize(30);
    header->setStretchLastSection(true);  // "Colors" takes the rest, at least 100
    ListViewFrames1->setColumnWidth(0, 30);
    ListViewFrames1->setColumnWidth(1, 75);
    ListViewFrames1->setColumnWidth(2, 100);
    // The list cannot shrink below its three columns (30 + 75 + 100) plus 4 pixels.
    ListViewFrames1->setMinimumWidth(30 + 75 + 100 + 4);
    framesLayout->addWidget(ListViewFrames1);

    Panel2 = createFramePanel(Splitter1);

    Splitter1->addWidget(ShellTreeView1);
    Splitter1->addWidget(ShellListView1);
    Splitter1->addWidget(Panel3);
    Splitter1->addWidget(Panel2);
    // Only the frame panel, the fourth splitter child, takes extra width when the window widens;
    // the tree, file list and frame list keep theirs.
    for (int i = 0; i < 3; ++i) Splitter1->setStretchFactor(i, 0);
    Splitter1->setStretchFactor(3, 1);
    Splitter1->setSizes({223, 253, 209, 250});
    layout->addWidget(Panel1, 1);

    StatusBar1 = new QFrame(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    auto* barLayout = new QHBoxLayout(StatusBar1);
    barLayout->setContentsMargins(2, 2, 2, 2);
    // StatusPanels is filled in panel order, so setPanel(i) and panelText(i) reach the i-th label
    // of this row.
    m_panelRow = new StatusPanelRow(kPanelWidths, StatusBar1);
    for (int i = 0; i < kStatusPanels; ++i) {
        QLabel* panel = m_panelRow->panel(static_cast<std::size_t>(i));
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[static_cast<std::size_t>(i)] = panel;
    }
    barLayout->addWidget(m_panelRow, 1);
    layout->addWidget(StatusBar1);

    PopupMenuShellListView1 = new QMenu(this);
    PopupMenuShellListView1->setObjectName(QStringLiteral("PopupMenuShellListView1"));
    // The group is exclusive, so checking one view style unchecks the other three. Icon is checked
    // to match the list's starting style, which is set just below.
    auto* styles = new QActionGroup(this);
    styles->setExclusive(true);
    Icon1 = PopupMenuShellListView1->addAction(QStringLiteral("Icon"));
    SmallIcon1 = PopupMenuShellListView1->addAction(QStringLiteral("Small Icon"));
    List1 = PopupMenuShellListView1->addAction(QStringLiteral("List"));
    Report1 = PopupMenuShellListView1->addAction(QStringLiteral("Report"));
    const std::pair<QAction*, const char*> names[] = {
        {Icon1, "Icon1"}, {SmallIcon1, "SmallIcon1"}, {List1, "List1"}, {Report1, "Report1"}};
    for (const auto& [action, name] : names) {
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        styles->addAction(action);
    }
    Icon1->setChecked(true);
    ShellListView1->setViewStyle(ViewStyle::Icon);
}

// Builds the right-hand pane: a column of step buttons beside the preview, four text labels, then
// the zoom list and OK. The caller adds the returned frame to the splitter as its last child.
QWidget* TFormViewIcons::createFramePanel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("Panel2"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);

    auto* top = new QHBoxLayout;
    auto* buttons = new QVBoxLayout;
    // The step buttons' glyphs are the style's own arrows: right for the next frame, left
    // for the previous one, drawn at 16 x 16 on a 25 x 25 button.
    auto stepButton = [&](QToolButton*& target, const char* name, Qt::ArrowType arrow,
                          const char* hint) {
        target = new QToolButton(panel);
        target->setObjectName(QString::fromLatin1(name));
        target->setArrowType(arrow);
        target->setIconSize(QSize(16, 16));
        target->setFixedSize(25, 25);
        target->setAutoRaise(true);
        target->setToolTip(QString::fromLatin1(hint));
        buttons->addWidget(target);
    };
    stepButton(IncFrame1, "IncFrame1", Qt::RightArrow, "View next frame");
    stepButton(DecFrame1, "DecFrame1", Qt::LeftArrow, "View previous frame");
    // The stretch keeps both step buttons at the top of their column however tall the preview
    // grows.
    buttons->addStretch(1);
    top->addLayout(buttons);

    ImageEnView1 = new PreviewView(panel);
    ImageEnView1->setObjectName(QStringLiteral("ImageEnView1"));
    ImageEnView1->setMinimumSize(64, 64);
    ImageEnView1->setAutoShrink(true);  // large images shrink to fit
    top->addWidget(ImageEnView1, 1);
    layout->addLayout(top, 1);

    auto label = [&](QLabel*& target, const char* name, const char* text) {
        target = new QLabel(QString::fromLatin1(text), panel);
        target->setObjectName(QString::fromLatin1(name));
        layout->addWidget(target);
    };
    label(Frame1, "Frame1", "Frame:");
    label(Frames1, "Frames1", "Frames:");
    label(Dimensions1, "Dimensions1", "Dimensions:");
    label(Colors1, "Colors1", "Colors:");

    auto* bottom = new QHBoxLayout;
    Zoom1 = createZoomList(panel);
    Zoom1->setToolTip(QStringLiteral("Zoom"));
    bottom->addWidget(Zoom1);
    bottom->addStretch(1);
    Ok1 = new QPushButton(QStringLiteral("OK"), panel);
    Ok1->setObjectName(QStringLiteral("Ok1"));
    bottom->addWidget(Ok1);
    layout->addLayout(bottom);
    return panel;
}

void TFormViewIcons::connectEvents() {
    // Connects a signal to a member handler that takes no arguments, inside guarded. Arguments the
    // signal carries are dropped, so Zoom1Change reads Zoom1's index itself.
    auto on = [this](auto* sender, auto signal, void (TFormViewIcons::*handler)()) {
        connect(sender, signal, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    on(ShellTreeView1, &ShellTreeView::folderChanged, &TFormViewIcons::ShellTreeView1Change);
    // Key presses reach the tree itself but mouse presses reach its viewport, so the filter
    // watches both and eventFilter tells them apart by the watched object.
    ShellTreeView1->installEventFilter(this);
    ShellTreeView1->viewport()->installEventFilter(this);
    on(ShellListView1, &ShellListView::selectionChanged, &TFormViewIcons::ShellListView1Change);
    // Activating a folder in the file list moves the tree to that folder.
    connect(ShellListView1, &ShellListView::folderActivated, this, [this](const QString& path) {
        guarded([&] { ShellTreeView1->navigateTo(path.toStdString()); });
    });
    // Either the report view or the icon view may be on show, so both get the same popup menu,
    // placed at the click in global coordinates.
    for (QWidget* source : {static_cast<QWidget*>(ShellListView1->reportView()),
                            static_cast<QWidget*>(ShellListView1->iconView())}) {
        source->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(source, &QWidget::customContextMenuRequested, this,
                [this, source](const QPoint& pos) {
                    PopupMenuShellListView1->popup(source->mapToGlobal(pos));
                });
    }
    connect(ListViewFrames1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                // Only a row that becomes selected counts, not one that loses it.
                if (selected.isEmpty()) return;
                // Selection is single-row, so the first index of a newly selected range names the
                // row.
                const int row = selected.indexes().front().row();
                guarded([&] { ListViewFrames1SelectItem(row); });
            });
    on(IncFrame1, &QToolButton::clicked, &TFormViewIcons::IncFrame1Click);
    on(DecFrame1, &QToolButton::clicked, &TFormViewIcons::DecFrame1Click);
    on(Zoom1, &QComboBox::currentIndexChanged, &TFormViewIcons::Zoom1Change);
    on(Icon1, &QAction::triggered, &TFormViewIcons::Icon1Click);
    on(SmallIcon1, &QAction::triggered, &TFormViewIcons::SmallIcon1Click);
    on(List1, &QAction::triggered, &TFormViewIcons::List1Click);
    on(Report1, &QAction::triggered, &TFormViewIcons::Report1Click);
    // OK closes the dialog directly; nothing it runs needs guarded.
    connect(Ok1, &QPushButton::clicked, this, &QDialog::accept);
}

// The handlers are queued, so they run after the tree has processed the key or click and read the
// selection it leads to. The event is always passed on and never consumed.
bool TFormViewIcons::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == ShellTreeView1)
        QMetaObject::invokeMethod(
            this, [this] { guarded([this] { ShellTreeView1KeyPress(); }); }, Qt::QueuedConnection);
    if (event->type() == QEvent::MouseButtonPress && watched == ShellTreeView1->viewport())
        QMetaObject::invokeMethod(
            this, [this] { guarded([this] { ShellTreeView1MouseDown(); }); }, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Life cycle and settings

void TFormViewIcons::FormCreate() {
    // A settings folder that cannot be created throws, and guarded shows the error. The steps
    // after the throw are then skipped, so the window keeps its built size and default view
    // settings.
    guarded([this] {
        CurrentFrameIndex = 0;
        const std::string folder = viewerSettingsFolder();
        SettingsFileName = viewerSettingsFile();
        if (!folderExists(folder) && !createFolders(folder))
            throw Error("Cannot create folder \"" + folder + "\".");
        // openingWidth is passed along; it is computed from the status row already built.
        const ViewerSettings settings = readViewerSettings(SettingsFileName, openingWidth());
        move(settings.left, settings.top);
        resize(settings.width, settings.height);
        // A state outside 0..2 is taken as normal.
        WindowState = settings.state >= 0 && settings.state <= 2 ? settings.state : 0;
        // A stored position of 0,0 means the window is centred when it is first shown, by
        // placeOnShow.
        m_centreOnShow = settings.left == 0 && settings.top == 0;
        StartupFolder = settings.startupFolder;

        ImageEnView1->clear();
        ImageEnView1->setBackground(palette().color(QPalette::Base));
        ImageEnView1->params().bmpAlphaFromFourthByte = true;
        // The folder browser and the frame list keep their selection drawn in full when
        // they lose the focus.
        for (QWidget* view :
             {static_cast<QWidget*>(ShellTreeView1), static_cast<QWidget*>(ShellListView1),
              static_cast<QWidget*>(ListViewFrames1)}) {
            QPalette p = view->palette();
            for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
                p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
            view->setPalette(p);
        }
    });
}

// Without a stored width the window opens wide enough for every status panel when the
// screen allows, and never narrower than the described 940 pixels.
int TFormViewIcons::openingWidth() const {
    // Example: a panel row hint of 900 gives 912. That fits a 1280-pixel screen and is then raised
    // to the settings' default width when that is larger.
    const int panels = m_panelRow->sizeHint().width() + 4 + 8;
    int width = panels;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width());
    return std::max(width, ViewerSettings{}.width);
}

// Centres the window over its owner's window when that is visible, else over the primary screen's
// free area. Example: an area of 1920 x 1080 and a frame of 852 x 299 give move(534, 390). The
// stored state is applied after moving, so a maximised window returns to the centred bounds.
void TFormViewIcons::placeOnShow() {
    if (m_centreOnShow) {
        const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        QRect area;
        if (owner && owner->isVisible())
            area = owner->frameGeometry();
        else if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        if (area.isValid()) {
            const QRect frame = frameGeometry();
            move(area.left() + (area.width() - frame.width()) / 2,
                 area.top() + (area.height() - frame.height()) / 2);
        }
    }
    if (WindowState == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (WindowState == 1)
        setWindowState(windowState() | Qt::WindowMinimized);
}

// Placement runs before the base class shows the window, so it appears in place. m_shown limits
// both placement and FormShow to the first show; later shows, such as after a minimise, change
// nothing.
void TFormViewIcons::showEvent(QShowEvent* event) {
    if (!m_shown) placeOnShow();
    QDialog::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    FormShow();
}

// LastFolder is set only when the stored folder still exists and the tree reached it, so a stale
// setting leaves the tree where it was.
void TFormViewIcons::FormShow() {
    guarded([this] {
        if (folderExists(StartupFolder) && ShellTreeView1->navigateTo(StartupFolder)) {
            ShellTreeView1->scrollSelectionToTop();
            LastFolder = StartupFolder;
        }
    });
}

// Runs from the destructor. StartupFolder holds the folder last chosen in the tree, so the next
// opening starts there.
void TFormViewIcons::FormDestroy() {
    guarded([this] {
        // Without a settings path (no application-data folder) there is nothing to write.
        if (SettingsFileName.empty()) return;
        ViewerSettings s;
        // A minimised or maximised window keeps the bounds it returns to.
        const bool normal = !isMinimized() && !isMaximized();
        const QRect bounds = normal ? geometry() : normalGeometry();
        const QPoint position = normal ? pos() : bounds.topLeft();
        s.left = position.x();
        s.top = position.y();
        s.width = bounds.width();
        s.height = bounds.height();
        WindowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
        s.state = WindowState;
        s.startupFolder = StartupFolder;
        writeViewerSettings(SettingsFileName, s);
    });
}

// Returns false and leaves the file list as it was when the tree cannot reach the folder.
// Exceptions reach the caller, which wraps the call in guarded.
bool TFormViewIcons::openAtFolder(const std::string& folder) {
    if (!ShellTreeView1->navigateTo(folder)) return false;
    // Selecting the folder ran the folder-changed handling once; it runs again for the
    // folder, as a second selection of the same node does, and the node goes to the top.
    ShellTreeView1Change();
    ShellTreeView1->scrollSelectionToTop();
    return true;
}

// ---------------------------------------------------------------------------------------
// Folder browser

void TFormViewIcons::ShellTreeView1Change() {
    // An empty selection is ignored. Otherwise the title, status panel 0 (shortened to 250 pixels)
    // and the file list follow the folder.
    const std::string folder = ShellTreeView1->selectedFolder();
    if (folder.empty()) return;
    StartupFolder = folder;
    setWindowTitle(qs(viewerFolderCaption(folder)));
    setPanel(0, shortenPath(qs(folder), 250, fontMetrics()));
    ShellListView1->setFolder(folder);
}

// Records the folder the user moved to by key or click, which setViewStyle returns the tree to.
void TFormViewIcons::ShellTreeView1KeyPress() {
    const std::string folder = ShellTreeView1->selectedFolder();
    if (!folder.empty()) LastFolder = folder;
}

void TFormViewIcons::ShellTreeView1MouseDown() {
    ShellTreeView1KeyPress();
}

// After the file list changes style the tree is navigated again to LastFolder, when that folder
// still exists. The four menu handlers below pass their ViewStyle values as int.
void TFormViewIcons::setViewStyle(int style) {
    ShellListView1->setViewStyle(static_cast<ViewStyle>(style));
    if (folderExists(LastFolder)) ShellTreeView1->navigateTo(LastFolder);
}

void TFormViewIcons::Icon1Click() {
    setViewStyle(static_cast<int>(ViewStyle::Icon));
}
void TFormViewIcons::SmallIcon1Click() {
    setViewStyle(static_cast<int>(ViewStyle::SmallIcon));
}
void TFormViewIcons::List1Click() {
    setViewStyle(static_cast<int>(ViewStyle::List));
}
void TFormViewIcons::Report1Click() {
    setViewStyle(static_cast<int>(ViewStyle::Report));
}

// ---------------------------------------------------------------------------------------
// Frames

LoadResult TFormViewIcons::loadIntoView(const std::string& path) {
    // The listed file is read once when it is chosen; its frames decode from those bytes.
    // A frame that does not decode clears the view and says why: showing the previous
    // frame under the new one's number would mislead.
    if (path == m_listedFile) return ImageEnView1->loadFromFileBytes(path, m_listedBytes);
    // Any other path is read afresh on each call; only the listed file's bytes are kept.
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    return ImageEnView1->loadFromFileBytes(path, bytes);
}

// The frame index must be set in the view's parameters before loading, because the load takes the
// frame that index names. A failed load gives a plain background and the failure text as both
// dimension and colour text, with no size text.
FrameTexts TFormViewIcons::showFrame(const std::string& path, int index, int square) {
    ImageEnView1->params().imageIndex = index;
    const LoadResult result = loadIntoView(path);
    ImageEnView1->viewport()->update();
    if (result != LoadResult::Loaded) {
        ImageEnView1->setBackground(palette().color(QPalette::Base));
        ImageEnView1->setChessboard(false, square);
        const std::string reason = failedLoadText(result);
        return FrameTexts{reason, reason, ""};
    }
    const int depth = ImageEnView1->params().colorDepth();
    // Only a 32-bit frame has alpha to show, so it alone is drawn over a chessboard with the given
    // square size.
    if (depth == 32) {
        ImageEnView1->setBackground(palette().color(QPalette::Button));
        ImageEnView1->setChessboard(true, square);
    } else {
        ImageEnView1->setBackground(palette().color(QPalette::Base));
        ImageEnView1->setChessboard(false, square);
    }
    return frameTexts(ImageEnView1->image().width(), ImageEnView1->image().height(), depth);
}

// Puts the frame's texts in the pane's labels and in status panels 2 (size) and 3 (colours).
void TFormViewIcons::showFrameTexts(const FrameTexts& texts) {
    Dimensions1->setText(qs("Dimensions: " + texts.dimensionsText));
    Colors1->setText(qs("Colors: " + texts.colorText));
    setPanel(2, qs(texts.sizeText));
    setPanel(3, qs(texts.colorText));
}

void TFormViewIcons::ShellListView1Change() {
    const std::string path = ShellListView1->selectedPath();
    if (path.empty() || !fileExists(path)) return;
    // For the whole call m_rowSquare is kChosenSquare. selectRow(0) in addRow makes the table
    // report a selection, which runs ListViewFrames1SelectItem(0) with m_rowSquare, so that frame
    // too uses the chosen-file square.
    const ScopedValue programSquare(m_rowSquare, kChosenSquare);
    {
        // The rows are removed with the selection model's signals blocked, so clearing them runs
        // no row handling for the file being replaced.
        const QSignalBlocker quiet(ListViewFrames1->selectionModel());
        ListViewFrames1->setRowCount(0);
    }
    // The timer stops and the count resets before the new file is read, so listNextRows never adds
    // rows of the old file to the new list.
    m_rowTimer.stop();
    m_rowsListed = 0;
    // The name is cleared before reading; if readFileBytes throws, no file counts as listed, and
    // row selection and the step buttons do nothing.
    m_listedFile.clear();
    m_listedBytes = readFileBytes(path);
    m_listedFile = path;
    // The frame count comes from the cached bytes, with the format chosen by the lower-cased
    // extension.
    const std::int32_t n =
        CountImageFrames(m_listedBytes, formatCodeForExtension(asciiLowerCase(extensionOf(path))));
    m_listedFrames = n;

    auto addRow = [this](int index, const FrameTexts& texts) {
        const int row = ListViewFrames1->rowCount();
        ListViewFrames1->insertRow(row);
        const QString cells[] = {qs(frameNumberText(index)), qs(texts.dimensionsText),
                                 qs(texts.colorText)};
        for (int c = 0; c < 3; ++c)
            ListViewFrames1->setItem(row, c, new QTableWidgetItem(cells[c]));
        ListViewFrames1->selectRow(0);
        ListViewFrames1->setCurrentCell(0, 0);
    };
    FrameTexts texts;
    // The first frame is shown and listed at once; the other rows follow in small steps
    // from the event loop (listNextRows), so a file of many frames, or of frames that
    // are slow to decode, never holds the window before its first frame is on show.
    if (n >= 1) {
        texts = showFrame(path, 0, kChosenSquare);
        setWindowTitle(qs(viewerFileCaption(path, n)));
        showFrameTexts(texts);
        addRow(0, texts);
        m_rowsListed = 1;
        // Rows after the first are added by listNextRows only when the file has more than one
        // frame.
        if (n > 1) m_rowTimer.start();
    }
    if (n == 0) {
        // A file of no counted frames (a bitmap named .ico, an unknown kind) is loaded
        // once, at whatever frame index the view's parameters hold.
        texts = showFrame(path, ImageEnView1->params().imageIndex, kChosenSquare);
        setWindowTitle(qs(viewerFileCaption(path, n)));
        showFrameTexts(texts);
        addRow(0, texts);
    }
    // The step buttons show only for files with counted frames. Status panels 0 and 1 get the
    // folder and the file name, shortened to 250 and 225 pixels.
    CurrentFrameIndex = 0;
    Frames1->setText(qs(framesLabelText(n)));
    Frame1->setText(qs(frameLabelText(0)));
    IncFrame1->setVisible(n >= 1);
    DecFrame1->setVisible(n >= 1);
    setPanel(0, shortenPath(qs(parentFolder(path)), 250, fontMetrics()));
    setPanel(1, shortenPath(qs(fileNamePart(path)), 225, fontMetrics()));
    setPanel(2, qs(texts.sizeText));
    setPanel(3, qs(texts.colorText));
}

// Adds the next rows of the listed file's frames, decoding each frame apart from the
// view (with the view's settings), for about 20 ms per call; the timer calls again until
// every row is there. An error stops the listing, so it is reported once.
void TFormViewIcons::listNextRows() {
    // The timer is stopped first and restarted only while rows remain, so the last slice leaves it
    // idle. Example: 100 frames taking 5 ms each give about four rows per call over some 25 calls.
    m_rowTimer.stop();
    QElapsedTimer clock;
    clock.start();
    while (m_rowsListed < m_listedFrames && clock.elapsed() < 20) {
        Image image;
        // A copy of the view's parameters holds the frame index, so the frame on show and its
        // index in the view stay as they are. Rows added here change no selection.
        TIOParamsVals params = ImageEnView1->params();
        params.imageIndex = m_rowsListed;
        const LoadResult result = loadFromFileBytes(m_listedFile, m_listedBytes, image, params);
        const FrameTexts texts = result == LoadResult::Loaded
                                     ? frameTexts(image.width(), image.height(), params.colorDepth())
                                     : FrameTexts{failedLoadText(result), failedLoadText(result), ""};
        const int row = ListViewFrames1->rowCount();
        ListViewFrames1->insertRow(row);
        const QString cells[] = {qs(frameNumberText(m_rowsListed)), qs(texts.dimensionsText),
                                 qs(texts.colorText)};
        for (int c = 0; c < 3; ++c) ListViewFrames1->setItem(row, c, new QTableWidgetItem(cells[c]));
        ++m_rowsListed;
    }
    if (m_rowsListed < m_listedFrames) m_rowTimer.start();
}

// Ignored before any file is listed. CurrentFrameIndex is set only after showFrame returns, so a
// throwing load leaves the index as it was.
void TFormViewIcons::ListViewFrames1SelectItem(int row) {
    if (row < 0 || m_listedFile.empty()) return;
    Frame1->setText(qs(frameLabelText(row)));
    const FrameTexts texts = showFrame(m_listedFile, row, m_rowSquare);
    CurrentFrameIndex = row;
    showFrameTexts(texts);
}

// Shows the frame nextFrameIndex or previousFrameIndex gives. It then moves the row selection,
// which shows the selected row's frame again through ListViewFrames1SelectItem, with m_rowSquare
// held at kChosenSquare.
void TFormViewIcons::step(bool forward) {
    if (ShellListView1->selectedPath().empty() || m_listedFile.empty()) return;
    const ScopedValue programSquare(m_rowSquare, kChosenSquare);
    const std::int32_t n = m_listedFrames;
    CurrentFrameIndex =
        forward ? nextFrameIndex(CurrentFrameIndex, n) : previousFrameIndex(CurrentFrameIndex, n);
    Frame1->setText(qs(frameLabelText(CurrentFrameIndex)));
    showFrameTexts(showFrame(m_listedFile, CurrentFrameIndex, kChosenSquare));

    // The wrap follows the rows listed so far, which may be fewer than m_listedFrames while
    // listing runs. Example: 3 rows with row 2 selected, stepping forward selects row 0. With no
    // row selected, current is -1, so forward selects row 0 and backward selects the last row.
    const int rows = ListViewFrames1->rowCount();
    if (rows == 0) return;
    const QModelIndexList selected = ListViewFrames1->selectionModel()->selectedRows();
    const int current = selected.isEmpty() ? -1 : selected.front().row();
    if (forward) {
        if (current != rows - 1) {
            ListViewFrames1->selectRow(current + 1);
        } else {
            CurrentFrameIndex = 0;
            ListViewFrames1->selectRow(0);
        }
    } else {
        if (current > 0) {
            ListViewFrames1->selectRow(current - 1);
        } else {
            CurrentFrameIndex = rows - 1;
            ListViewFrames1->selectRow(rows - 1);
        }
    }
    if (CurrentFrameIndex >= 0 && CurrentFrameIndex < rows) {
        // NoUpdate moves the current cell without changing the selection, and scrollTo keeps that
        // row visible.
        ListViewFrames1->setCurrentCell(CurrentFrameIndex, 0, QItemSelectionModel::NoUpdate);
        ListViewFrames1->scrollTo(ListViewFrames1->model()->index(CurrentFrameIndex, 0));
    }
}

void TFormViewIcons::IncFrame1Click() {
    step(true);
}
void TFormViewIcons::DecFrame1Click() {
    step(false);
}

// The preview takes the zoom that the combo box's index names.
void TFormViewIcons::Zoom1Change() {
    applyZoomChoice(*ImageEnView1, Zoom1->currentIndex());
}

// ---------------------------------------------------------------------------------------
// Shared helpers

void TFormViewIcons::setPanel(int index, const QString& text) {
    StatusPanels[static_cast<std::size_t>(index)]->setText(text);
}

QString TFormViewIcons::panelText(int index) const {
    return StatusPanels[static_cast<std::size_t>(index)]->text();
}

// Opens the modal viewer, first moving it to the folder that groupIconFolderFor gives for the list
// item, when it gives one. The viewer is destroyed when exec returns, and its destructor saves the
// settings.
void ShowIconViewer(Dialogs& dialogs, QWidget* owner, const std::string& selectedListItem) {
    TFormViewIcons viewer(dialogs, owner);
    if (!selectedListItem.empty()) {
        const std::string folder = groupIconFolderFor(selectedListItem);
        if (!folder.empty()) viewer.guarded([&] { viewer.openAtFolder(folder); });
    }
    viewer.exec();
}

void ShowIconViewerAtFile(Dialogs& dialogs, QWidget* owner, const std::string& file) {
    TFormViewIcons viewer(dialogs, owner);
    // The tree is moved to the file's folder before the window is shown.
    viewer.guarded([&] { viewer.openAtFolder(parentFolder(file)); });
    // Showing the window navigates the tree again; the file is chosen after that.
    QTimer::singleShot(0, &viewer, [&viewer, file] {
        viewer.guarded([&] { viewer.ShellListView1->selectPath(file); });
    });
    viewer.exec();
}

}  // namespace tess
