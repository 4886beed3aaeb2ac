#pragma once

#include <map>
#include <optional>
#include <string>

// Makes the hit dictionaries of the measurement protocol (parameter names to
// string values).
class OAIDictionaryBuilder {
public:
    using Dictionary = std::map<std::string, std::string>;

    explicit OAIDictionaryBuilder(Dictionary parameters) : parameters_(std::move(parameters)) {}

    // "t" = "screenview"; the caller adds kOAIScreenName to the built hit.
    static OAIDictionaryBuilder createScreenView();
    // "t" = "event"; "ec", "ea", "el" for the parts given; "ev" = the value's
    // decimal text when there is one.
    static OAIDictionaryBuilder createEventWithCategory(const std::optional<std::string>& category,
                                                        const std::optional<std::string>& action,
                                                        const std::optional<std::string>& label,
                                                        const std::optional<std::string>& value);
    // "t" = "pageview", empty "an", "aid" and "av" (so the hit carries no
    // application fields once the tracker drops empty values) and "dl" =
    // the message when there is one.
    static OAIDictionaryBuilder createPageViewWithMessage(const std::optional<std::string>& message);

    // A fresh copy of the parameters.
    Dictionary build() const { return parameters_; }

private:
    Dictionary parameters_;
};
