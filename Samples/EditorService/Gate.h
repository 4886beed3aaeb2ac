#pragma once

#include "Platform/Foundation/Mutex.h"

#include <condition_variable>
#include <mutex>

namespace samples {

// A one-way latch between a test and a server thread: closed until open()
// is called, then open for good.
class Gate {
public:
    void open();
    bool isOpen() const;
    void waitUntilOpen();

private:
    mutable foundation::Mutex mutex_;
    std::condition_variable opened_;
    bool open_ GUARDED_BY(mutex_) = false;
};

} // namespace samples
