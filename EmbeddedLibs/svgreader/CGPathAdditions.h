#pragma once

// Path helpers of the SVG reader.

#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Rect.h"

// Adds a rectangle with quarter-circle corners of `radius`, starting at the
// top edge and running clockwise on screen. The radius is held to half the
// shorter side, so a large one gives a stadium or a circle, never a path
// that crosses itself; a radius of 0 or less gives the plain rectangle.
void OV_CGPathAddRoundedRectPreiOS7(graphics::Path& path, double radius, const graphics::Rect& rect);

// A copy of `path` with every point moved by (-dx, -dy). When dx or dy is
// not finite, every element is left out and the copy is empty; such a path
// logs "SVG contains invalid data" once.
graphics::Path OV_CGPathCreateByOffsettingPath(const graphics::Path& path, double dx, double dy);
