// TFormTessarine: the main window. It holds the folder browser, the resource tree of the
// chosen module, the detail panel with counts, preview, zoom and root destination folder,
// the command buttons, the gauge and the status bar, and keeps its settings in
// Tessarine.ini. The window only shows and collects: counts, names, tree contents and
// enabled states come from plain routines that the CLI and the tests use too.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>

#include "extraction/command_states.h"
#include "extraction/start_arguments.h"
#include "widgets/dialogs.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tess {

class CloseUpComboBox;
class Dialogs;
class PreviewView;
class ResourceTree;
struct ResourceTreeNode;
class ShellListView;
class ShellTreeView;
class StatusPanelRow;
class TIEModuleResources;
enum class ExtractionKind;

struct FormContext {
    Dialogs* dialogs = nullptr;   // not owned; outlives the window
    std::string appTitle;         // the caption prefix
    std::string productSettingsFile;  // vantrel.dll, read again for the product information
};

class TFormTessarine : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kStatusPanels = 13;
    static constexpr std::array<int, kStatusPanels> kPanelWidths{150, 125, 100, 120, 100, 120, 100,
                                                                  100, 150, 100, 100, 100, 50};

    explicit TFormTessarine(FormContext context, QWidget* parent = nullptr);
    ~TFormTessarine() override;

    // Shows the window as the settings left it: centred when Left and Top were both 0,
    // then normal, minimised or maximised.
    void showAsStored();

    // Acts on the file given on the command line, once the window is shown: reports
    // `request.message` when there is one; a module is selected in the file list at its
    // folder (and so scanned as a choice there), an image file opens the icon viewer at it.
    void OpenStartFile(const StartRequest& request);

    // Window state besides the components.
    std::string IniFileName;
    std::string StartupFolder;
    std::string DestinationFolder;
    std::unique_ptr<TIEModuleResources> ModuleResources;

    // Life cycle and settings.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void LoadSettings(const std::string& fileName);
    void SaveSettings(const std::string& fileName);

    // Event handlers.
    void ShellTreeView1Change();
    void ShellListView1Change();
    void ShellListView1KeyDown();
    void ShellListView1MouseDown();
    void Open1Click();
    void TreeView1Change(QTreeWidgetItem* node);
    void Zoom1Change();
    void PopupMenu1Popup();
    void BrowseForFolder1Click();
    void DefaultDestinationFolder1Click();
    void DestinationFolderComboBox1CloseUp();
    void Delete1Click();
    void Clear1Click();
    void ReturnToTheSystem32Folder1Click();
    void ViewIcons1Click();
    void Gallery1Click();
    void About1Click();
    void ImageEnView1Progress(int percent);
    void ImageEnView1Finish();

    // Save commands (save_commands.cpp).
    void SaveAs1Click();
    void Saveimageas1Click();
    void ExtractAll1Click();
    void SaveAllIcons1Click();
    void SaveGroupIcons1Click();
    void SaveSelectedGroupIcon1Click();
    // True while Save All, Save All Icons or Save All Group Icons runs.
    bool batchRunning() const { return m_batchRunning; }

    // The shared picture-save dialog's settings, kept for the window's lifetime.
    SavePictureSettings SavePictureDialog = InitialSavePictureSettings();

    QString panelText(int index) const;
    // Runs `handler` as an event of this window: an exception is reported in the error
    // message box and the event ends there.
    void guarded(const std::function<void()>& handler);

    // Components, named by role as in the window's design.
    ShellTreeView* ShellTreeView1 = nullptr;
    ShellListView* ShellListView1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QWidget* Panel2 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QLabel* Label1 = nullptr;  // "Image Resources"
    QLabel* Filename1 = nullptr;
    QLabel* FileSize1 = nullptr;
    QLabel* NoResources1 = nullptr;
    QLabel* NoImages1 = nullptr;
    QLabel* NoBitmaps1 = nullptr;
    QLabel* NoPNG1 = nullptr;
    QLabel* NoGroupIcons1 = nullptr;
    QLabel* NoIcons1 = nullptr;
    QLabel* NoGroupCursors1 = nullptr;
    QLabel* NoCursors1 = nullptr;
    QLabel* Frames1 = nullptr;
    QLabel* Dimensions1 = nullptr;
    QLabel* Colors1 = nullptr;
    PreviewView* ImageEnView1 = nullptr;
    QLabel* Label2 = nullptr;  // "Zoom"
    QComboBox* Zoom1 = nullptr;
    QLabel* Label3 = nullptr;  // "Root Destination Folder"
    CloseUpComboBox* DestinationFolderComboBox1 = nullptr;
    QToolButton* BrowseForFolder1 = nullptr;
    QProgressBar* Gauge1 = nullptr;
    std::array<QLabel*, kStatusPanels> StatusPanels{};

    // Menu "&File", "&View", "&Options", "&Help".
    QAction* Open1 = nullptr;
    QAction* SaveImageAs1 = nullptr;
    QAction* SaveAllImages1 = nullptr;
    QAction* SaveAllIcons2 = nullptr;
    QAction* SaveAllGroupIcons1 = nullptr;
    QAction* SaveSelectedGroupIcon2 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* ViewIcons1 = nullptr;
    QAction* Gallery1 = nullptr;
    QAction* DefaultDestinationFolder1 = nullptr;
    QAction* ReturnToTheSystem32Folder1 = nullptr;
    QAction* About1 = nullptr;
    // Button row.
    QPushButton* View1 = nullptr;
    QPushButton* SaveAs1 = nullptr;
    QPushButton* ExtractAll1 = nullptr;
    QPushButton* SaveAllIcons1 = nullptr;
    QPushButton* SaveGroupIcons1 = nullptr;
    QPushButton* SaveSelectedGroupIcon1 = nullptr;
    QPushButton* Exit2 = nullptr;
    // Resource tree popup.
    QMenu* PopupMenu1 = nullptr;
    QAction* SaveSelectedImage1 = nullptr;
    QAction* SaveAllImagesToAFolder1 = nullptr;
    QAction* SaveAllGroupIconsToMultiframeIconFile1 = nullptr;
    QAction* SaveSelectedGroupIconToMultiFrameIcon1 = nullptr;
    // View style popup of the detail panel.
    QMenu* PopupMenuPanel2 = nullptr;
    QAction* Icon1 = nullptr;
    QAction* SmallIcon1 = nullptr;
    QAction* List1 = nullptr;
    QAction* Report1 = nullptr;
    // Destination list popup.
    QMenu* PopupMenuDestination1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* Clear1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // A click on the status line while it shows a batch summary opens that folder.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // During a batch command: asks whether to stop after the current file.
    void closeEvent(QCloseEvent* event) override;

private:
    enum class ScanSource { FileList, OpenDialog };

    void createComponents();
    void createMenus();
    QWidget* createDetailPanel();
    QWidget* createBottomRow();
    void connectEvents();

    void ScanModule(const std::string& path, ScanSource source);
    // Goes to the module's folder and selects it in the file list, which scans it.
    void selectInFileList(const std::string& module);
    void clearResourceTree();
    void fillTreeWidget();
    const ResourceTreeNode* nodeOf(const QTreeWidgetItem* item) const;
    void showCounts(const std::string& path, ScanSource source);
    void leafSelected(QTreeWidgetItem* node);
    void branchSelected(QTreeWidgetItem* node);
    void applyStates(const CommandStates& states);
    void setPanel(int index, const std::string& text);
    void setCaptionPath(const std::string& path);
    void centreOnScreen();
    int openingWidth() const;
    void refreshDestinationPanel();
    // Makes `folder` the root destination folder everywhere the window shows it: the
    // destination list's selected entry (added when the list lacks it), the list's and
    // the label's hints, and status panel 10.
    void showRoot(const std::string& folder);
    // Empties the figures of the previously selected image: frames, dimensions and
    // colours on the detail panel and status panels 7 to 9.
    void clearImageDetails();
    int findDestination(const std::string& folder) const;
    std::string selectedDestination() const;

    // Save commands (save_commands.cpp).
    void connectSaveCommands();
    void runBatch(ExtractionKind kind);
    // The status line after a command that wrote files: how many and where; a click on
    // it opens `folder` in the file manager.
    void showWrittenSummary(int files, bool stopped, const std::string& folder);
    void saveSelectedIcon(const QTreeWidgetItem& node);
    void writePreviewAsIcon(const std::string& file);
    void beginBatch();
    void endBatch();

    FormContext m_context;
    StatusPanelRow* m_panelRow = nullptr;
    // The model behind TreeView1; its bookmarks belong to ModuleResources.
    std::unique_ptr<ResourceTree> m_tree;
    bool m_shown = false;
    bool m_centreOnShow = false;
    int m_storedState = 0;
    // Batch command state: commands are disabled while it runs, and the states the other
    // events decide meanwhile are applied when it ends.
    bool m_batchRunning = false;
    bool m_stopRequested = false;
    bool m_closeAfterBatch = false;
    std::vector<bool> m_enabledBeforeBatch;
    std::vector<CommandStates> m_deferredStates;
    // The folder the status line's summary names; empty while it shows none.
    std::string m_summaryFolder;
};

}  // namespace tess
