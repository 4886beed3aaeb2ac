/*
 * Each factory starts a dictionary with the hit type under "t", adds the parts it was given and
 * wraps the result in a builder.
 */
#include "EmbeddedLibs/OAI/OAIDictionaryBuilder.h"

OAIDictionaryBuilder OAIDictionaryBuilder::createScreenView() {
    return OAIDictionaryBuilder(Dictionary{{"t", "screenview"}});
}

OAIDictionaryBuilder OAIDictionaryBuilder::createEventWithCategory(const std::optional<std::string>& category,
                                                                   const std::optional<std::string>& action,
                                                                   const std::optional<std::string>& label,
                                                                   const std::optional<std::string>& value) {
    Dictionary hit{{"t", "event"}};
    // An absent part leaves its key out, while an empty string is stored as given.
    if (category) hit["ec"] = *category;
    if (action) hit["ea"] = *action;
    if (label) hit["el"] = *label;
    if (value) hit["ev"] = *value;
    return OAIDictionaryBuilder(std::move(hit));
}

OAIDictionaryBuilder OAIDictionaryBuilder::createPageViewWithMessage(const std::optional<std::string>& message) {
    // The empty entries must be present: the tracker lays the hit over its base parameters, so a
    // missing key would let the base value through.
    Dictionary hit{{"t", "pageview"}, {"an", ""}, {"aid", ""}, {"av", ""}};
    if (message) hit["dl"] = *message;
    return OAIDictionaryBuilder(std::move(hit));
}
