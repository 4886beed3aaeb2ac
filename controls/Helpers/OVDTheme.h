#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Color.h"

#include <memory>
#include <optional>

class OVDTheme;
using OVDThemePtr = std::shared_ptr<OVDTheme>;

// The kit's colour set, read by the controls when they are built. So far
// only the accent colour that placemark badges use.
class OVDTheme : public foundation::Object {
public:
    OVDTheme();

    // The process-wide theme, made on first use (from any thread).
    static OVDThemePtr sharedTheme();

    // The accent colour: red 0.18, green 0.48, blue 0.74 (single-precision
    // values) unless set; may be set to none.
    const std::optional<graphics::Color>& primaryColor() const { return primaryColor_; }
    void setPrimaryColor(std::optional<graphics::Color> color) { primaryColor_ = color; }

private:
    std::optional<graphics::Color> primaryColor_;
};
