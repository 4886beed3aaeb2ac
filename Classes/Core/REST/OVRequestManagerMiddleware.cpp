/*
 * Runs a link's postflight and keeps a middleware's two blocks behind one mutex. The getters fill
 * an empty slot from the subclass's default and return a copy, so a block runs with the mutex
 * released.
 */
#include "Classes/Core/REST/OVRequestManagerMiddleware.h"

bool OVRequestManagerMiddleware::runPostflight(const OVSessionOperationPtr&, const net::URLRequest& request,
                                               OVResponseObject& object, net::URLResponsePtr& response,
                                               foundation::ErrorPtr& error) {
    // Taken once as a copy, so a concurrent setPostflight cannot empty it between the test and the
    // call.
    auto block = postflight();
    return !block || block(request, object, response, error);
}

OVRequestManagerMiddleware::Preflight OVBlockMiddleware::preflight() const {
    foundation::MutexLock lock(mutex_);
    // Runs with mutex_ held; a null default leaves the slot empty, so the next read asks again.
    if (!preflight_) preflight_ = defaultPreflight();
    return preflight_;
}

void OVBlockMiddleware::setPreflight(Preflight preflight) {
    foundation::MutexLock lock(mutex_);
    preflight_ = std::move(preflight);
}

OVRequestManagerMiddleware::Postflight OVBlockMiddleware::postflight() const {
    foundation::MutexLock lock(mutex_);
    if (!postflight_) postflight_ = defaultPostflight();
    return postflight_;
}

void OVBlockMiddleware::setPostflight(Postflight postflight) {
    foundation::MutexLock lock(mutex_);
    postflight_ = std::move(postflight);
}
