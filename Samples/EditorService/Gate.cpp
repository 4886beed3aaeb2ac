/*
 * Blocks threads on a condition variable until open_ is set under the mutex; a wait that begins
 * after open() returns at once.
 */
#include "Samples/EditorService/Gate.h"

namespace samples {

void Gate::open() {
    {
        foundation::MutexLock lock(mutex_);
        open_ = true;
    }
    opened_.notify_all();
}

bool Gate::isOpen() const {
    foundation::MutexLock lock(mutex_);
    return open_;
}

void Gate::waitUntilOpen() {
    foundation::MutexLock lock(mutex_);
    lock.wait(opened_, [this]() REQUIRES(mutex_) { return open_; });
}

} // namespace samples
