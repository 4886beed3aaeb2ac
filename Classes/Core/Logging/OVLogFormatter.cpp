/*
 * Builds the plain multi-line text of a record from small field helpers, and joins lists of
 * records through the virtual single-record method, so a subclass that overrides that one method
 * changes both.
 */
#include "Classes/Core/Logging/OVLogFormatter.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Format.h"

#include <nlohmann/json.hpp>

std::string OVLogFormatter::levelText(const OVLogMessage& message) {
    // A level without a name prints as its number.
    return NSStringFromOVLogLevel(message.level()).value_or(std::to_string(message.level()));
}

// An absent domain becomes empty text, which leaves two adjacent spaces in the plain form.
std::string OVLogFormatter::domainText(const OVLogMessage& message) { return message.domain().value_or(""); }

// Dereferences the user info unchecked: call it only after testing that the record has some, as
// formatLogMessage does.
std::string OVLogFormatter::userInfoText(const OVLogMessage& message) {
    return foundation::describeJSON(*message.userInfo());
}

std::string OVLogFormatter::formatLogMessage(const OVLogMessage& message) const {
    auto text = foundation::stringWithFormat("%@ [%@] %@ %@ %@:%@\n\t%@", message.timestamp(), levelText(message),
                                             domainText(message), message.file(), message.function(), message.line(),
                                             message.message());
    if (message.userInfo()) text += "\n\t" + userInfoText(message);
    return text;
}

std::string OVLogFormatter::formatLogMessages(const std::vector<OVLogMessagePtr>& messages) const {
    std::string text;
    for (const auto& message : messages) {
        text += formatLogMessage(*message);
        text += '\n';
    }
    return text;
}
