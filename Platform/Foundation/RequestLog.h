#pragma once

#include "Platform/Foundation/Mutex.h"

#include <utility>
#include <vector>

namespace foundation {

// What a device stand-in was asked, in order, so that tests can check it.
// Safe from any thread.
template <class Request>
class RequestLog {
public:
    void record(Request request) {
        MutexLock lock(mutex_);
        requests_.push_back(std::move(request));
    }
    std::vector<Request> requests() const {
        MutexLock lock(mutex_);
        return requests_;
    }
    void clear() {
        MutexLock lock(mutex_);
        requests_.clear();
    }

private:
    mutable Mutex mutex_;
    std::vector<Request> requests_ GUARDED_BY(mutex_);
};

} // namespace foundation
