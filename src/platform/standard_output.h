// The end of a command-line program's run: what it printed must have reached its
// destination. Output to a full disk or a closed pipe is buffered by stdio and lost
// silently at exit unless it is flushed and checked here, so a listing that never arrived
// cannot end in a success status.
#pragma once

namespace tess {

// Flushes standard output. When that or an earlier write to it failed, prints
// "PROGRAM: cannot write the output: REASON" to standard error and returns
// `failureStatus`; otherwise returns `status`.
int finishStandardOutput(const char* program, int status, int failureStatus);

}  // namespace tess
