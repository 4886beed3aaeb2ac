/*
 * Empties a stack view, taking its arranged subviews out of the view hierarchy too.
 */
#include "controls/Categories/StackViewConvenience.h"

void removeAllArrangedSubviews(ui::StackView& stackView) {
    // A copy: removing changes the list.
    const std::vector<ui::ViewPtr> arranged = stackView.arrangedSubviews();
    for (const auto& view : arranged) {
        // Leaving the arrangement alone would keep the view as a subview.
        stackView.removeArrangedSubview(view);
        view->removeFromSuperview();
    }
}
