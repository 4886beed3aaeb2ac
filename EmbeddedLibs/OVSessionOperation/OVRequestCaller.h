#pragma once

#include "EmbeddedLibs/OVSessionOperation/OVResponseObject.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Network/URLResponse.h"

#include <functional>
#include <memory>
#include <mutex>

// The completion of every REST call: (object, response, error), called on
// the main queue.
using OVRequestCompletion = std::function<void(const OVResponseObject& object, const net::URLResponsePtr& response,
                                               const foundation::ErrorPtr& error)>;

// One caller waiting for a request: its completion, called once at most.
// The operation the caller holds and the one that answers it are not always
// the same (a caller who joined a resend waits with the request's own
// callers once that resend failed): both keep the caller, and whichever
// takes the completion first calls it.
class OVRequestCaller {
public:
    explicit OVRequestCaller(OVRequestCompletion completion) : completion_(std::move(completion)) {}

    // The completion, to be called now: empty when another took it. Taking
    // it also lets go of what it captured once the taker is done with it.
    OVRequestCompletion take();
    // Calls the completion unless it was taken.
    void answer(const OVResponseObject& object, const net::URLResponsePtr& response, const foundation::ErrorPtr& error);
    bool isWaiting() const;
    // A copy of the completion while the caller waits.
    OVRequestCompletion completion() const;

private:
    mutable foundation::Mutex mutex_;
    OVRequestCompletion completion_ GUARDED_BY(mutex_);
};

using OVRequestCallerPtr = std::shared_ptr<OVRequestCaller>;
