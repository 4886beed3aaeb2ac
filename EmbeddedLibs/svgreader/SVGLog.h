#pragma once

#include "Platform/Foundation/Installable.h"

#include <string>

// The SVG reader's console log. The reader reports its fixed messages here,
// not through the kit's log facility, which sits above it; the installed
// log writes them to standard error. A test or a host installs another
// (SVGLog::Scope) to see or silence them.
class SVGLog : public foundation::Installable<SVGLog> {
public:
    virtual ~SVGLog() = default;

    // Hands one message to the installed log.
    static void log(const std::string& message) { shared()->write(message); }

protected:
    virtual void write(const std::string& message);
};
