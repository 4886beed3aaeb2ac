#pragma once

#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Views/View.h"

// The view's bounds inset by its safe-area insets: where the page
// framework's cells place their content.
graphics::Rect lySafeBounds(const ui::View& view);
