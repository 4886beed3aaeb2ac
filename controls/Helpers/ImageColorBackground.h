#pragma once

// Image helpers of the placemark badges (the image category
// "ColorBackground"). Both draw at the main screen's scale into a
// transparent bitmap.

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Rect.h"

// A solid rectangle of `color` with the frame's size; the receiver's own
// pixels are not used. nullptr for an empty frame.
graphics::ImagePtr setBackgroundImageByColor(const graphics::Image& image, const graphics::Color& color,
                                             const graphics::Rect& frame);

// The receiver clipped to a rounded rectangle over its integral bounds with
// corner radius `radius` (half the side turns a square into a disc).
graphics::ImagePtr makeRoundCornersWithRadius(const graphics::Image& image, double radius);
