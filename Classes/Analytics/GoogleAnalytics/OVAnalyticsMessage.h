#pragma once

#include "Platform/Foundation/Object.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

// A ready-made measurement-protocol hit for OVAnalyticsController, with
// optional extra base parameters for the trackers it reaches.
class OVAnalyticsMessage : public foundation::Object {
public:
    using Dictionary = std::map<std::string, std::string>;

    // The event category of the kit's own usage reports, which the
    // controller drops.
    static constexpr const char* kSDKCategory = "iOS_SDK";

    explicit OVAnalyticsMessage(Dictionary dictionary);
    OVAnalyticsMessage(Dictionary dictionary, std::optional<Dictionary> parameters);

    // An event hit: "t" = "event", "ec" / "ea" / "el" for the parts given,
    // "ev" = the value's text, and "cd1" = the application key's identifier
    // when there is one. No extra parameters.
    OVAnalyticsMessage(const std::optional<std::string>& category, const std::optional<std::string>& action,
                       const std::optional<std::string>& label, std::optional<double> value,
                       const std::optional<std::string>& appIdentifier);

    // Use of a public operation: category "iOS_SDK", label "apievent".
    static std::shared_ptr<OVAnalyticsMessage> createWithSDKEvent(const std::string& event, std::optional<double> value,
                                                                  const std::optional<std::string>& appIdentifier);
    // Use of a deprecated operation: category "iOS_SDK", label "deprecation".
    static std::shared_ptr<OVAnalyticsMessage> createWithDeprecation(const std::string& operation,
                                                                     std::optional<double> value,
                                                                     const std::optional<std::string>& appIdentifier);

    const Dictionary& dictionary() const { return dictionary_; }
    const std::optional<Dictionary>& parameters() const { return parameters_; }

private:
    Dictionary dictionary_;
    std::optional<Dictionary> parameters_;
};
