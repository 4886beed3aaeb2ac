#pragma once

// Recolouring and aspect-fit scaling of images (the image category
// "Tinting"), and the aspect-ratio arithmetic behind them.

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Size.h"

// An image of the receiver's size at the main screen's scale, filled with
// `color` wherever the receiver has alpha, at that alpha, and transparent
// elsewhere. It renders as AlwaysOriginal, so views never tint it again.
// nullptr for an empty image.
graphics::ImagePtr tintWithColor(const graphics::Image& image, const graphics::Color& color);

// The receiver drawn at the main screen's scale into
// CGSizeResized(its size, `size`, false): it keeps its aspect ratio and fits
// inside `size`. nullptr when that size is empty.
graphics::ImagePtr scaleToSize(const graphics::Image& image, graphics::Size size);

// `source` scaled to `target` keeping its aspect ratio: to fit inside it, or
// with `fill` to cover it. Equal sizes give `source`. With r and t the
// width-to-height ratios of source and target: fitting, r > t gives
// (target width, target width / r), else (target height × r, target
// height); filling, t > r gives (target width, target width / r), else
// (target height × r, target height).
graphics::Size CGSizeResized(graphics::Size source, graphics::Size target, bool fill);

// Does nothing; a host that links the kit statically references it so that
// the linker keeps this file.
void UIImageTintingCategoriesInclude();
