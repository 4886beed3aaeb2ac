/*
 * Resolves a view's layout direction, mirrors its sublayers and passes the flip calls of images on
 * to the image. The mirroring does not look at the direction itself and a second run undoes the
 * first.
 */
#include "controls/Categories/ViewRightToLeft.h"

#include "controls/Categories/ViewSafeAreaInsets.h"

bool OVIsRightToLeft(const ui::View& view) {
    return ui::View::userInterfaceLayoutDirectionForSemanticContentAttribute(view.semanticContentAttribute()) ==
           ui::UserInterfaceLayoutDirection::RightToLeft;
}

void OVFlipSubviewsRightToLeft(ui::View& view) {
    const double width = safeBounds(view).size.width;
    // A copy: moving a sublayer must not disturb the walk.
    const std::vector<ui::LayerPtr> sublayers = view.layer()->sublayers();
    for (const auto& sublayer : sublayers) {
        graphics::Rect frame = sublayer->frame();
        // With a width of 320, a frame at x 10 and 50 wide moves to 260; mirrored again, it is
        // back at 10.
        frame.origin.x = width - frame.origin.x - frame.size.width;
        sublayer->setFrame(frame);
    }
}

bool OVFlipsForRightToLeftLayoutDirection(const graphics::Image& image) {
    return image.flipsForRightToLeftLayoutDirection();
}

graphics::ImagePtr OVImageFlippedForRightToLeftLayoutDirection(const graphics::Image& image) {
    return image.imageFlippedForRightToLeftLayoutDirection();
}

void UIViewRightToLeftCategoriesInclude() {}
