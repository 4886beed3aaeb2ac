/*
 * Stacks the section in the full pass; the scroll pass leaves the frame alone and sets only
 * visibility and alpha, from the distance between the section's top and visibleTop.
 */
#include "EmbeddedLibs/LYPageLayout/LYFadeBehavior.h"

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewContext.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutAttributes.h"
#include "Platform/UI/Lists/CollectionView.h"

namespace {

// How far the section moves while it fades out.
constexpr double kFadeWidth = 50;

} // namespace

std::shared_ptr<LYCollectionViewLayoutAttributes>
LYFadeBehavior::getAttributesForSection(int section, LYCollectionViewContext& context) {
    const graphics::Size size = measuredSize(section, context);
    auto attributes = newAttributes(section);
    attributes->setFrame({{0, context.y()}, size});
    context.setY(context.y() + size.height);
    context.setX(0);
    return attributes;
}

void LYFadeBehavior::updateAttributes(LYCollectionViewLayoutAttributes& attributes, int /*section*/,
                                      LYCollectionViewContext& context) {
    const ui::CollectionView& view = *context.collectionView();
    const graphics::EdgeInsets inset = view.adjustedContentInset();
    // Measured from the visible top, like top below. A height of 800 without insets and a
    // fadeDistance_ of 100 give 700: a top at 675 has alpha 0.5, and one at 640 is hidden.
    const double opaqueBelow = view.frame().size.height - inset.top - inset.bottom - fadeDistance_;
    const double top = attributes.frame().origin.y - visibleTop(view);
    if (top < opaqueBelow - kFadeWidth) {
        attributes.setHidden(true);
        return;
    }
    // Undoes an earlier pass's hiding, as the same attributes are reused when the section scrolls
    // back down.
    attributes.setHidden(false);
    attributes.setAlpha(top < opaqueBelow ? 1 - (opaqueBelow - top) / kFadeWidth : 1);
}
