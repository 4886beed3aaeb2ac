#include "Classes/Location/OVGetLocation.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Location/OVLocationManager.h"
#include "Classes/Location/OVLocationManagerDelegateImpl.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr long kLocationTimeoutCode = 3004;
constexpr long kLocationUndeterminedCode = 3005;

// The answer of one query. It is shared with the manager's completion, which
// may still run after the caller gave up waiting and returned.
struct Query {
    foundation::Mutex mutex;
    foundation::DispatchSemaphore answered{0};
    OVLocationPtr location GUARDED_BY(mutex);
    foundation::ErrorPtr error GUARDED_BY(mutex);
    bool finished GUARDED_BY(mutex) = false;

    void answer(const OVLocationPtr& newLocation, const foundation::ErrorPtr& newError) {
        {
            foundation::MutexLock lock(mutex);
            if (finished) return;
            finished = true;
            location = newLocation;
            error = newError;
        }
        answered.signal();
    }
    void timeOut() {
        foundation::MutexLock lock(mutex);
        finished = true;
        error = foundation::Error::withDescription(OrvaneErrorDomain, kLocationTimeoutCode, "Location Timeout");
    }
};

// The main thread runs the manager: waiting there would wait for itself.
foundation::ErrorPtr calledOnMainThreadError() {
    foundation::JSON info = {
        {foundation::LocalizedDescriptionKey,
         ErrorHelpers::_locationUnableToDetermineLocation()->localizedDescription()},
        {foundation::LocalizedFailureReasonErrorKey, "OVGetLocation must not be called on the main thread."},
        {OVErrorForDebuggingKey, 1}};
    return ErrorHelpers::ovd_errorWithOrvaneErrorCode(kLocationUndeterminedCode, &info);
}

} // namespace

OVLocationPtr OVGetLocation(const std::shared_ptr<const OVEditorKey>& appKey, foundation::ErrorPtr* error,
                            double timeout) {
    if (foundation::RunLoop::isMainThread()) {
        if (error) *error = calledOnMainThreadError();
        return nullptr;
    }
    const auto query = std::make_shared<Query>();
    OVLocationManagerPtr manager;
    std::shared_ptr<OVLocationManagerDelegateImpl> delegate;
    const auto main = foundation::DispatchQueue::main();
    main->sync([&] {
        delegate = std::make_shared<OVLocationManagerDelegateImpl>();
        delegate->setCompletion([query](const OVLocationPtr& location, const foundation::ErrorPtr& failure) {
            query->answer(location, failure);
        });
        manager = OVLocationManager::create(appKey);
        manager->setDelegate(delegate);
        manager->startUpdatingLocation();
    });

    // Whole nanoseconds; a negative time-out has already passed.
    const double seconds = std::max(0.0, std::trunc(timeout * 1e9) / 1e9);
    if (!query->answered.wait(seconds)) query->timeOut();

    // The manager and its delegate belong to the main thread: stop and
    // release them there.
    main->sync([&] {
        manager->stopUpdatingLocation();
        manager.reset();
        delegate.reset();
    });

    foundation::MutexLock lock(query->mutex);
    if (error) *error = query->error;
    return query->location;
}
