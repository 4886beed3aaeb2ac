/*
 * Renames a damaged file to a free, time-stamped name in the same directory.
 * moveUnreadableFileAside builds the names and relies on renameWithoutReplacing to fail with
 * EEXIST when one is taken, so no separate check for existence is needed.
 */
#include "Platform/Foundation/UnreadableFile.h"

#include "Platform/Foundation/Date.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace foundation {

namespace {

// "20250615T150640Z" for the installed clock's now.
std::string utcTimestamp() {
    auto seconds = static_cast<std::time_t>(std::floor(Date::now().timeIntervalSince1970()));
    std::tm parts{};
    char text[32] = "";
    if (gmtime_r(&seconds, &parts)) std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

} // namespace

bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL is how a file system without RENAME_NOREPLACE answers. link also fails with EEXIST
    // when the target exists, so the fallback does not replace it either.
    if (errno != EINVAL) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

std::optional<std::string> moveUnreadableFileAside(const std::string& path) {
    constexpr int mostAttempts = 1000;
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot in a directory name or at the start of the file name begins no extension: "a.d/store"
    // and ".store" get the suffix at their end.
    if (dot == std::string::npos || dot <= nameStart) dot = path.size();
    std::string stem = path.substr(0, dot), extension = path.substr(dot);
    std::string stamp = utcTimestamp();
    for (int attempt = 1; attempt <= mostAttempts; ++attempt) {
        std::string aside =
            stem + ".unreadable-" + stamp + (attempt > 1 ? "-" + std::to_string(attempt) : "") + extension;
        if (renameWithoutReplacing(path, aside)) return aside;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

} // namespace foundation
