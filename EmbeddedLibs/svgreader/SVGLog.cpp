#include "EmbeddedLibs/svgreader/SVGLog.h"

#include <cstdio>

void SVGLog::write(const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); }
