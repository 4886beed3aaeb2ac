/*
 * Runs four accessibility switches through one table that pairs getter, setter and notification
 * name, recording what is posted meanwhile. Nested scopes then show that settings changed inside
 * one do not leak out of it.
 */
#include "Platform/UI/Views/AccessibilitySettings.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using ui::AccessibilitySettings;

namespace {

// One row of the table; a further switch is covered by adding a row.
struct Setting {
    std::string notification;
    std::function<bool()> get;
    std::function<void(bool)> set;
};

const std::vector<Setting> kSettings = {
    {"UIAccessibilityReduceMotionStatusDidChangeNotification", AccessibilitySettings::isReduceMotionEnabled,
     AccessibilitySettings::setReduceMotionEnabled},
    {"UIAccessibilityReduceTransparencyStatusDidChangeNotification", AccessibilitySettings::isReduceTransparencyEnabled,
     AccessibilitySettings::setReduceTransparencyEnabled},
    {"UIAccessibilityBoldTextStatusDidChangeNotification", AccessibilitySettings::isBoldTextEnabled,
     AccessibilitySettings::setBoldTextEnabled},
    {"UIAccessibilityVoiceOverStatusDidChangeNotification", AccessibilitySettings::isVoiceOverRunning,
     AccessibilitySettings::setVoiceOverRunning},
};

// The names of the notifications posted on the default center while it lives.
class PostedNames {
public:
    PostedNames() {
        token_ = center_->addObserver(std::string(), nullptr, nullptr,
                                      [this](const foundation::Notification& posted) { names.push_back(posted.name); });
    }
    // The callback captures `this`, so it must not outlive the list of names.
    ~PostedNames() { center_->removeObserver(token_); }

    std::vector<std::string> names;

private:
    std::shared_ptr<foundation::NotificationCenter> center_ = foundation::NotificationCenter::defaultCenter();
    foundation::ObserverToken token_;
};

} // namespace

TEST(AccessibilitySettingsTest, EachChangePostsItsNotification) {
    for (const auto& setting : kSettings) {
        // A new scope per row starts from the defaults. The recorder is declared after it and so
        // is destroyed first, before the scope ends.
        AccessibilitySettings::Scope scope;
        PostedNames posted;
        EXPECT_FALSE(setting.get()) << setting.notification;
        setting.set(true);
        EXPECT_TRUE(setting.get());
        // Setting the value it already has must post nothing.
        setting.set(true);
        setting.set(false);
        EXPECT_FALSE(setting.get());
        // Three calls but two changes, off to on and on to off, so the name appears twice.
        EXPECT_EQ(posted.names, (std::vector<std::string>{setting.notification, setting.notification}));
        // Guards against a setter that touches a neighbour's switch.
        for (const auto& other : kSettings) {
            if (&other != &setting) {
                EXPECT_FALSE(other.get()) << other.notification;
            }
        }
    }
}

TEST(AccessibilitySettingsTest, AScopeStartsFromTheDefaultsAndRestoresTheHostsSettings) {
    // Stands in for the host's own settings, which the inner scope must put back.
    AccessibilitySettings::Scope host;
    AccessibilitySettings::setReduceMotionEnabled(true);
    {
        AccessibilitySettings::Scope test;
        EXPECT_FALSE(AccessibilitySettings::isReduceMotionEnabled());
        AccessibilitySettings::setReduceTransparencyEnabled(true);
    }
    // The host's value returns, and the switch turned on inside is off again.
    EXPECT_TRUE(AccessibilitySettings::isReduceMotionEnabled());
    EXPECT_FALSE(AccessibilitySettings::isReduceTransparencyEnabled());
}
