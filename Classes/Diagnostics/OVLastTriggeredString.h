#pragma once

#include "Platform/Foundation/Date.h"

#include <optional>
#include <string>

// How long ago a campaign last triggered, as the campaign pages show it:
// "–" (en dash) when it never did, "<1 min ago" within the last minute (and
// for a date still to come), else days, hours and minutes, two at most, as
// "5m ago" or "1d 3h ago". `detailed` has no effect (the list page passes
// false, the campaign page true).
std::string OVLastTriggeredStringForDate(const std::optional<foundation::Date>& date, bool detailed);
