/*
 * Fills in, compares and prints the values a nearby search is started with. Both constructors
 * stamp the current time, so two requests for the same text made at different moments compare
 * unequal.
 */
#include "Classes/MapScreen/Search/OVLocalSearchRequest.h"

#include "Platform/Foundation/Format.h"

OVLocalSearchRequest::OVLocalSearchRequest() : timestamp_(foundation::Date::now()) {}

OVLocalSearchRequest::OVLocalSearchRequest(const std::shared_ptr<const OVEditorKey>& app,
                                           std::optional<std::string> query, const OVLocationPtr& location)
    : OVLocalSearchRequest() {
    setApp(app);
    naturalLanguageQuery_ = std::move(query);
    setLocation(location);
}

bool OVLocalSearchRequest::isEqualToRequest(const OVLocalSearchRequest& other) const {
    // An unset text or timestamp on either side gives false, so a request whose timestamp was
    // cleared is not even equal to itself.
    return naturalLanguageQuery_ && other.naturalLanguageQuery_ && timestamp_ && other.timestamp_ &&
           *naturalLanguageQuery_ == *other.naturalLanguageQuery_ && *timestamp_ == *other.timestamp_;
}

OVLocalSearchRequestPtr OVLocalSearchRequest::laterRequest(const OVLocalSearchRequestPtr& other) {
    auto self = sharedSelf<OVLocalSearchRequest>();
    if (!other || !other->timestamp_) return self;
    if (!timestamp_) return other;
    return *other->timestamp_ > *timestamp_ ? other : self;
}

std::string OVLocalSearchRequest::description() const {
    return foundation::stringWithFormat("<OVLocalSearchRequest query:%@ date:%@>", naturalLanguageQuery_, timestamp_);
}
