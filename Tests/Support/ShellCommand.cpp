/*
 * Runs a command line through popen and gathers its output until the pipe closes, then takes the
 * exit status.
 */
#include "Tests/Support/ShellCommand.h"

#include <sys/wait.h>

#include <cstdio>

namespace testsupport {

CommandResult runShellCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char chunk[4096];
    for (std::size_t count; (count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) result.output.append(chunk, count);
    const int status = ::pclose(pipe);
    // A shell ended by a signal has no exit status, so -1 stays.
    if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

} // namespace testsupport
