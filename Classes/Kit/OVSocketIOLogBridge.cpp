#include "Classes/Kit/OVSocketIOLogBridge.h"

#include "Classes/Core/Logging/OVLog.h"
#include "EmbeddedLibs/Socket.IO/SocketIOConnection.h"

// The level is cast by number, so both enums must keep the same values for the same severities.
void OVSocketIOLogBridge::write(Level level, const std::string& message) {
    OVLog::logText(static_cast<OVLogLevel>(level), foundation::Date::now(), std::string(SIOLoggerDomain), nullptr,
                   __FILE__, __func__, __LINE__, message);
}
