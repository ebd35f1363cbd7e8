// Developer harness, not a test: opens the real main window, clicks a module in the file
// list, sets the root destination folder and presses "Save All", reports how long the
// command took and how many files it wrote, and saves pictures of the window during the
// command (OUTPUT-during.png) and after it. Run it
// with TESS_ERRORS_TO_STDERR=1 so that messages go to stderr instead of a modal box.
//
// Usage: gui_save_all_harness MODULE ROOT OUTPUT.png
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/util_funcs.h"
#include "mainwindow/close_up_combo_box.h"
#include "mainwindow/form_tessarine.h"
#include "widgets/dialogs.h"
#include "widgets/shell_views.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: gui_save_all_harness MODULE ROOT OUTPUT.png\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const std::string module = fs::absolute(argv[1]).string();
    const std::string root = fs::absolute(argv[2]).string();
    tess::QtDialogs dialogs("Tessarine");
    tess::TFormTessarine form(
        tess::FormContext{&dialogs, "Tessarine", tess::GetProductSettingsFileName()});
    form.showAsStored();
    QTest::qWait(500);
    form.ShellTreeView1->navigateTo(fs::path(module).parent_path().string());
    QTest::qWait(1500);  // the file list loads its folder in the background
    if (!form.ShellListView1->selectPath(module)) {
        std::fprintf(stderr, "the module is not listed\n");
        return 1;
    }
    form.ShellListView1->reportView()->scrollTo(form.ShellListView1->reportView()->currentIndex());
    fs::create_directories(root);
    // Chosen in the destination list as a user would, so the window shows it.
    form.DestinationFolderComboBox1->addItem(QString::fromStdString(root));
    form.DestinationFolderComboBox1->setCurrentIndex(form.DestinationFolderComboBox1->count() - 1);
    form.DestinationFolderComboBox1CloseUp();

    // A picture while the command runs too: the timer fires in the pauses between files.
    const QString output = QString::fromLocal8Bit(argv[3]);
    QString during = output;
    during.insert(during.lastIndexOf(QLatin1Char('.')), QStringLiteral("-during"));
    // The whole screen as the display shows it, when ImageMagick is there; else the window.
    const auto picture = [&form](const QString& file) {
        if (QProcess::execute(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"), file}) != 0)
            form.grab().save(file);
    };
    QTimer::singleShot(1500, &form, [&] { picture(during); });
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(form.ExtractAll1, Qt::LeftButton);
    const qint64 elapsed = timer.elapsed();
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) ++files;
    std::printf("Save All: %lld ms, %zu files below %s\n", static_cast<long long>(elapsed), files,
                root.c_str());
    QTest::qWait(500);
    picture(output);
    return 0;
}
