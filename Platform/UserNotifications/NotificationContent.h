#pragma once

#include "Platform/Foundation/JSON.h"
#include "Platform/UserNotifications/NotificationSound.h"

#include <memory>
#include <string>

namespace usernotifications {

// What a notification shows and carries. An empty title shows none; no
// sound is silent; the user info (a JSON object, empty at first) is handed
// back to the application with the notification. A value: copies share the
// user info, which setUserInfo replaces rather than changes.
class NotificationContent {
public:
    NotificationContent();

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& body() const { return body_; }
    void setBody(std::string body) { body_ = std::move(body); }
    const NotificationSoundPtr& sound() const { return sound_; }
    void setSound(NotificationSoundPtr sound) { sound_ = std::move(sound); }
    const foundation::JSON& userInfo() const { return *userInfo_; }
    void setUserInfo(const foundation::JSON& userInfo);

private:
    std::string title_;
    std::string body_;
    NotificationSoundPtr sound_;
    std::shared_ptr<const foundation::JSON> userInfo_;
};

} // namespace usernotifications
