#pragma once

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewBehavior.h"
#include "Platform/Graphics/Point.h"
#include "Platform/UI/Views/RectEdge.h"

// Floats the section over the others against edges of the visible area:
// it takes no room (the cursor stays), is drawn above every other section,
// and follows the visible top or bottom while scrolling.
class LYFloatingBehavior : public LYCollectionViewBehavior {
public:
    // The edges the section floats against: left or right horizontally,
    // top or bottom vertically; top and left by default. Without top or
    // bottom the section stays at y 0 of the content.
    unsigned rectEdge() const { return rectEdge_; }
    void setRectEdge(unsigned edges) { rectEdge_ = edges; }
    // x: distance from the left or right edge; y: from the top or bottom.
    graphics::Point floatingOffset() const { return floatingOffset_; }
    void setFloatingOffset(graphics::Point offset) { floatingOffset_ = offset; }

    std::shared_ptr<LYCollectionViewLayoutAttributes>
    getAttributesForSection(int section, LYCollectionViewContext& context) override;
    void updateAttributes(LYCollectionViewLayoutAttributes& attributes, int section,
                          LYCollectionViewContext& context) override;

private:
    unsigned rectEdge_ = ui::RectEdgeTop | ui::RectEdgeLeft;
    graphics::Point floatingOffset_;
};
