/*
 * Wraps the program's file, folder and message dialogs around Qt. Filters arrive as bar-separated
 * description and pattern pairs, and toQtNameFilters turns them into Qt's ";;"-joined form for
 * openFile and savePicture. The error, message and cursor-warning boxes print to stderr instead
 * when TESS_ERRORS_TO_STDERR is set.
 */
#include "widgets/dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "imaging/io_params.h"
#include "platform/paths.h"
#include "widgets/parameters_dialog.h"

namespace tess {

SavePictureSettings InitialSavePictureSettings() {
    SavePictureSettings s;
    s.defaultExtension = "ico";
    // Each pair is a description and its ';'-separated patterns; savePicture joins them with '|'
    // for toQtNameFilters.
    s.fileTypes = {
        {"All (*.bmp;*.ico;*.emf;*.wmf)", "*.bmp;*.ico;*.emf;*.wmf"},
        {"Bitmaps (*.bmp)", "*.bmp"},
        {"Icons (*.ico)", "*.ico"},
        {"Enhanced Metafiles (*.emf)", "*.emf"},
        {"Metafiles (*.wmf)", "*.wmf"},
    };
    return s;
}

bool HasParametersPage(int formatCode) {
    // Only these three formats have a parameters page, so editParameters returns false at once for
    // any other format.
    return formatCode == FormatCode::Bitmap || formatCode == FormatCode::Png ||
           formatCode == FormatCode::Jpeg;
}

std::string SelectFolder(Dialogs& dialogs, QWidget* owner, const std::string& startFolder) {
    std::error_code ec;
    if (startFolder.empty() || !std::filesystem::is_directory(toNativePath(startFolder), ec))
        return {};
    std::string chosen = dialogs.browseForFolder(owner, startFolder, "Select Folder");
    // A drive root or "/" keeps its separator; any other folder comes back without one.
    if (chosen.size() > 1) chosen = withoutTrailingSeparator(chosen);
    return chosen;
}

namespace {

// "a||b" gives "a", "" and "b"; an empty text gives one empty part.
std::vector<std::string> splitBar(const std::string& text) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == '|') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

}  // namespace

// "Icons (*.ico)|*.ico|All|*.*" gives "Icons (*.ico);;All (*)": the first entry keeps its
// brackets, the second gains " (*)".
std::string toQtNameFilters(const std::string& filter) {
    const std::vector<std::string> parts = splitBar(filter);
    std::string result;
    // A trailing description without a pattern part is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        for (char c : parts[i + 1]) patterns += c == ';' ? ' ' : c;
        if (patterns == "*.*") patterns = "*";  // every file, also those without a dot
        std::string entry = parts[i];
        // "PE module (*.exe;*.dll)": Qt takes the patterns from the last brackets, so the
        // brackets are rewritten with Qt's blank-separated patterns.
        const auto open = entry.rfind('(');
        // "PE module (*.exe;*.dll)" becomes "PE module (*.exe *.dll)"; the text before the last
        // '(' is kept.
        if (!entry.empty() && entry.back() == ')' && open != std::string::npos)
            entry = entry.substr(0, open) + "(" + patterns + ")";
        else
            entry += " (" + patterns + ")";
        if (!result.empty()) result += ";;";
        result += entry;
    }
    return result;
}

std::string QtDialogs::openFile(QWidget* owner, const std::string& filter) {
    const QString filters = QString::fromStdString(toQtNameFilters(filter));
    // The dialog opens with the first filter selected; a cancel returns "".
    const QString first = filters.section(QStringLiteral(";;"), 0, 0);
    QString selected = first;
    const QString file =
        QFileDialog::getOpenFileName(owner, QString(), QString(), filters, &selected);
    return file.toStdString();
}

std::string QtDialogs::browseForFolder(QWidget* owner, const std::string& startFolder,
                                       const std::string& title) {
    const QString folder = QFileDialog::getExistingDirectory(owner, QString::fromStdString(title),
                                                             QString::fromStdString(startFolder),
                                                             QFileDialog::ShowDirsOnly);
    return folder.toStdString();
}

namespace {

bool reportsToStderr(const std::string& message) {
    // Any non-empty value routes messages to stderr, so no modal box blocks an unattended run.
    const char* toStderr = std::getenv("TESS_ERRORS_TO_STDERR");
    if (!toStderr || !*toStderr) return false;
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    return true;
}

}  // namespace

void QtDialogs::showError(QWidget* owner, const std::string& message) {
    // When the message went to stderr, no box is shown.
    if (reportsToStderr(message)) return;
    QMessageBox::critical(owner, QString::fromStdString(m_title), QString::fromStdString(message));
}

std::string QtDialogs::savePicture(QWidget* owner, const SavePictureSettings& settings) {
    std::string filter;
    for (const FileTypeEntry& type : settings.fileTypes) {
        if (!filter.empty()) filter += '|';
        filter += type.description + '|' + type.patterns;
    }
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own overwrite question is turned off unless the settings ask for it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !settings.askBeforeOverwrite);
    dialog.setSizeGripEnabled(true);
    dialog.setDefaultSuffix(QString::fromStdString(settings.defaultExtension));
    if (!filter.empty())
        dialog.setNameFilters(
            QString::fromStdString(toQtNameFilters(filter)).split(QStringLiteral(";;")));
    if (!settings.initialFolder.empty())
        dialog.setDirectory(QString::fromStdString(settings.initialFolder));
    if (!settings.fileName.empty()) dialog.selectFile(QString::fromStdString(settings.fileName));
    // A cancel, or an accept with no file, gives "".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

void QtDialogs::cursorWarning(QWidget* owner) {
    // On stderr only the informative text is printed; the title and "Warning" are not.
    if (reportsToStderr("Saving cursor files is not supported.")) return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Extracting A Cursor Is Not Supported"),
                    QStringLiteral("Warning"), QMessageBox::Ok, owner);
    box.setInformativeText(QStringLiteral("Saving cursor files is not supported."));
    box.exec();
}

bool QtDialogs::askYesNo(QWidget* owner, const std::string& title, const std::string& question) {
    // Any answer but Yes, including closing the box, gives false.
    return QMessageBox::question(owner, QString::fromStdString(title),
                                 QString::fromStdString(question),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::showMessage(QWidget* owner, const std::string& title, const std::string& message) {
    if (reportsToStderr(message)) return;
    QMessageBox::information(owner, QString::fromStdString(title), QString::fromStdString(message));
}

bool QtDialogs::editParameters(QWidget* owner, int formatCode, const Image& image,
                               TIOParamsVals& params) {
    // false covers both a format without a page and a cancelled dialog.
    if (!HasParametersPage(formatCode)) return false;
    ParametersDialog dialog(formatCode, image, params, owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    // `params` changes only when the dialog is accepted.
    params = dialog.params();
    return true;
}

bool QtDialogs::openFolder(QWidget*, const std::string& folder) {
    // The result is whether the desktop accepted the request to open the folder.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

}  // namespace tess
