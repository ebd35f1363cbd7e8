/*
 * Runs a program in a child process via posix_spawn with standard output and error redirected to
 * files, waits for it, and reads the files back into a RunResult.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tess::test {

RunResult runProgram(const TempDir& dir, std::vector<std::string> args, const std::string& standardOutput) {
    std::vector<char*> argv;
    // The pointers refer into args, which is held by value for the call; nullptr terminates the
    // list.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string outFile = standardOutput.empty() ? dir.str("cli.out") : standardOutput;
    const std::string errFile = dir.str("cli.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A given path is opened without create or truncate, so it must already exist; otherwise
    // cli.out is created fresh.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(),
                                     standardOutput.empty() ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    RunResult result;
    pid_t pid = 0;
    // argv[0] is used as a path with no PATH search, and the child inherits this environment.
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // On spawn failure, wait failure or a signal death, status stays -1 and both strings stay
    // empty.
    if (spawned != 0) return result;
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return result;
    result.status = WEXITSTATUS(status);
    if (standardOutput.empty()) {
        const auto out = readFile(outFile);
        result.out.assign(out.begin(), out.end());
    }
    const auto err = readFile(errFile);
    result.err.assign(err.begin(), err.end());
    return result;
}

}  // namespace tess::test
