#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Layers/Transform3D.h"

#include <variant>
#include <vector>

namespace ui {

// The value of a layer property read or written by key path, as animations
// interpolate it. std::monostate is "none": a layer with no background
// colour, no shadow path or no contents answers it for that key, and setting
// it clears the property. Numbers are doubles whatever the property's own
// precision; booleans ("hidden", "masksToBounds") are discrete.
using AnimatableValue = std::variant<std::monostate, bool, double, graphics::Point, graphics::Size, graphics::Rect,
                                     Transform3D, graphics::Color, graphics::Path, graphics::ImagePtr,
                                     std::vector<double>, std::vector<graphics::Color>>;

} // namespace ui
