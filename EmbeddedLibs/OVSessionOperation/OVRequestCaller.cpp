/*
 * Gives a stored callback to whoever asks first: take() empties the slot under the lock, and
 * answer() runs what it took after that lock is released, so the callback may use this caller
 * again.
 */
#include "EmbeddedLibs/OVSessionOperation/OVRequestCaller.h"

#include <utility>

OVRequestCompletion OVRequestCaller::take() {
    foundation::MutexLock lock(mutex_);
    return std::exchange(completion_, nullptr);
}

void OVRequestCaller::answer(const OVResponseObject& object, const net::URLResponsePtr& response,
                             const foundation::ErrorPtr& error) {
    if (const auto completion = take()) completion(object, response, error);
}

bool OVRequestCaller::isWaiting() const {
    foundation::MutexLock lock(mutex_);
    return completion_ != nullptr;
}

OVRequestCompletion OVRequestCaller::completion() const {
    foundation::MutexLock lock(mutex_);
    return completion_;
}
