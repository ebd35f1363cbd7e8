// Unit UtilFuncs.
#include "app/util_funcs.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

#include "app/program_files.h"
#include "platform/paths.h"

// The process environment, passed unchanged to the spawned opener.
extern char** environ;

namespace tess {

namespace {

// The nesting depth of BeginBusy and EndBusy. The cursor hook gets false only when the depth drops
// back to 0.
std::int32_t g_busyCount = 0;
BusyCursorHook g_cursorHook;
// setLinkOpener can swap this, and openWithXdgOpen restores it.
LinkOpener g_linkOpener = openWithXdgOpen;

}  // namespace

std::string GetProductSettingsFileName() {
    return AddTrailingBackslash(ProgramFilesFolder()) + "vantrel.dll";
}

std::string InvertText(std::string_view text) {
    std::string result(text);
    // The complement is taken over unsigned char, so 'A' (0x41) becomes 0xBE, and inverting 0xBE
    // gives 'A' again.
    for (char& c : result) c = static_cast<char>(~static_cast<unsigned char>(c));
    return result;
}

std::string AddTrailingBackslash(std::string_view path) { return withTrailingSeparator(path); }

void openWithXdgOpen(const std::string& text) {
    std::string program = "xdg-open";
    std::string argument = text;
    // posix_spawnp takes a null-terminated array of mutable char*, so both strings are local
    // copies that outlive the call.
    std::vector<char*> argv{program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // When the spawn fails there is no child to reap, so it returns at once without reporting
    // anything.
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return;
    // Reap the child without making the caller wait for the desktop to finish opening.
    std::thread([pid] {
        int status = 0;
        // Retries only while waitpid is interrupted by a signal. Any other error ends the loop.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

LinkOpener setLinkOpener(LinkOpener opener) {
    LinkOpener previous = std::move(g_linkOpener);
    g_linkOpener = std::move(opener);
    return previous;
}

void OpenLink(const std::string& text) {
    // The scope raises the busy count before the opener runs and lowers it however the call ends,
    // including when the opener throws.
    BusyScope busy;
    try {
        if (g_linkOpener) g_linkOpener(text);
    } catch (...) {
        // A link that cannot be opened does nothing visible.
    }
}

void BeginBusy() {
    ++g_busyCount;
    if (g_cursorHook) g_cursorHook(true);
}

void EndBusy() {
    // An EndBusy without a matching BeginBusy leaves the count at 0 instead of taking it below 0.
    if (g_busyCount <= 0) return;
    --g_busyCount;
    if (g_busyCount == 0 && g_cursorHook) g_cursorHook(false);
}

std::int32_t BusyCount() { return g_busyCount; }

BusyCursorHook setBusyCursorHook(BusyCursorHook hook) {
    BusyCursorHook previous = std::move(g_cursorHook);
    g_cursorHook = std::move(hook);
    return previous;
}

}  // namespace tess
