#pragma once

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
    // Guards: open_.
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

} // namespace samples
