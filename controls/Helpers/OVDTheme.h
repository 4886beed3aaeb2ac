#pragma once

#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Color.h"
#include "controls/Helpers/OVDThemeSource.h"

#include <memory>
#include <optional>

class OVDTheme;
using OVDThemePtr = std::shared_ptr<OVDTheme>;

// The kit's colour set. Views read it when they are built, so a change
// reaches only views built afterwards; nothing is told of it. Main thread
// only, apart from sharedTheme().
//
// One theme is installed for the process (a default one until a host
// installs another); a test installs a fresh one with OVDTheme::Scope.
class OVDTheme : public foundation::Object, public OVDThemeSource, public foundation::Installable<OVDTheme> {
public:
    // The default colours: primary red 0.18, green 0.48, blue 0.74 (taken
    // from single-precision values), secondary black, background white.
    OVDTheme();

    // The installed theme, made on first use (from any thread).
    static OVDThemePtr sharedTheme() { return shared(); }

    std::optional<graphics::Color> primaryColor() const override { return primaryColor_; }
    void setPrimaryColor(std::optional<graphics::Color> color) { primaryColor_ = color; }
    std::optional<graphics::Color> secondaryColor() const override { return secondaryColor_; }
    void setSecondaryColor(std::optional<graphics::Color> color) { secondaryColor_ = color; }
    std::optional<graphics::Color> backgroundColor() const override { return backgroundColor_; }
    void setBackgroundColor(std::optional<graphics::Color> color) { backgroundColor_ = color; }

    // Takes the source's primary, secondary and background colours, in this
    // order, as they are: a source without a colour leaves this theme without it.
    void applyTheme(const OVDThemeSource& source) override;

    // Fixed greys of the directions screens, whatever the theme says.
    // Red, green and blue 0.18 (a single-precision value).
    static graphics::Color directionsGray();
    // Red 0.894, green 0.906, blue 0.922.
    static graphics::Color directionsOverviewLightGray();

private:
    std::optional<graphics::Color> primaryColor_;
    std::optional<graphics::Color> secondaryColor_;
    std::optional<graphics::Color> backgroundColor_;
};
