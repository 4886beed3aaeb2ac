#pragma once

#include "Platform/Foundation/Object.h"

#include <memory>
#include <string>

namespace usernotifications {

// The sound played when a notification is presented.
class NotificationSound : public foundation::Object {
public:
    explicit NotificationSound(std::string name);

    // The system's default notification sound (one shared instance).
    static std::shared_ptr<NotificationSound> defaultSound();

    // "default" for the default sound.
    const std::string& name() const { return name_; }
    std::string description() const override;

private:
    std::string name_;
};

using NotificationSoundPtr = std::shared_ptr<NotificationSound>;

} // namespace usernotifications
