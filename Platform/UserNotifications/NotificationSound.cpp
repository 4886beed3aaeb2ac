/*
 * Holds a sound's name and hands out the shared default.
 */
#include "Platform/UserNotifications/NotificationSound.h"

namespace usernotifications {

NotificationSound::NotificationSound(std::string name) : name_(std::move(name)) {}

std::shared_ptr<NotificationSound> NotificationSound::defaultSound() {
    // Made on the first call; later calls return the same pointer.
    static const auto sound = std::make_shared<NotificationSound>("default");
    return sound;
}

std::string NotificationSound::description() const { return "<NotificationSound " + name_ + ">"; }

} // namespace usernotifications
