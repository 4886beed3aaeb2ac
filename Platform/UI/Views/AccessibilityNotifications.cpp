/*
 * Appends each post to the installed instance's list, after asserting that it runs on the main
 * thread.
 */
#include "Platform/UI/Views/AccessibilityNotifications.h"

#include "Platform/Foundation/MainThread.h"

namespace ui {

void AccessibilityNotifications::post(Kind kind, const std::shared_ptr<View>& element) {
    foundation::assertMainThread();
    shared()->posts_.push_back({kind, element});
}

} // namespace ui
