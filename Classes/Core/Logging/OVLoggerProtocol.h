#pragma once

#include "Classes/Core/Logging/OVLogMessage.h"

#include <memory>
#include <optional>
#include <string>

class OVLogFormatter;

// What every logger installed in OVLog implements. logMessage() is called on
// the log queue; the level and formatter accessors from any thread.
class OVLoggerProtocol {
public:
    virtual ~OVLoggerProtocol() = default;

    virtual void logMessage(const OVLogMessagePtr& message) = 0;

    // Whether a record of this level and domain would leave any trace here
    // (printed, stored or kept). OVLog does not even format a call that no
    // installed logger keeps. Called from any thread; a logger that keeps
    // every record leaves the default.
    virtual bool keepsRecord(OVLogLevel /*level*/, const std::optional<std::string>& /*domain*/) const { return true; }

    // The logger's own level, kept equal to the global level by OVLog.
    virtual OVLogLevel logLevel() const = 0;
    virtual void setLogLevel(OVLogLevel level) = 0;

    virtual std::shared_ptr<OVLogFormatter> formatter() const = 0;
    virtual void setFormatter(std::shared_ptr<OVLogFormatter> formatter) = 0;
};

using OVLoggerPtr = std::shared_ptr<OVLoggerProtocol>;
