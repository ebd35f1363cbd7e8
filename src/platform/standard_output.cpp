#include "platform/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/file_queries.h"

namespace tess {

int finishStandardOutput(const char* program, int status, int failureStatus) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout)) return status;
    // ferror alone keeps no reason; an earlier failed write left it in errno only then.
    std::fprintf(stderr, "%s: cannot write the output: %s\n", program,
                 error != 0 ? systemErrorText(error).c_str() : "an earlier write failed");
    return failureStatus;
}

}  // namespace tess
