#pragma once

#include "Platform/Graphics/Color.h"

#include <memory>
#include <optional>

// Anything that can give the kit its colours. Adopters are foundation::Object
// subclasses and also offer a static sharedTheme() answering their shared
// instance. Other theme sources may add a constructor from a JSON
// dictionary; OVDTheme has none.
class OVDThemeSource {
public:
    virtual ~OVDThemeSource() = default;

    // The accent colour; none when the source has none.
    virtual std::optional<graphics::Color> primaryColor() const = 0;
    // The colour of filled buttons, control titles and list headers.
    virtual std::optional<graphics::Color> secondaryColor() const = 0;
    virtual std::optional<graphics::Color> backgroundColor() const = 0;

    // Takes the colours of `source`; sources that keep fixed colours ignore it.
    virtual void applyTheme(const OVDThemeSource& /*source*/) {}

protected:
    OVDThemeSource() = default;
    OVDThemeSource(const OVDThemeSource&) = default;
    OVDThemeSource& operator=(const OVDThemeSource&) = default;
};

using OVDThemeSourcePtr = std::shared_ptr<OVDThemeSource>;
