#pragma once

#include "Platform/Foundation/ThreadAnnotations.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace foundation {

// The kit's mutex: std::mutex with the annotations clang's thread-safety
// analysis reads (libstdc++'s own carries none), so that the members
// declared GUARDED_BY it are checked at compile time. Hold it with
// MutexLock.
class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }
    // Tells the analysis that the caller holds the mutex where it cannot
    // see that (a callback run by the holder); checks nothing at run time.
    void assertHeld() const ASSERT_CAPABILITY(this) {}

private:
    friend class MutexLock;
    std::mutex mutex_;
};

// Holds a Mutex for its scope, as std::unique_lock does: it may let go and
// take it again inside the scope, and waits on a std::condition_variable
// (which lets go of the mutex while it waits and holds it again on return).
// A predicate that reads guarded members is declared with the mutex it
// needs, `[&]() REQUIRES(mutex_) { return done_; }`: the analysis checks a
// lambda on its own.
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
    ~MutexLock() RELEASE() {}
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void lock() ACQUIRE() { lock_.lock(); }
    void unlock() RELEASE() { lock_.unlock(); }

    void wait(std::condition_variable& condition) { condition.wait(lock_); }
    template <class Predicate>
    void wait(std::condition_variable& condition, Predicate ready) {
        condition.wait(lock_, std::move(ready));
    }
    template <class Clock, class Duration>
    std::cv_status waitUntil(std::condition_variable& condition,
                             const std::chrono::time_point<Clock, Duration>& deadline) {
        return condition.wait_until(lock_, deadline);
    }
    // Whether `ready` holds at the end.
    template <class Clock, class Duration, class Predicate>
    bool waitUntil(std::condition_variable& condition, const std::chrono::time_point<Clock, Duration>& deadline,
                   Predicate ready) {
        return condition.wait_until(lock_, deadline, std::move(ready));
    }
    template <class Rep, class Period>
    std::cv_status waitFor(std::condition_variable& condition, const std::chrono::duration<Rep, Period>& timeout) {
        return condition.wait_for(lock_, timeout);
    }
    template <class Rep, class Period, class Predicate>
    bool waitFor(std::condition_variable& condition, const std::chrono::duration<Rep, Period>& timeout,
                 Predicate ready) {
        return condition.wait_for(lock_, timeout, std::move(ready));
    }

private:
    std::unique_lock<std::mutex> lock_;
};

} // namespace foundation
