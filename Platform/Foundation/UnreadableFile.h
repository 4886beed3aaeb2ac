#pragma once

#include <optional>
#include <string>

namespace foundation {

// Moves a store's file that can no longer be read out of the way, so that
// the store can start afresh without losing it: `path`
// (".../<stem><extension>") goes to
// ".../<stem>.unreadable-<UTC time, e.g. 20250615T150640Z>[-<n>]<extension>"
// beside it, with "-2", "-3", ... added when that name is taken, so an
// earlier such file is never replaced. The new path, or nullopt with errno
// set.
std::optional<std::string> moveUnreadableFileAside(const std::string& path);

// Renames `from` to `to` unless `to` exists; where the file system cannot
// rename that way, links the new name and drops the old one. False with
// errno set (EEXIST when `to` is taken).
bool renameWithoutReplacing(const std::string& from, const std::string& to);

} // namespace foundation
