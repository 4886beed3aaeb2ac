#pragma once

#include "EmbeddedLibs/Socket.IO/SIOLog.h"

// Hands the Socket.IO client's log lines to OVLog, at their own level, in the
// domain SIOLoggerDomain. OVKitServices::install() installs it.
class OVSocketIOLogBridge : public SIOLog {
protected:
    void write(Level level, const std::string& message) override;
};
