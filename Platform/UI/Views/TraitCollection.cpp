/*
 * Turns a trait collection into readable text for its description.
 */
#include "Platform/UI/Views/TraitCollection.h"

#include "Platform/Graphics/Point.h"

namespace ui {

namespace {

const char* name(UserInterfaceSizeClass sizeClass) {
    switch (sizeClass) {
    case UserInterfaceSizeClass::Compact: return "Compact";
    case UserInterfaceSizeClass::Regular: return "Regular";
    case UserInterfaceSizeClass::Unspecified: break;
    }
    // Reached for Unspecified and for values outside the enumeration, so the caller is never given
    // a null string.
    return "Unspecified";
}

} // namespace

std::string TraitCollection::description() const {
    return std::string("<horizontal: ") + name(horizontalSizeClass) + ", vertical: " + name(verticalSizeClass) +
           ", scale: " + graphics::formatCoordinate(displayScale) + ">";
}

} // namespace ui
