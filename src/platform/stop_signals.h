// Stopping a command-line run cleanly on SIGINT or SIGTERM.
//
// A program that writes files installs the handler once (installStopSignals). The first
// SIGINT or SIGTERM only records itself: a run asks stopSignal() between items and ends
// there, printing its summary, and FileReplacement refuses further writes and commits from
// then on, so the file being written is dropped and its temporary file removed instead of
// being left behind by a process killed part-way. A second signal of either kind ends the
// process at once, after removing every temporary file still open (see
// registerTemporary), with the status a shell gives a process ended by that signal.
// The window installs nothing: there a stop is the Stop command's business.
#pragma once

namespace tess {

// Installs the handler for SIGINT and SIGTERM.
void installStopSignals();

// The signal that asked the run to stop (SIGINT or SIGTERM), 0 while none did.
int stopSignal();

// The exit status of a run ended by `signal`: 128 + its number (130, 143), as a shell
// reports a process the signal ended.
int stopExitStatus(int signal);

// "SIGINT" or "SIGTERM" (else "signal N"), for messages.
const char* stopSignalName(int signal);

// Records `signal` as if it had arrived; the run stops as it would. For tests.
void requestStop(int signal);
// Forgets a recorded stop. For tests that request one.
void clearStopRequest();

// Temporary files a second signal removes before the process ends. Each slot holds a copy
// of the path, so the handler reads nothing that another thread may free; a path too long
// for a slot, or one more than the slots hold, is not registered (the normal clean-up
// still removes it). registerTemporary returns the slot to release, or -1.
int registerTemporary(const char* path);
void releaseTemporary(int slot);

}  // namespace tess
