#include "controls/Helpers/OVDTheme.h"

OVDTheme::OVDTheme()
    : primaryColor_(graphics::Color::rgba(static_cast<double>(0.18f), static_cast<double>(0.48f),
                                          static_cast<double>(0.74f), 1.0)) {}

OVDThemePtr OVDTheme::sharedTheme() {
    static const OVDThemePtr* theme = new OVDThemePtr(std::make_shared<OVDTheme>());
    return *theme;
}
