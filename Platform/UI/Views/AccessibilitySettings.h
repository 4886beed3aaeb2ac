#pragma once

#include "Platform/Foundation/Installable.h"

namespace ui {

// The accessibility settings of the host, as the platform exposes them.
// Reading is static; a host (or a test) changes a setting with its setter,
// which posts the platform's status notification on
// foundation::NotificationCenter::defaultCenter() when the value changes.
// A test starts from the defaults (all off) with AccessibilitySettings::Scope.
class AccessibilitySettings : public foundation::Installable<AccessibilitySettings> {
public:
    static constexpr const char* ReduceMotionStatusDidChangeNotification =
        "UIAccessibilityReduceMotionStatusDidChangeNotification";
    static constexpr const char* ReduceTransparencyStatusDidChangeNotification =
        "UIAccessibilityReduceTransparencyStatusDidChangeNotification";
    static constexpr const char* BoldTextStatusDidChangeNotification =
        "UIAccessibilityBoldTextStatusDidChangeNotification";
    static constexpr const char* VoiceOverStatusDidChangeNotification =
        "UIAccessibilityVoiceOverStatusDidChangeNotification";

    AccessibilitySettings() = default;

    static bool isReduceMotionEnabled();
    static void setReduceMotionEnabled(bool enabled);
    static bool isReduceTransparencyEnabled();
    static void setReduceTransparencyEnabled(bool enabled);
    static bool isBoldTextEnabled();
    static void setBoldTextEnabled(bool enabled);
    static bool isVoiceOverRunning();
    static void setVoiceOverRunning(bool running);

private:
    // Stores `value` in the shared settings' `field`; posts `name` when it changed.
    static void update(bool AccessibilitySettings::*field, bool value, const char* name);

    bool reduceMotion_ = false;
    bool reduceTransparency_ = false;
    bool boldText_ = false;
    bool voiceOver_ = false;
};

} // namespace ui
