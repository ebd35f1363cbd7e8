// The modal dialogs of the main window behind one interface, so that tests can answer
// them without a user: the open dialog, the folder picker, the picture-save dialog, the
// parameters preview, the cursor warning, a yes/no question and the message boxes; and
// the hand-over of a folder to the file manager.
#pragma once

#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace tess {

class Image;
struct TIOParamsVals;

// One entry of the picture-save dialog's file types: "Icons" with "*.ico".
struct FileTypeEntry {
    std::string description;
    std::string patterns;  // "*.bmp;*.ico"
    friend bool operator==(const FileTypeEntry&, const FileTypeEntry&) = default;
};

// The settings of the shared picture-save dialog. The window keeps one and the commands
// change it; the dialog itself only shows it.
struct SavePictureSettings {
    std::string defaultExtension = "ico";  // added to a name typed without one
    std::vector<FileTypeEntry> fileTypes;
    std::string initialFolder;
    std::string fileName;
    bool askBeforeOverwrite = true;
};

// The settings the window starts with: default extension "ico", the registered picture
// types "All", "Bitmaps", "Icons", "Enhanced Metafiles" and "Metafiles".
SavePictureSettings InitialSavePictureSettings();

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // The open dialog with a filter of the form "Description|*.a;*.b|All Files|*.*",
    // its first entry selected. The chosen file, or "" when cancelled.
    virtual std::string openFile(QWidget* owner, const std::string& filter) = 0;
    // The folder picker titled `title`, opened at `startFolder` (which exists). The chosen
    // folder without a trailing separator, or "" when cancelled.
    virtual std::string browseForFolder(QWidget* owner, const std::string& startFolder,
                                        const std::string& title) = 0;
    // The message box of the standard error report.
    virtual void showError(QWidget* owner, const std::string& message) = 0;

    // The picture-save dialog with `settings`. The chosen file, or "" when cancelled.
    virtual std::string savePicture(QWidget* owner, const SavePictureSettings& settings) = 0;
    // The warning that cursors are not saved: "Extracting A Cursor Is Not Supported",
    // "Warning", "Saving cursor files is not supported.", a warning icon and OK.
    virtual void cursorWarning(QWidget* owner) = 0;
    // A question with the buttons Yes and No; true for Yes.
    virtual bool askYesNo(QWidget* owner, const std::string& title,
                          const std::string& question) = 0;
    // An information message with OK.
    virtual void showMessage(QWidget* owner, const std::string& title,
                             const std::string& message) = 0;
    // The "Parameters preview" dialog for writing `image` in the format `formatCode`
    // (5 bitmap, 8 PNG, 3 JPEG). It edits `params` and returns true when the user
    // confirmed; `params` is unchanged otherwise.
    virtual bool editParameters(QWidget* owner, int formatCode, const Image& image,
                                TIOParamsVals& params) = 0;
    // Shows `folder` in the desktop's file manager; false when nothing could open it.
    virtual bool openFolder(QWidget* owner, const std::string& folder) = 0;
};

// True when the "Parameters preview" dialog has a page for `formatCode`.
bool HasParametersPage(int formatCode);

// The folder picker titled "Select Folder" at `startFolder`; "" without showing anything
// when that folder does not exist, and "" when the user cancels.
std::string SelectFolder(Dialogs& dialogs, QWidget* owner, const std::string& startFolder);

// "Desc|*.a;*.b|All Files|*.*" as a Qt name filter list "Desc (*.a *.b);;All Files (*)".
// A description that already ends with its patterns in brackets is kept as it is.
std::string toQtNameFilters(const std::string& filter);

// The dialogs shown to the user. When the environment variable TESS_ERRORS_TO_STDERR is
// set to a non-empty value, error reports are written to stderr (one line each) instead
// of a modal message box; the tests run the program that way.
class QtDialogs : public Dialogs {
  public:
    // `title` is the application title, the caption of the error message box.
    explicit QtDialogs(std::string title) : m_title(std::move(title)) {}
    void setTitle(std::string title) { m_title = std::move(title); }

    std::string openFile(QWidget* owner, const std::string& filter) override;
    std::string browseForFolder(QWidget* owner, const std::string& startFolder,
                                const std::string& title) override;
    void showError(QWidget* owner, const std::string& message) override;
    std::string savePicture(QWidget* owner, const SavePictureSettings& settings) override;
    void cursorWarning(QWidget* owner) override;
    bool askYesNo(QWidget* owner, const std::string& title, const std::string& question) override;
    void showMessage(QWidget* owner, const std::string& title, const std::string& message) override;
    bool editParameters(QWidget* owner, int formatCode, const Image& image,
                        TIOParamsVals& params) override;
    bool openFolder(QWidget* owner, const std::string& folder) override;

  private:
    std::string m_title;
};

}  // namespace tess
