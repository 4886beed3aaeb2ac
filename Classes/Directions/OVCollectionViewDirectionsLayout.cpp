/*
 * Computes the frames, fades and band height of a horizontal strip of cards in two stages. The
 * slow stage, setup, asks the delegate for each height and lays out cards, separators and band; it
 * runs only while valid_ is false. The fast stage, updateAttributes, runs on every prepareLayout
 * and edits those same attribute objects in place from the scroll offset. Every bounds change
 * invalidates the layout, so scrolling repeats the fast stage alone.
 */
#include "Classes/Directions/OVCollectionViewDirectionsLayout.h"

#include "Classes/Directions/OVCollectionViewDirectionsLayoutDelegate.h"
#include "Classes/Directions/OVDirectionsBackgroundView.h"
#include "Classes/Directions/OVDirectionsSeparatorView.h"
#include "Platform/UI/Lists/CollectionView.h"
#include "controls/Categories/ViewRightToLeft.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Null when the delegate is gone or is of another type; the cards then get height 0 and nobody
// hears of band heights.
std::shared_ptr<OVCollectionViewDirectionsLayoutDelegate> layoutDelegateOf(const ui::CollectionView& collectionView) {
    return std::dynamic_pointer_cast<OVCollectionViewDirectionsLayoutDelegate>(collectionView.delegate().lock());
}

// The same rectangle with another height.
void setHeight(ui::CollectionViewLayoutAttributes& attributes, double height) {
    graphics::Rect frame = attributes.frame();
    frame.size.height = height;
    attributes.setFrame(frame);
}

} // namespace

OVCollectionViewDirectionsLayout::OVCollectionViewDirectionsLayout() {
    registerClass<OVDirectionsBackgroundView>(BackgroundKind);
    registerClass<OVDirectionsSeparatorView>(SeparatorKind);
}

bool OVCollectionViewDirectionsLayout::isRightToLeft() const {
    const auto collectionView = this->collectionView();
    return collectionView && OVIsRightToLeft(*collectionView);
}

// The size compared is the frame's, which scrolling leaves alone, so only a real resize forces a
// rebuild. The update must follow setup, which leaves separators and band at height 0.
void OVCollectionViewDirectionsLayout::prepareLayout() {
    ui::CollectionViewLayout::prepareLayout();
    const auto collectionView = this->collectionView();
    if (collectionView && collectionView->frame().size != sizeAtSetup_) valid_ = false;
    if (!valid_) setup();
    updateAttributes();
}

void OVCollectionViewDirectionsLayout::setup() {
    const auto collectionView = this->collectionView();
    if (!collectionView) return;
    const graphics::Size size = collectionView->frame().size;
    const auto delegate = layoutDelegateOf(*collectionView);
    const int count = collectionView->numberOfItemsInSection(0);
    const double left = itemInsets_.left;
    const double right = itemInsets_.right;

    // The new lists stay local until complete, so a delegate that queries the layout while it is
    // asked for heights still sees the previous geometry.
    std::vector<ui::CollectionViewLayoutAttributesPtr> cards;
    std::vector<ui::CollectionViewLayoutAttributesPtr> separators;
    double x = 0;
    for (int item = 0; item < count; ++item) {
        const auto indexPath = ui::IndexPath::forItem(item, 0);
        const double height =
            delegate ? delegate->collectionViewLayoutHeightForItemAtIndexPath(*collectionView, *this, indexPath) : 0;
        auto card = ui::CollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(indexPath);
        // With width 300 and insets of 10, card 0 spans -10 to 310 and card 1 spans 290 to 610,
        // while their pages start at 0 and 300.
        card->setFrame({x - left, 0, itemWidth_ + left + right, height});
        cards.push_back(card);
        if (item + 1 < count) {
            auto separator =
                ui::CollectionViewLayoutAttributes::layoutAttributesForDecorationViewOfKind(SeparatorKind, indexPath);
            // Covers exactly the overlap: from the next card's left edge to this card's right
            // edge, 290 to 310 in the same example. The last card has no neighbour and so no
            // separator.
            separator->setFrame({x + itemWidth_ - left, 0, left + right, 0});
            separators.push_back(separator);
        }
        x += itemWidth_;
    }
    // Mirrors each frame within the total width x. With three cards of 300 and insets of 10, card
    // 0 moves from -10 to 900 + 10 - 320 = 590, and so covers the last page, 600 to 900.
    if (isRightToLeft()) {
        for (auto* list : {&cards, &separators}) {
            for (const auto& attributes : *list) {
                graphics::Rect frame = attributes->frame();
                frame.origin.x = x - frame.origin.x - frame.size.width;
                attributes->setFrame(frame);
            }
        }
    }
    separatorAttributes_ = std::move(separators);
    attributesArray_ = std::move(cards);
    // The width counts pages only, so the outer insets of the first and last card reach past the
    // content. The height is the one set by the owner, not taken from the cards.
    contentSize_ = {x, maxItemHeight_};
    sizeAtSetup_ = size;

    backgroundAttributes_ =
        ui::CollectionViewLayoutAttributes::layoutAttributesForDecorationViewOfKind(BackgroundKind, {0, 0});
    backgroundAttributes_->setFrame({-BandExtent, 0, contentSize_.width + 2 * BandExtent, 0});
    backgroundAttributes_->setZIndex(-1);
    valid_ = true;
}

void OVCollectionViewDirectionsLayout::updateAttributes() {
    const auto collectionView = this->collectionView();
    if (!collectionView) return;
    const auto count = static_cast<double>(attributesArray_.size());
    double page = collectionView->contentOffset().x / itemWidth_;
    // Offsets grow from the left while card 0 sits at the right end: with three cards, offset page
    // 2 becomes 3 - 2 - 1 = 0.
    if (isRightToLeft()) page = count - page - 1;

    constexpr double far = std::numeric_limits<double>::max();
    std::optional<std::size_t> nearest;
    std::optional<std::size_t> second;
    double nearestDistance = far;
    double secondDistance = far;
    for (std::size_t i = 0; i < attributesArray_.size(); ++i) {
        const double distance = std::abs(page - static_cast<double>(i));
        // A card is opaque on its own page and gone one full page away; at page 1.25 card 1 has
        // alpha 0.75 and card 2 has 0.25.
        attributesArray_[i]->setAlpha(std::max(0.0, 1 - distance));
        if (distance < nearestDistance) {
            // The former nearest card moves down to second. At page 1.25, card 0 leads first, card
            // 1 displaces it, then card 2 at distance 0.75 replaces card 0 as second.
            second = nearest;
            secondDistance = nearestDistance;
            nearest = i;
            nearestDistance = distance;
        } else if (distance < secondDistance) {
            second = i;
            secondDistance = distance;
        }
    }

    auto heightOf = [&](std::size_t i) { return attributesArray_[i]->frame().size.height; };
    double height = 0;
    // Between two cards the height is blended by distance: at page 0.25 with heights 100 and 200
    // it is 100 × 0.75 + 200 × 0.25 = 125. At or beyond either end the nearest card's height is
    // used whole, so an overscroll does not change the band. Without cards it is 0.
    if (nearest && second && page > 0 && page < count - 1) {
        height = heightOf(*nearest) * (1 - nearestDistance) + heightOf(*second) * nearestDistance;
    } else if (nearest) {
        height = heightOf(*nearest);
    }

    if (backgroundAttributes_) setHeight(*backgroundAttributes_, height);
    for (const auto& separator : separatorAttributes_) setHeight(*separator, height);

    // The new height is stored before the delegate is told, so bannerHeight() is current inside
    // the callback and a nested pass with the same height does not report it again.
    if (height != bannerHeight_ || std::isnan(height) || std::isnan(bannerHeight_)) {
        bannerHeight_ = height;
        if (const auto delegate = layoutDelegateOf(*collectionView))
            delegate->collectionViewLayoutBannerHeightDidChange(*collectionView, *this, height);
    }
}

std::vector<ui::CollectionViewLayoutAttributesPtr>
OVCollectionViewDirectionsLayout::layoutAttributesForElementsInRect(const graphics::Rect& rect) const {
    std::vector<ui::CollectionViewLayoutAttributesPtr> elements;
    for (const auto& card : attributesArray_)
        if (card->frame().intersects(rect)) elements.push_back(card);
    for (const auto& separator : separatorAttributes_)
        if (separator->frame().intersects(rect)) elements.push_back(separator);
    if (backgroundAttributes_) elements.push_back(backgroundAttributes_);
    return elements;
}

// An index outside the cards built so far gives null, which includes every index before the first
// setup.
ui::CollectionViewLayoutAttributesPtr
OVCollectionViewDirectionsLayout::layoutAttributesForItemAtIndexPath(const ui::IndexPath& indexPath) const {
    if (indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= attributesArray_.size()) return nullptr;
    return attributesArray_[static_cast<std::size_t>(indexPath.item())];
}

ui::CollectionViewLayoutAttributesPtr
OVCollectionViewDirectionsLayout::layoutAttributesForDecorationViewOfKind(const std::string&,
                                                                          const ui::IndexPath&) const {
    return backgroundAttributes_;
}

bool OVCollectionViewDirectionsLayout::shouldInvalidateLayoutForBoundsChange(const graphics::Rect&) const {
    return true;
}

// A plain scroll invalidation sets neither flag, so the geometry survives it; a reload or a
// changed item count makes the next prepareLayout ask for all heights again.
void OVCollectionViewDirectionsLayout::invalidateLayoutWithContext(
    const ui::CollectionViewLayoutInvalidationContext& context) {
    ui::CollectionViewLayout::invalidateLayoutWithContext(context);
    if (context.invalidateEverything() || context.invalidateDataSourceCounts()) valid_ = false;
}
