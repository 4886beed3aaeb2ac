#pragma once

#include "Classes/Core/Logging/OVLogMessage.h"

#include <string>

// Hears each level a log settings screen gave a domain, after the log
// facility has it.
class OVLoggingSettingsTableViewControllerDelegate {
public:
    virtual ~OVLoggingSettingsTableViewControllerDelegate() = default;

    virtual void logLevelUpdate(const std::string& domain, OVLogLevel level) = 0;
};
