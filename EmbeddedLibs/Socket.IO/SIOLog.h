#pragma once

#include "Platform/Foundation/Installable.h"

#include <string>

// The Socket.IO client's log. The client writes its lines here, not to the
// kit's log facility, which sits above it; the installed log writes errors
// and warnings to standard error until the kit installs one that forwards
// every line to OVLog in the domain SIOLoggerDomain
// (OVKitServices::install). A test installs another (SIOLog::Scope) to see
// or silence them.
class SIOLog : public foundation::Installable<SIOLog> {
public:
    // Levels as the kit's log names them.
    enum Level { Error = 1, Warn = 2, Info = 3, Debug = 4, Verbose = 5 };

    virtual ~SIOLog() = default;

    // Hands one line to the installed log.
    static void log(Level level, const std::string& message) { shared()->write(level, message); }

protected:
    virtual void write(Level level, const std::string& message);
};
