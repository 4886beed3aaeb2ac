#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Size.h"

#include <memory>

namespace ui {
class CollectionView;
} // namespace ui

class LYCollectionViewContext;
class LYCollectionViewLayoutAttributes;

// Decides where one section's cell goes. The layout hands every section,
// in order, to its behaviour: in a full pass getAttributesForSection makes
// the section's attributes at the context's cursor and moves the cursor for
// the next section; in every scroll pass updateAttributes adjusts those
// attributes in place for the current content offset.
//
// One behaviour may serve several sections: behaviours keep no per-section
// state, only their settings, which are read at every pass.
class LYCollectionViewBehavior : public foundation::Object {
public:
    virtual std::shared_ptr<LYCollectionViewLayoutAttributes>
    getAttributesForSection(int section, LYCollectionViewContext& context) = 0;
    virtual void updateAttributes(LYCollectionViewLayoutAttributes& attributes, int section,
                                  LYCollectionViewContext& context) = 0;

protected:
    // The size the collection view's delegate gives the cell of `section`
    // (zero when it gives none).
    static graphics::Size measuredSize(int section, const LYCollectionViewContext& context);
    // New attributes for the cell (item 0) of `section`.
    static std::shared_ptr<LYCollectionViewLayoutAttributes> newAttributes(int section);
    // The top of the visible area in content coordinates: the content
    // offset's y plus the adjusted top inset.
    static double visibleTop(const ui::CollectionView& view);
    // Moves the top of the attributes' frame to `y`, keeping its size.
    static void moveTo(LYCollectionViewLayoutAttributes& attributes, double y);
};

using LYCollectionViewBehaviorPtr = std::shared_ptr<LYCollectionViewBehavior>;
