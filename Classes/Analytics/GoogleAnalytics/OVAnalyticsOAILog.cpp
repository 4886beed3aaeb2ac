/*
 * Passes the message as an argument, so percent signs in it stay literal.
 */
#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsOAILog.h"

#include "Classes/Core/Logging/OVLog.h"

void OVAnalyticsOAILog::write(const std::string& message) { OVLogError("%@", message); }
