#pragma once

#include <mutex>
#include <utility>
#include <vector>

namespace foundation {

// What a device stand-in was asked, in order, so that tests can check it.
// Safe from any thread.
template <class Request>
class RequestLog {
public:
    void record(Request request) {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    // Guards: requests_.
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

} // namespace foundation
