#pragma once

// The safe area of a view as a rectangle (the view category "SafeAreaInsets").

#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Views/View.h"

// The view's bounds inset by its safe-area insets: x + left, y + top,
// width − (left + right), height − (top + bottom). The bounds themselves
// for a view without insets.
graphics::Rect safeBounds(const ui::View& view);

// Does nothing; a host that links the kit statically references it so that
// the linker keeps this file.
void UIViewSafeAreaInsetsCategoriesInclude();
