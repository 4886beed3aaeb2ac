/*
 * Holds the values of one text search on the editor service and compares requests by query and
 * timestamp. The query constructor stamps the current time and insists on a key, while the default
 * one leaves query, key and timestamp unset.
 */
#include "Classes/MapScreen/Search/OVSearchRequest.h"

#include "Platform/Foundation/ClassName.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Format.h"

OVSearchRequest::OVSearchRequest() = default;

OVSearchRequest::OVSearchRequest(std::optional<std::string> query, const std::shared_ptr<const OVEditorKey>& appKey,
                                 std::int64_t pageSize)
    : naturalLanguageQuery_(std::move(query)), limit_(pageSize), timestamp_(foundation::Date::now()) {
    if (!appKey)
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "Invalid parameter not satisfying: appKey != nil");
    setApp(appKey);
}

void OVSearchRequest::setApp(const std::shared_ptr<const OVEditorKey>& app) { app_ = app ? app->copy() : nullptr; }

bool OVSearchRequest::isEqualToRequest(const OVSearchRequest* other) const {
    // Only this side is tested for being set: two optionals compare equal when both are empty or
    // both hold equal values, so a set value here already rules out an empty one there.
    return other && naturalLanguageQuery_ && naturalLanguageQuery_ == other->naturalLanguageQuery_ && timestamp_ &&
           timestamp_ == other->timestamp_;
}

OVSearchRequestPtr OVSearchRequest::laterRequest(const OVSearchRequestPtr& other) {
    if (other && other->timestamp_ && (!timestamp_ || *other->timestamp_ > *timestamp_)) return other;
    return sharedSelf<OVSearchRequest>();
}

std::string OVSearchRequest::description() const {
    return foundation::stringWithFormat("<%@> query=%@", foundation::bareClassName(typeid(*this)),
                                        naturalLanguageQuery_);
}
