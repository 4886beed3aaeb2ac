/*
 * Puts one context together as JSON: its own optional fields are written directly, while the parts
 * it holds by pointer serialise themselves and are skipped when null.
 */
#include "Classes/Analytics/Collector/OVDKeenContext.h"

#include "Platform/Foundation/Clock.h"

#include <nlohmann/json.hpp>

OVDKeenContext::OVDKeenContext(std::optional<std::string> anonymousId, std::optional<std::string> locale,
                               std::shared_ptr<OVDKeenOS> os, std::shared_ptr<OVDKeenApp> app,
                               std::shared_ptr<OVDKeenOrvane> orvane)
    : anonymousId_(std::move(anonymousId)), locale_(std::move(locale)), os_(std::move(os)), app_(std::move(app)),
      orvane_(std::move(orvane)) {}

foundation::JSON OVDKeenContext::toJSON(bool anonymous) const {
    auto json = foundation::JSON::object();
    if (!anonymous && anonymousId_) json["anonymousId"] = *anonymousId_;
    if (locale_) json["locale"] = *locale_;
    // This is the one part whose content depends on the flag.
    if (orvane_) json["orvane"] = orvane_->toJSON(anonymous);
    if (os_) json["os"] = os_->toJSON();
    if (app_) json["app"] = app_->toJSON();
    // value_or() takes its argument ready-made, so the clock is read even when a stamp is set.
    json["timestamp"] = dateFormatter_.stringFromDate(timestamp_.value_or(foundation::Clock::current()->now()));
    if (clientEventID_) json["clientEventId"] = *clientEventID_;
    return json;
}
