// Developer harness, not a test: opens the real main window on a module's folder, selects
// the module, presses "View", chooses an icon file in the viewer, steps through its frames
// and takes a picture of the screen at each stage with ImageMagick's `import`; then opens
// Help > About and takes one more. Run it under xvfb-run.
//
// Usage: viewer_harness MODULE ICON_FILE OUTPUT_PREFIX
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "about/form_about.h"
#include "app/util_funcs.h"
#include "mainwindow/form_tessarine.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "viewer/form_view_icons.h"
#include "widgets/app_icon.h"
#include "widgets/dialogs.h"
#include "widgets/shell_views.h"

namespace {

void screenshot(const std::string& file) {
    QApplication::processEvents();
    QTest::qWait(300);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 QString::fromStdString(file)});
    std::printf("screenshot %s\n", file.c_str());
}

// Runs `step` once a modal window of type W is shown.
template <class W>
void whenModal(std::function<void(W*)> step) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            step(w);
        }
    });
    timer->start();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: viewer_harness MODULE ICON_FILE OUTPUT_PREFIX\n");
        return 2;
    }
    const std::string module = std::filesystem::absolute(argv[1]).string();
    const std::string icon = std::filesystem::absolute(argv[2]).string();
    const std::string prefix = argv[3];
    const std::string settings = tess::GetProductSettingsFileName();
    tess::QtDialogs dialogs("Tessarine");
    QApplication::setWindowIcon(
        tess::loadApplicationIcon(tess::joinPath(tess::ExecutableFolder(), "icon.ico")));
    tess::TFormTessarine form(tess::FormContext{&dialogs, "Tessarine", settings});
    form.showAsStored();
    QTest::qWait(500);
    form.ShellTreeView1->navigateTo(std::filesystem::path(module).parent_path().string());
    QTest::qWait(1500);
    form.ShellListView1->selectPath(module);
    QTest::qWait(500);
    screenshot(prefix + "-main.png");

    whenModal<tess::TFormViewIcons>([&](tess::TFormViewIcons* viewer) {
        QTest::qWait(1500);  // the folder lists in the background
        std::printf("viewer folder: %s\n", viewer->ShellTreeView1->selectedFolder().c_str());
        screenshot(prefix + "-viewer-open.png");
        viewer->ShellListView1->selectPath(icon);
        QTest::qWait(300);
        std::printf("rows: %d\n", viewer->ListViewFrames1->rowCount());
        screenshot(prefix + "-viewer-file.png");
        for (int i = 0; i < 4; ++i) viewer->IncFrame1->click();
        screenshot(prefix + "-viewer-step4.png");
        viewer->DecFrame1->click();
        for (int i = 0; i < 5; ++i) viewer->DecFrame1->click();
        screenshot(prefix + "-viewer-wrap.png");
        viewer->Ok1->click();
    });
    form.View1->click();

    whenModal<tess::TFormAbout>([&](tess::TFormAbout* about) {
        screenshot(prefix + "-about.png");
        about->ButtonOK->click();
    });
    form.About1->trigger();
    return 0;
}
