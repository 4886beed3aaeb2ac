#pragma once

#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/UI/Lists/CollectionViewLayout.h"

#include <vector>

namespace ui {

class CollectionViewDelegateFlowLayout;

enum class CollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };

// The kinds of a flow layout's section headers and footers.
extern const char* const CollectionElementKindSectionHeader; // "UICollectionElementKindSectionHeader"
extern const char* const CollectionElementKindSectionFooter; // "UICollectionElementKindSectionFooter"

// The platform's line-by-line layout. Each section is its header, its
// section insets, its items in lines, and its footer, one after the other
// along the scroll direction. A line takes items while they fit across
// the collection view (less its adjusted content inset and the section
// insets) with at least the interitem spacing between them, and is as
// thick as its thickest item; lines stand the line spacing apart. Within a
// line the items are spread to fill it (a lone item is centred) and centred
// along it. Headers and footers span the collection view across; their
// reference size gives their thickness along the scroll direction.
//
// Sizes and spacings come from the collection view's delegate when it is a
// CollectionViewDelegateFlowLayout that answers, else from the layout's
// properties. With an estimated item size the items start at that size
// (or the delegate's) and take the size their cells prefer once shown.
//
// Answers for a rectangle search the sections and lines by position, so
// they cost the elements found, not the elements laid out. Mirrored in a
// right-to-left collection view.
class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    CollectionViewFlowLayout();
    ~CollectionViewFlowLayout() override;

    // 50 × 50 by default.
    graphics::Size itemSize() const { return itemSize_; }
    void setItemSize(graphics::Size size);
    // Zero (the default) turns self-sizing off.
    graphics::Size estimatedItemSize() const { return estimatedItemSize_; }
    void setEstimatedItemSize(graphics::Size size);
    // Between lines; 10 by default.
    double minimumLineSpacing() const { return minimumLineSpacing_; }
    void setMinimumLineSpacing(double spacing);
    // Between the items of a line; 10 by default.
    double minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
    void setMinimumInteritemSpacing(double spacing);
    graphics::EdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(const graphics::EdgeInsets& inset);
    CollectionViewScrollDirection scrollDirection() const { return scrollDirection_; }
    void setScrollDirection(CollectionViewScrollDirection direction);
    // Zero: no header (footer).
    graphics::Size headerReferenceSize() const { return headerReferenceSize_; }
    void setHeaderReferenceSize(graphics::Size size);
    graphics::Size footerReferenceSize() const { return footerReferenceSize_; }
    void setFooterReferenceSize(graphics::Size size);

    void prepareLayout() override;
    graphics::Size collectionViewContentSize() const override;
    std::vector<CollectionViewLayoutAttributesPtr>
    layoutAttributesForElementsInRect(const graphics::Rect& rect) const override;
    CollectionViewLayoutAttributesPtr layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) const override;
    CollectionViewLayoutAttributesPtr
    layoutAttributesForSupplementaryViewOfKind(const std::string& kind, const IndexPath& indexPath) const override;
    // Everything but a context of particular items (self-sizing) measures again.
    void invalidateLayoutWithContext(const CollectionViewLayoutInvalidationContext& context) override;
    // When the room across the collection view changes.
    bool shouldInvalidateLayoutForBoundsChange(const graphics::Rect& newBounds) const override;
    bool estimatesSizes() const override;
    // Records a cell's preferred size when it differs from its item's.
    bool shouldInvalidateLayoutForPreferredLayoutAttributes(const CollectionViewLayoutAttributes& preferred,
                                                            const CollectionViewLayoutAttributes& original) override;
    bool flipsHorizontallyInOppositeLayoutDirection() const override;

private:
    struct Line {
        double start = 0; // along, from the section's first line
        double thickness = 0;
        int first = 0;
        int count = 0;
        // Across: where the first item starts (from the start of the line
        // room), and the gap after each item.
        double lead = 0;
        double gap = 0;
    };
    struct Section {
        graphics::EdgeInsets inset;
        double lineSpacing = 0;
        double interitemSpacing = 0;
        graphics::Size header;
        graphics::Size footer;
        int count = 0;
        // Items of one size keep no size or line of their own: their lines
        // follow from their index.
        bool uniform = true;
        graphics::Size uniformSize;
        int perLine = 1;
        int lineCount = 0;
        // Otherwise, per item and per line.
        std::vector<graphics::Size> sizes;
        std::vector<Line> lines;
        double itemsExtent = 0;
        bool needsFlow = true;
        // Along, in content coordinates.
        double start = 0;
        double itemsStart = 0;
        double footerStart = 0;
        double end = 0;
    };

    bool vertical() const { return scrollDirection_ == CollectionViewScrollDirection::Vertical; }
    double along(graphics::Size size) const { return vertical() ? size.height : size.width; }
    double across(graphics::Size size) const { return vertical() ? size.width : size.height; }
    double insetAlongStart(const graphics::EdgeInsets& inset) const { return vertical() ? inset.top : inset.left; }
    double insetAlongEnd(const graphics::EdgeInsets& inset) const { return vertical() ? inset.bottom : inset.right; }
    double insetAcrossStart(const graphics::EdgeInsets& inset) const { return vertical() ? inset.left : inset.top; }
    double insetAcrossEnd(const graphics::EdgeInsets& inset) const { return vertical() ? inset.right : inset.bottom; }
    // A rectangle from positions along and across the scroll direction.
    graphics::Rect rectFrom(double alongStart, double acrossStart, graphics::Size size) const;
    // The room across the collection view for `boundsSize`.
    double acrossExtentFor(graphics::Size boundsSize) const;

    void measureSections();
    void measureSection(Section& section, int index, CollectionView& view, CollectionViewDelegateFlowLayout& delegate,
                        bool asksSizes);
    void flowSection(Section& section) const;
    void flowUniformSection(Section& section) const;
    void placeSections();
    // The room across for a section's items.
    double lineRoom(const Section& section) const;
    // Sets where a line's items start and the gaps that spread them.
    static void spread(Line& line, double itemsWidth, double room);
    graphics::Size sizeOf(const Section& section, int item) const {
        return section.uniform ? section.uniformSize : section.sizes[std::size_t(item)];
    }
    int lineCount(const Section& section) const {
        return section.uniform ? section.lineCount : int(section.lines.size());
    }
    Line lineAt(const Section& section, int index) const;
    int lineOfItem(const Section& section, int item) const;
    // The first line that ends beyond `along` (from the section's first line).
    int firstLineEndingAfter(const Section& section, double along) const;

    // `acrossStart` from the start of the line room.
    CollectionViewLayoutAttributesPtr itemAttributes(int sectionIndex, const Line& line, int item,
                                                     double acrossStart) const;
    CollectionViewLayoutAttributesPtr headerAttributes(int sectionIndex) const;
    CollectionViewLayoutAttributesPtr footerAttributes(int sectionIndex) const;
    void appendSectionElements(int sectionIndex, const graphics::Rect& rect,
                               std::vector<CollectionViewLayoutAttributesPtr>& elements) const;

    graphics::Size itemSize_{50, 50};
    graphics::Size estimatedItemSize_;
    double minimumLineSpacing_ = 10;
    double minimumInteritemSpacing_ = 10;
    graphics::EdgeInsets sectionInset_;
    CollectionViewScrollDirection scrollDirection_ = CollectionViewScrollDirection::Vertical;
    graphics::Size headerReferenceSize_;
    graphics::Size footerReferenceSize_;

    std::vector<Section> sections_;
    double acrossExtent_ = 0;
    double alongExtent_ = 0;
    bool needsMeasure_ = true;
};

} // namespace ui
