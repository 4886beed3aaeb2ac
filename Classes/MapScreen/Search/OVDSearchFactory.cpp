/*
 * Keeps a search class together with the function that makes it, and calls that function for each
 * request.
 */
#include "Classes/MapScreen/Search/OVDSearchFactory.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"

OVDSearchFactory::OVDSearchFactory()
    : searchClass_(typeid(OVSearch)),
      makeSearch_([](const OVSearchRequestPtr& request) { return std::make_shared<OVSearch>(request); }) {}

void OVDSearchFactory::setSearchMaker(std::type_index searchClass, SearchMaker maker) {
    foundation::assertMainThread();
    // Both are replaced together, so that searchClass() keeps naming what makeSearch_ builds.
    searchClass_ = searchClass;
    makeSearch_ = std::move(maker);
}

OVSearchPtr OVDSearchFactory::searchWithRequest(const OVSearchRequestPtr& request) const {
    foundation::assertMainThread();
    // Refused here, so that no maker is handed a null request.
    if (!request)
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "Invalid parameter not satisfying: [NSThread isMainThread] && request");
    return makeSearch_(request);
}
