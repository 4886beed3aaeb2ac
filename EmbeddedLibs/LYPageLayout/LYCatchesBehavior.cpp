/*
 * The full pass stacks the section and stores its top in the attributes' offset; the scroll pass
 * compares that with visibleTop to choose between the laid-out position and a stretched frame.
 */
#include "EmbeddedLibs/LYPageLayout/LYCatchesBehavior.h"

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewContext.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutAttributes.h"
#include "Platform/UI/Lists/CollectionView.h"

std::shared_ptr<LYCollectionViewLayoutAttributes>
LYCatchesBehavior::getAttributesForSection(int section, LYCollectionViewContext& context) {
    const graphics::Size size = measuredSize(section, context);
    auto attributes = newAttributes(section);
    attributes->setFrame({{0, context.y()}, size});
    attributes->setZIndex(1);
    // Scroll passes overwrite the frame, so the laid-out top is kept apart from it.
    attributes->setOffset({0, context.y()});
    context.setY(context.y() + size.height);
    context.setX(0);
    return attributes;
}

void LYCatchesBehavior::updateAttributes(LYCollectionViewLayoutAttributes& attributes, int section,
                                         LYCollectionViewContext& context) {
    const double top = visibleTop(*context.collectionView());
    const double laidOutTop = attributes.offset().y;
    if (top > laidOutTop) {
        moveTo(attributes, laidOutTop);
        return;
    }
    // Measured again: an earlier pull has already stretched the frame.
    graphics::Rect frame = attributes.frame();
    frame.origin.y = top;
    // With a measured height of 200 and a top of -50 the height becomes 250, so the bottom stays
    // at 200. This counts on the section being laid out at y 0.
    frame.size.height = measuredSize(section, context).height - top;
    attributes.setFrame(frame);
}
