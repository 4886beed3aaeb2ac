#pragma once

#include <string>

namespace testsupport {

// What a shell command printed (standard output and error together) and how
// it ended: its exit status, or -1 when it could not be run or did not exit.
struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs `command` with /bin/sh and waits for it.
CommandResult runShellCommand(const std::string& command);

} // namespace testsupport
