/*
 * Writes each message to the kit's log at error level.
 */
#include "Classes/Analytics/OVAnalyticsOAILog.h"

#include "Classes/Core/Logging/OVLog.h"

void OVAnalyticsOAILog::write(const std::string& message) { OVLogError("%@", message); }
