// The Gallery window: every icon of a module, an icon file or a whole folder tree as a grid
// of pictures, filled as the scan delivers files; filters, a size slider, and the picked
// pictures saved, copied, dragged out or made the application icon.
//
// Widgets and their wiring only: the cells, filters and saves are the plain models of
// src/gallerymodel, the scan is the engine of `tessarine-cli scan`.
#pragma once

#include <QMainWindow>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "gallerymodel/gallery_save.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QSlider;

namespace tess {

class Dialogs;
class GalleryCellDelegate;
class GalleryListModel;
class GalleryPictureCache;
class GalleryScan;

class TFormGallery : public QMainWindow {
    Q_OBJECT

  public:
    TFormGallery(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TFormGallery() override;

    // Scans `path` (a module, an icon file or a folder, recursive by default) into a new
    // grid; the caption becomes "Gallery - PATH".
    void openPath(const std::string& path);
    // Saves the selected pictures into `folder` in `format`, as the Save commands do after
    // asking for the folder.
    GallerySaveReport saveSelection(const std::string& folder, GallerySaveFormat format);
    // The selected cells, in grid order.
    std::vector<std::size_t> selectedCells() const;

    GalleryListModel& listModel() { return *m_model; }
    GalleryScan& scan() { return *m_scan; }
    GalleryPictureCache& pictures() { return *m_pictures; }
    QString statusText() const;

    // Components, named by role.
    QListView* Grid = nullptr;
    QSlider* SizeSlider = nullptr;
    QComboBox* KindCombo = nullptr;
    QComboBox* MinSizeCombo = nullptr;
    QCheckBox* Has256Check = nullptr;
    QComboBox* DepthCombo = nullptr;
    QLineEdit* TextFilter = nullptr;
    QCheckBox* RecursiveCheck = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* StopButton = nullptr;
    QLabel* Status = nullptr;
    QAction* OpenFolder1 = nullptr;
    QAction* SaveIco1 = nullptr;
    QAction* SavePng1 = nullptr;
    QAction* SaveEveryPng1 = nullptr;
    QAction* SaveBmp1 = nullptr;
    QAction* UseAsAppIcon1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* SelectAll1 = nullptr;

  private:
    void buildWidgets();
    void connectWidgets();
    void takeRecords();
    void scanFinished();
    void filtersChanged();
    void sizeChanged(int size);
    void updateStatus();
    void updateCommands();
    void OpenFolder1Click();
    void saveClick(GallerySaveFormat format);
    void Copy1Click();
    void UseAsAppIcon1Click();

    Dialogs& m_dialogs;
    std::string m_path;
    std::string m_lastFolder;
    QTemporaryDir m_dragFolder;
    std::unique_ptr<GalleryPictureCache> m_pictures;
    std::unique_ptr<GalleryScan> m_scan;
    GalleryListModel* m_model = nullptr;
    GalleryCellDelegate* m_delegate = nullptr;
    bool m_takePosted = false;
};

// Opens a Gallery window on `path` (deleted when closed).
TFormGallery* ShowGallery(Dialogs& dialogs, QWidget* owner, const std::string& path);

}  // namespace tess
