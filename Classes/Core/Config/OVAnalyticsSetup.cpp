#include "Classes/Core/Config/OVAnalyticsSetup.h"

const char* const kOVDAnalyticsAppTypeSDK = "SDK";
