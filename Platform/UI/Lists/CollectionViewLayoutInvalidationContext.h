#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Lists/IndexPath.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// What part of a collection view layout no longer holds, handed to
// CollectionViewLayout::invalidateLayoutWithContext: everything (a plain
// invalidateLayout, a reload), the data source's counts (a reload, batch
// updates), or particular elements (a self-sizing cell, a layout of its
// own). A layout makes its contexts through makeInvalidationContext, so it
// can use a subclass with fields of its own.
//
// After the layout took it, the collection view moves its content offset
// and adds to its content size by the adjustments.
class CollectionViewLayoutInvalidationContext : public foundation::Object {
public:
    CollectionViewLayoutInvalidationContext() = default;

    // Set by the collection view and by invalidateLayout; subclasses may
    // answer differently.
    virtual bool invalidateEverything() const { return invalidateEverything_; }
    virtual bool invalidateDataSourceCounts() const { return invalidateDataSourceCounts_; }

    void invalidateItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void invalidateSupplementaryElementsOfKind(const std::string& kind, const std::vector<IndexPath>& indexPaths);
    void invalidateDecorationElementsOfKind(const std::string& kind, const std::vector<IndexPath>& indexPaths);
    const std::vector<IndexPath>& invalidatedItemIndexPaths() const { return items_; }
    // By kind.
    const std::map<std::string, std::vector<IndexPath>>& invalidatedSupplementaryIndexPaths() const {
        return supplementaryViews_;
    }
    const std::map<std::string, std::vector<IndexPath>>& invalidatedDecorationIndexPaths() const {
        return decorationViews_;
    }

    graphics::Point contentOffsetAdjustment() const { return contentOffsetAdjustment_; }
    void setContentOffsetAdjustment(graphics::Point adjustment) { contentOffsetAdjustment_ = adjustment; }
    graphics::Size contentSizeAdjustment() const { return contentSizeAdjustment_; }
    void setContentSizeAdjustment(graphics::Size adjustment) { contentSizeAdjustment_ = adjustment; }

    std::string description() const override;

private:
    friend class CollectionView;
    friend class CollectionViewLayout;

    bool invalidateEverything_ = false;
    bool invalidateDataSourceCounts_ = false;
    std::vector<IndexPath> items_;
    std::map<std::string, std::vector<IndexPath>> supplementaryViews_;
    std::map<std::string, std::vector<IndexPath>> decorationViews_;
    graphics::Point contentOffsetAdjustment_;
    graphics::Size contentSizeAdjustment_;
};

using CollectionViewLayoutInvalidationContextPtr = std::shared_ptr<CollectionViewLayoutInvalidationContext>;

} // namespace ui
