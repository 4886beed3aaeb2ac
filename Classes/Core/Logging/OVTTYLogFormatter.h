#pragma once

#include "Classes/Core/Logging/OVLogFormatter.h"

// The console form, without timestamp (the system log adds its own):
//     [<LEVEL>] <domain> <file>:<line> <function>\n\t<message>
// followed by "\n\t<user info>" when the record has user info.
class OVTTYLogFormatter : public OVLogFormatter {
public:
    std::string formatLogMessage(const OVLogMessage& message) const override;
};
