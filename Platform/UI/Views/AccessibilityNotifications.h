#pragma once

#include "Platform/Foundation/Installable.h"

#include <memory>
#include <vector>

namespace ui {

class View;

// What the app tells the screen reader (the platform's accessibility
// notifications). The installed instance keeps every post, in order, for
// the host's screen-reader bridge; a test starts empty with
// AccessibilityNotifications::Scope. Main thread only.
class AccessibilityNotifications : public foundation::Installable<AccessibilityNotifications> {
public:
    enum class Kind {
        // A new screen is up; the element, when given, takes the focus.
        ScreenChanged,
    };
    struct Post {
        Kind kind = Kind::ScreenChanged;
        // The element named with the post; empty when none was.
        std::weak_ptr<View> element;
    };

    AccessibilityNotifications() = default;

    static void post(Kind kind, const std::shared_ptr<View>& element);

    const std::vector<Post>& posts() const { return posts_; }

private:
    std::vector<Post> posts_;
};

} // namespace ui
