/*
 * Moves the application through its life cycle and keeps its open background tasks. Each
 * transition first checks that it applies to the current state, so repeating one posts nothing
 * new. Observers hear of a change through the default notification center. The two halves are
 * independent: the life cycle relies on being driven from one thread, while the task table is
 * guarded by tasksMutex_.
 */
#include "Platform/Foundation/Application.h"

#include "Platform/Foundation/NotificationCenter.h"

namespace foundation {

const char* const ApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const ApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const ApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const ApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const ApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
const char* const ApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";

void Application::resignActive() {
    if (terminated_ || state_ != ApplicationState::Active) return;
    post(ApplicationWillResignActiveNotification);
    state_ = ApplicationState::Inactive;
}

void Application::enterBackground() {
    if (terminated_) return;
    if (state_ == ApplicationState::Active) resignActive();
    // Passes right after the resignation above or from an earlier Inactive state; a call while
    // already in the background stops here.
    if (state_ != ApplicationState::Inactive) return;
    state_ = ApplicationState::Background;
    post(ApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
    if (terminated_ || state_ != ApplicationState::Background) return;
    post(ApplicationWillEnterForegroundNotification);
    state_ = ApplicationState::Inactive;
}

void Application::becomeActive() {
    if (terminated_ || state_ != ApplicationState::Inactive) return;
    state_ = ApplicationState::Active;
    post(ApplicationDidBecomeActiveNotification);
}

void Application::terminate() {
    if (terminated_) return;
    // Must come before terminated_ is set, because resignActive() does nothing once it is. From
    // Inactive or Background it has no effect.
    resignActive();
    // Set before posting, so an observer that calls terminate() again gets no second notification.
    terminated_ = true;
    post(ApplicationWillTerminateNotification);
}

void Application::receiveMemoryWarning() {
    if (terminated_) return;
    post(ApplicationDidReceiveMemoryWarningNotification);
}

BackgroundTaskIdentifier Application::beginBackgroundTask(std::string name, std::function<void()> expirationHandler) {
    MutexLock lock(tasksMutex_);
    // Counting up before use makes the first identifier 1, so 0 stays free for
    // BackgroundTaskInvalid. Rising identifiers also keep the map in the order begun.
    const BackgroundTaskIdentifier identifier = ++lastTaskIdentifier_;
    tasks_[identifier] = OpenTask{std::move(name), std::move(expirationHandler)};
    return identifier;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) {
    MutexLock lock(tasksMutex_);
    tasks_.erase(identifier);
}

std::vector<Application::BackgroundTask> Application::backgroundTasks() const {
    MutexLock lock(tasksMutex_);
    std::vector<BackgroundTask> open;
    for (const auto& [identifier, task] : tasks_) open.push_back({identifier, task.name});
    return open;
}

void Application::expireBackgroundTasks() {
    std::vector<std::function<void()>> handlers;
    {
        MutexLock lock(tasksMutex_);
        // Handlers are copied, so one still runs even if an earlier handler has ended its task.
        // Empty ones are skipped, since calling an empty std::function throws.
        for (const auto& [identifier, task] : tasks_)
            if (task.expirationHandler) handlers.push_back(task.expirationHandler);
    }
    // Outside the lock: a handler ends its task.
    for (const auto& handler : handlers) handler();
}

void Application::post(const char* name) { NotificationCenter::defaultCenter()->post(name, sharedSelf<Application>()); }

} // namespace foundation
