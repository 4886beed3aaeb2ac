/*
 * Prints errors and warnings to standard error and drops the less severe levels.
 */
#include "EmbeddedLibs/Socket.IO/SIOLog.h"

#include <cstdio>

void SIOLog::write(Level level, const std::string& message) {
    if (level <= Warn) std::fprintf(stderr, "Socket.IO: %s\n", message.c_str());
}
