/*
 * Default log output: one prefixed line per message, on standard error.
 */
#include "EmbeddedLibs/OAI/OAILog.h"

#include <cstdio>

void OAILog::write(const std::string& message) { std::fprintf(stderr, "OAI: %s\n", message.c_str()); }
