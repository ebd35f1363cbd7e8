// The save commands of the main window: Save As and Save image as write the previewed
// image through the picture-save dialog; Save All, Save All Icons and Save All Group
// Icons run the extraction engine into the folder layout below the root destination
// folder; Save Selected Group Icon writes one group icon to a file the user names.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "app/util_funcs.h"
#include "extraction/extraction_engine.h"
#include "extraction/name_routines.h"
#include "extraction/resource_tree_model.h"
#include "imaging/format_codes.h"
#include "imaging/image_io.h"
#include "mainwindow/form_tessarine.h"
#include "platform/error.h"
#include "platform/file_queries.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "resources/module_resources.h"
#include "widgets/path_shortening.h"
#include "widgets/preview_view.h"
#include "widgets/shell_views.h"

namespace tess {

namespace {

// Pauses between files: the window stays responsive and the user sees the progress.
constexpr int kFilePauseMs = 1;
constexpr int kGroupIconPauseMs = 50;
// Modules with fewer group icons than this pause longer after each group icon.
constexpr int kFewGroupIcons = 20;
// How many skipped items the closing message names one by one.
constexpr std::size_t kSkippedListed = 10;
// The longest a batch goes without handling the window's events when the engine asks
// whether to stop: a close request made while one group's many frames are decoded is
// seen at the engine's next ask, not only after the group's file.
constexpr qint64 kStopPollMs = 50;

// Runs `f` when the scope ends, however it ends.
template <typename F>
class Finally {
  public:
    explicit Finally(F f) : m_f(std::move(f)) {}
    ~Finally() { m_f(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

  private:
    F m_f;
};

void pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// "3 images were skipped ..." with the first few named and their reasons.
std::string skippedMessage(const ExtractionReport& report) {
    const std::size_t n = report.skipped.size();
    std::string text = std::to_string(report.filesWritten) +
                       (report.filesWritten == 1 ? " file was" : " files were") + " written; " +
                       std::to_string(n) + (n == 1 ? " image was" : " images were") +
                       " skipped because they could not be read:\n";
    for (std::size_t i = 0; i < n && i < kSkippedListed; ++i)
        text += "\n" + report.skipped[i].what + ": " + report.skipped[i].reason;
    if (n > kSkippedListed) text += "\n... and " + std::to_string(n - kSkippedListed) + " more";
    return text;
}

// The text after the last separator or colon: the file-name part of a suggested name.
std::string suggestedFileName(const std::string& suggestion) {
    const std::size_t cut = suggestion.find_last_of("\\/:");
    return cut == std::string::npos ? suggestion : suggestion.substr(cut + 1);
}

// The deepest folder that holds every file of `files`; `fallback` when there is none.
std::string commonFolder(const std::vector<std::string>& files, const std::string& fallback) {
    if (files.empty()) return fallback;
    std::string common = withoutTrailingSeparator(parentFolder(files.front()));
    for (const std::string& file : files) {
        const std::string folder = withoutTrailingSeparator(parentFolder(file));
        while (!common.empty() && folder != common && folder.rfind(common + "/", 0) != 0)
            common = withoutTrailingSeparator(parentFolder(common));
    }
    return common.empty() ? fallback : common;
}

// The menu items and buttons of the save commands, which a batch disables while it runs.
class CommandSwitch {
  public:
    CommandSwitch(QAction* action) : m_action(action) {}
    CommandSwitch(QWidget* widget) : m_widget(widget) {}
    bool enabled() const { return m_action ? m_action->isEnabled() : m_widget->isEnabled(); }
    void setEnabled(bool on) const {
        if (m_action)
            m_action->setEnabled(on);
        else
            m_widget->setEnabled(on);
    }

  private:
    QAction* m_action = nullptr;
    QWidget* m_widget = nullptr;
};

std::vector<CommandSwitch> saveCommandsOf(const TFormTessarine& f) {
    return {f.SaveImageAs1,
            f.SaveAllImages1,
            f.SaveAllIcons2,
            f.SaveAllGroupIcons1,
            f.SaveSelectedGroupIcon2,
            f.SaveSelectedImage1,
            f.SaveAllImagesToAFolder1,
            f.SaveAllGroupIconsToMultiframeIconFile1,
            f.SaveSelectedGroupIconToMultiFrameIcon1,
            f.SaveAs1,
            f.ExtractAll1,
            f.SaveAllIcons1,
            f.SaveGroupIcons1,
            f.SaveSelectedGroupIcon1};
}

}  // namespace

void TFormTessarine::connectSaveCommands() {
    auto on = [this](auto* sender, auto signal, void (TFormTessarine::*handler)()) {
        connect(sender, signal, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    on(SaveAs1, &QPushButton::clicked, &TFormTessarine::SaveAs1Click);
    on(SaveSelectedImage1, &QAction::triggered, &TFormTessarine::SaveAs1Click);
    on(SaveImageAs1, &QAction::triggered, &TFormTessarine::Saveimageas1Click);
    on(ExtractAll1, &QPushButton::clicked, &TFormTessarine::ExtractAll1Click);
    on(SaveAllImages1, &QAction::triggered, &TFormTessarine::ExtractAll1Click);
    on(SaveAllImagesToAFolder1, &QAction::triggered, &TFormTessarine::ExtractAll1Click);
    on(SaveAllIcons1, &QPushButton::clicked, &TFormTessarine::SaveAllIcons1Click);
    on(SaveAllIcons2, &QAction::triggered, &TFormTessarine::SaveAllIcons1Click);
    on(SaveGroupIcons1, &QPushButton::clicked, &TFormTessarine::SaveGroupIcons1Click);
    on(SaveAllGroupIcons1, &QAction::triggered, &TFormTessarine::SaveGroupIcons1Click);
    on(SaveAllGroupIconsToMultiframeIconFile1, &QAction::triggered,
       &TFormTessarine::SaveGroupIcons1Click);
    on(SaveSelectedGroupIcon1, &QPushButton::clicked, &TFormTessarine::SaveSelectedGroupIcon1Click);
    on(SaveSelectedGroupIcon2, &QAction::triggered, &TFormTessarine::SaveSelectedGroupIcon1Click);
    on(SaveSelectedGroupIconToMultiFrameIcon1, &QAction::triggered,
       &TFormTessarine::SaveSelectedGroupIcon1Click);
}

// ---------------------------------------------------------------------------------------
// Saving the previewed image

namespace {

// Raises when the preview holds nothing that may be written: a load that failed leaves
// the decoder's leftovers in the view, which must never reach a file.
void requireDecodedPreview(const PreviewView& view) {
    if (view.lastLoadResult() != LoadResult::Loaded)
        throw Error("The selected image could not be decoded (" + loadResultText(view.lastLoadResult()) +
                    "); nothing was saved.");
    if (view.image().isEmpty())
        throw Error("The selected node shows no image; select an image or a frame to save it.");
}

}  // namespace

void TFormTessarine::SaveAs1Click() {
    if (m_batchRunning) return;
    const QTreeWidgetItem* node = TreeView1->currentItem();
    // A type node stands for all resources of its type, not for one image: there is no
    // name to suggest and nothing to write.
    if (!node || !node->parent())
        throw Error("Select an image or a frame of an icon in the resource tree to save it.");
    const std::string root = withTrailingSeparator(DestinationFolder);
    if (ShellListView1->selectedPath().empty()) return;
    const int code = ImageEnView1->params().fileType;
    if (code == FormatCode::Cursor) {
        m_context.dialogs->cursorWarning(this);
        return;
    }
    const QTreeWidgetItem* parent = node->parent();
    requireDecodedPreview(*ImageEnView1);

    const std::string extension = FormatExtension(code);
    const std::string parentText = parent->text(0).toStdString();
    const std::string nodeText = node->text(0).toStdString();
    const bool singleImageType =
        parentText == "Icon" || parentText == "Bitmap" || parentText == "PNG";
    const std::string suggestion =
        root + (singleImageType ? nodeText : parentText + " " + nodeText) + extension;
    SavePictureDialog.initialFolder = root;
    SavePictureDialog.fileName = suggestedFileName(suggestion);
    const std::string file = m_context.dialogs->savePicture(this, SavePictureDialog);
    const auto write = [&] {
        const std::string chosen = asciiLowerCase(extensionOf(file));
        const Image& image = ImageEnView1->image();
        TIOParamsVals params = ImageEnView1->params();
        if (chosen == ".ico") {
            writePreviewAsIcon(file);
        } else if (chosen == ".cur") {
            m_context.dialogs->cursorWarning(this);
        } else {
            // The page of the chosen file's format; a format without one is written with
            // its defaults, and one the imaging layer cannot write raises its reason.
            const int target = formatCodeForExtension(chosen);
            if (HasParametersPage(target) &&
                !m_context.dialogs->editParameters(this, target, image, params))
                return;
            saveToFile(file, FormatCode::ByExtension, image, params);
        }
    };
    if (!file.empty()) {
        BusyScope busy;
        write();
    }
    ShellListView1->currentView()->setFocus();
}

void TFormTessarine::writePreviewAsIcon(const std::string& file) {
    // One icon image of the preview's own size and depth.
    const Image& image = ImageEnView1->image();
    TIOParamsVals params = ImageEnView1->params();
    params.icoSizes.fill(IconSize{});
    params.icoBitCounts.fill(0);
    params.icoSizes[0] = IconSize{image.width(), image.height()};
    params.icoBitCounts[0] = params.colorDepth();
    saveToFile(file, FormatCode::Icon, image, params);
}

void TFormTessarine::Saveimageas1Click() {
    if (m_batchRunning) return;
    requireDecodedPreview(*ImageEnView1);
    const std::string file = m_context.dialogs->savePicture(this, SavePictureDialog);
    if (file.empty()) return;
    saveToFile(file, FormatCode::ByExtension, ImageEnView1->image(), ImageEnView1->params());
}

// ---------------------------------------------------------------------------------------
// Batch commands

void TFormTessarine::ExtractAll1Click() {
    runBatch(ExtractionKind::All);
}
void TFormTessarine::SaveAllIcons1Click() {
    runBatch(ExtractionKind::Icons);
}
void TFormTessarine::SaveGroupIcons1Click() {
    runBatch(ExtractionKind::GroupIcons);
}

void TFormTessarine::runBatch(ExtractionKind kind) {
    if (m_batchRunning) return;
    const std::string module = ShellListView1->selectedPath();
    if (module.empty()) return;

    const auto shortened = [this](const std::string& folder) {
        return shortenPath(QString::fromStdString(folder), 250, fontMetrics()).toStdString();
    };
    const std::optional<ResolvedRoot> resolved = ResolveRoot(DestinationFolder, [this] {
        std::string desktop;
        try {
            desktop = DesktopFolder();
        } catch (const Error&) {
            return std::string();  // no desktop folder: the picker is not shown
        }
        return SelectFolder(*m_context.dialogs, this, desktop);
    });
    if (!resolved) return;
    // The root in use becomes the root destination folder whenever it is not that folder
    // already (created, fallen back to, or picked). A picked root of Save All Group Icons
    // is stored as the picker returned it, without the trailing separator.
    // It is shown before anything is written, so that the list names where this and the
    // next command write.
    if (resolved->root != withTrailingSeparator(DestinationFolder))
        showRoot(kind == ExtractionKind::GroupIcons && resolved->picked
                     ? withoutTrailingSeparator(resolved->root)
                     : resolved->root);
    if (!IsModuleFileName(module)) return;

    // One reader for the counts and the run, released when the command ends. A module
    // that was scanned but is gone or changed since is said so, rather than the command
    // ending without a word.
    const TIEModuleResources reader(module);
    if (!reader.IsValid())
        throw Error("\"" + module + "\" cannot be read as a module any more; nothing was saved.");
    const int total = ExtractionTotal(reader, kind);
    const int groupIcons = ExtractionTotal(reader, ExtractionKind::GroupIcons);

    ExtractionReport report;
    {
        BusyScope busy;
        beginBatch();
        const Finally cleanUp([this] {
            Gauge1->setValue(0);
            // Back from the folder being written to the root the next command uses.
            refreshDestinationPanel();
            ShellListView1->currentView()->setFocus();
            endBatch();
        });
        // A zero maximum would turn the gauge into a busy indicator.
        Gauge1->setRange(0, std::max(total, 1));
        Gauge1->setValue(0);
        const auto step = [this] {
            Gauge1->setValue(std::min(Gauge1->value() + 1, Gauge1->maximum()));
        };

        QElapsedTimer sinceEvents;
        sinceEvents.start();
        const auto handleEvents = [&sinceEvents] {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        };

        ExtractionCallbacks callbacks;
        callbacks.fileWritten = [&](const std::string&, const std::string& folder,
                                    ExtractedItem item) {
            if (kind != ExtractionKind::Icons) setPanel(10, shortened(folder));
            step();
            if (kind == ExtractionKind::GroupIcons) {
                if (groupIcons < kFewGroupIcons) pause(kGroupIconPauseMs);
                handleEvents();
                return;
            }
            handleEvents();
            pause(item == ExtractedItem::GroupIcon && groupIcons < kFewGroupIcons
                      ? kGroupIconPauseMs
                      : kFilePauseMs);
        };
        callbacks.itemSkipped = [&] {
            step();
            handleEvents();
        };
        callbacks.typeFinished = [&] {
            step();
            handleEvents();
        };
        // The engine asks before each file, and may ask more often inside a long item (a
        // group of many frames): the window's events, a close request among them, are
        // then handled at least every kStopPollMs, so a stop is seen at the next ask.
        callbacks.stopRequested = [this, &sinceEvents, &handleEvents] {
            if (sinceEvents.elapsed() >= kStopPollMs) handleEvents();
            return m_stopRequested;
        };
        // One worker: the callbacks update widgets, which only this thread may touch.
        RunBudget budget(RunLimits{}, static_cast<std::uint64_t>(std::max<std::int64_t>(FileSizeOf(module), 0)));
        report = ExtractFromReader(reader, OutputNamesOf(module), resolved->root, kind, budget, callbacks);
    }
    showWrittenSummary(report.filesWritten, report.stopped,
                       commonFolder(report.files, withoutTrailingSeparator(resolved->root)));
    if (!report.skipped.empty())
        m_context.dialogs->showMessage(this, m_context.appTitle, skippedMessage(report));
    // The files written before the error stay; the error is shown as before.
    if (!report.error.empty()) throw Error(report.error);
}

void TFormTessarine::showWrittenSummary(int files, bool stopped, const std::string& folder) {
    const std::string count = std::to_string(files) +
                              (files == 1 ? " file written" : " files written") +
                              (stopped ? " before the command was stopped" : "") + " to ";
    // The folder is shortened in the middle to what the status line leaves beside the count.
    const QFontMetrics metrics = statusBar()->fontMetrics();
    const int room = std::max(
        statusBar()->width() - metrics.horizontalAdvance(QString::fromStdString(count)) - 24,
        metrics.averageCharWidth() * 20);
    statusBar()->showMessage(QString::fromStdString(count) +
                             shortenPath(QString::fromStdString(folder), room, metrics));
    m_summaryFolder = folder;
    statusBar()->setCursor(Qt::PointingHandCursor);
    statusBar()->setToolTip(
        QStringLiteral("Click to open %1 in the file manager").arg(QString::fromStdString(folder)));
}

void TFormTessarine::beginBatch() {
    m_batchRunning = true;
    m_stopRequested = false;
    m_enabledBeforeBatch.clear();
    for (const CommandSwitch& command : saveCommandsOf(*this)) {
        m_enabledBeforeBatch.push_back(command.enabled());
        command.setEnabled(false);
    }
}

void TFormTessarine::endBatch() {
    const std::vector<CommandSwitch> commands = saveCommandsOf(*this);
    for (std::size_t i = 0; i < commands.size(); ++i)
        commands[i].setEnabled(m_enabledBeforeBatch[i]);
    m_batchRunning = false;
    // What the events decided while the command ran, in their order.
    std::vector<CommandStates> deferred;
    deferred.swap(m_deferredStates);
    for (const CommandStates& states : deferred) applyStates(states);
    if (m_closeAfterBatch) {
        m_closeAfterBatch = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TFormTessarine::closeEvent(QCloseEvent* event) {
    if (!m_batchRunning) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The window cannot go while the command writes; it closes once the command stopped.
    event->ignore();
    if (m_stopRequested) return;
    bool stop = false;
    guarded([&] {
        stop = m_context.dialogs->askYesNo(
            this, m_context.appTitle,
            "Images are being saved. Stop after the current file and close the window?");
    });
    if (stop) {
        m_stopRequested = true;
        m_closeAfterBatch = true;
    }
}

// ---------------------------------------------------------------------------------------
// Save Selected Group Icon

namespace {

// The refusal of a name that would put icon bytes behind another format's extension.
void requireIconFileName(const std::string& file) {
    if (!IsIconFileName(file))
        throw Error("\"" + file +
                    "\" names another format: icons are saved only as icon files (.ico); "
                    "nothing was saved.");
}

}  // namespace

void TFormTessarine::SaveSelectedGroupIcon1Click() {
    if (m_batchRunning) return;
    const std::string module = ShellListView1->selectedPath();
    if (module.empty() || !ModuleResources || !m_tree)
        throw Error("Select a module in the file list, then a group icon in its resource tree.");
    const QTreeWidgetItem* node = TreeView1->currentItem();
    const ResourceTreeNode* model = nodeOf(node);
    // The group of the selected group node or frame node, in the module the tree shows.
    const std::optional<GroupIconRef> group = GroupIconOfNode(*m_tree, model, *ModuleResources);
    if (!group) {
        // A single icon is an icon file of one frame.
        if (model && model->bookmark && model->children.empty() &&
            ModuleResources->TypeName(model->bookmark->TypeIndex) == "Icon") {
            saveSelectedIcon(*node);
            return;
        }
        throw Error(
            "Select a group icon, one of its frames or an icon in the resource tree "
            "to save it as an icon file.");
    }

    // The dialog opens in the module's folder below the default root's "GROUPICONS",
    // where Save All Group Icons writes with the default root, when that folder exists.
    try {
        const std::string folder =
            CategoryFolder(DefaultDestinationRoot(), "GROUPICONS", ModuleBaseName(module));
        if (folderExists(folder)) SavePictureDialog.initialFolder = folder;
    } catch (const Error&) {
        // No home folder: the dialog keeps the folder it last showed.
    }
    SavePictureDialog.defaultExtension = "ico";
    SavePictureDialog.fileTypes = {FileTypeEntry{"Icons (*.ico)", "*.ico"}};
    // The group's own name: the group node's text, whichever of its nodes is selected.
    const QTreeWidgetItem* groupNode = model->level == 2 ? node->parent() : node;
    SavePictureDialog.fileName = suggestedFileName(groupNode->text(0).toStdString() + ".ico");
    const std::string file = m_context.dialogs->savePicture(this, SavePictureDialog);
    if (file.empty()) return;
    requireIconFileName(file);
    if (!IsModuleFileName(module)) return;

    ExtractionReport report;
    {
        BusyScope busy;
        RunBudget budget(RunLimits{}, static_cast<std::uint64_t>(std::max<std::int64_t>(FileSizeOf(module), 0)));
        report = SaveGroupIcon(*ModuleResources, *group, file, budget);
    }
    if (!report.error.empty()) throw Error(report.error);
    // The chosen folder becomes the root, shown as such, once the file is there.
    const std::string folder = withoutTrailingSeparator(parentFolder(file));
    showRoot(folder);
    showWrittenSummary(report.filesWritten, false, folder);
    if (!report.skipped.empty())
        m_context.dialogs->showMessage(this, m_context.appTitle, skippedMessage(report));
}

void TFormTessarine::saveSelectedIcon(const QTreeWidgetItem& node) {
    requireDecodedPreview(*ImageEnView1);
    SavePictureDialog.defaultExtension = "ico";
    SavePictureDialog.fileTypes = {FileTypeEntry{"Icons (*.ico)", "*.ico"}};
    SavePictureDialog.fileName = suggestedFileName(node.text(0).toStdString() + ".ico");
    const std::string file = m_context.dialogs->savePicture(this, SavePictureDialog);
    if (file.empty()) return;
    requireIconFileName(file);
    {
        BusyScope busy;
        writePreviewAsIcon(file);
    }
    const std::string folder = withoutTrailingSeparator(parentFolder(file));
    showRoot(folder);
    showWrittenSummary(1, false, folder);
}

}  // namespace tess
