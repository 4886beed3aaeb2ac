#include "Classes/Live/OVSharingSession.h"

#include "Classes/Core/Helpers/DateOrvaneHelpers.h"

const foundation::DateFormatter& OVSharingSession::dateFormatter() { return ov_serverTimestampDateFormatter(); }
