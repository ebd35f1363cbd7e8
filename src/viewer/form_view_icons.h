// TFormViewIcons: the icon viewer, a modal window that browses image files on disk, lists
// the frames of the chosen file with their dimensions and colour depths, shows one frame
// and steps through them. It keeps its placement and last folder in ViewIcons.ini. The
// texts, the settings and the folder lookup are plain routines (viewer_texts.h,
// viewer_settings.h, viewer_folders.h); this file holds only widgets and their wiring.
#pragma once

#include <QDialog>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/load_result.h"
#include "viewer/viewer_texts.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTableWidget;
class QToolButton;
class QWidget;

namespace tess {

class Dialogs;
class PreviewView;
class ShellListView;
class ShellTreeView;
class StatusPanelRow;

class TFormViewIcons : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kStatusPanels = 7;
    static constexpr std::array<int, kStatusPanels> kPanelWidths{250, 225, 125, 100, 100, 100, 50};

    // Creates the window owned by `owner` and reads its settings. `dialogs` reports the
    // errors of its events; it outlives the window.
    TFormViewIcons(Dialogs& dialogs, QWidget* owner);
    // Writes the settings.
    ~TFormViewIcons() override;

    // Opens the tree at `folder` before the window is shown (the main window's opening
    // step); false when it is not a folder the tree can select.
    bool openAtFolder(const std::string& folder);

    // Window state besides the components.
    std::string SettingsFileName;
    int WindowState = 0;
    std::string StartupFolder;
    std::string LastFolder;
    int CurrentFrameIndex = 0;

    // Life cycle and event handlers.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void ShellTreeView1Change();
    void ShellTreeView1KeyPress();
    void ShellTreeView1MouseDown();
    void ShellListView1Change();
    void ListViewFrames1SelectItem(int row);
    void IncFrame1Click();
    void DecFrame1Click();
    void Zoom1Change();
    void Icon1Click();
    void SmallIcon1Click();
    void List1Click();
    void Report1Click();

    QString panelText(int index) const;
    // True once every frame of the chosen file has its row in the frame list.
    bool framesListed() const { return m_rowsListed >= m_listedFrames; }
    // Runs `handler` as an event of this window: an exception is reported through the
    // dialogs and the event ends there.
    void guarded(const std::function<void()>& handler);

    // Components, named by role as in the window's design.
    QWidget* Panel1 = nullptr;
    QSplitter* Splitter1 = nullptr;  // the splitters between the four columns share one
    ShellTreeView* ShellTreeView1 = nullptr;
    ShellListView* ShellListView1 = nullptr;
    QWidget* Panel3 = nullptr;
    QTableWidget* ListViewFrames1 = nullptr;
    QWidget* Panel2 = nullptr;
    QToolButton* IncFrame1 = nullptr;
    QToolButton* DecFrame1 = nullptr;
    PreviewView* ImageEnView1 = nullptr;
    QLabel* Frame1 = nullptr;
    QLabel* Frames1 = nullptr;
    QLabel* Dimensions1 = nullptr;
    QLabel* Colors1 = nullptr;
    QComboBox* Zoom1 = nullptr;
    QPushButton* Ok1 = nullptr;
    QWidget* StatusBar1 = nullptr;
    std::array<QLabel*, kStatusPanels> StatusPanels{};
    QMenu* PopupMenuShellListView1 = nullptr;
    QAction* Icon1 = nullptr;
    QAction* SmallIcon1 = nullptr;
    QAction* List1 = nullptr;
    QAction* Report1 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void createComponents();
    QWidget* createFramePanel(QWidget* parent);
    void connectEvents();

    // Loads frame `index` of `path` into the view (the view keeps its image when the
    // frame does not decode), sets the background for its depth with chessboard squares
    // of `square` pixels, and returns the texts of the image the view then holds.
    FrameTexts showFrame(const std::string& path, int index, int square);
    // The one call that decodes a file for the view.
    LoadResult loadIntoView(const std::string& path);
    void showFrameTexts(const FrameTexts& texts);
    void listNextRows();
    void step(bool forward);
    void setViewStyle(int style);
    void setPanel(int index, const QString& text);
    void placeOnShow();
    int openingWidth() const;

    Dialogs& m_dialogs;
    StatusPanelRow* m_panelRow = nullptr;
    // The file whose frames the frame list holds. Rows and the step buttons refer to it,
    // also while the file list has a folder selected (the list then still shows this
    // file's rows).
    std::string m_listedFile;
    std::vector<std::uint8_t> m_listedBytes;  // the listed file, read once when chosen
    std::int32_t m_listedFrames = 0;
    std::int32_t m_rowsListed = 0;  // rows of the frame list filled so far
    QTimer m_rowTimer;
    // Chessboard squares of a row selected by the program while choosing a file or
    // stepping: that command's 8 pixels. A row chosen by the user draws 4.
    int m_rowSquare = 4;
    bool m_shown = false;
    bool m_centreOnShow = false;
};

// The main window's "View Icons" and "View": creates the viewer owned by `owner`, opens
// its tree at the group-icon folder of `selectedListItem` (groupIconFolderFor) when the
// main window's file list has a selected item and that folder exists, shows the viewer
// modally and releases it.
void ShowIconViewer(Dialogs& dialogs, QWidget* owner, const std::string& selectedListItem);

// The viewer for a file named on the command line: its tree opens at the file's folder,
// the file is chosen in the list once the window shows (its frames listed, the first one
// shown), and the viewer runs modally until closed.
void ShowIconViewerAtFile(Dialogs& dialogs, QWidget* owner, const std::string& file);

}  // namespace tess
