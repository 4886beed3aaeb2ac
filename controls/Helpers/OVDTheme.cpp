/*
 * Sets the default colours and copies a source's colours through the setters, so later changes to
 * the source do not reach the theme.
 */
#include "controls/Helpers/OVDTheme.h"

namespace {

// Keeps single-precision rounding: 0.18f widens to about 0.18000000715, which differs from the
// double 0.18.
constexpr double single(float value) { return static_cast<double>(value); }

} // namespace

OVDTheme::OVDTheme()
    : primaryColor_(graphics::Color::rgba(single(0.18f), single(0.48f), single(0.74f), 1.0)),
      secondaryColor_(graphics::Color::black()), backgroundColor_(graphics::Color::white()) {}

void OVDTheme::applyTheme(const OVDThemeSource& source) {
    setPrimaryColor(source.primaryColor());
    setSecondaryColor(source.secondaryColor());
    setBackgroundColor(source.backgroundColor());
}

graphics::Color OVDTheme::directionsGray() {
    return graphics::Color::rgba(single(0.18f), single(0.18f), single(0.18f), 1.0);
}

graphics::Color OVDTheme::directionsOverviewLightGray() { return graphics::Color::rgba(0.894, 0.906, 0.922, 1.0); }
