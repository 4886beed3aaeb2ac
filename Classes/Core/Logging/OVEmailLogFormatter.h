#pragma once

#include "Classes/Core/Logging/OVLogFormatter.h"

// The one-line form of shared log files:
//     <timestamp> <domain> <message>[ <major>/<minor>]
// with the beacon's major and minor when the user info carries them.
class OVEmailLogFormatter : public OVLogFormatter {
public:
    std::string formatLogMessage(const OVLogMessage& message) const override;
};
