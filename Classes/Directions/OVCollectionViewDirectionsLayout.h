#pragma once

#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Lists/CollectionViewLayout.h"

#include <memory>
#include <optional>
#include <vector>

// Places the step cards side by side, one page (itemWidth) apart, each
// reaching over its neighbours by the left and right item insets, with a
// separator where two cards overlap and a band behind them all. While the
// strip scrolls, each card fades with its distance from the page shown, and
// the band takes the height of the card in view, interpolated between two
// cards. In a right-to-left layout the first card is at the right end.
//
// The heights come from the collection view's delegate, which must be an
// OVCollectionViewDirectionsLayoutDelegate; it also hears of every new band
// height. The geometry is rebuilt when the collection view changes size or
// its data is reloaded; the fades and the band on every scroll step.
//
// Main thread only.
class OVCollectionViewDirectionsLayout : public ui::CollectionViewLayout {
public:
    static constexpr const char* BackgroundKind = "a";
    static constexpr const char* SeparatorKind = "b";
    // How far the band reaches beyond each end of the content.
    static constexpr double BandExtent = 1000;

    OVCollectionViewDirectionsLayout();

    double itemWidth() const { return itemWidth_; }
    void setItemWidth(double width) { itemWidth_ = width; }
    double maxItemHeight() const { return maxItemHeight_; }
    void setMaxItemHeight(double height) { maxItemHeight_ = height; }
    // Only left and right are used.
    graphics::EdgeInsets itemInsets() const { return itemInsets_; }
    void setItemInsets(const graphics::EdgeInsets& insets) { itemInsets_ = insets; }
    double bannerHeight() const { return bannerHeight_; }

    const std::vector<ui::CollectionViewLayoutAttributesPtr>& attributesArray() const { return attributesArray_; }
    const std::vector<ui::CollectionViewLayoutAttributesPtr>& separatorAttributes() const {
        return separatorAttributes_;
    }
    const ui::CollectionViewLayoutAttributesPtr& backgroundAttributes() const { return backgroundAttributes_; }
    graphics::Size contentSize() const { return contentSize_; }
    bool isValid() const { return valid_; }
    graphics::Size sizeAtSetup() const { return sizeAtSetup_; }

    void prepareLayout() override;
    graphics::Size collectionViewContentSize() const override { return contentSize_; }
    // The cards, then the separators, that meet the rectangle, then the band.
    std::vector<ui::CollectionViewLayoutAttributesPtr>
    layoutAttributesForElementsInRect(const graphics::Rect& rect) const override;
    ui::CollectionViewLayoutAttributesPtr
    layoutAttributesForItemAtIndexPath(const ui::IndexPath& indexPath) const override;
    // The band, whatever is asked for.
    ui::CollectionViewLayoutAttributesPtr
    layoutAttributesForDecorationViewOfKind(const std::string& kind, const ui::IndexPath& indexPath) const override;
    bool shouldInvalidateLayoutForBoundsChange(const graphics::Rect& newBounds) const override;
    void invalidateLayoutWithContext(const ui::CollectionViewLayoutInvalidationContext& context) override;

    // Builds the cards, separators and band from the data and the delegate.
    void setup();
    // The fades and the band height for the current scroll position.
    void updateAttributes();

private:
    bool isRightToLeft() const;

    double itemWidth_ = 0;
    double maxItemHeight_ = 0;
    graphics::EdgeInsets itemInsets_;
    double bannerHeight_ = 0;
    std::vector<ui::CollectionViewLayoutAttributesPtr> attributesArray_;
    std::vector<ui::CollectionViewLayoutAttributesPtr> separatorAttributes_;
    ui::CollectionViewLayoutAttributesPtr backgroundAttributes_;
    graphics::Size contentSize_;
    bool valid_ = false;
    graphics::Size sizeAtSetup_;
};

using OVCollectionViewDirectionsLayoutPtr = std::shared_ptr<OVCollectionViewDirectionsLayout>;
