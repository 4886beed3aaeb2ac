#include "Classes/Live/OVSharingSession.h"

#include "Classes/Core/DateOrvaneHelpers.h"

const foundation::DateFormatter& OVSharingSession::dateFormatter() { return ov_serverTimestampDateFormatter(); }
