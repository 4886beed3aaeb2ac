#pragma once

#include "Platform/Graphics/EdgeInsets.h"

namespace ui {
class ScrollView;
} // namespace ui

// The share of a scroll view's scrollIndicatorInsets that the page layout
// contributed; zero until it contributes.
graphics::EdgeInsets LYScrollIndicatorInsets(const ui::ScrollView& scrollView);
// Replaces the layout's share: each edge of scrollIndicatorInsets becomes
// current − stored + `insets`, so insets that other code set survive and
// setting the same value again changes nothing.
void setLYScrollIndicatorInsets(ui::ScrollView& scrollView, const graphics::EdgeInsets& insets);
