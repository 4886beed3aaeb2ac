#pragma once

#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace foundation {

enum class ApplicationState { Active, Inactive, Background };

// The orientation of the user interface, in the platform's numbering.
enum class InterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
};

// Names a background task; 0 (BackgroundTaskInvalid) names none.
using BackgroundTaskIdentifier = std::uint64_t;
inline constexpr BackgroundTaskIdentifier BackgroundTaskInvalid = 0;

// Posted on the default notification center, with the application as sender.
extern const char* const ApplicationWillResignActiveNotification;    // "UIApplicationWillResignActiveNotification"
extern const char* const ApplicationDidEnterBackgroundNotification;  // "UIApplicationDidEnterBackgroundNotification"
extern const char* const ApplicationWillEnterForegroundNotification; // "UIApplicationWillEnterForegroundNotification"
extern const char* const ApplicationDidBecomeActiveNotification;     // "UIApplicationDidBecomeActiveNotification"
extern const char* const ApplicationWillTerminateNotification;       // "UIApplicationWillTerminateNotification"
extern const char* const
    ApplicationDidReceiveMemoryWarningNotification; // "UIApplicationDidReceiveMemoryWarningNotification"

// The host application's life cycle as the kit sees it. The host drives it
// from one thread (the main thread), and each call posts its notifications
// synchronously on that thread. A "will" notification is posted before the
// state changes, a "did" notification after. A call that does not apply in
// the current state, or any after terminate(), does nothing.
//
// One application is installed for the process (shared(): a fresh, active
// one until a host installs another); a test installs its own with
// Application::Scope.
class Application : public Object, public Installable<Application> {
public:
    // Starts active. Create with std::make_shared: it posts itself as sender.
    Application() = default;

    // Any thread may ask.
    ApplicationState applicationState() const { return state_; }
    // The status bar's orientation, which the host sets as its interface
    // turns; portrait until then. Any thread may ask.
    InterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
    void setStatusBarOrientation(InterfaceOrientation orientation) { statusBarOrientation_ = orientation; }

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

    // Background tasks: work the host asks to finish while in the
    // background. A task stays open until it is ended; ending a task that is
    // not open does nothing. Any thread may call these.
    struct BackgroundTask {
        BackgroundTaskIdentifier identifier;
        std::string name;
    };
    BackgroundTaskIdentifier beginBackgroundTask(std::string name, std::function<void()> expirationHandler);
    void endBackgroundTask(BackgroundTaskIdentifier identifier);
    // The open tasks, in the order begun.
    std::vector<BackgroundTask> backgroundTasks() const;
    // The system's background time runs out: the expiration handler of each
    // open task runs, on the calling thread; the tasks stay open until ended.
    void expireBackgroundTasks();

private:
    void post(const char* name);

    struct OpenTask {
        std::string name;
        std::function<void()> expirationHandler;
    };

    std::atomic<ApplicationState> state_{ApplicationState::Active};
    std::atomic<InterfaceOrientation> statusBarOrientation_{InterfaceOrientation::Portrait};
    bool terminated_ = false;
    mutable Mutex tasksMutex_;
    BackgroundTaskIdentifier lastTaskIdentifier_ GUARDED_BY(tasksMutex_) = BackgroundTaskInvalid;
    std::map<BackgroundTaskIdentifier, OpenTask> tasks_ GUARDED_BY(tasksMutex_);
};

} // namespace foundation
