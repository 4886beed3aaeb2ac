/*
 * Shrinks a view's bounds by its safe-area insets: width 100 with left 10 and right 20 leaves 70.
 */
#include "EmbeddedLibs/LYPageLayout/LYSafeBounds.h"

graphics::Rect lySafeBounds(const ui::View& view) {
    const graphics::Rect bounds = view.bounds();
    const graphics::EdgeInsets insets = view.safeAreaInsets();
    return {bounds.origin.x + insets.left, bounds.origin.y + insets.top,
            bounds.size.width - (insets.left + insets.right), bounds.size.height - (insets.top + insets.bottom)};
}
