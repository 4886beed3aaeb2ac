#pragma once

#include "Platform/Foundation/DateFormatter.h"

// The host's handle on location sharing. For now only its class-level date
// formatter of server timestamps is here.
class OVSharingSession {
public:
    // The one formatter of sharing timestamps, "yyyy-MM-dd'T'HH:mm:ss.SSSS"
    // in UTC (POSIX locale, Gregorian calendar), made on first use and kept
    // for the life of the process; every call returns the same instance.
    // Thread-safe.
    static const foundation::DateFormatter& dateFormatter();
};
