#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Runs `write` in a forked child that is killed (SIGKILL) in the middle of its
// first file write past `byteLimit` bytes: an atomic writer dies there after
// creating its temporary file and before renaming it, as it would when the
// process is killed. Waits for the child; returns the signal that ended it,
// 0 when `write` finished without reaching the limit.
int killWhileWriting(const std::function<void()>& write, std::size_t byteLimit = 16);

// The names in `directory` that start with a dot, as the temporary files of
// atomic writes do.
std::vector<std::string> hiddenFilesIn(const std::string& directory);

} // namespace testsupport
