// SIGINT/SIGTERM handling over sigaction; the handler calls only async-signal-safe
// functions (unlink, _exit) and touches only lock-free atomics and static buffers.
#include "platform/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace tess {

namespace {

std::atomic<int> g_stopSignal{0};

// A slot is Free, Filling while its owner copies a path in, Held while the path is valid.
enum SlotState : int { Free, Filling, Held };
constexpr std::size_t kSlots = 256;
constexpr std::size_t kSlotPathBytes = 4096;  // PATH_MAX on Linux
struct TemporarySlot {
    std::atomic<int> state{Free};
    char path[kSlotPathBytes];
};
std::array<TemporarySlot, kSlots> g_temporaries;

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads these atomics");

extern "C" void onStopSignal(int signal) {
    int expected = 0;
    if (g_stopSignal.compare_exchange_strong(expected, signal)) return;
    // Asked twice: the user does not want to wait for the current file.
    for (TemporarySlot& slot : g_temporaries)
        if (slot.state.load() == Held) ::unlink(slot.path);
    ::_exit(stopExitStatus(signal));
}

}  // namespace

void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: a signal that arrives during a read or write of the work must not make
    // that call fail with EINTR; the run looks at stopSignal() itself.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int stopSignal() { return g_stopSignal.load(std::memory_order_relaxed); }

int stopExitStatus(int signal) { return 128 + signal; }

const char* stopSignalName(int signal) {
    if (signal == SIGINT) return "SIGINT";
    if (signal == SIGTERM) return "SIGTERM";
    return "a signal";
}

void requestStop(int signal) {
    int expected = 0;
    g_stopSignal.compare_exchange_strong(expected, signal);
}

void clearStopRequest() { g_stopSignal.store(0); }

int registerTemporary(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length >= kSlotPathBytes) return -1;
    for (std::size_t i = 0; i < kSlots; ++i) {
        int expected = Free;
        if (!g_temporaries[i].state.compare_exchange_strong(expected, Filling)) continue;
        std::memcpy(g_temporaries[i].path, path, length + 1);
        g_temporaries[i].state.store(Held);
        return static_cast<int>(i);
    }
    return -1;
}

void releaseTemporary(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= kSlots) return;
    g_temporaries[static_cast<std::size_t>(slot)].state.store(Free);
}

}  // namespace tess
