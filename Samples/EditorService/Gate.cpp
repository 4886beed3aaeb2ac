#include "Samples/EditorService/Gate.h"

namespace samples {

void Gate::open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    opened_.notify_all();
}

bool Gate::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void Gate::waitUntilOpen() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
}

} // namespace samples
