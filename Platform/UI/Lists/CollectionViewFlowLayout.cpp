/*
 * Turns item counts, sizes and spacings into frames for cells, headers and footers set out in
 * lines along the scroll direction. prepareLayout drives three steps in a fixed order: measuring
 * asks the delegate and fills sections_, flowing breaks a section's items into lines, and placing
 * stacks the sections end to end. The attribute queries read those results and compute frames on
 * demand, so they depend on a finished preparation. Setters and invalidation contexts decide how
 * much is redone: a full invalidation measures again, while a new across extent or a cell's
 * preferred size just flows lines again.
 */
#include "Platform/UI/Lists/CollectionViewFlowLayout.h"

#include "Platform/UI/Lists/CollectionView.h"
#include "Platform/UI/Lists/CollectionViewDelegateFlowLayout.h"

#include <algorithm>
#include <cmath>

namespace ui {

// The extern declarations in the header give these const pointers external linkage; without them
// each would be local to its translation unit.
const char* const CollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
const char* const CollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

namespace {

// Sizes and spacings from a delegate or a property: finite and not
// negative, or nothing.
double sane(double value) { return std::isfinite(value) ? std::max(value, 0.0) : 0.0; }
graphics::Size sane(graphics::Size size) { return {sane(size.width), sane(size.height)}; }
// Unlike sizes and spacings, insets may stay negative; non-finite edges alone become zero. A
// negative across inset therefore widens the room for a line.
graphics::EdgeInsets sane(const graphics::EdgeInsets& inset) {
    const auto finite = [](double value) { return std::isfinite(value) ? value : 0.0; };
    return {finite(inset.top), finite(inset.left), finite(inset.bottom), finite(inset.right)};
}

// Room left after a line's items, shared between its gaps; lines fit with
// this much rounding to spare.
constexpr double kFitTolerance = 1e-9;

} // namespace

CollectionViewFlowLayout::CollectionViewFlowLayout() = default;

CollectionViewFlowLayout::~CollectionViewFlowLayout() = default;

// ---- Properties

void CollectionViewFlowLayout::setItemSize(graphics::Size size) {
    // An equal value returns early and keeps the current measurements. A real change invalidates
    // everything, so the delegate is asked again and sizes recorded from cells are dropped. The
    // setters store values as given; measureSection cleans them when it reads them.
    if (size == itemSize_) return;
    itemSize_ = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setEstimatedItemSize(graphics::Size size) {
    if (size == estimatedItemSize_) return;
    estimatedItemSize_ = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(double spacing) {
    if (spacing == minimumLineSpacing_) return;
    minimumLineSpacing_ = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing) {
    if (spacing == minimumInteritemSpacing_) return;
    minimumInteritemSpacing_ = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setSectionInset(const graphics::EdgeInsets& inset) {
    if (inset == sectionInset_) return;
    sectionInset_ = inset;
    invalidateLayout();
}

void CollectionViewFlowLayout::setScrollDirection(CollectionViewScrollDirection direction) {
    // Every stored line and position was computed for the old axes, while vertical() answers for
    // the new one at once, so the whole layout has to be measured again.
    if (direction == scrollDirection_) return;
    scrollDirection_ = direction;
    invalidateLayout();
}

void CollectionViewFlowLayout::setHeaderReferenceSize(graphics::Size size) {
    if (size == headerReferenceSize_) return;
    headerReferenceSize_ = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setFooterReferenceSize(graphics::Size size) {
    if (size == footerReferenceSize_) return;
    footerReferenceSize_ = size;
    invalidateLayout();
}

// ---- Geometry

graphics::Rect CollectionViewFlowLayout::rectFrom(double alongStart, double acrossStart, graphics::Size size) const {
    // The position swaps axes but the size does not: along 200 and across 10 gives the origin (10,
    // 200) when vertical and (200, 10) when horizontal.
    return vertical() ? graphics::Rect{{acrossStart, alongStart}, size}
                      : graphics::Rect{{alongStart, acrossStart}, size};
}

double CollectionViewFlowLayout::acrossExtentFor(graphics::Size boundsSize) const {
    const auto view = collectionView();
    if (!view) return 0;
    const graphics::EdgeInsets inset = view->adjustedContentInset();
    // A 320 wide view with adjusted insets of 10 on the left and right leaves 300 when scrolling
    // vertically. Insets larger than the view give 0 rather than a negative extent.
    return sane(across(boundsSize) - insetAcrossStart(inset) - insetAcrossEnd(inset));
}

void CollectionViewFlowLayout::prepareLayout() {
    CollectionViewLayout::prepareLayout();
    const auto view = collectionView();
    const double extent = view ? acrossExtentFor(view->bounds().size) : 0;
    // A new across extent moves line breaks but not item sizes, so sections are marked for flowing
    // without asking the delegate. The extent must be stored before flowing, because lineRoom
    // reads it.
    if (extent != acrossExtent_) {
        acrossExtent_ = extent;
        for (auto& section : sections_) section.needsFlow = true;
    }
    if (needsMeasure_) measureSections();
    for (auto& section : sections_)
        if (section.needsFlow) flowSection(section);
    // Placed on every preparation, even if one section alone was flowed, because a change in its
    // extent shifts all the sections after it.
    placeSections();
}

void CollectionViewFlowLayout::measureSections() {
    // Cleared before the delegate is asked, so an invalidation raised during its answers sets the
    // flag again and is kept for the next preparation.
    needsMeasure_ = false;
    const auto view = collectionView();
    if (!view) {
        sections_.clear();
        return;
    }
    // A delegate that answers nothing stands in for one that is not a flow delegate.
    CollectionViewDelegateFlowLayout silent;
    // The locked pointer holds the delegate alive for the whole loop. The cast gives null for a
    // delegate of another type, and then the silent one answers and the per-item size questions
    // are skipped.
    auto delegate = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(view->delegate().lock());
    // Starting from fresh sections discards per-item sizes recorded from cells. A negative section
    // count is taken as zero.
    sections_.assign(std::size_t(std::max(view->numberOfSections(), 0)), Section{});
    for (std::size_t index = 0; index < sections_.size(); ++index)
        measureSection(sections_[index], int(index), *view, delegate ? *delegate : silent, delegate != nullptr);
}

void CollectionViewFlowLayout::measureSection(Section& section, int index, CollectionView& view,
                                              CollectionViewDelegateFlowLayout& delegate, bool asksSizes) {
    CollectionViewLayout& layout = *this;
    // The fallback property passes through sane as well, so every inset, spacing and reference
    // size stored below is finite, and all but the insets are non-negative. The line searches rely
    // on that.
    const auto answer = [](const auto& given, const auto& fallback) { return sane(given ? *given : fallback); };
    section.inset = answer(delegate.collectionViewLayoutInsetForSectionAtIndex(view, layout, index), sectionInset_);
    section.lineSpacing = answer(delegate.collectionViewLayoutMinimumLineSpacingForSectionAtIndex(view, layout, index),
                                 minimumLineSpacing_);
    section.interitemSpacing =
        answer(delegate.collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(view, layout, index),
               minimumInteritemSpacing_);
    section.header =
        answer(delegate.collectionViewLayoutReferenceSizeForHeaderInSection(view, layout, index), headerReferenceSize_);
    section.footer =
        answer(delegate.collectionViewLayoutReferenceSizeForFooterInSection(view, layout, index), footerReferenceSize_);
    section.count = std::max(view.numberOfItemsInSection(index), 0);
    // The starting size of each item, replaced where the delegate or a cell gives another.
    section.uniformSize = sane(estimatesSizes() ? estimatedItemSize_ : itemSize_);
    // Sizes that cells may change, or that the delegate gives, are kept per item.
    section.uniform = !estimatesSizes();
    section.sizes.clear();
    if (!section.uniform) section.sizes.assign(std::size_t(section.count), section.uniformSize);
    // Asks once per item, so this costs time in proportion to the item count, even for items far
    // from view. A nil answer leaves the item at the starting size.
    for (int item = 0; asksSizes && item < section.count; ++item) {
        const auto size = delegate.collectionViewLayoutSizeForItemAtIndexPath(view, layout, {index, item});
        if (!size) continue;
        // The first answer turns the section to per-item sizes, filling all of them with the
        // starting size first. With three 50 × 50 items and an answer of 80 × 40 for item 1 alone,
        // the sizes become 50 × 50, 80 × 40, 50 × 50.
        if (section.uniform) {
            section.uniform = false;
            section.sizes.assign(std::size_t(section.count), section.uniformSize);
        }
        section.sizes[std::size_t(item)] = sane(*size);
    }
    section.needsFlow = true;
}

double CollectionViewFlowLayout::lineRoom(const Section& section) const {
    // With insets wider than the extent the room is 0, and each item with a positive width then
    // gets a line of its own.
    return std::max(acrossExtent_ - insetAcrossStart(section.inset) - insetAcrossEnd(section.inset), 0.0);
}

void CollectionViewFlowLayout::spread(Line& line, double itemsWidth, double room) {
    // A lone item is handled apart because there is no gap to divide by. If it is wider than the
    // room, its lead stays 0 and it overflows at the far end.
    if (line.count == 1) {
        line.lead = std::max((room - itemsWidth) / 2, 0.0);
        line.gap = 0;
    } else {
        line.lead = 0;
        // Three 90 wide items in a room of 300 leave 30, so two gaps of 15. A short last line is
        // spread too: two such items stand 120 apart, at both edges.
        line.gap = (room - itemsWidth) / (line.count - 1);
    }
}

// Lines take items while they fit, then spread them over the room.
void CollectionViewFlowLayout::flowSection(Section& section) const {
    section.needsFlow = false;
    if (section.uniform) return flowUniformSection(section);
    section.lines.clear();
    const double room = lineRoom(section);
    double cursor = 0;
    for (int item = 0; item < section.count;) {
        // The first item is taken without a fit test, so one wider than the room still gets a line
        // and the loop moves on.
        Line line{cursor, along(section.sizes[std::size_t(item)]), item, 1};
        double used = across(section.sizes[std::size_t(item)]);
        double itemsWidth = used;
        for (++item; item < section.count; ++item) {
            const double width = across(section.sizes[std::size_t(item)]);
            // used counts the minimum spacing and decides the fit; itemsWidth leaves it out
            // because spread works out the real gaps. With room 300, spacing 10 and widths 100,
            // 120 and 80, used reaches 230, then 320 would not fit: the line keeps two items,
            // itemsWidth is 220 and the gap 80.
            if (used + section.interitemSpacing + width > room + kFitTolerance) break;
            used += section.interitemSpacing + width;
            itemsWidth += width;
            line.thickness = std::max(line.thickness, along(section.sizes[std::size_t(item)]));
            ++line.count;
        }
        spread(line, itemsWidth, room);
        section.lines.push_back(line);
        cursor += line.thickness + section.lineSpacing;
    }
    section.itemsExtent = section.lines.empty() ? 0 : cursor - section.lineSpacing;
}

// As many items as fit the room with the spacing between them: after k
// items, one more fits while (k + 1) width + k spacing <= room.
void CollectionViewFlowLayout::flowUniformSection(Section& section) const {
    section.lines.clear();
    const double width = across(section.uniformSize);
    const double step = width + section.interitemSpacing;
    // The tolerance keeps an exact fit from losing an item to rounding. Room 300, width 90 and
    // spacing 10 give 310 / 100, so 3 items. When width and spacing are both zero, all items share
    // one line and the division is avoided.
    const double fitting =
        step > 0 ? std::floor((lineRoom(section) + kFitTolerance + section.interitemSpacing) / step) : section.count;
    // Clamped while still a double, since converting a value beyond the range of int is undefined.
    // The lower bound of 1 gives an item too wide for the room its own line and keeps the
    // divisions by perLine valid; the inner max keeps the bounds ordered for an empty section.
    section.perLine = int(std::clamp(fitting, 1.0, double(std::max(section.count, 1))));
    // Rounds up: 7 items at 3 per line make (7 + 2) / 3 = 3 lines, and no items make none.
    section.lineCount = (section.count + section.perLine - 1) / section.perLine;
    section.itemsExtent = section.lineCount == 0 ? 0
                                                 : section.lineCount * along(section.uniformSize) +
                                                       (section.lineCount - 1) * section.lineSpacing;
}

CollectionViewFlowLayout::Line CollectionViewFlowLayout::lineAt(const Section& section, int index) const {
    // The index must lie below lineCount; neither branch checks it.
    if (!section.uniform) return section.lines[std::size_t(index)];
    const double thickness = along(section.uniformSize);
    const int first = index * section.perLine;
    Line line{index * (thickness + section.lineSpacing), thickness, first,
              std::min(section.perLine, section.count - first)};
    spread(line, line.count * across(section.uniformSize), lineRoom(section));
    return line;
}

int CollectionViewFlowLayout::lineOfItem(const Section& section, int item) const {
    if (section.uniform) return item / section.perLine;
    // Finds the first line that begins after the item and steps back one. With lines beginning at
    // items 0, 3 and 5, item 4 stops at the third line and gives index 1.
    const auto line = std::upper_bound(section.lines.begin(), section.lines.end(), item,
                                       [](int value, const Line& entry) { return value < entry.first; });
    return int(line - section.lines.begin()) - 1;
}

int CollectionViewFlowLayout::firstLineEndingAfter(const Section& section, double along) const {
    if (!section.uniform) {
        // The binary search needs line ends in ascending order, which holds because thicknesses
        // and line spacing are not negative.
        const auto line =
            std::upper_bound(section.lines.begin(), section.lines.end(), along,
                             [](double value, const Line& entry) { return value < entry.start + entry.thickness; });
        return int(line - section.lines.begin());
    }
    const double thickness = this->along(section.uniformSize);
    const double pitch = thickness + section.lineSpacing;
    // Thickness and spacing are both zero here, so all lines lie at 0 and are taken together or
    // not at all, without dividing by the pitch.
    if (pitch <= 0) return thickness > along ? 0 : section.lineCount;
    // One line early, against rounding: the rectangle test drops what does not meet.
    const double index = std::floor((along - thickness) / pitch);
    return int(std::clamp(index, 0.0, double(section.lineCount)));
}

// Needs every section's itemsExtent, so flowing comes first. A header of 40, insets of 10 at both
// ends, items of 170 and a footer of 20 give itemsStart 50, footerStart 230 and end 250. A section
// without items still takes up its header, insets and footer.
void CollectionViewFlowLayout::placeSections() {
    double cursor = 0;
    for (auto& section : sections_) {
        section.start = cursor;
        section.itemsStart = cursor + along(section.header) + insetAlongStart(section.inset);
        section.footerStart = section.itemsStart + section.itemsExtent + insetAlongEnd(section.inset);
        section.end = section.footerStart + along(section.footer);
        cursor = section.end;
    }
    // Negative insets can pull the cursor below zero, hence the floor.
    alongExtent_ = std::max(cursor, 0.0);
}

graphics::Size CollectionViewFlowLayout::collectionViewContentSize() const {
    return vertical() ? graphics::Size{acrossExtent_, alongExtent_} : graphics::Size{alongExtent_, acrossExtent_};
}

// ---- Attributes

CollectionViewLayoutAttributesPtr CollectionViewFlowLayout::itemAttributes(int sectionIndex, const Line& line, int item,
                                                                           double acrossStart) const {
    const Section& section = sections_[std::size_t(sectionIndex)];
    const graphics::Size size = sizeOf(section, item);
    const double alongStart = section.itemsStart + line.start + (line.thickness - along(size)) / 2;
    auto attributes = CollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath({sectionIndex, item});
    // acrossStart counts from the line room, so the section's leading inset is added to reach
    // content coordinates.
    attributes->setFrame(rectFrom(alongStart, insetAcrossStart(section.inset) + acrossStart, size));
    return attributes;
}

CollectionViewLayoutAttributesPtr CollectionViewFlowLayout::headerAttributes(int sectionIndex) const {
    const Section& section = sections_[std::size_t(sectionIndex)];
    // Without thickness along the scroll direction there is no header, whatever its size across,
    // and callers must expect null.
    if (along(section.header) <= 0) return nullptr;
    auto attributes = CollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
        CollectionElementKindSectionHeader, {sectionIndex, 0});
    const graphics::Size size = vertical() ? graphics::Size{acrossExtent_, section.header.height}
                                           : graphics::Size{section.header.width, acrossExtent_};
    attributes->setFrame(rectFrom(section.start, 0, size));
    return attributes;
}

CollectionViewLayoutAttributesPtr CollectionViewFlowLayout::footerAttributes(int sectionIndex) const {
    const Section& section = sections_[std::size_t(sectionIndex)];
    // Follows the same rule as the header: no thickness, no element.
    if (along(section.footer) <= 0) return nullptr;
    auto attributes = CollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
        CollectionElementKindSectionFooter, {sectionIndex, 0});
    const graphics::Size size = vertical() ? graphics::Size{acrossExtent_, section.footer.height}
                                           : graphics::Size{section.footer.width, acrossExtent_};
    attributes->setFrame(rectFrom(section.footerStart, 0, size));
    return attributes;
}

std::vector<CollectionViewLayoutAttributesPtr>
CollectionViewFlowLayout::layoutAttributesForElementsInRect(const graphics::Rect& rect) const {
    std::vector<CollectionViewLayoutAttributesPtr> elements;
    if (rect.isNull()) return elements;
    const graphics::Rect area = rect.standardized();
    const double alongMin = vertical() ? area.minY() : area.minX();
    const double alongMax = vertical() ? area.maxY() : area.maxX();
    // Skips sections that end at or before the rectangle's start, by binary search over section
    // ends, which must not decrease.
    auto section = std::upper_bound(sections_.begin(), sections_.end(), alongMin,
                                    [](double value, const Section& entry) { return value < entry.end; });
    for (; section != sections_.end() && section->start < alongMax; ++section)
        appendSectionElements(int(section - sections_.begin()), area, elements);
    return elements;
}

void CollectionViewFlowLayout::appendSectionElements(int sectionIndex, const graphics::Rect& rect,
                                                     std::vector<CollectionViewLayoutAttributesPtr>& elements) const {
    // Candidates are chosen by position along the scroll direction alone, so this test also drops
    // items outside the rectangle across it, as well as absent headers and footers.
    const auto keep = [&](CollectionViewLayoutAttributesPtr attributes) {
        if (attributes && attributes->frame().intersects(rect)) elements.push_back(std::move(attributes));
    };
    keep(headerAttributes(sectionIndex));
    const Section& section = sections_[std::size_t(sectionIndex)];
    // Line starts count from the section's first line, so the rectangle's bounds are moved to the
    // same origin before they are compared.
    const double alongMin = (vertical() ? rect.minY() : rect.minX()) - section.itemsStart;
    const double alongMax = (vertical() ? rect.maxY() : rect.maxX()) - section.itemsStart;
    for (int index = firstLineEndingAfter(section, alongMin); index < lineCount(section); ++index) {
        const Line line = lineAt(section, index);
        // Lines are in order of start, so no later one can meet the rectangle either.
        if (line.start >= alongMax) break;
        double acrossStart = line.lead;
        for (int item = line.first; item < line.first + line.count; ++item) {
            keep(itemAttributes(sectionIndex, line, item, acrossStart));
            acrossStart += across(sizeOf(section, item)) + line.gap;
        }
    }
    keep(footerAttributes(sectionIndex));
}

CollectionViewLayoutAttributesPtr
CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) const {
    if (indexPath.section < 0 || std::size_t(indexPath.section) >= sections_.size()) return nullptr;
    const Section& section = sections_[std::size_t(indexPath.section)];
    // A section waiting to be flowed may have lines that no longer match its sizes, so it gives no
    // answer until the next preparation.
    if (indexPath.row < 0 || indexPath.row >= section.count || section.needsFlow) return nullptr;
    const Line line = lineAt(section, lineOfItem(section, indexPath.row));
    double acrossStart = line.lead;
    // Adds up the same widths and gaps as appendSectionElements, so an item gets the same frame
    // from both queries.
    for (int item = line.first; item < indexPath.row; ++item) acrossStart += across(sizeOf(section, item)) + line.gap;
    return itemAttributes(indexPath.section, line, indexPath.row, acrossStart);
}

CollectionViewLayoutAttributesPtr
CollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(const std::string& kind,
                                                                     const IndexPath& indexPath) const {
    // Headers and footers are created with item index 0, so no other index names one.
    if (indexPath.section < 0 || std::size_t(indexPath.section) >= sections_.size() || indexPath.row != 0)
        return nullptr;
    if (kind == CollectionElementKindSectionHeader) return headerAttributes(indexPath.section);
    if (kind == CollectionElementKindSectionFooter) return footerAttributes(indexPath.section);
    return nullptr;
}

// ---- Invalidation

void CollectionViewFlowLayout::invalidateLayoutWithContext(const CollectionViewLayoutInvalidationContext& context) {
    // A context that just names items keeps sections_ and the sizes recorded from cells; measuring
    // again would replace them with estimates or the delegate's sizes. A context naming headers or
    // footers alone still measures.
    const bool itemsOnly = !context.invalidateEverything() && !context.invalidateDataSourceCounts() &&
                           !context.invalidatedItemIndexPaths().empty();
    if (!itemsOnly) needsMeasure_ = true;
    // Called last because it notifies the collection view, which by then must find needsMeasure_
    // up to date.
    CollectionViewLayout::invalidateLayoutWithContext(context);
}

bool CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const graphics::Rect& newBounds) const {
    // Scrolling moves the bounds without resizing them, so it causes no new layout, and neither
    // does a change of length along the scroll direction.
    return acrossExtentFor(newBounds.size) != acrossExtent_;
}

bool CollectionViewFlowLayout::estimatesSizes() const {
    // Both dimensions must be positive; an estimate with one of them zero leaves self-sizing off.
    return estimatedItemSize_.width > 0 && estimatedItemSize_.height > 0;
}

bool CollectionViewFlowLayout::shouldInvalidateLayoutForPreferredLayoutAttributes(
    const CollectionViewLayoutAttributes& preferred, const CollectionViewLayoutAttributes& original) {
    // With a measurement pending, the sections are about to be rebuilt, so a size recorded now
    // would be lost and the path may belong to outdated counts.
    if (original.representedElementCategory() != CollectionElementCategory::Cell || needsMeasure_) return false;
    const IndexPath& path = original.indexPath();
    if (path.section < 0 || std::size_t(path.section) >= sections_.size()) return false;
    Section& section = sections_[std::size_t(path.section)];
    if (path.row < 0 || path.row >= section.count) return false;
    const graphics::Size size = sane(preferred.size());
    // Stops the cycle of self-sizing: once a cell prefers the size already stored, no further
    // invalidation is asked for.
    if (size == sizeOf(section, path.row)) return false;
    // The other items must get their shared size before uniform is cleared, since sizeOf reads the
    // sizes vector from then on.
    if (section.uniform) section.sizes.assign(std::size_t(section.count), section.uniformSize);
    section.uniform = false;
    section.sizes[std::size_t(path.row)] = size;
    // Marks this section alone for flowing. Returning true leaves the invalidation itself to the
    // caller; lines and positions stay old until the next preparation.
    section.needsFlow = true;
    return true;
}

// Frames are computed from the left whatever the language direction; this answer is the layout's
// whole part in mirroring.
bool CollectionViewFlowLayout::flipsHorizontallyInOppositeLayoutDirection() const { return true; }

} // namespace ui
