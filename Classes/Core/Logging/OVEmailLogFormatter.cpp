/*
 * Renders a record as one line of timestamp, domain and message, adding the beacon's numbers when
 * the user info holds them.
 */
#include "Classes/Core/Logging/OVEmailLogFormatter.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Platform/Foundation/Format.h"

#include <nlohmann/json.hpp>

std::string OVEmailLogFormatter::formatLogMessage(const OVLogMessage& message) const {
    auto text = foundation::stringWithFormat("%@ %@ %@", message.timestamp(), message.domain(), message.message());
    if (const auto* userInfo = message.userInfo(); userInfo && userInfo->is_object()) {
        auto packed = userInfo->find(OVCampaignLoggerMajorMinorKey);
        // Other JSON types add nothing. The cast keeps the low 32 bits, so -1 would become
        // 0xFFFFFFFF.
        if (packed != userInfo->end() && packed->is_number_integer())
            text += " " + OVMajorMinorString(static_cast<std::uint32_t>(packed->get<std::int64_t>()));
    }
    return text;
}
