/*
 * Turns one log record into console text in a single pass, keeping no state between records and
 * leaving the closing newline to the output.
 */
#include "Classes/Core/Logging/OVTTYLogFormatter.h"

#include "Platform/Foundation/Format.h"

std::string OVTTYLogFormatter::formatLogMessage(const OVLogMessage& message) const {
    auto text = foundation::stringWithFormat("[%@] %@ %@:%@ %@\n\t%@", levelText(message), domainText(message),
                                             message.file(), message.line(), message.function(), message.message());
    if (message.userInfo()) text += "\n\t" + userInfoText(message);
    return text;
}
