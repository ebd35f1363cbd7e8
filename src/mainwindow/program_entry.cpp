#include "mainwindow/program_entry.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QTimer>

#include "app/product_settings.h"
#include "app/program_files.h"
#include "app/util_funcs.h"
#include "extraction/start_arguments.h"
#include "gallery/form_gallery.h"
#include "mainwindow/form_tessarine.h"
#include "platform/paths.h"
#include "platform/standard_output.h"
#include "widgets/app_icon.h"
#include "widgets/dialogs.h"
#include "widgets/item_geometry_log.h"

namespace tess {

namespace {

// The last line of the standard error report: an exception that an event handler did not
// report itself reaches the user here instead of ending the program.
class Application : public QApplication {
public:
    Application(int& argc, char** argv, Dialogs& dialogs)
        : QApplication(argc, argv), m_dialogs(dialogs) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            m_dialogs.showError(activeWindow(), e.what());
        } catch (...) {
            m_dialogs.showError(activeWindow(), "Unknown error.");
        }
        return false;
    }

private:
    Dialogs& m_dialogs;
};

std::vector<std::string> argumentsAfterProgram(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

std::string currentFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

}  // namespace

int ProgramEntry(int argc, char** argv) {
    // --help and --version are answered before Qt starts, so they need no display.
    const StartRequest early =
        ParseStartArguments(argumentsAfterProgram(argc, argv), currentFolder());
    if (early.action == StartAction::Help) {
        std::fputs(StartHelpText().c_str(), stdout);
        return finishStandardOutput("tessarine", 0, 2);
    }
    if (early.action == StartAction::Version) {
        std::fputs(StartVersionText(TESS_VERSION).c_str(), stdout);
        return finishStandardOutput("tessarine", 0, 2);
    }

    QtDialogs dialogs{std::string()};
    Application app(argc, argv, dialogs);
    // Qt has taken its own options (-platform, -style ...) out of argv.
    const StartRequest request =
        ParseStartArguments(argumentsAfterProgram(argc, argv), currentFolder());
    if (request.action == StartAction::UsageError) {
        std::fprintf(stderr, "tessarine: %s\n%s", request.message.c_str(), StartHelpText().c_str());
        return 2;
    }
    // Qt's pointing-hand cursor is already the system's own hand cursor.

    std::string title;
    std::string settingsFile;
    QIcon icon;
    try {
        settingsFile = GetProductSettingsFileName();
        title = readApplicationTitle(settingsFile);
        icon = loadApplicationIcon(joinPath(ProgramFilesFolder(), "icon.ico"));
    } catch (const std::exception& e) {
        dialogs.showError(nullptr, e.what());
        return 1;
    }
    dialogs.setTitle(title);
    QApplication::setWindowIcon(icon);
    setBusyCursorHook([](bool busy) {
        // One override cursor for any depth of nesting.
        if (busy && !QApplication::overrideCursor())
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (!busy && QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    });

    // Programs that click the windows with real input events find the items here.
    if (const QByteArray log = qgetenv("TESSARINE_ITEM_GEOMETRY"); !log.isEmpty())
        startItemGeometryLog(QString::fromLocal8Bit(log));

    if (request.action == StartAction::Gallery) {
        // The gallery alone: the main window and its settings are not touched.
        TFormGallery gallery(dialogs);
        gallery.setWindowIcon(icon);
        gallery.show();
        if (!request.file.empty()) gallery.openPath(request.file);
        const int status = QApplication::exec();
        setBusyCursorHook({});
        return status;
    }
    TFormTessarine form(FormContext{&dialogs, title, settingsFile});
    form.setWindowIcon(icon);
    form.showAsStored();
    // The file named on the command line is opened once the window has shown itself.
    QTimer::singleShot(0, &form, [&form, request] { form.OpenStartFile(request); });
    const int status = QApplication::exec();
    setBusyCursorHook({});
    return status;
}

}  // namespace tess
