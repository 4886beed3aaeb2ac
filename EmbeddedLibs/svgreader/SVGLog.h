#pragma once

#include "Platform/Foundation/Installable.h"

#include <string>
#include <string_view>

// The SVG reader's console log. The reader reports its fixed messages here,
// not through the kit's log facility, which sits above it; the installed
// log writes them to standard error. A test or a host installs another
// (SVGLog::Scope) to see or silence them.
//
// Inside a read, messages go to the read's notes (SVGReadNotes), which log
// each kind once and how often it came again when the read ends.
class SVGLog : public foundation::Installable<SVGLog> {
public:
    virtual ~SVGLog() = default;

    // A message of a kind of its own (a fixed text).
    static void log(const std::string& message) { note(message, {}); }
    // A message of `kind`, a fixed text whose "%@" stands for `detail` (a
    // name from the plan, cut short in the log).
    static void note(std::string_view kind, std::string_view detail);
    // Hands one message to the installed log as it stands.
    static void logNow(const std::string& message) { shared()->write(message); }

protected:
    virtual void write(const std::string& message);
};
