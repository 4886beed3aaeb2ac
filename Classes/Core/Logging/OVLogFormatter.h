#pragma once

#include "Classes/Core/Logging/OVLogMessage.h"

#include <string>
#include <vector>

// Turns log records into text. Formatters have no state; any thread may use
// them. The plain form is
//     <timestamp> [<LEVEL>] <domain> <file> <function>:<line>\n\t<message>
// followed by "\n\t<user info>" when the record has user info.
class OVLogFormatter {
public:
    virtual ~OVLogFormatter() = default;

    virtual std::string formatLogMessage(const OVLogMessage& message) const;
    // Each record in this formatter's own form followed by a line feed.
    std::string formatLogMessages(const std::vector<OVLogMessagePtr>& messages) const;

protected:
    // Texts of the fields shared by the forms.
    static std::string levelText(const OVLogMessage& message);
    static std::string domainText(const OVLogMessage& message);
    static std::string userInfoText(const OVLogMessage& message);
};
