#pragma once

#include "EmbeddedLibs/OAI/OAILog.h"

// Hands the measurement-protocol client's errors to OVLog (level ERROR,
// default domain). OVKitServices::install() installs it.
class OVAnalyticsOAILog : public OAILog {
protected:
    void write(const std::string& message) override;
};
