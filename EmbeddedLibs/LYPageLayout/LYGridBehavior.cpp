/*
 * Builds rows from consecutive sections using only the context: its cursor and the previous
 * behaviour. Each cell takes back the bottom inset its predecessor added, then joins that row or
 * starts another.
 */
#include "EmbeddedLibs/LYPageLayout/LYGridBehavior.h"

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewContext.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutAttributes.h"
#include "Platform/UI/Lists/CollectionView.h"

std::shared_ptr<LYCollectionViewLayoutAttributes>
LYGridBehavior::getAttributesForSection(int section, LYCollectionViewContext& context) {
    const graphics::Size size = measuredSize(section, context);
    double x = context.x();
    double y = context.y();
    // Only the type is compared, so neighbouring sections with different grid behaviour objects
    // still form one grid.
    if (!dynamic_cast<const LYGridBehavior*>(context.previousBehavior().get())) {
        // The first cell of a grid.
        y += insets_.top;
        x += insets_.left;
    } else {
        // The previous cell left the cursor below its bottom inset and
        // right of its spacing.
        y -= insets_.bottom;
        const double rowEnd = context.collectionView()->frame().size.width - insets_.right;
        // With a width of 320, side insets and spacing of 10 and cells 145 wide, the second cell
        // ends at 310 and fits exactly; the third would start at 320 and wraps.
        if (x + size.width <= rowEnd) {
            y -= size.height;
        } else {
            y += lineSpacing_;
            x = insets_.left;
        }
    }
    auto attributes = newAttributes(section);
    attributes->setFrame({{x, y}, size});
    context.setY(y + size.height + insets_.bottom);
    context.setX(x + size.width + interitemSpacing_);
    return attributes;
}

void LYGridBehavior::updateAttributes(LYCollectionViewLayoutAttributes& /*attributes*/, int /*section*/,
                                      LYCollectionViewContext& /*context*/) {}
