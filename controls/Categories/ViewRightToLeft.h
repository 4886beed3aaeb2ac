#pragma once

// Right-to-left layout helpers of views and images (the view and image
// categories "RightToLeft").

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Views/View.h"

// Whether the view's semantic content attribute resolves to the
// right-to-left layout direction (an unspecified attribute follows the
// application's direction).
bool OVIsRightToLeft(const ui::View& view);
// Mirrors every direct sublayer of the view's layer horizontally inside the
// width W of the view's safe bounds: a frame's x becomes W − x − width; its
// y and size stay.
void OVFlipSubviewsRightToLeft(ui::View& view);

// The image's own right-to-left flip flag.
bool OVFlipsForRightToLeftLayoutDirection(const graphics::Image& image);
// The image marked to be mirrored in right-to-left layouts.
graphics::ImagePtr OVImageFlippedForRightToLeftLayoutDirection(const graphics::Image& image);

// Does nothing; a host that links the kit statically references it so that
// the linker keeps this file.
void UIViewRightToLeftCategoriesInclude();
