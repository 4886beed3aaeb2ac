#pragma once

// One-colour silhouettes of images on a padded canvas (the image category
// "OVDColorSize").

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

#include <optional>

// A new image at the main screen's scale, as tall as the receiver and as
// wide as the larger of its width and `width` (points), with the receiver
// at the left edge: every pixel of the receiver takes `color` (opaque black
// when none), its alpha multiplied by the receiver's; the rest is
// transparent. nullptr for an empty image.
graphics::ImagePtr ovd_imageWithWidthPadding(const graphics::Image& image, double width,
                                             const std::optional<graphics::Color>& color);
