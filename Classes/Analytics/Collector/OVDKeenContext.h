#pragma once

#include "Classes/Analytics/Collector/OVDKeenApp.h"
#include "Classes/Analytics/Collector/OVDKeenOS.h"
#include "Classes/Analytics/Collector/OVDKeenOrvane.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/ISO8601DateFormatter.h"
#include "Platform/Foundation/JSON.h"

#include <memory>
#include <optional>
#include <string>

// Who sends a collector message: the device, its language, the system, the
// host application and the kit, and the organisation, location and map.
// The collector service keeps one, stamps it before each message and
// serialises it into every message, in full or anonymous.
class OVDKeenContext {
public:
    OVDKeenContext(std::optional<std::string> anonymousId, std::optional<std::string> locale,
                   std::shared_ptr<OVDKeenOS> os, std::shared_ptr<OVDKeenApp> app,
                   std::shared_ptr<OVDKeenOrvane> orvane);

    const std::optional<std::string>& anonymousId() const { return anonymousId_; }
    const std::optional<std::string>& locale() const { return locale_; }
    const std::shared_ptr<OVDKeenOS>& os() const { return os_; }
    const std::shared_ptr<OVDKeenApp>& app() const { return app_; }
    const std::shared_ptr<OVDKeenOrvane>& orvane() const { return orvane_; }
    const std::optional<std::string>& clientEventID() const { return clientEventID_; }
    void setClientEventID(std::optional<std::string> id) { clientEventID_ = std::move(id); }
    const std::optional<foundation::Date>& timestamp() const { return timestamp_; }
    void setTimestamp(std::optional<foundation::Date> date) { timestamp_ = date; }

    // The context object. The anonymous form leaves the device's identifier
    // out (and the organisation part names the map instead); "timestamp" is
    // always there: the stamped time, or now, in UTC with whole seconds.
    foundation::JSON toJSON(bool anonymous) const;

private:
    std::optional<std::string> anonymousId_;
    std::optional<std::string> locale_;
    std::shared_ptr<OVDKeenOS> os_;
    std::shared_ptr<OVDKeenApp> app_;
    std::shared_ptr<OVDKeenOrvane> orvane_;
    std::optional<std::string> clientEventID_;
    std::optional<foundation::Date> timestamp_;
    foundation::ISO8601DateFormatter dateFormatter_;
};
