/*
 * Main window of a module resource browser. It builds its widgets in code: menus, a splitter
 * holding the folder tree, file list, resource tree and detail panel, a bottom button row and the
 * status panels. Most signals reach their handler through guarded, which turns an exception into
 * an error dialog. Choosing a module scans it into ModuleResources and a ResourceTree, which
 * TreeView1 mirrors by storing each node's model index. Choosing a leaf previews its data. Window
 * bounds, the startup folder and the destination history are read in FormCreate and written in
 * FormDestroy through an ini file.
 */
#include "mainwindow/form_tessarine.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>

#include "about/form_about.h"
#include "app/product_settings.h"
#include "app/util_funcs.h"
#include "extraction/detail_texts.h"
#include "extraction/name_routines.h"
#include "extraction/resource_tree_model.h"
#include "gallery/form_gallery.h"
#include "mainwindow/close_up_combo_box.h"
#include "platform/error.h"
#include "platform/file_queries.h"
#include "platform/ini_file.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "resources/module_resources.h"
#include "resources/resource_statistics.h"
#include "viewer/form_view_icons.h"
#include "widgets/dialogs.h"
#include "widgets/path_shortening.h"
#include "widgets/preview_view.h"
#include "widgets/shell_views.h"
#include "widgets/status_panels.h"
#include "widgets/zoom_list.h"

namespace tess {

namespace {

// Ini section that holds the window bounds, the state, the startup folder and the destination
// root.
constexpr char kFormMain[] = "Form Main";
// Ini section that lists the destination history under the keys "0" to "count-1".
constexpr char kHistory[] = "DestinationFolders";

// Item data of resource-tree nodes: the node's index in the tree model.
constexpr int kNodeRole = Qt::UserRole;

// Converts a std::string to a QString. QString::fromStdString reads the bytes as UTF-8.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// Suspends a widget's drawing for the lifetime of the scope.
class RedrawSuspended {
public:
    // Restores the previous updatesEnabled value, not true. A nested scope on the same widget
    // therefore leaves the outer suspension in force.
    explicit RedrawSuspended(QWidget* w) : m_widget(w), m_was(w->updatesEnabled()) {
        w->setUpdatesEnabled(false);
    }
    ~RedrawSuspended() { m_widget->setUpdatesEnabled(m_was); }
    RedrawSuspended(const RedrawSuspended&) = delete;
    RedrawSuspended& operator=(const RedrawSuspended&) = delete;

private:
    QWidget* m_widget;
    bool m_was;
};

// Counts the node's ancestors: a top-level node is level 0 and its children are level 1.
int levelOf(const QTreeWidgetItem* node) {
    int level = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent()) ++level;
    return level;
}

// Climbs to the node with no parent. `node` must not be null.
const QTreeWidgetItem* topLevelAncestor(const QTreeWidgetItem* node) {
    while (node->parent()) node = node->parent();
    return node;
}

// An empty optional leaves the command's current enabled state unchanged; only a set value is
// applied.
void applyState(QAction* a, const std::optional<bool>& state) {
    if (state) a->setEnabled(*state);
}
void applyState(QWidget* w, const std::optional<bool>& state) {
    if (state) w->setEnabled(*state);
}

}  // namespace

// The widgets must exist before the signals are connected, and both must be in place before
// FormCreate loads the settings into them.
TFormTessarine::TFormTessarine(FormContext context, QWidget* parent)
    : QMainWindow(parent), m_context(std::move(context)) {
    setObjectName(QStringLiteral("FormTessarine"));
    createComponents();
    connectEvents();
    FormCreate();
}

// The settings are written while the widgets still hold the current values.
TFormTessarine::~TFormTessarine() { FormDestroy(); }

// Every handler runs here so that no exception leaves a slot into Qt's event loop. An exception
// not derived from std::exception gets a generic message.
void TFormTessarine::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        m_context.dialogs->showError(this, e.what());
    } catch (...) {
        m_context.dialogs->showError(this, "Unknown error.");
    }
}

// ---------------------------------------------------------------------------------------
// Components

void TFormTessarine::createComponents() {
    // Tahoma is rarely installed here; the sans-serif fallback takes its place.
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    setMinimumWidth(961);

    createMenus();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Panel1"));
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(4);

    // Columns from left to right: the folder tree, the file list, the resource tree and the detail
    // panel.
    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(5);
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);

    ShellTreeView1 = new ShellTreeView(Splitter1);
    ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
    ShellListView1 = new ShellListView(Splitter1);
    ShellListView1->setObjectName(QStringLiteral("ShellListView1"));
    TreeView1 = new QTreeWidget(Splitter1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // Long node texts scroll sideways instead of being cut short.
    TreeView1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    TreeView1->header()->setStretchLastSection(false);
    TreeView1->setIndentation(19);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    Panel2 = createDetailPanel();

    Splitter1->addWidget(ShellTreeView1);
    Splitter1->addWidget(ShellListView1);
    Splitter1->addWidget(TreeView1);
    Splitter1->addWidget(Panel2);
    // Only the detail panel stretches, so resizing the window widens or narrows the detail panel
    // alone.
    for (int i = 0; i < 3; ++i) Splitter1->setStretchFactor(i, 0);
    Splitter1->setStretchFactor(3, 1);
    Splitter1->setSizes({271, 250, 212, 330});

    centralLayout->addWidget(Splitter1, 1);
    centralLayout->addWidget(createBottomRow());
    setCentralWidget(central);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    // StatusPanels keeps the labels so that setPanel can address them by index. This file uses 0
    // for the folder, 1 for the file name, 2 to 6 for the size and counts, 7 for frames, 8 for
    // dimensions, 9 for colours and 10 for the destination root.
    m_panelRow = new StatusPanelRow(kPanelWidths, bar);
    for (int i = 0; i < kStatusPanels; ++i) {
        QLabel* panel = m_panelRow->panel(static_cast<std::size_t>(i));
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[static_cast<std::size_t>(i)] = panel;
    }
    bar->addWidget(m_panelRow, 1);
    setStatusBar(bar);
    // The summary a batch leaves on the status line is a link to the folder it names.
    bar->installEventFilter(this);
    // An empty message means the summary is gone, so its folder link, hand cursor and tooltip are
    // dropped with it.
    connect(bar, &QStatusBar::messageChanged, this, [this, bar](const QString& message) {
        if (!message.isEmpty()) return;
        m_summaryFolder.clear();
        bar->unsetCursor();
        bar->setToolTip(QString());
    });
    // Commands start in the state initialStates gives them, before any folder or module is chosen.
    applyStates(initialStates());
}

void TFormTessarine::createMenus() {
    auto* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    Open1 = file->addAction(QStringLiteral("&Open..."));
    SaveImageAs1 = file->addAction(QStringLiteral("&Save image as..."));
    SaveAllImages1 = file->addAction(QStringLiteral("Save all images"));
    SaveAllIcons2 = file->addAction(QStringLiteral("Save all icons"));
    SaveAllGroupIcons1 = file->addAction(QStringLiteral("Save all group icons"));
    SaveSelectedGroupIcon2 = file->addAction(QStringLiteral("Save selected group icon..."));
    file->addSeparator();
    Exit1 = file->addAction(QStringLiteral("&Exit"));

    auto* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("View2"));
    ViewIcons1 = view->addAction(QStringLiteral("View Icons"));
    Gallery1 = view->addAction(QStringLiteral("Gallery"));
    // Gallery1 is connected here straight to its slot, not through guarded like the commands in
    // connectEvents.
    connect(Gallery1, &QAction::triggered, this, &TFormTessarine::Gallery1Click);

    auto* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("Options1"));
    DefaultDestinationFolder1 = options->addAction(QStringLiteral("Default Destination Folder"));
    ReturnToTheSystem32Folder1 =
        options->addAction(QStringLiteral("Return To The System32 Folder"));

    auto* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    About1 = help->addAction(QStringLiteral("About"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    SaveSelectedImage1 = PopupMenu1->addAction(QStringLiteral("Save Selected Image"));
    SaveAllImagesToAFolder1 = PopupMenu1->addAction(QStringLiteral("Save All Images To A Folder"));
    SaveAllGroupIconsToMultiframeIconFile1 =
        PopupMenu1->addAction(QStringLiteral("Save All Group Icons To Multiframe Icon File"));
    SaveSelectedGroupIconToMultiFrameIcon1 =
        PopupMenu1->addAction(QStringLiteral("Save Selected Group Icon To MultiFrame Icon"));

    PopupMenuPanel2 = new QMenu(this);
    PopupMenuPanel2->setObjectName(QStringLiteral("PopupMenuPanel2"));
    auto* styles = new QActionGroup(this);
    // Exclusive group: choosing one view style unchecks the others. Report starts checked.
    styles->setExclusive(true);
    Icon1 = PopupMenuPanel2->addAction(QStringLiteral("Icon"));
    SmallIcon1 = PopupMenuPanel2->addAction(QStringLiteral("Small Icon"));
    List1 = PopupMenuPanel2->addAction(QStringLiteral("List"));
    Report1 = PopupMenuPanel2->addAction(QStringLiteral("Report"));
    for (QAction* a : {Icon1, SmallIcon1, List1, Report1}) {
        a->setCheckable(true);
        styles->addAction(a);
    }
    Report1->setChecked(true);

    PopupMenuDestination1 = new QMenu(this);
    PopupMenuDestination1->setObjectName(QStringLiteral("PopupMenuDestination1"));
    Delete1 = PopupMenuDestination1->addAction(QStringLiteral("Delete"));
    Clear1 = PopupMenuDestination1->addAction(QStringLiteral("Clear"));

    const std::pair<QAction*, const char*> names[] = {
        {Open1, "Open1"},
        {SaveImageAs1, "SaveImageAs1"},
        {SaveAllImages1, "SaveAllImages1"},
        {SaveAllIcons2, "SaveAllIcons2"},
        {SaveAllGroupIcons1, "SaveAllGroupIcons1"},
        {SaveSelectedGroupIcon2, "SaveSelectedGroupIcon2"},
        {Exit1, "Exit1"},
        {ViewIcons1, "ViewIcons1"},
        {DefaultDestinationFolder1, "DefaultDestinationFolder1"},
        {ReturnToTheSystem32Folder1, "ReturnToTheSystem32Folder1"},
        {About1, "About1"},
        {SaveSelectedImage1, "SaveSelectedImage1"},
        {SaveAllImagesToAFolder1, "SaveAllImagesToAFolder1"},
        {SaveAllGroupIconsToMultiframeIconFile1, "SaveAllGroupIconsToMultiframeIconFile1"},
        {SaveSelectedGroupIconToMultiFrameIcon1, "SaveSelectedGroupIconToMultiFrameIcon1"},
        {Icon1, "Icon1"},
        {SmallIcon1, "SmallIcon1"},
        {List1, "List1"},
        {Report1, "Report1"},
        {Delete1, "Delete1"},
        {Clear1, "Clear1"},
    };
    // Each action gets its field's name as object name, in the same way as the widgets.
    for (const auto& [action, name] : names) action->setObjectName(QString::fromLatin1(name));
}

QWidget* TFormTessarine::createDetailPanel() {
    auto* panel = new QFrame(Splitter1);
    panel->setObjectName(QStringLiteral("Panel2"));
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);

    // Adds one caption label below the previous one. The order of the calls is the panel's
    // top-to-bottom order.
    auto label = [&](QLabel*& target, const char* name, const char* text) {
        target = new QLabel(QString::fromLatin1(text), panel);
        target->setObjectName(QString::fromLatin1(name));
        layout->addWidget(target);
    };
    label(Label1, "Label1", "Image Resources");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    // A long path keeps its beginning and its file name, shortened in the middle.
    Filename1 = new ElidedLabel(QStringLiteral("Filename:"), panel);
    Filename1->setObjectName(QStringLiteral("Filename1"));
    layout->addWidget(Filename1);
    label(FileSize1, "FileSize1", "FileSize:");
    label(NoResources1, "NoResources1", "Resources:");
    label(NoImages1, "NoImages1", "Images:");
    label(NoBitmaps1, "NoBitmaps1", "Bitmaps:");
    label(NoPNG1, "NoPNG1", "PNG:");
    label(NoGroupIcons1, "NoGroupIcons1", "Group Icons:");
    label(NoIcons1, "NoIcons1", "Icons:");
    label(NoGroupCursors1, "NoGroupCursors1", "Group Cursors:");
    label(NoCursors1, "NoCursors1", "Cursors:");
    label(Frames1, "Frames1", "Frames:");
    label(Dimensions1, "Dimensions1", "Dimensions:");
    label(Colors1, "Colors1", "Colors:");
    // Long paths in the file label must not widen the panel.
    Filename1->setMinimumWidth(1);
    Filename1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    ImageEnView1 = new PreviewView(panel);
    ImageEnView1->setObjectName(QStringLiteral("ImageEnView1"));
    ImageEnView1->setMinimumHeight(64);
    // The preview takes all spare height of the panel.
    layout->addWidget(ImageEnView1, 1);

    auto* zoomRow = new QHBoxLayout;
    Label2 = new QLabel(QStringLiteral("Zoom"), panel);
    Label2->setObjectName(QStringLiteral("Label2"));
    Zoom1 = createZoomList(panel);
    zoomRow->addWidget(Label2);
    zoomRow->addWidget(Zoom1);
    zoomRow->addStretch(1);
    layout->addLayout(zoomRow);

    Label3 = new QLabel(QStringLiteral("Root Destination Folder"), panel);
    Label3->setObjectName(QStringLiteral("Label3"));
    layout->addWidget(Label3);
    auto* destinationRow = new QHBoxLayout;
    DestinationFolderComboBox1 = new CloseUpComboBox(panel);
    DestinationFolderComboBox1->setObjectName(QStringLiteral("DestinationFolderComboBox1"));
    DestinationFolderComboBox1->setEditable(true);
    // Typed text is never taken as a root, so it is never added to the history either.
    DestinationFolderComboBox1->setInsertPolicy(QComboBox::NoInsert);
    DestinationFolderComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DestinationFolderComboBox1->setMinimumContentsLength(10);
    DestinationFolderComboBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The line edit has its own context menu, so it needs the custom policy too. Otherwise a right
    // click on the text would not reach PopupMenuDestination1.
    DestinationFolderComboBox1->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    BrowseForFolder1 = new QToolButton(panel);
    BrowseForFolder1->setObjectName(QStringLiteral("BrowseForFolder1"));
    BrowseForFolder1->setText(QStringLiteral("..."));
    destinationRow->addWidget(DestinationFolderComboBox1, 1);
    destinationRow->addWidget(BrowseForFolder1);
    layout->addLayout(destinationRow);
    return panel;
}

QWidget* TFormTessarine::createBottomRow() {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("Panel3"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 2, 6, 2);

    Gauge1 = new QProgressBar(row);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setFixedSize(179, 19);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(true);
    QPalette gaugePalette = Gauge1->palette();
    // The gauge's bar uses the window's active highlight colour.
    gaugePalette.setColor(QPalette::Highlight, palette().color(QPalette::Active, QPalette::Highlight));
    Gauge1->setPalette(gaugePalette);
    layout->addWidget(Gauge1);
    // The buttons keep their distance to the right edge when the window is resized.
    layout->addStretch(1);

    auto button = [&](QPushButton*& target, const char* name, const char* text,
                      const char* hint) {
        target = new QPushButton(QString::fromLatin1(text), row);
        target->setObjectName(QString::fromLatin1(name));
        // An empty hint leaves the button without a tooltip, as for Exit2.
        if (*hint) target->setToolTip(QString::fromLatin1(hint));
        layout->addWidget(target);
    };
    button(View1, "View1", "View", "Open icon viewer");
    button(SaveAs1, "SaveAs1", "Save As...", "Save selected image to a file...");
    button(ExtractAll1, "ExtractAll1", "Save All",
           "Save all images in the selected resource file to a folder");
    button(SaveAllIcons1, "SaveAllIcons1", "Save All Icons", "Save all icons to a file");
    button(SaveGroupIcons1, "SaveGroupIcons1", "Save All Group Icons",
           "Save all group icons to multi-frame icon file");
    button(SaveSelectedGroupIcon1, "SaveSelectedGroupIcon1", "Save Selected Group Icon...",
           "Save selected group icon as a multi-frame icon");
    layout->addSpacing(12);
    button(Exit2, "Exit2", "Exit", "");
    return row;
}

void TFormTessarine::connectEvents() {
    // Handlers connected this way take no arguments, so any signal argument is dropped.
    // Zoom1Change, for example, reads currentIndex itself.
    auto on = [this](auto* sender, auto signal, void (TFormTessarine::*handler)()) {
        connect(sender, signal, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    on(ShellTreeView1, &ShellTreeView::folderChanged, &TFormTessarine::ShellTreeView1Change);
    on(ShellListView1, &ShellListView::selectionChanged, &TFormTessarine::ShellListView1Change);
    on(ShellListView1, &ShellListView::keyPressed, &TFormTessarine::ShellListView1KeyDown);
    on(ShellListView1, &ShellListView::mousePressed, &TFormTessarine::ShellListView1MouseDown);
    // A folder activated in the list is shown through the folder tree, so the tree and the list
    // stay on the same folder.
    connect(ShellListView1, &ShellListView::folderActivated, this, [this](const QString& path) {
        guarded([&] { ShellTreeView1->navigateTo(path.toStdString()); });
    });
    // Sorting by a column keeps the list in place; the view repaints itself.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        guarded([&] { TreeView1Change(node); });
    });
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(pos));
    });
    on(PopupMenu1, &QMenu::aboutToShow, &TFormTessarine::PopupMenu1Popup);
    connect(Panel2, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenuPanel2->popup(Panel2->mapToGlobal(pos));
    });
    const std::pair<QAction*, ViewStyle> styles[] = {{Icon1, ViewStyle::Icon},
                                                     {SmallIcon1, ViewStyle::SmallIcon},
                                                     {List1, ViewStyle::List},
                                                     {Report1, ViewStyle::Report}};
    // View styles only switch the list's display, so they are connected without guarded.
    for (const auto& [action, style] : styles) {
        connect(action, &QAction::triggered, this,
                [this, style = style] { ShellListView1->setViewStyle(style); });
    }
    on(Zoom1, &QComboBox::currentIndexChanged, &TFormTessarine::Zoom1Change);
    on(ImageEnView1, &PreviewView::finished, &TFormTessarine::ImageEnView1Finish);
    // Connected directly because `on` cannot forward the percent argument.
    connect(ImageEnView1, &PreviewView::progress, this, &TFormTessarine::ImageEnView1Progress);

    on(BrowseForFolder1, &QToolButton::clicked, &TFormTessarine::BrowseForFolder1Click);
    on(DefaultDestinationFolder1, &QAction::triggered,
       &TFormTessarine::DefaultDestinationFolder1Click);
    on(DestinationFolderComboBox1, &CloseUpComboBox::closedUp,
       &TFormTessarine::DestinationFolderComboBox1CloseUp);
    auto destinationMenu = [this](QWidget* source) {
        connect(source, &QWidget::customContextMenuRequested, this, [this, source](const QPoint& pos) {
            PopupMenuDestination1->popup(source->mapToGlobal(pos));
        });
    };
    destinationMenu(DestinationFolderComboBox1);
    destinationMenu(DestinationFolderComboBox1->lineEdit());
    on(Delete1, &QAction::triggered, &TFormTessarine::Delete1Click);
    on(Clear1, &QAction::triggered, &TFormTessarine::Clear1Click);

    on(Open1, &QAction::triggered, &TFormTessarine::Open1Click);
    on(ReturnToTheSystem32Folder1, &QAction::triggered,
       &TFormTessarine::ReturnToTheSystem32Folder1Click);
    // Both Exit commands only close the window. Saving the settings happens in the destructor.
    connect(Exit1, &QAction::triggered, this, &QWidget::close);
    connect(Exit2, &QPushButton::clicked, this, &QWidget::close);
    connectSaveCommands();
    on(ViewIcons1, &QAction::triggered, &TFormTessarine::ViewIcons1Click);
    on(View1, &QPushButton::clicked, &TFormTessarine::ViewIcons1Click);
    on(About1, &QAction::triggered, &TFormTessarine::About1Click);
}

void TFormTessarine::ViewIcons1Click() {
    // selectedPath is empty when nothing is selected in the list; the viewer gets that empty path
    // as given.
    ShowIconViewer(*m_context.dialogs, this, ShellListView1->selectedPath());
}

// The gallery of the module selected in the file list, or else of the folder it lists.
void TFormTessarine::Gallery1Click() {
    const std::string module = ShellListView1->selectedPath();
    // An empty selection falls back to the folder the list shows.
    ShowGallery(*m_context.dialogs, this, module.empty() ? ShellListView1->folder() : module);
}

void TFormTessarine::About1Click() { ShowAboutBox(m_context.appTitle, this); }

// Any start-up message is shown first, even when a file follows. An image opens the icon viewer at
// its own folder. Any other file is selected in the file list as a module.
void TFormTessarine::OpenStartFile(const StartRequest& request) {
    guarded([&] {
        if (!request.message.empty()) m_context.dialogs->showError(this, request.message);
        if (request.kind == StartFileKind::None) return;
        if (request.kind == StartFileKind::Image) {
            const std::string folder = parentFolder(request.file);
            if (!ShellTreeView1->navigateTo(folder))
                throw Error("Error setting path: \"" + folder + "\"");
            ShellTreeView1->scrollSelectionToTop();
            ShowIconViewerAtFile(*m_context.dialogs, this, request.file);
            return;
        }
        selectInFileList(request.file);
    });
}

// ---------------------------------------------------------------------------------------
// Life cycle and settings

void TFormTessarine::FormCreate() {
    // Order: caption, product record, settings path, settings folder, settings, preview setup. The
    // folder is created before any settings are read so that SaveSettings can later write there.
    guarded([this] {
        // The product information record and the caption.
        setWindowTitle(qs(m_context.appTitle));
        ReadProductInfo(m_context.productSettingsFile);
        ModuleResources.reset();

        const std::string appData = AppDataFolder();
        // The settings file is <application data>/Tessarine/Tessarine.ini.
        IniFileName = joinPath(joinPath(appData, "Tessarine"), "Tessarine.ini");
        const std::string folder = joinPath(appData, "Tessarine");
        if (!folderExists(folder) && !createFolders(folder))
            throw Error("Cannot create folder \"" + folder + "\".");
        LoadSettings(IniFileName);

        ImageEnView1->clear();
        ImageEnView1->setBackground(palette().color(QPalette::Base));
        // The preview reads a 32-bit bitmap's fourth byte as alpha.
        ImageEnView1->params().bmpAlphaFromFourthByte = true;
        // The three trees keep their selection drawn in full when they lose the focus.
        for (QWidget* view : {static_cast<QWidget*>(ShellTreeView1),
                              static_cast<QWidget*>(ShellListView1),
                              static_cast<QWidget*>(TreeView1)}) {
            QPalette p = view->palette();
            for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
                p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
            view->setPalette(p);
        }
        Label3->setToolTip(qs(rootFolderHint(DestinationFolder)));
    });
    // Runs outside guarded, so the list gets the focus even when setup failed.
    ShellListView1->currentView()->setFocus();
}

void TFormTessarine::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // FormShow runs only on the first show; restoring from minimised does not navigate again.
    if (m_shown) return;
    m_shown = true;
    FormShow();
}

// Without a stored width the window opens wide enough for every status panel (their
// widths are fixed, so 1079 pixels leave the last ones hidden) when the screen allows,
// and never narrower than the described 1079 pixels.
int TFormTessarine::openingWidth() const {
    const QMargins bar = statusBar()->contentsMargins();
    // The 8 pixels are extra room beyond the panels and the bar's margins. With panels needing
    // 1200 pixels on a 1920-pixel screen the width is 1200; on a 1000-pixel screen the result is
    // max(1000, 1079) = 1079.
    const int panels = m_panelRow->sizeHint().width() + bar.left() + bar.right() + 8;
    int width = panels;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width());
    return std::max(width, 1079);
}

void TFormTessarine::centreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect frame = frameGeometry();
    // frameGeometry includes the title bar and borders. A 1079-pixel frame on a 1920-pixel area
    // gets left = (1920 - 1079) / 2 = 420, truncated.
    move(available.left() + (available.width() - frame.width()) / 2,
         available.top() + (available.height() - frame.height()) / 2);
}

void TFormTessarine::showAsStored() {
    if (m_centreOnShow) centreOnScreen();
    switch (m_storedState) {
    // State values 1 and 2 match what SaveSettings writes for minimised and maximised; anything
    // else shows the window normally.
    case 1: showMinimized(); break;
    case 2: showMaximized(); break;
    default: show(); break;
    }
}

void TFormTessarine::FormShow() {
    guarded([this] {
        // The folder tree drives the list: the startup folder is set there first and the list
        // refreshed after.
        if (!ShellTreeView1->navigateTo(StartupFolder))
            throw Error("Error setting path: \"" + StartupFolder + "\"");
        ShellTreeView1->scrollSelectionToTop();
        ShellListView1->update();
        const int entry = findDestination(DestinationFolder);
        // If the root is not among the entries, the combo box keeps the choice LoadSettings left
        // it with.
        if (entry >= 0) DestinationFolderComboBox1->setCurrentIndex(entry);
        DestinationFolderComboBox1->setToolTip(qs(DestinationFolder));
        refreshDestinationPanel();
    });
}

void TFormTessarine::FormDestroy() {
    guarded([this] {
        // Without a settings path (no application-data folder) there is nothing to write.
        if (!IniFileName.empty()) SaveSettings(IniFileName);
    });
    // The tree goes first, because its nodes point at bookmarks owned by ModuleResources.
    clearResourceTree();
    ModuleResources.reset();
}

void TFormTessarine::LoadSettings(const std::string& fileName) {
    const IniFile ini(fileName);
    const int left = ini.readInteger(kFormMain, "Left", 0);
    const int top = ini.readInteger(kFormMain, "Top", 0);
    // Stored values win. Without them the window gets openingWidth() and a height of 654; Left and
    // Top default to 0.
    const int width = ini.readInteger(kFormMain, "Width", openingWidth());
    const int height = ini.readInteger(kFormMain, "Height", 654);
    move(left, top);
    resize(width, height);
    m_storedState = ini.readInteger(kFormMain, "State", 0);
    // A stored state outside 0 to 2 reads as normal.
    if (m_storedState < 0 || m_storedState > 2) m_storedState = 0;
    // No stored position (or one of 0, 0) means the window is centred when shown.
    m_centreOnShow = left == 0 && top == 0;

    StartupFolder = ini.readString(kFormMain, "StartupFolder", System32Folder());
    const int count = ini.readInteger(kFormMain, "DestinationFolderCount", 0);
    const std::string defaultRoot = DefaultDestinationRoot();
    DestinationFolder = ini.readString(kFormMain, "DestinationFolder", defaultRoot);
    // The root falls back to the default only when the stored one is missing and the default could
    // be found or made.
    if (!folderExists(defaultRoot)) createFolders(defaultRoot);
    if (!folderExists(DestinationFolder) && folderExists(defaultRoot))
        DestinationFolder = defaultRoot;

    // Keys 0 .. count-1 of the history in index order. The section is read once and only
    // its keys that spell such an index are visited, so a huge stored count costs nothing;
    // indices without a key read as empty and are skipped.
    std::map<int, std::string> history;
    for (auto& [key, value] : ini.readSection(kHistory)) {
        std::int32_t index = 0;
        // With count 3 and keys "0", "2", "07" and "5": "0" and "2" are kept. "07" is rejected
        // because to_string(7) is "7", and "5" is not below 3. Index 1 has no key and is simply
        // absent.
        if (parseIniInteger(key, index) && index >= 0 && index < count &&
            key == std::to_string(index))
            history.emplace(index, std::move(value));
    }
    for (const auto& [index, entry] : history) {
        // Empty entries, folders missing on disk, and entries that already match one in the list
        // (ignoring ASCII case) are skipped.
        if (!entry.empty() && folderExists(entry) && findDestination(entry) < 0)
            DestinationFolderComboBox1->addItem(qs(entry));
    }
    // Entries are listed without one being chosen; showing the window selects the root.
    DestinationFolderComboBox1->setCurrentIndex(-1);
    // A count of 0 (a fresh file, or one saved after Clear) lists the default root and selects it.
    if (count == 0) {
        if (findDestination(defaultRoot) < 0) DestinationFolderComboBox1->addItem(qs(defaultRoot));
        DestinationFolderComboBox1->setCurrentIndex(0);
    }
}

void TFormTessarine::SaveSettings(const std::string& fileName) {
    // Every value goes into one rewrite of the file, put in place at the end.
    IniFileUpdate ini(fileName);
    // A minimised or maximised window keeps the bounds it returns to.
    const QRect bounds = (isMinimized() || isMaximized()) ? normalGeometry() : geometry();
    // Minimised or maximised windows store the top-left corner of the normal bounds.
    const QPoint position = (isMinimized() || isMaximized()) ? bounds.topLeft() : pos();
    ini.writeInteger(kFormMain, "Left", position.x());
    ini.writeInteger(kFormMain, "Top", position.y());
    ini.writeInteger(kFormMain, "Width", bounds.width());
    ini.writeInteger(kFormMain, "Height", bounds.height());
    ini.writeInteger(kFormMain, "State", isMinimized() ? 1 : isMaximized() ? 2 : 0);
    ini.writeString(kFormMain, "StartupFolder", StartupFolder);
    const int count = DestinationFolderComboBox1->count();
    ini.writeInteger(kFormMain, "DestinationFolderCount", count);
    // The root is saved as the current entry, or as empty when none is chosen (after Delete, for
    // example).
    DestinationFolder = selectedDestination();
    ini.writeString(kFormMain, "DestinationFolder", DestinationFolder);
    // The section is erased before writing, so keys from a longer earlier history do not survive
    // past the new count.
    ini.eraseSection(kHistory);
    for (int i = 0; i < count; ++i)
        ini.writeString(kHistory, std::to_string(i),
                        DestinationFolderComboBox1->itemText(i).toStdString());
    ini.commit();
}

// ---------------------------------------------------------------------------------------
// Folder browser and module scan

void TFormTessarine::ShellTreeView1Change() {
    const std::string folder = ShellTreeView1->selectedFolder();
    // An empty selection changes nothing. Otherwise the startup folder follows the tree, so the
    // next run opens the last folder visited.
    if (folder.empty()) return;
    StartupFolder = folder;
    setCaptionPath(folder);
    // The folder path is shortened to fit 150 pixels in the window's font.
    setPanel(0, shortenPath(qs(folder), 150, fontMetrics()).toStdString());
    ShellListView1->setFolder(folder);
}

void TFormTessarine::ReturnToTheSystem32Folder1Click() {
    const std::string folder = System32Folder();
    if (!ShellTreeView1->navigateTo(folder)) throw Error("Error setting path: \"" + folder + "\"");
    ShellListView1->update();
}

void TFormTessarine::ShellListView1Change() {
    const std::string path = ShellListView1->selectedPath();
    if (path.empty()) return;
    // A non-module file keeps the current tree and preview. It only blanks panels 2 and 4 to 6 and
    // reports 0 resources in panel 3.
    if (!IsModuleFileName(path)) {
        setPanel(2, "");
        setPanel(3, "Resources: 0");
        setPanel(4, "");
        setPanel(5, "");
        setPanel(6, "");
        return;
    }
    ScanModule(path, ScanSource::FileList);
}

// The module opened is chosen in the file list at its folder, as if clicked there: the
// preview and every save command work on the list's selection.
void TFormTessarine::Open1Click() {
    const std::string path = m_context.dialogs->openFile(this, ModuleOpenFilter());
    // A cancelled dialog or a path that no longer exists leaves everything as it was.
    if (path.empty() || !fileExists(path)) return;
    clearResourceTree();
    ModuleResources.reset();
    // The old tree and module are dropped even when the chosen file is not a module, so the
    // resource tree stays empty.
    if (!IsModuleFileName(path)) return;
    selectInFileList(path);
}

// Navigates to the module's folder, then selects the module in the list. Selecting it in the list
// is what scans it.
void TFormTessarine::selectInFileList(const std::string& module) {
    const std::string folder = parentFolder(module);
    if (!ShellTreeView1->navigateTo(folder)) throw Error("Error setting path: \"" + folder + "\"");
    ShellTreeView1->scrollSelectionToTop();
    // Chosen again (it was already selected): scanned again, as the tree was emptied.
    if (ShellListView1->selectedPath() == module) ShellListView1Change();
    if (!ShellListView1->selectPath(module))
        throw Error("\"" + module + "\" cannot be shown in the file list.");
    // The focus goes to the list, so keyboard navigation continues from the module.
    ShellListView1->currentView()->setFocus();
}

void TFormTessarine::clearResourceTree() {
    // The nodes point at bookmarks of the current reader: they go first.
    const QSignalBlocker block(TreeView1);
    TreeView1->clear();
    m_tree.reset();
}

// Relies on each node's parent coming earlier in nodes() and on node.index lying below size().
// `items` maps model indices to the widget items made so far. Top-level items are added in one
// call.
void TFormTessarine::fillTreeWidget() {
    const QSignalBlocker block(TreeView1);
    std::vector<QTreeWidgetItem*> items(m_tree->size(), nullptr);
    QList<QTreeWidgetItem*> topLevel;
    for (const ResourceTreeNode& node : m_tree->nodes()) {
        QTreeWidgetItem* parent =
            node.parent >= 0 ? items[static_cast<std::size_t>(node.parent)] : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem();
        item->setText(0, qs(node.text));
        item->setData(0, kNodeRole, node.index);
        items[static_cast<std::size_t>(node.index)] = item;
        if (!parent) topLevel << item;
    }
    TreeView1->addTopLevelItems(topLevel);
}

// Returns null for a null item, when there is no tree, or when the stored index is not a number
// within the tree's size.
const ResourceTreeNode* TFormTessarine::nodeOf(const QTreeWidgetItem* item) const {
    if (!item || !m_tree) return nullptr;
    bool ok = false;
    const int index = item->data(0, kNodeRole).toInt(&ok);
    if (!ok || index < 0 || static_cast<std::size_t>(index) >= m_tree->size()) return nullptr;
    return &m_tree->node(index);
}

void TFormTessarine::ScanModule(const std::string& path, ScanSource source) {
    // Order matters: the tree and preview are emptied and the panels set before the file check, so
    // a vanished file leaves a cleared view. The two redraw suspensions end in reverse order on
    // return.
    BusyScope busy;
    RedrawSuspended treeFrozen(TreeView1);
    clearResourceTree();
    ImageEnView1->clear();
    clearImageDetails();
    setCaptionPath(path);
    setPanel(0, shortenPath(qs(parentFolder(path)), 150, fontMetrics()).toStdString());
    setPanel(1, fileNamePart(path));
    RedrawSuspended previewFrozen(ImageEnView1->viewport());
    if (!fileExists(path)) return;

    // One opening serves the counts and the tree.
    ModuleResources.reset();
    ModuleResources = std::make_unique<TIEModuleResources>(path);
    showCounts(path, source);
    // An invalid module still shows its counts, but gets no tree.
    if (!ModuleResources->IsValid()) return;
    m_tree = std::make_unique<ResourceTree>(
        BuildResourceTree(*ModuleResources, path,
                          source == ScanSource::FileList ? NodeTextForm::FileList
                                                         : NodeTextForm::OpenDialog));
    fillTreeWidget();
}

void TFormTessarine::showCounts(const std::string& path, ScanSource source) {
    // Every count from one walk of the module just opened.
    const ModuleStatistics stats = StatisticsOf(*ModuleResources);
    const std::int32_t resources = stats.resources, images = stats.images, bitmaps = stats.bitmaps,
                       pngs = stats.png, groupIcons = stats.groupIcons, icons = stats.icons,
                       groupCursorFrames = stats.groupCursorFrames, cursors = stats.cursors;

    auto labelText = [](QLabel* label, const char* caption, std::int32_t n) {
        label->setText(qs(caption + IntToThousands(n)));
    };
    labelText(NoResources1, "Resources: ", resources);
    labelText(NoImages1, "Images: ", images);
    labelText(NoBitmaps1, "Bitmaps: ", bitmaps);
    labelText(NoPNG1, "PNG: ", pngs);
    labelText(NoGroupIcons1, "Group Icons: ", groupIcons);
    labelText(NoIcons1, "Icons: ", icons);
    // The Group Cursors label shows the groupCursorFrames figure.
    labelText(NoGroupCursors1, "Group Cursors: ", groupCursorFrames);
    labelText(NoCursors1, "Cursors: ", cursors);

    ModuleCounts counts;
    counts.extractable = stats.extractable;
    counts.groupIcons = groupIcons;
    counts.hasIcons = icons > 0;
    // A list scan puts the file size in panel 2 and the counts in panels 3 to 6. An open-dialog
    // scan shifts the counts to panels 2 to 5 and also reports whether images exist.
    if (source == ScanSource::FileList) {
        setPanel(2, FileSizeText(FileSizeOf(path)));
        setPanel(3, "Resources: " + IntToThousands(resources));
        setPanel(4, "Images: " + IntToThousands(images));
        setPanel(5, "GroupIcons: " + IntToThousands(groupIcons));
        setPanel(6, "Icons: " + IntToThousands(icons));
        applyStates(statesAfterListScan(counts));
    } else {
        setPanel(2, "Resources: " + IntToThousands(resources));
        setPanel(3, "Images: " + IntToThousands(images));
        setPanel(4, "GroupIcons: " + IntToThousands(groupIcons));
        setPanel(5, "Icons: " + IntToThousands(icons));
        counts.hasImages = images > 0;
        applyStates(statesAfterOpenScan(counts));
    }
}

void TFormTessarine::ShellListView1KeyDown() {
    const std::string path = ShellListView1->selectedPath();
    if (path.empty() || !IsModuleFileName(path)) return;
    // Counts come from the path, not from ModuleResources. Only the labels, panels and command
    // states are refreshed, not the tree.
    const ModuleStatistics stats = StatisticsOf(path);
    const std::int32_t resources = stats.resources, images = stats.images,
                       groupIcons = stats.groupIcons, icons = stats.icons;
    Filename1->setText(qs("Filename: " + path));
    FileSize1->setText(qs("Filesize: " + FileSizeText(FileSizeOf(path))));
    NoResources1->setText(qs("Resources: " + IntToThousands(resources)));
    NoImages1->setText(qs("Images: " + IntToThousands(images)));
    NoBitmaps1->setText(qs("Bitmaps: " + IntToThousands(stats.bitmaps)));
    NoPNG1->setText(qs("PNG: " + IntToThousands(stats.png)));
    NoGroupIcons1->setText(qs("Group Icons: " + IntToThousands(groupIcons)));
    NoIcons1->setText(qs("Icons: " + IntToThousands(icons)));
    NoGroupCursors1->setText(qs("Group Cursors: " + IntToThousands(stats.groupCursorFrames)));
    NoCursors1->setText(qs("Cursors: " + IntToThousands(stats.cursors)));
    setPanel(2, FileSizeText(FileSizeOf(path)));
    setPanel(3, "Resources: " + IntToThousands(resources));
    setPanel(4, "Images: " + IntToThousands(images));
    setPanel(5, "GroupIcons: " + IntToThousands(groupIcons));
    setPanel(6, "Icons: " + IntToThousands(icons));
    ModuleCounts counts;
    counts.extractable = stats.extractable;
    counts.groupIcons = groupIcons;
    applyStates(statesAfterCountsRefresh(counts));
}

// A mouse press refreshes the counts in the same way as a key press.
void TFormTessarine::ShellListView1MouseDown() { ShellListView1KeyDown(); }

// ---------------------------------------------------------------------------------------
// Preview

void TFormTessarine::TreeView1Change(QTreeWidgetItem* node) {
    const ResourceTreeNode* model = nodeOf(node);
    if (!model) return;
    // A leaf is a node with a bookmark and no children. Any other node, including a bookmark that
    // has children, is treated as a branch.
    if (model->bookmark && model->children.empty())
        leafSelected(node);
    else
        branchSelected(node);
}

void TFormTessarine::leafSelected(QTreeWidgetItem* node) {
    // TreeView1Change has already checked that nodeOf gives a model here. The bookmark is
    // dereferenced before ModuleResources is tested.
    const ResourceTreeNode& model = *nodeOf(node);
    const TIEResourceBookmark& bookmark = *model.bookmark;
    if (!ModuleResources) return;
    std::int32_t size = 0;
    const std::uint8_t* data = ModuleResources->BookmarkData(bookmark, size);
    LeafFacts facts;
    facts.typeName = ModuleResources->TypeName(bookmark.TypeIndex);
    facts.formatCode = previewFormatCode(facts.typeName);
    const std::string listItem = ShellListView1->selectedPath();
    facts.listHasSelection = !listItem.empty();
    if (facts.listHasSelection) {
        const ModuleStatistics stats = StatisticsOf(listItem);
        facts.hasGroupType = stats.hasGroupIconType || stats.hasGroupCursorType;
        facts.extractable = stats.extractable;
    }
    // The command states are applied even without a list selection. In that case the preview and
    // its figures stay as they were.
    applyStates(statesForLeaf(facts));
    if (!facts.listHasSelection) return;
    setPanel(6, previewKindText(facts.formatCode));

    const FormatCode::Code code = facts.formatCode;
    LoadResult result = LoadResult::Loaded;
    if (code != FormatCode::None) {
        // isResource is set before loading, and fileType after it, so the loader reads the data as
        // a resource.
        ImageEnView1->params().isResource = true;
        result =
            ImageEnView1->loadFromMemory(data, size > 0 ? static_cast<std::size_t>(size) : 0, code);
        ImageEnView1->params().fileType = code;
    } else {
        ImageEnView1->clear();
    }
    ImageEnView1->viewport()->update();

    const int width = ImageEnView1->image().width();
    const int height = ImageEnView1->image().height();
    const int depth = ImageEnView1->params().colorDepth();
    // A loaded 32-bit image is drawn over a 4-pixel chessboard on the button colour so that its
    // transparency shows. Every other case gets the plain base colour.
    if (depth == 32 && result == LoadResult::Loaded) {
        ImageEnView1->setBackground(palette().color(QPalette::Button));
        ImageEnView1->setChessboard(true, 4);
    } else {
        ImageEnView1->setBackground(palette().color(QPalette::Base));
        ImageEnView1->setChessboard(false);
    }
    const std::string frames = IntToThousands(CountChildrenAfter(*m_tree, m_tree->parentOf(model)));
    // The Frames label shows the count only for the GroupIcon type; any other type reads "Frames:
    // 1". Panel 7 always gets the count.
    Frames1->setText(qs(facts.typeName == "GroupIcon" ? "Frames: " + frames : std::string("Frames: 1")));
    setPanel(7, "Frames: " + frames);
    if (result != LoadResult::Loaded) {
        // The preview was cleared; the panel names the failure instead of stale figures.
        const std::string failure = failedLoadText(result);
        Dimensions1->setText(qs("Dimensions: " + failure));
        Colors1->setText(QStringLiteral("Colors:"));
        setPanel(8, failure);
        setPanel(9, "");
        return;
    }
    Dimensions1->setText(qs("Dimensions: " + shortDimensionText(width, height)));
    Colors1->setText(qs("Colors: " + colorText(depth)));
    setPanel(8, dimensionText(width, height));
    setPanel(9, colorText(depth));
}

void TFormTessarine::branchSelected(QTreeWidgetItem* node) {
    // Selecting a branch also opens it.
    node->setExpanded(true);
    const std::string listItem = ShellListView1->selectedPath();
    BranchFacts facts;
    if (!listItem.empty()) {
        const ModuleStatistics stats = StatisticsOf(listItem);
        facts.hasGroupType = stats.hasGroupIconType || stats.hasGroupCursorType;
        facts.hasImages = stats.images > 0;
        facts.hasIcons = stats.icons > 0;
    }
    ImageEnView1->clear();

    const int level = levelOf(node);
    const QString parentText = node->parent() ? node->parent()->text(0) : QString();
    // A node at level 1 whose parent reads "GroupIcon" or "GroupCursor" is one group resource.
    // Every other branch keeps the kind BranchKind::Other.
    if (level == 1 && parentText == QLatin1String("GroupIcon"))
        facts.kind = BranchKind::GroupIconResource;
    else if (level == 1 && parentText == QLatin1String("GroupCursor"))
        facts.kind = BranchKind::GroupCursorResource;
    applyStates(statesForBranch(facts));
    switch (facts.kind) {
    case BranchKind::GroupIconResource: setPanel(6, "GroupIcon"); break;
    case BranchKind::GroupCursorResource: setPanel(6, "GroupCursor"); break;
    case BranchKind::Other:
        // For Other branches, panel 6 names the node and panels 7 to 9 are cleared.
        setPanel(6, node->text(0).toStdString());
        setPanel(7, "");
        setPanel(8, "");
        setPanel(9, "");
        break;
    }

    // Any node below a "GroupIcon" parent shows the number of its own children as frames.
    if (level >= 1 && parentText == QLatin1String("GroupIcon")) {
        const std::string frames = IntToThousands(CountChildrenOfSelection(*m_tree, nodeOf(node)));
        Frames1->setText(qs("Frames: " + frames));
        setPanel(7, "Frames: " + frames);
    } else {
        Frames1->setText(QStringLiteral("Frames:"));
        setPanel(7, "");
    }
    Dimensions1->setText(QStringLiteral("Dimensions:"));
    Colors1->setText(QStringLiteral("Colors:"));
}

void TFormTessarine::Zoom1Change() {
    applyZoomChoice(*ImageEnView1, Zoom1->currentIndex());
}

void TFormTessarine::ImageEnView1Progress(int percent) {
    // The maximum is set again before each value, so the gauge always runs from 0 to 100.
    Gauge1->setMaximum(100);
    Gauge1->setValue(percent);
}

// The gauge returns to 0 once loading ends.
void TFormTessarine::ImageEnView1Finish() { Gauge1->setValue(0); }

void TFormTessarine::PopupMenu1Popup() {
    const std::string listItem = ShellListView1->selectedPath();
    // Without a list selection, the menu keeps the states it had.
    if (listItem.empty()) return;
    PopupFacts facts;
    const ModuleStatistics stats = StatisticsOf(listItem);
    facts.hasImages = stats.images > 0;
    facts.extractable = stats.extractable;
    facts.hasGroupType = stats.hasGroupIconType || stats.hasGroupCursorType;
    const QTreeWidgetItem* node = TreeView1->currentItem();
    facts.treeHasSelection = node != nullptr;
    facts.selectionIsTypeNode = node != nullptr && node->parent() == nullptr;
    if (node && facts.hasGroupType) {
        // The command concerns the type the selected node belongs to: the index of its
        // top-level ancestor. A tree of another module (opened by dialog) may name a type
        // the list item lacks; that type is then not icon-like.
        const int typeIndex = TreeView1->indexOfTopLevelItem(
            const_cast<QTreeWidgetItem*>(topLevelAncestor(node)));
        try {
            facts.selectedTypeIsIconLike = IsIconLikeType(listItem, typeIndex);
        } catch (const std::out_of_range&) {
            facts.selectedTypeIsIconLike = false;
        }
    }
    applyStates(statesForTreePopup(facts));
}

// ---------------------------------------------------------------------------------------
// Destination folders

int TFormTessarine::findDestination(const std::string& folder) const {
    for (int i = 0; i < DestinationFolderComboBox1->count(); ++i)
        if (equalsIgnoreAsciiCase(DestinationFolderComboBox1->itemText(i).toStdString(), folder))
            return i;
    return -1;
}

std::string TFormTessarine::selectedDestination() const {
    const int index = DestinationFolderComboBox1->currentIndex();
    // Gives an empty string when no entry is chosen.
    return index < 0 ? std::string() : DestinationFolderComboBox1->itemText(index).toStdString();
}

void TFormTessarine::refreshDestinationPanel() {
    // The root path is shortened to fit 250 pixels.
    setPanel(10, shortenPath(qs(DestinationFolder), 250, fontMetrics()).toStdString());
}

void TFormTessarine::BrowseForFolder1Click() {
    // The browser starts at the current root, or at Documents when the root is missing.
    const std::string start = folderExists(DestinationFolder) ? DestinationFolder : DocumentsFolder();
    const std::string chosen = SelectFolder(*m_context.dialogs, this, start);
    // A cancelled or vanished choice keeps the old root. The panel is refreshed either way.
    if (!chosen.empty() && folderExists(chosen)) showRoot(chosen);
    refreshDestinationPanel();
}

void TFormTessarine::showRoot(const std::string& folder) {
    DestinationFolder = folder;
    // File names differ by letter case here, and "out/" is the folder "out": an entry is
    // the root's when it names the same folder exactly.
    const std::string wanted = withoutTrailingSeparator(folder);
    int entry = -1;
    // With the entry "out", the folder "out/" selects that entry; "OUT" would be added as a new
    // entry.
    for (int i = 0; i < DestinationFolderComboBox1->count() && entry < 0; ++i)
        if (withoutTrailingSeparator(DestinationFolderComboBox1->itemText(i).toStdString()) ==
            wanted)
            entry = i;
    if (entry < 0) {
        // A new root is appended as the last entry and then selected.
        DestinationFolderComboBox1->addItem(qs(folder));
        entry = DestinationFolderComboBox1->count() - 1;
    }
    DestinationFolderComboBox1->setCurrentIndex(entry);
    DestinationFolderComboBox1->setToolTip(qs(folder));
    Label3->setToolTip(qs(rootFolderHint(folder)));
    refreshDestinationPanel();
}

void TFormTessarine::DefaultDestinationFolder1Click() { BrowseForFolder1Click(); }

void TFormTessarine::DestinationFolderComboBox1CloseUp() {
    DestinationFolder = selectedDestination();
    DestinationFolderComboBox1->setToolTip(qs(DestinationFolder));
    refreshDestinationPanel();
    Label3->setToolTip(qs(rootFolderHint(DestinationFolder)));
}

void TFormTessarine::Delete1Click() {
    const int index = DestinationFolderComboBox1->currentIndex();
    // Without a chosen entry there is nothing to delete. DestinationFolder itself is left as it
    // was.
    if (index < 0) return;
    DestinationFolderComboBox1->removeItem(index);
    // No entry is chosen after a removal, as the list had no other selection.
    DestinationFolderComboBox1->setCurrentIndex(-1);
}

void TFormTessarine::Clear1Click() {
    DestinationFolderComboBox1->clear();
    DestinationFolderComboBox1->clearEditText();
    // After Clear, SaveSettings writes a count of 0, so the next LoadSettings adds and selects the
    // default root again.
    DestinationFolder.clear();
}

// ---------------------------------------------------------------------------------------
// Shared helpers

void TFormTessarine::applyStates(const CommandStates& s) {
    // A running batch command keeps the save commands disabled; it applies these at its end.
    if (m_batchRunning) {
        // Every set arriving during a batch is kept in order, so none is lost before the batch
        // applies them.
        m_deferredStates.push_back(s);
        return;
    }
    applyState(SaveImageAs1, s.saveImageAsMenu);
    applyState(SaveAllImages1, s.saveAllImagesMenu);
    applyState(SaveAllIcons2, s.saveAllIconsMenu);
    applyState(SaveAllGroupIcons1, s.saveAllGroupIconsMenu);
    applyState(SaveSelectedGroupIcon2, s.saveSelectedGroupIconMenu);
    applyState(SaveAs1, s.saveAsButton);
    applyState(ExtractAll1, s.saveAllButton);
    applyState(SaveAllIcons1, s.saveAllIconsButton);
    applyState(SaveGroupIcons1, s.saveAllGroupIconsButton);
    applyState(SaveSelectedGroupIcon1, s.saveSelectedGroupIconButton);
    applyState(SaveSelectedImage1, s.popupSaveSelectedImage);
    applyState(SaveAllImagesToAFolder1, s.popupSaveAllImages);
    applyState(SaveAllGroupIconsToMultiframeIconFile1, s.popupSaveAllGroupIcons);
    applyState(SaveSelectedGroupIconToMultiFrameIcon1, s.popupSaveSelectedGroupIcon);
}

void TFormTessarine::setPanel(int index, const std::string& text) {
    // `index` must be below kStatusPanels.
    StatusPanels[static_cast<std::size_t>(index)]->setText(qs(text));
    // A new figure ends the summary of the last command, which covers the panels.
    if (!m_batchRunning) statusBar()->clearMessage();
}

void TFormTessarine::clearImageDetails() {
    Frames1->setText(QStringLiteral("Frames:"));
    Dimensions1->setText(QStringLiteral("Dimensions:"));
    Colors1->setText(QStringLiteral("Colors:"));
    for (int panel : {7, 8, 9}) setPanel(panel, "");
}

bool TFormTessarine::eventFilter(QObject* watched, QEvent* event) {
    if (watched == statusBar() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !m_summaryFolder.empty()) {
        // The folder is copied, so the error text still names it even if m_summaryFolder is
        // cleared while the file manager is being opened.
        const std::string folder = m_summaryFolder;
        guarded([&] {
            if (!m_context.dialogs->openFolder(this, folder))
                throw Error("The folder \"" + folder +
                            "\" could not be opened in the file manager.");
        });
        // The click is consumed even when opening fails.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

QString TFormTessarine::panelText(int index) const {
    return StatusPanels[static_cast<std::size_t>(index)]->text();
}

void TFormTessarine::setCaptionPath(const std::string& path) {
    // The caption reads "<title> - <path>".
    setWindowTitle(qs(m_context.appTitle + " - " + path));
}

}  // namespace tess
