// Test helper: runs a program as a separate process, its output and errors captured.
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tess::test {

struct RunResult {
    int status = -1;  // exit status; -1 when it could not run or died of a signal
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments that follow; standard output and error go through
// files in `dir`, or standard output to `standardOutput` when given (such as /dev/full;
// `out` is then empty).
RunResult runProgram(const TempDir& dir, std::vector<std::string> argv, const std::string& standardOutput = "");

}  // namespace tess::test
