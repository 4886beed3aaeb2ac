/*
 * Forwards each note to the log; the recorded source position is this bridge's own.
 */
#include "Classes/Kit/OVSVGLogBridge.h"

#include "Classes/Core/Logging/OVLog.h"

void OVSVGLogBridge::write(const std::string& message) {
    OVLog::logText(OVLogLevelDebug, foundation::Date::now(), std::string(OVDefaultLoggerDomain), nullptr, __FILE__,
                   __func__, __LINE__, message);
}
