#pragma once

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewBehavior.h"
#include "Platform/Graphics/EdgeInsets.h"

// Grid sections that follow each other form one grid, each section one
// cell: cells go left to right into rows while they fit inside the right
// inset (the bottoms of a row's cells line up), then start a new row
// lineSpacing below. The grid starts insets.top below the cursor and
// leaves the cursor insets.bottom below its last cell. A cell wider than a
// row is not clipped or shrunk; it starts a row of its own. Does nothing
// while scrolling.
class LYGridBehavior : public LYCollectionViewBehavior {
public:
    // Vertical gap between rows.
    double lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(double spacing) { lineSpacing_ = spacing; }
    // Horizontal gap between the cells of a row.
    double interitemSpacing() const { return interitemSpacing_; }
    void setInteritemSpacing(double spacing) { interitemSpacing_ = spacing; }
    // Margins around the grid.
    graphics::EdgeInsets insets() const { return insets_; }
    void setInsets(const graphics::EdgeInsets& insets) { insets_ = insets; }

    std::shared_ptr<LYCollectionViewLayoutAttributes>
    getAttributesForSection(int section, LYCollectionViewContext& context) override;
    void updateAttributes(LYCollectionViewLayoutAttributes& attributes, int section,
                          LYCollectionViewContext& context) override;

private:
    double lineSpacing_ = 0;
    double interitemSpacing_ = 0;
    graphics::EdgeInsets insets_;
};
