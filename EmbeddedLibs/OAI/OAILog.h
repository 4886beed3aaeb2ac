#pragma once

#include "Platform/Foundation/Installable.h"

#include <string>

// The measurement-protocol client's log. The client reports its errors here,
// not through the kit's log facility, which sits above it; the installed log
// writes them to standard error until the kit installs one that forwards
// them (OVKitServices::install). A test installs another (OAILog::Scope) to
// see or silence them.
class OAILog : public foundation::Installable<OAILog> {
public:
    virtual ~OAILog() = default;

    // Hands one error message to the installed log.
    static void error(const std::string& message) { shared()->write(message); }

protected:
    virtual void write(const std::string& message);
};
