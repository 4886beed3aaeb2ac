#pragma once

#include "Platform/Foundation/Object.h"

#include <atomic>
#include <memory>

namespace foundation {

enum class ApplicationState { Active, Inactive, Background };

// Posted on the default notification center, with the application as sender.
extern const char* const ApplicationWillResignActiveNotification;        // "UIApplicationWillResignActiveNotification"
extern const char* const ApplicationDidEnterBackgroundNotification;      // "UIApplicationDidEnterBackgroundNotification"
extern const char* const ApplicationWillEnterForegroundNotification;     // "UIApplicationWillEnterForegroundNotification"
extern const char* const ApplicationDidBecomeActiveNotification;         // "UIApplicationDidBecomeActiveNotification"
extern const char* const ApplicationWillTerminateNotification;           // "UIApplicationWillTerminateNotification"
extern const char* const ApplicationDidReceiveMemoryWarningNotification; // "UIApplicationDidReceiveMemoryWarningNotification"

// The host application's life cycle as the kit sees it. The host drives it
// from one thread (the main thread), and each call posts its notifications
// synchronously on that thread. A "will" notification is posted before the
// state changes, a "did" notification after. A call that does not apply in
// the current state, or any after terminate(), does nothing.
class Application : public Object {
public:
    static std::shared_ptr<Application> shared();

    // Starts active. Create with std::make_shared: it posts itself as sender.
    Application() = default;

    // Any thread may ask.
    ApplicationState applicationState() const { return state_; }

    // Active -> Inactive.
    void resignActive();
    // Inactive -> Background; from Active it resigns first.
    void enterBackground();
    // Background -> Inactive.
    void enterForeground();
    // Inactive -> Active.
    void becomeActive();
    // Posts the will-terminate notification once; an active application
    // resigns first.
    void terminate();
    // Posts the memory warning in any state.
    void receiveMemoryWarning();

private:
    void post(const char* name);

    std::atomic<ApplicationState> state_{ApplicationState::Active};
    bool terminated_ = false;
};

} // namespace foundation
