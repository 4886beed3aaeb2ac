#pragma once

#include "Classes/Annotations/OVAnnotationView.h"

#include <string>

namespace desktop {

// The desktop host's marker of an annotation the kit draws no marker for (a
// plain point such as the parcel lockers): a rounded amber square with a
// white edge and a white parcel, unlike the kit's round markers and the
// user's blue dot.
class DesktopPinView : public OVAnnotationView {
public:
    static constexpr double Side = 26;

    DesktopPinView(OVAnnotationPtr annotation, std::string reuseIdentifier);
    graphics::Size sizeThatFits(graphics::Size size) const override;
};

} // namespace desktop
