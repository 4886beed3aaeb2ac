/*
 * Keeps delayed calls in one registry shared by the process, keyed by an increasing id. perform
 * stores the action and sets a clock alarm that carries only the id; when it fires, it posts to
 * the main run loop, where run looks the id up and takes the action out. Cancelling removes the
 * entry, which alone is enough to stop the call.
 */
#include "Platform/Foundation/DelayedPerform.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/RunLoop.h"

#include <map>
#include <memory>
#include <mutex>

namespace foundation {

namespace {

// The target is only compared, never followed. The clock is kept so that a cancel reaches the one
// that set the alarm.
struct Request {
    const void* target;
    std::string selector;
    std::function<void()> action;
    Clock::AlarmId alarm;
    std::shared_ptr<Clock> clock;
};

struct Registry {
    Mutex mutex;
    std::map<std::uint64_t, Request> requests GUARDED_BY(mutex);
    std::uint64_t lastId GUARDED_BY(mutex) = 0;
};

Registry& registry() {
    // Never destroyed, so it stays usable while other statics are torn down at exit.
    static Registry* shared = new Registry();
    return *shared;
}

void run(std::uint64_t id) {
    std::function<void()> action;
    {
        Registry& r = registry();
        MutexLock lock(r.mutex);
        auto it = r.requests.find(id);
        // The request was cancelled after its alarm fired but before the main loop got here.
        if (it == r.requests.end()) return;
        action = std::move(it->second.action);
        r.requests.erase(it);
    }
    // Runs outside the lock, so the action can call perform or cancel itself.
    action();
}

template <class Matches>
void cancelWhere(Matches matches) {
    // Outlives the lock, so captured objects are released after it too.
    std::vector<Request> cancelled;
    {
        Registry& r = registry();
        MutexLock lock(r.mutex);
        for (auto it = r.requests.begin(); it != r.requests.end();) {
            if (matches(it->second)) {
                cancelled.push_back(std::move(it->second));
                it = r.requests.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& request : cancelled) request.clock->cancelAlarm(request.alarm);
}

} // namespace

void DelayedPerform::perform(const void* target, std::string selector, double delay, std::function<void()> action) {
    Registry& r = registry();
    auto clock = Clock::current();
    MutexLock lock(r.mutex);
    std::uint64_t id = ++r.lastId;
    // The lock is held until the entry is stored; run waits for it and cannot miss the id.
    auto alarm =
        clock->scheduleAlarm(clock->uptime() + std::max(0.0, delay), [id] { RunLoop::main().post([id] { run(id); }); });
    r.requests.emplace(id, Request{target, std::move(selector), std::move(action), alarm, clock});
}

void DelayedPerform::cancelPreviousPerformRequests(const void* target) {
    cancelWhere([target](const Request& request) { return request.target == target; });
}

void DelayedPerform::cancelPreviousPerformRequests(const void* target, const std::string& selector) {
    cancelWhere([&](const Request& request) { return request.target == target && request.selector == selector; });
}

std::size_t DelayedPerform::pendingCount(const void* target) {
    Registry& r = registry();
    MutexLock lock(r.mutex);
    std::size_t count = 0;
    for (const auto& [id, request] : r.requests) count += request.target == target;
    return count;
}

} // namespace foundation
