#pragma once

#include "Classes/Annotations/OVAnnotationView.h"

#include <string>

namespace desktop {

// The desktop host's marker of an annotation the kit draws no marker for (a
// plain point): a round pin in the kit's blue with a white ring and centre.
class DesktopPinView : public OVAnnotationView {
public:
    static constexpr double Diameter = 26;

    DesktopPinView(OVAnnotationPtr annotation, std::string reuseIdentifier);
    graphics::Size sizeThatFits(graphics::Size size) const override;
};

} // namespace desktop
