/*
 * Answers accessibility queries from flags in the shared instance and announces changes to them.
 * The setters differ just in the flag and notification name they hand to update, which does the
 * comparing, storing and posting.
 */
#include "Platform/UI/Views/AccessibilitySettings.h"

#include "Platform/Foundation/NotificationCenter.h"

namespace ui {

bool AccessibilitySettings::isReduceMotionEnabled() { return shared()->reduceMotion_; }
bool AccessibilitySettings::isReduceTransparencyEnabled() { return shared()->reduceTransparency_; }
bool AccessibilitySettings::isBoldTextEnabled() { return shared()->boldText_; }
bool AccessibilitySettings::isVoiceOverRunning() { return shared()->voiceOver_; }

void AccessibilitySettings::setReduceMotionEnabled(bool enabled) {
    update(&AccessibilitySettings::reduceMotion_, enabled, ReduceMotionStatusDidChangeNotification);
}

void AccessibilitySettings::setReduceTransparencyEnabled(bool enabled) {
    update(&AccessibilitySettings::reduceTransparency_, enabled, ReduceTransparencyStatusDidChangeNotification);
}

void AccessibilitySettings::setBoldTextEnabled(bool enabled) {
    update(&AccessibilitySettings::boldText_, enabled, BoldTextStatusDidChangeNotification);
}

void AccessibilitySettings::setVoiceOverRunning(bool running) {
    update(&AccessibilitySettings::voiceOver_, running, VoiceOverStatusDidChangeNotification);
}

// The member pointer selects which flag to change, so one body serves the four settings.
void AccessibilitySettings::update(bool AccessibilitySettings::*field, bool value, const char* name) {
    const auto settings = shared();
    // Setting the value already held posts nothing.
    if ((*settings).*field == value) return;
    (*settings).*field = value;
    // Posted after the flag is stored, so an observer that queries the setting gets the new value.
    // The notification carries just its name.
    foundation::NotificationCenter::defaultCenter()->post(name);
}

} // namespace ui
