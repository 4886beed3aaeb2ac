#pragma once

#include <string>

namespace ui {

// The platform's size classes, in its numbering.
enum class UserInterfaceSizeClass { Unspecified = 0, Compact = 1, Regular = 2 };

// The environment a view is shown in: size classes and the display scale
// (0 = unspecified). A window takes it from the host; views inherit their
// window's.
struct TraitCollection {
    UserInterfaceSizeClass horizontalSizeClass = UserInterfaceSizeClass::Unspecified;
    UserInterfaceSizeClass verticalSizeClass = UserInterfaceSizeClass::Unspecified;
    double displayScale = 0;

    bool operator==(const TraitCollection&) const = default;

    // "<horizontal: Compact, vertical: Regular, scale: 2>"
    std::string description() const;
};

} // namespace ui
