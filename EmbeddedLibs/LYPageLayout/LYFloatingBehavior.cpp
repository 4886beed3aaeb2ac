/*
 * Splits the placement between the passes: x is worked out in the full pass, y in each scroll
 * pass. A changed edge or offset therefore shows vertically at the next scroll pass, but
 * horizontally only after a full one.
 */
#include "EmbeddedLibs/LYPageLayout/LYFloatingBehavior.h"

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewContext.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutAttributes.h"
#include "Platform/UI/Lists/CollectionView.h"

namespace {

// Above fixed sections.
constexpr long kFloatingZIndex = 10001;

} // namespace

std::shared_ptr<LYCollectionViewLayoutAttributes>
LYFloatingBehavior::getAttributesForSection(int section, LYCollectionViewContext& context) {
    const graphics::Size size = measuredSize(section, context);
    double x = 0;
    // Left wins when both edges are set, and x stays 0 when neither is. On the right, a view width
    // of 320, an offset of 16 and a cell width of 50 give 254.
    if (rectEdge_ & ui::RectEdgeLeft) {
        x = floatingOffset_.x;
    } else if (rectEdge_ & ui::RectEdgeRight) {
        x = context.collectionView()->frame().size.width - floatingOffset_.x - size.width;
    }
    auto attributes = newAttributes(section);
    attributes->setFrame({{x, 0}, size});
    attributes->setZIndex(kFloatingZIndex);
    return attributes;
}

void LYFloatingBehavior::updateAttributes(LYCollectionViewLayoutAttributes& attributes, int /*section*/,
                                          LYCollectionViewContext& context) {
    const ui::CollectionView& view = *context.collectionView();
    if (rectEdge_ & ui::RectEdgeTop) {
        moveTo(attributes, visibleTop(view) + floatingOffset_.y);
    } else if (rectEdge_ & ui::RectEdgeBottom) {
        // With a content offset of 100, a view height of 800, a bottom inset of 34, a floating
        // offset of 16 and a cell height of 50, y is 800.
        moveTo(attributes, view.contentOffset().y + view.frame().size.height - view.adjustedContentInset().bottom -
                               floatingOffset_.y - attributes.frame().size.height);
    }
}
