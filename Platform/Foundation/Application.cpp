#include "Platform/Foundation/Application.h"

#include "Platform/Foundation/NotificationCenter.h"

namespace foundation {

const char* const ApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const ApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const ApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const ApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const ApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
const char* const ApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";

std::shared_ptr<Application> Application::shared() {
    static const auto application = std::make_shared<Application>();
    return application;
}

void Application::resignActive() {
    if (terminated_ || state_ != ApplicationState::Active) return;
    post(ApplicationWillResignActiveNotification);
    state_ = ApplicationState::Inactive;
}

void Application::enterBackground() {
    if (terminated_) return;
    if (state_ == ApplicationState::Active) resignActive();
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
    resignActive();
    terminated_ = true;
    post(ApplicationWillTerminateNotification);
}

void Application::receiveMemoryWarning() {
    if (terminated_) return;
    post(ApplicationDidReceiveMemoryWarningNotification);
}

void Application::post(const char* name) {
    NotificationCenter::defaultCenter()->post(name, sharedSelf<Application>());
}

} // namespace foundation
