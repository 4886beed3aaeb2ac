/*
 * Shows a data source's rows by tiling: items in view get views, and views that leave are pooled
 * for reuse. loadDataIfNeeded asks for the row counts and gives each item in geometry_ a first
 * height; tile(), run from layoutSubviews, measures the items in view, sets the content size and
 * places cells, headers and footers. Changes either drop everything shown (invalidateData) or go
 * through a batch that renumbers what is shown and can animate it. The maps of shown views must be
 * numbered like geometry_, since frames are looked up through it.
 */
#include "Platform/UI/Lists/TableView.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Text/Label.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

constexpr graphics::Color kGroupedBackgroundColor = graphics::Color::rgba(0.94, 0.94, 0.96);
// Heights of the standard title headers and footers, and of a grouped
// section's spacing without a title.
constexpr double kPlainTitleHeight = 28;
constexpr double kGroupedTitleHeight = 38;
// Headers and footers both take this, so two grouped sections with neither titles nor views
// between them stand 18 + 18 = 36 points apart.
constexpr double kGroupedSpacing = 18;
// The separator inset the platform chooses on the leading side.
constexpr double kAutomaticSeparatorInset = 16;
// The widest the cells' content gets when it follows the readable width.
constexpr double kReadableContentWidth = 672;
// How far a finger may move before a row stops being tapped (the pan threshold).
constexpr double kTapSlop = 10;
// Cells kept per reuse identifier once a layout is done.
constexpr std::size_t kMaximumPooledViews = 4;
// Rounds of measuring that may move the rows under the view in one layout.
constexpr int kMaximumResolvingRounds = 8;

bool isAutomatic(double height) { return height == TableViewAutomaticDimension; }

// Where a row comes in from or goes out to, next to where it stands, and
// whether it fades on the way.
struct Displacement {
    // The size is that of the view's own frame; only the origin can differ.
    graphics::Rect frame;
    bool fades = false;
};

// Shifts by the view's own size: a 320 by 44 row at x 0, y 88 goes to x 320 for Right, x -320 for
// Left, y 44 for Top and y 132 for Bottom. Fade, Middle and Automatic stay in place and fade. None
// does neither, and both callers deal with it before they get here.
Displacement displaced(const graphics::Rect& frame, TableViewRowAnimation animation) {
    graphics::Rect moved = frame;
    switch (animation) {
    case TableViewRowAnimation::Right: moved.origin.x += frame.width(); break;
    case TableViewRowAnimation::Left: moved.origin.x -= frame.width(); break;
    case TableViewRowAnimation::Top: moved.origin.y -= frame.height(); break;
    case TableViewRowAnimation::Bottom: moved.origin.y += frame.height(); break;
    case TableViewRowAnimation::None: break;
    case TableViewRowAnimation::Fade:
    case TableViewRowAnimation::Middle:
    case TableViewRowAnimation::Automatic: return {frame, true};
    }
    return {moved, false};
}

template <class Key>
TableViewRowAnimation animationFor(const std::map<Key, TableViewRowAnimation>& animations, const Key& key,
                                   TableViewRowAnimation fallback) {
    // Callers nest this for a row, with the section's answer as the fallback: the row's own
    // animation wins over its section's, and Fade is the last resort.
    const auto entry = animations.find(key);
    return entry == animations.end() ? fallback : entry->second;
}

// The views whose layer animations a table starts (and stops when it pools them).
void stopMoving(View& view) {
    // A frame change animates position and bounds, an alpha change opacity, so these keys cover
    // what a batch animates. Left running, they would carry on when the view is shown again for
    // another row.
    for (const char* key : {"position", "bounds", "opacity"}) view.layer()->removeAnimationForKey(key);
}

// Searches the subtree until it finds a constraint or a subview that does not turn its
// autoresizing mask into constraints. fittingHeight goes by the answer when it chooses between
// solving a layout and taking the view's present height.
bool usesConstraints(const View& view) {
    if (!view.constraints().empty()) return true;
    for (const auto& subview : view.subviews())
        if (!subview->translatesAutoresizingMaskIntoConstraints() || usesConstraints(*subview)) return true;
    return false;
}

} // namespace

TableView::TableView(const graphics::Rect& frame, TableViewStyle style) : style_(style) {
    setFrame(frame);
    // Lets a table with few rows be dragged and spring back too.
    setAlwaysBounceVertical(true);
    setBackgroundColor(style == TableViewStyle::Grouped ? kGroupedBackgroundColor : graphics::Color::white());
    // Starts from a geometry with no sections, the same that loadDataIfNeeded builds when there is
    // no data source.
    geometry_.reset({});
}

TableView::~TableView() = default;

// ---- Data source and delegate

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    foundation::assertMainThread();
    // Held weakly, so the table does not keep its data source alive; users of lockedDataSource()
    // have to allow for null.
    dataSource_ = std::move(dataSource);
    invalidateData();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    foundation::assertMainThread();
    delegate_ = delegate;
    // The scroll view gets the same object under its plain delegate type, so that one delegate
    // receives the scrolling calls as well as the table's.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
    // Heights and views come from the delegate.
    invalidateData();
}

// ---- Registration and dequeuing

void TableView::registerCellFactory(const std::string& identifier, CellFactory factory) {
    foundation::assertMainThread();
    // An empty factory removes the registration. Cells already pooled under the identifier can
    // still be dequeued, since the pool is looked at before the factories.
    if (factory) cellFactories_[identifier] = std::move(factory);
    else cellFactories_.erase(identifier);
}

TableViewCellPtr TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    foundation::assertMainThread();
    // The cell pooled last is handed out first, while trimReusePools drops from the front. A
    // pooled cell is still a hidden subview of the table, and obtainCell goes by that when it
    // skips inserting it again.
    if (auto pool = reusableCells_.find(identifier); pool != reusableCells_.end() && !pool->second.empty()) {
        TableViewCellPtr cell = std::move(pool->second.back());
        pool->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    const auto factory = cellFactories_.find(identifier);
    if (factory == cellFactories_.end()) return nullptr;
    TableViewCellPtr cell = factory->second(identifier);
    // Without the identifier, enqueueCell would remove the cell from the table instead of pooling
    // it.
    if (cell) cell->reuseIdentifier_ = identifier;
    return cell;
}

TableViewCellPtr TableView::dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                              const IndexPath& indexPath) {
    TableViewCellPtr cell = dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "unable to dequeue a cell with identifier " + identifier +
                                        " - must register a class for the identifier");
    // Has to come before configureForRow and the height lookup, which both read geometry_.
    loadDataIfNeeded();
    configureForRow(*cell, indexPath);
    // The height may still be an estimate; tileCells sets the final frame. An index path outside
    // the table gets the standard height, so no row is looked up that geometry_ does not have.
    const double height = geometry_.containsRow(indexPath) ? geometry_.height(geometry_.rowIndex(indexPath))
                                                           : TableViewCell::StandardHeight;
    cell->setFrame({cell->frame().origin, {bounds().width(), height}});
    return cell;
}

void TableView::registerHeaderFooterFactory(const std::string& identifier, HeaderFooterFactory factory) {
    foundation::assertMainThread();
    if (factory) headerFooterFactories_[identifier] = std::move(factory);
    else headerFooterFactories_.erase(identifier);
}

TableViewHeaderFooterViewPtr TableView::dequeueReusableHeaderFooterViewWithIdentifier(const std::string& identifier) {
    foundation::assertMainThread();
    // Only views with a reuse identifier land in this pool. The table's own title views are kept
    // apart in reusableStandardViews_ and are not handed out here.
    if (auto pool = reusableHeaderFooters_.find(identifier);
        pool != reusableHeaderFooters_.end() && !pool->second.empty()) {
        TableViewHeaderFooterViewPtr view = std::move(pool->second.back());
        pool->second.pop_back();
        view->prepareForReuse();
        return view;
    }
    const auto factory = headerFooterFactories_.find(identifier);
    if (factory == headerFooterFactories_.end()) return nullptr;
    TableViewHeaderFooterViewPtr view = factory->second(identifier);
    if (view) view->reuseIdentifier_ = identifier;
    return view;
}

// ---- Settings

void TableView::setRowHeight(double height) {
    // Goes through invalidateData like the other height settings, so a change also clears the
    // selection, ends a swipe and pools the cells in view.
    rowHeight_ = height;
    invalidateData();
}

void TableView::setEstimatedRowHeight(double height) {
    estimatedRowHeight_ = height;
    invalidateData();
}

void TableView::setSectionHeaderHeight(double height) {
    sectionHeaderHeight_ = height;
    invalidateData();
}

void TableView::setSectionFooterHeight(double height) {
    sectionFooterHeight_ = height;
    invalidateData();
}

// Like the separator and margin settings below, this reaches only the cells in view; the others
// pick up the new value from configureForRow when they are next obtained.
void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
    separatorStyle_ = style;
    for (const auto& [indexPath, cell] : visibleCells_) configureForRow(*cell, indexPath);
}

void TableView::setSeparatorColor(const graphics::Color& color) {
    separatorColor_ = color;
    for (const auto& [indexPath, cell] : visibleCells_) configureForRow(*cell, indexPath);
}

void TableView::setSeparatorInset(const graphics::EdgeInsets& inset) {
    separatorInset_ = inset;
    for (const auto& [indexPath, cell] : visibleCells_) configureForRow(*cell, indexPath);
}

void TableView::setSeparatorInsetReference(TableViewSeparatorInsetReference reference) {
    separatorInsetReference_ = reference;
    for (const auto& [indexPath, cell] : visibleCells_) configureForRow(*cell, indexPath);
}

void TableView::setCellLayoutMarginsFollowReadableWidth(bool follows) {
    cellLayoutMarginsFollowReadableWidth_ = follows;
    for (const auto& [indexPath, cell] : visibleCells_) configureForRow(*cell, indexPath);
}

void TableView::setBackgroundView(ViewPtr view) {
    if (view == backgroundView_) return;
    // The superview is checked because the view may have been added elsewhere since, and then it
    // must not be pulled out of its new parent.
    if (backgroundView_ && backgroundView_->superview().get() == this) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 puts it behind the cells: obtainCell inserts them at index 1 while a background view
    // is there.
    if (backgroundView_) insertSubviewAt(backgroundView_, 0);
    setNeedsLayout();
}

void TableView::setTableHeaderView(ViewPtr view) {
    if (view == tableHeaderView_) return;
    if (tableHeaderView_ && tableHeaderView_->superview().get() == this) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_) addSubview(tableHeaderView_);
    // The next tile() reads the height from the view's bounds and sets position and width itself,
    // so only the height the view comes with matters. The footer view works the same way.
    setNeedsLayout();
}

void TableView::setTableFooterView(ViewPtr view) {
    if (view == tableFooterView_) return;
    if (tableFooterView_ && tableFooterView_->superview().get() == this) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    if (tableFooterView_) addSubview(tableFooterView_);
    setNeedsLayout();
}

// ---- Data

void TableView::invalidateData() {
    // Comes first, while index paths still name the rows on screen, so that the delegate's
    // didEndDisplaying calls speak of the old rows.
    discardDisplayedViews();
    selectedRows_.clear();
    endSwipe();
    // Changes recorded so far count in the old data and are dropped, while the open batch keeps
    // its completions.
    if (pendingUpdate_) pendingUpdate_->update = TableViewUpdate();
    // Only marks the data as stale. The next query or layout loads it, so several settings changed
    // in a row cost one load.
    needsReload_ = true;
    setNeedsLayout();
}

void TableView::reloadData() {
    foundation::assertMainThread();
    invalidateData();
    // With a data source the load happens now, so the content size is right before the next
    // layout. If the content got shorter the offset is pulled back: with a maximum of 300, an
    // offset of 900 becomes 300. Without a data source the load waits for the next use.
    if (lockedDataSource()) {
        loadDataIfNeeded();
        updateContentSize();
        const double maximum = maximumContentOffset().y;
        if (contentOffset().y > maximum) setContentOffset({contentOffset().x, maximum});
    }
    setNeedsLayout();
}

int TableView::numberOfSections() {
    loadDataIfNeeded();
    return geometry_.numberOfSections();
}

int TableView::numberOfRowsInSection(int section) {
    loadDataIfNeeded();
    // A section that does not exist counts as empty rather than as an error.
    if (section < 0 || section >= geometry_.numberOfSections()) return 0;
    return geometry_.numberOfRows(section);
}

void TableView::loadDataIfNeeded() {
    if (!needsReload_) return;
    // Cleared before the data source is asked, so that a data source calling back into the table,
    // for instance numberOfSections(), does not start a second load inside this one.
    needsReload_ = false;
    geometry_.reset(askRowCounts());
    estimateAllHeights();
    // Ties the row heights just found to this width; otherwise the next tile() would take them for
    // heights of another width and mark them unresolved.
    measuredWidth_ = bounds().width();
}

std::vector<int> TableView::askRowCounts() {
    const auto dataSource = lockedDataSource();
    if (!dataSource) return {};
    // A negative number of sections or rows counts as 0, which keeps the vector size below valid.
    const int sections = std::max(0, dataSource->numberOfSectionsInTableView(*this));
    std::vector<int> counts(std::size_t(sections), 0);
    for (int section = 0; section < sections; ++section)
        counts[std::size_t(section)] = std::max(0, dataSource->numberOfRowsInSection(*this, section));
    return counts;
}

// A height as the table takes it: automatic stays automatic, anything
// else that is not a finite non-negative number counts as 0.
double TableView::askHeight(double height) const {
    if (isAutomatic(height)) return height;
    // An infinite or NaN height would spoil the offsets of the items after it, and a negative one
    // would make offsets run backwards, which the search for the items in view could not handle.
    return std::isfinite(height) && height > 0 ? height : 0;
}

double TableView::defaultRowEstimate() const {
    // Stands in for a row whose real height is still unknown and whose estimate is itself
    // automatic: the fixed rowHeight if there is one, else the standard cell height.
    return isAutomatic(rowHeight_) ? TableViewCell::StandardHeight : askHeight(rowHeight_);
}

void TableView::estimateAllHeights() {
    std::vector<double> heights(geometry_.count(), 0);
    std::vector<char> resolved(geometry_.count(), 0);
    for (std::size_t index = 0; index < geometry_.count(); ++index) estimateItem(geometry_, index, heights, resolved);
    // Heights and marks are collected first and handed over in one go, since estimateItem reads
    // the geometry while they are being worked out.
    geometry_.assign(std::move(heights), std::move(resolved));
}

// The first height of an item of `geometry`: exact where the table can
// tell without its cell or view, an estimate otherwise.
void TableView::estimateItem(const TableViewGeometry& geometry, std::size_t index, std::vector<double>& heights,
                             std::vector<char>& resolved) {
    // The geometry is a parameter because carryHeights calls this for the geometry of a batch,
    // before geometry_ holds it.
    const TableViewGeometry::Item item = geometry.item(index);
    Estimate estimate;
    switch (item.kind) {
    case Kind::TableHeader: estimate.height = tableHeaderView_ ? tableHeaderView_->bounds().height() : 0; break;
    case Kind::TableFooter: estimate.height = tableFooterView_ ? tableFooterView_->bounds().height() : 0; break;
    case Kind::Row: estimate = estimateRow({item.section, item.row}); break;
    case Kind::SectionHeader: estimate = estimateSupplementary(false, item.section); break;
    case Kind::SectionFooter: estimate = estimateSupplementary(true, item.section); break;
    }
    heights[index] = estimate.height;
    // An item left inexact here is what resolveVisibleHeights later picks up and measures once it
    // comes into view.
    resolved[index] = estimate.exact;
}

// Without estimates (estimatedRowHeight 0) every row's height is asked at
// once; with them the delegate's (or the table's) estimate stands in until
// the row comes into view. Without a delegate a fixed rowHeight is exact.
TableView::Estimate TableView::estimateRow(const IndexPath& indexPath) {
    const auto delegate = lockedTableDelegate();
    // With a rowHeight of 60 and no delegate, each row is exact at 60 and no cell has to be made
    // for measuring.
    if (!delegate && !isAutomatic(rowHeight_)) return {askHeight(rowHeight_), true};
    if (estimatedRowHeight_ == 0) {
        // An automatic answer cannot be exact, since only a cell can tell the height: the default
        // estimate stands in, and the row is measured when it comes into view.
        const double height = askHeight(delegate ? delegate->heightForRowAtIndexPath(*this, indexPath) : rowHeight_);
        return isAutomatic(height) ? Estimate{defaultRowEstimate(), false} : Estimate{height, true};
    }
    const double estimate =
        askHeight(delegate ? delegate->estimatedHeightForRowAtIndexPath(*this, indexPath) : estimatedRowHeight_);
    return {isAutomatic(estimate) ? defaultRowEstimate() : estimate, false};
}

// A header's or footer's height is exact when asked for, or when a title
// gives the standard one; a view's height waits for the view.
TableView::Estimate TableView::estimateSupplementary(bool footer, int section) {
    const auto delegate = lockedTableDelegate();
    // A delegate's answer replaces the table's own section heights, which are read here only when
    // there is no delegate.
    double height = footer ? (delegate ? delegate->heightForFooterInSection(*this, section) : sectionFooterHeight_)
                           : (delegate ? delegate->heightForHeaderInSection(*this, section) : sectionHeaderHeight_);
    height = askHeight(height);
    // A grouped table takes 0 for "the standard height".
    if (style_ == TableViewStyle::Grouped && height == 0) height = TableViewAutomaticDimension;
    // In a plain table a height of 0 ends here as exact, and the header or footer is then not
    // shown, as tileSupplementaryViews skips items without height.
    if (!isAutomatic(height)) return {height, true};
    if (titleFor(footer, section)) return {supplementaryTitleHeight(footer, true), true};
    double estimate = footer ? estimatedSectionFooterHeight_ : estimatedSectionHeaderHeight_;
    if (delegate)
        estimate = footer ? delegate->estimatedHeightForFooterInSection(*this, section)
                          : delegate->estimatedHeightForHeaderInSection(*this, section);
    estimate = askHeight(estimate);
    // When the estimate is automatic as well, a plain section's item starts at 0 and a grouped
    // one's at 18, until resolveSupplementary has seen the view.
    return {isAutomatic(estimate) ? supplementaryTitleHeight(footer, false) : estimate, false};
}

// Plain gives 28 with a title and 0 without, grouped 38 and 18. Headers and footers share these
// heights, so the first argument goes unread.
double TableView::supplementaryTitleHeight(bool /*footer*/, bool hasTitle) const {
    if (style_ == TableViewStyle::Grouped) return hasTitle ? kGroupedTitleHeight : kGroupedSpacing;
    return hasTitle ? kPlainTitleHeight : 0;
}

std::optional<std::string> TableView::titleFor(bool footer, int section) {
    const auto dataSource = lockedDataSource();
    if (!dataSource) return std::nullopt;
    return footer ? dataSource->titleForFooterInSection(*this, section)
                  : dataSource->titleForHeaderInSection(*this, section);
}

// Replaces an estimate by the final height and marks the item as resolved. This may call the
// delegate and the data source and may make a cell or view, which is then put aside in the
// prepared maps for the tiling that follows.
void TableView::resolveItem(std::size_t index) {
    const TableViewGeometry::Item item = geometry_.item(index);
    switch (item.kind) {
    case Kind::TableHeader:
    // Nothing to measure: the height was already taken from the view's bounds, so it is only
    // marked as settled.
    case Kind::TableFooter: geometry_.setHeight(index, geometry_.height(index), true); break;
    case Kind::SectionHeader: resolveSupplementary(index, false, item.section); break;
    case Kind::SectionFooter: resolveSupplementary(index, true, item.section); break;
    case Kind::Row: {
        const IndexPath indexPath{item.section, item.row};
        const auto delegate = lockedTableDelegate();
        // The real height is asked for even when an estimate was given before. Only an automatic
        // answer costs a cell.
        double height = askHeight(delegate ? delegate->heightForRowAtIndexPath(*this, indexPath) : rowHeight_);
        if (isAutomatic(height)) height = measureRow(indexPath);
        geometry_.setHeight(index, height, true);
        break;
    }
    }
}

// The height of the row's cell at the table's width: the cell in view, or
// the data source's cell, kept for showing the row.
double TableView::measureRow(const IndexPath& indexPath) {
    TableViewCellPtr cell;
    // A row in view is measured with the cell it has, so measuring it again after a width change
    // or a batch does not take a second cell.
    if (const auto shown = visibleCells_.find(indexPath); shown != visibleCells_.end()) {
        cell = shown->second;
    } else {
        cell = obtainCell(indexPath);
        // obtainCell takes the cell from here when tileCells shows the row. Cells still left at
        // the end of tileCells go to the pool.
        preparedCells_[indexPath] = cell;
    }
    // The width is binding while the height gives way to the content, so the result is the height
    // the content needs at the table's width.
    const graphics::Size size = cell->systemLayoutSizeFittingSize(
        {bounds().width(), LayoutFittingCompressedSize.height}, LayoutPriorityRequired, LayoutPriorityFittingSizeLevel);
    return askHeight(size.height);
}

void TableView::resolveSupplementary(std::size_t index, bool footer, int section) {
    auto& prepared = footer ? preparedFooters_ : preparedHeaders_;
    const auto& shown = footer ? visibleFooters_ : visibleHeaders_;
    SupplementaryView view;
    // Looks first for the view on screen, then for one prepared earlier, and only then asks for a
    // new one. An empty answer is stored too, so that placeSupplementary does not ask again for a
    // section that has no view.
    if (const auto entry = shown.find(section); entry != shown.end()) view = entry->second;
    else if (const auto ready = prepared.find(section); ready != prepared.end()) view = ready->second;
    else view = prepared[section] = obtainSupplementary(footer, section);
    double height = supplementaryTitleHeight(footer, false);
    // The table's own title view gets the standard title height, a delegate's view its measured
    // one. With no view at all, a plain section's item ends at 0 and a grouped one's at 18.
    if (view.view) height = view.standard ? supplementaryTitleHeight(footer, true) : fittingHeight(*view.view);
    geometry_.setHeight(index, height, true);
}

double TableView::fittingHeight(View& view) const {
    // A view laid out by frames has nothing to solve, so its present height is the answer. One
    // with constraints is solved for the table's width.
    if (!usesConstraints(view)) return view.bounds().height();
    const double width = bounds().width();
    return view.systemLayoutSizeFittingSize({width, 0}, LayoutPriorityRequired, LayoutPriorityFittingSizeLevel).height;
}

void TableView::updateTableHeaderAndFooterHeights() {
    const auto update = [&](const ViewPtr& view, std::size_t index) {
        const double height = view ? view->bounds().height() : 0;
        // Runs in each tile(), so a header or footer view that was resized moves the rows at the
        // next layout. An unchanged height is left alone.
        if (height != geometry_.height(index)) geometry_.setHeight(index, height, true);
    };
    update(tableHeaderView_, geometry_.tableHeaderIndex());
    update(tableFooterView_, geometry_.tableFooterIndex());
}

// As wide as the table, and as tall as the items together. Estimates are part of that sum, so the
// content height can still change as rows come into view and are measured.
void TableView::updateContentSize() { setContentSize({bounds().width(), geometry_.totalHeight()}); }

// ---- Tiling

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    tile();
}

void TableView::tile() {
    // The steps below call the data source, the delegate and setContentOffset, and such a call may
    // lead to another layout. A nested run would change the maps of shown views while the outer
    // one walks them.
    if (tiling_) return;
    tiling_ = true;
    // Lowered however the tiling ends (a data source may throw).
    const std::unique_ptr<bool, void (*)(bool*)> lowered(&tiling_, [](bool* flag) { *flag = false; });
    loadDataIfNeeded();
    const double width = bounds().width();
    if (width != measuredWidth_) {
        // Wrapped text measures differently at another width.
        geometry_.unresolveRows();
        measuredWidth_ = width;
    }
    updateTableHeaderAndFooterHeights();
    // Rows that scrolled away give their cells back before new rows are measured with cells.
    enqueueCellsOutside(visibleItemRange());
    // Heights have to be settled before the content size is set and the views are placed, since
    // both are derived from them.
    resolveVisibleHeights();
    updateContentSize();
    // Taken again, because measuring may have changed heights and moved the offset since the range
    // used above.
    const auto [first, end] = visibleItemRange();
    tileCells(first, end);
    // Follows the cells, so that headers and footers come to lie in front of them.
    tileSupplementaryViews(first, end);
    layoutBackgroundAndTableViews();
    trimReusePools();
}

// Resolves the heights of the items in view. When that changes the
// heights above the anchor (the first item, when it starts in view; else
// the first item that was already measured), the offset follows, so that
// what was shown stays still, and the items that the move brings into view
// are resolved in turn.
void TableView::resolveVisibleHeights() {
    for (int round = 0; round < kMaximumResolvingRounds; ++round) {
        const auto [first, end] = visibleItemRange();
        if (first == end) return;
        // The first item holds still when it starts inside the view (as at
        // the top of the content); else the first measured one in view does.
        std::optional<std::size_t> anchor;
        if (geometry_.offset(first) >= bounds().minY()) anchor = first;
        for (std::size_t index = first; index < end && !anchor; ++index)
            if (geometry_.isResolved(index) && geometry_.height(index) > 0) anchor = index;
        const double anchorOffset = anchor ? geometry_.offset(*anchor) : 0;
        const double bottom = bounds().maxY();
        bool changed = false;
        // A plain table shows the header of the section under the top.
        const TableViewGeometry::Item top = geometry_.item(first);
        if (style_ == TableViewStyle::Plain && top.section >= 0) {
            // This header may lie above the first item in view, outside the loop below, and yet be
            // shown stuck to the top, so it needs its real height as well.
            const std::size_t header = geometry_.sectionHeaderIndex(top.section);
            if (!geometry_.isResolved(header)) {
                resolveItem(header);
                changed = true;
            }
        }
        // Offsets are read afresh at each step: a row that turns out taller pushes later ones past
        // the bottom, and these stay unmeasured, while a shorter one pulls more rows in.
        for (std::size_t index = first; index < geometry_.count() && geometry_.offset(index) < bottom; ++index) {
            if (geometry_.isResolved(index)) continue;
            resolveItem(index);
            changed = true;
        }
        // A round without changes ends the work. The limit on rounds stops it when new heights and
        // new offsets keep causing each other.
        if (!changed) return;
        // Example: the view's top is at 1000, the first row starts at 980 with an estimate of 44,
        // and the next one, already measured, is the anchor at 1024. The first row measures 64,
        // which moves the anchor to 1044. The shift of 20 takes the offset to 1020, and the anchor
        // is again 24 points below the top.
        const double shift = anchor ? geometry_.offset(*anchor) - anchorOffset : 0;
        // With nothing to shift, the items in view may still be others than before, so another
        // round looks at them.
        if (shift == 0) continue;
        const graphics::Point offset = contentOffset();
        setContentOffset({offset.x, offset.y + shift});
    }
}

std::pair<std::size_t, std::size_t> TableView::visibleItemRange() const {
    const graphics::Rect visible = bounds();
    // The range is half open. A view without height gives {0, 0}, for which nothing is measured,
    // and tileCells then takes down the cells it has.
    if (visible.height() <= 0 || geometry_.count() == 0) return {0, 0};
    std::size_t first = geometry_.indexAt(visible.minY());
    // Items without height at the top edge are in view too (they may grow).
    while (first > 0 && geometry_.height(first - 1) == 0 && geometry_.offset(first - 1) >= visible.minY()) --first;
    // An item that starts exactly at the bottom edge is no longer in the range.
    std::size_t end = first;
    while (end < geometry_.count() && geometry_.offset(end) < visible.maxY()) ++end;
    return {first, end};
}

void TableView::enqueueCellsOutside(std::pair<std::size_t, std::size_t> range) {
    for (auto entry = visibleCells_.begin(); entry != visibleCells_.end();) {
        const IndexPath indexPath = entry->first;
        // The keys must already count like geometry_. applyUpdate sees to that by renumbering the
        // map and exchanging the geometry before it lays out.
        const std::size_t index = geometry_.rowIndex(indexPath);
        // A row that shrank to no height gives up its cell even inside the range.
        if (index >= range.first && index < range.second && geometry_.height(index) > 0) {
            ++entry;
            continue;
        }
        const TableViewCellPtr cell = entry->second;
        if (collectingBatch_) {
            // It moves out of view with the rows around it.
            if (touchedRow_ == indexPath) unhighlightTouchedRow();
            LeavingView leaving{.batch = collectingBatch_, .cell = cell, .indexPath = indexPath};
            // The row's place in the new geometry, outside the view: the cell glides there along
            // with its neighbours instead of vanishing.
            leaving.frame = {0, geometry_.offset(index), bounds().width(), geometry_.height(index)};
            leavingViews_.push_back(std::move(leaving));
        } else {
            enqueueCell(cell, indexPath);
        }
        entry = visibleCells_.erase(entry);
    }
}

void TableView::tileCells(std::size_t first, std::size_t end) {
    // Index paths and frames are fixed before any cell is asked for, so calls out to the data
    // source and the delegate cannot shift them during the pass.
    std::vector<std::pair<IndexPath, graphics::Rect>> rows;
    const double width = bounds().width();
    for (std::size_t index = first; index < end; ++index) {
        const TableViewGeometry::Item item = geometry_.item(index);
        if (item.kind != Kind::Row || geometry_.height(index) <= 0) continue;
        rows.push_back({{item.section, item.row}, {0, geometry_.offset(index), width, geometry_.height(index)}});
    }
    // Cells that left go to the pool first, so that those coming in can reuse them.
    enqueueCellsOutside({first, end});
    for (const auto& [indexPath, frame] : rows) {
        const auto entry = visibleCells_.find(indexPath);
        const bool isNew = entry == visibleCells_.end();
        const TableViewCellPtr cell = isNew ? obtainCell(indexPath) : entry->second;
        // A cell whose frame is already right is left alone, so plain scrolling costs nothing for
        // the rows that stay in view.
        if (cell->frame() != frame) {
            cell->setFrame(frame);
            cell->placeContentView();
        }
        if (!isNew) continue;
        // Entered before showCell calls the delegate, so that willDisplayCell can already find the
        // cell by its index path.
        visibleCells_[indexPath] = cell;
        showCell(cell, indexPath);
    }
    // Cells made to measure rows that are not in view after all.
    auto prepared = std::move(preparedCells_);
    preparedCells_.clear();
    for (const auto& entry : prepared) {
        // The data source may have returned one cell for two rows. A cell that is on screen for
        // another row must not go to the pool, which would hide it.
        const auto isShown = [&](const auto& shownEntry) { return shownEntry.second == entry.second; };
        if (!std::ranges::any_of(visibleCells_, isShown)) enqueueCell(entry.second, std::nullopt);
    }
}

TableViewCellPtr TableView::obtainCell(const IndexPath& indexPath) {
    // A cell made by measureRow is already configured and inserted, so it is used as it is.
    if (const auto prepared = preparedCells_.find(indexPath); prepared != preparedCells_.end()) {
        TableViewCellPtr cell = prepared->second;
        preparedCells_.erase(prepared);
        return cell;
    }
    const auto dataSource = lockedDataSource();
    TableViewCellPtr cell = dataSource ? dataSource->cellForRowAtIndexPath(*this, indexPath) : nullptr;
    if (!cell)
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "failed to obtain a cell from the table view's data source for the row at " +
                                        indexPath.description());
    configureForRow(*cell, indexPath);
    if (cell->superview().get() != this) {
        // Stays hidden until showCell, because the cell may have been asked for only to measure
        // the row.
        cell->setHidden(true);
        const bool behindBackground = backgroundView_ && backgroundView_->superview().get() == this;
        // Cells go in near the back of the subviews, in front of the background view only, so that
        // headers and footers stay above them.
        insertSubviewAt(cell, behindBackground ? 1 : 0);
    }
    return cell;
}

// What the table decides for a row's cell: its separator, editing and selection.
void TableView::configureForRow(TableViewCell& cell, const IndexPath& indexPath) {
    TableViewCell::TableSettings settings;
    settings.separatorVisible = separatorStyle_ != TableViewCellSeparatorStyle::None;
    settings.separatorColor = separatorColor_;
    settings.separatorInset = separatorInset_;
    // Added to the inset that was set: 10 on the left becomes 26.
    if (separatorInsetReference_ == TableViewSeparatorInsetReference::FromAutomaticInsets)
        settings.separatorInset.left += kAutomaticSeparatorInset;
    const bool lastInSection =
        geometry_.containsRow(indexPath) && indexPath.row + 1 == geometry_.numberOfRows(indexPath.section);
    // The last row of a grouped section gets a separator across the full width. containsRow is
    // asked first, so an index path outside the table is not looked up and does not count as last.
    if (style_ == TableViewStyle::Grouped && lastInSection) settings.separatorInset = {};
    const auto delegate = lockedTableDelegate();
    settings.indentsWhileEditing = !delegate || delegate->shouldIndentWhileEditingRowAtIndexPath(*this, indexPath);
    cell.applyTableSettings(settings);
    // Set without animation, as the cell is only being made ready and should simply match the
    // table. Changes of mode or selection made while the row was out of view reach its cell here.
    cell.setEditing(editing_, false);
    cell.setSelected(selectedRows_.count(indexPath) != 0, false);
    const double width = bounds().width();
    if (cellLayoutMarginsFollowReadableWidth_ && width > kReadableContentWidth) {
        graphics::EdgeInsets margins = cell.contentView()->layoutMargins();
        // At a width of 800 each side gets (800 - 672) / 2 = 64 points.
        margins.left = margins.right = (width - kReadableContentWidth) / 2;
        cell.contentView()->setLayoutMargins(margins);
    }
}

void TableView::showCell(const TableViewCellPtr& cell, const IndexPath& indexPath) {
    // The delegate gets the cell while it is still hidden and can finish it before it appears.
    if (const auto delegate = lockedTableDelegate()) delegate->willDisplayCell(*this, *cell, indexPath);
    cell->setHidden(false);
}

void TableView::enqueueCell(const TableViewCellPtr& cell, const std::optional<IndexPath>& displayedAt) {
    if (displayedAt) {
        // The highlight has to go before the cell is pooled, or it would turn up again on another
        // row.
        if (touchedRow_ == displayedAt) unhighlightTouchedRow();
        if (const auto delegate = lockedTableDelegate()) delegate->didEndDisplayingCell(*this, *cell, *displayedAt);
    }
    stopMoving(*cell);
    cell->setHidden(true);
    // Pooled cells stay in the table as hidden subviews, which spares removing and adding them. A
    // cell without an identifier could not be found again, so it is taken out.
    if (cell->reuseIdentifier()) reusableCells_[*cell->reuseIdentifier()].push_back(cell);
    else cell->removeFromSuperview();
}

void TableView::tileSupplementaryViews(std::size_t first, std::size_t end) {
    std::map<int, SupplementaryView> headers;
    std::map<int, SupplementaryView> footers;
    if (first < end) {
        // The table's own header and footer belong to no section, so here the header counts with
        // section 0 and the footer with the last section.
        const auto sectionOf = [&](std::size_t index) {
            const TableViewGeometry::Item item = geometry_.item(index);
            if (item.kind == Kind::TableHeader) return 0;
            if (item.kind == Kind::TableFooter) return geometry_.numberOfSections() - 1;
            return item.section;
        };
        const int last = sectionOf(end - 1);
        for (int section = std::max(0, sectionOf(first)); section <= last; ++section) {
            const std::size_t header = geometry_.sectionHeaderIndex(section);
            const bool headerInView = header >= first && header < end;
            // A plain table's header is placed even when its item lies outside the range, because
            // supplementaryFrame holds it at the top while its section is under it. In a grouped
            // table it is shown only with its item.
            const bool sticks = style_ == TableViewStyle::Plain;
            if (geometry_.height(header) > 0 && (headerInView || sticks))
                placeSupplementary(false, section, headers, visibleHeaders_);
            const std::size_t footer = geometry_.sectionFooterIndex(section);
            if (geometry_.height(footer) > 0 && footer >= first && footer < end)
                placeSupplementary(true, section, footers, visibleFooters_);
        }
    }
    for (const bool footer : {false, true}) {
        // placeSupplementary has taken the views that stay out of these maps, so what remains has
        // gone out of view.
        for (const auto& [section, view] : footer ? visibleFooters_ : visibleHeaders_) {
            // During an animated batch such a view is kept aside with its new place as the target.
            // Otherwise, or when the section had no view, it is enqueued at once.
            if (!collectingBatch_ || !view.view) {
                enqueueSupplementary(view, footer, section);
                continue;
            }
            leavingViews_.push_back({.batch = collectingBatch_,
                                     .supplementary = view,
                                     .footer = footer,
                                     .section = section,
                                     .frame = supplementaryFrame(footer, section)});
        }
    }
    visibleHeaders_ = std::move(headers);
    visibleFooters_ = std::move(footers);
    // Views made to measure their sections and not shown after all.
    for (const auto* prepared : {&preparedHeaders_, &preparedFooters_})
        for (const auto& [section, view] : *prepared) enqueueSupplementary(view, prepared == &preparedFooters_, -1);
    preparedHeaders_.clear();
    preparedFooters_.clear();
}

// Moves the section's view from `previous` (the views shown before) into
// `shown`, made or prepared when it was not shown, and places it.
void TableView::placeSupplementary(bool footer, int section, std::map<int, SupplementaryView>& shown,
                                   std::map<int, SupplementaryView>& previous) {
    SupplementaryView view;
    bool isNew = false;
    if (const auto entry = previous.find(section); entry != previous.end()) {
        view = entry->second;
        previous.erase(entry);
    } else {
        auto& prepared = footer ? preparedFooters_ : preparedHeaders_;
        const auto ready = prepared.find(section);
        view = ready != prepared.end() ? ready->second : obtainSupplementary(footer, section);
        // Taken out of the prepared map, or the clean-up in tileSupplementaryViews would pool and
        // hide a view that is being shown.
        if (ready != prepared.end()) prepared.erase(ready);
        isNew = true;
    }
    // A grouped section without a view still has its spacing; the room stays empty.
    if (!view.view) return;
    const graphics::Rect frame = supplementaryFrame(footer, section);
    if (view.view->frame() != frame) view.view->setFrame(frame);
    // Placed views are brought to the front one after the other, which keeps them above the cells.
    // A pooled view may still be a subview and then only needs reordering.
    if (view.view->superview().get() != this) addSubview(view.view);
    else if (subviews().back() != view.view) bringSubviewToFront(view.view);
    shown[section] = view;
    // A view that was already shown is only moved; the delegate hears of it once, when it appears.
    if (!isNew) return;
    if (const auto delegate = lockedTableDelegate()) {
        if (footer) delegate->willDisplayFooterView(*this, *view.view, section);
        else delegate->willDisplayHeaderView(*this, *view.view, section);
    }
    view.view->setHidden(false);
}

// The view's rectangle: where its item stands, except that a plain table's
// header stays at the top of the visible area while its section is under it.
graphics::Rect TableView::supplementaryFrame(bool footer, int section) const {
    const std::size_t index = footer ? geometry_.sectionFooterIndex(section) : geometry_.sectionHeaderIndex(section);
    const double height = geometry_.height(index);
    double y = geometry_.offset(index);
    if (!footer && style_ == TableViewStyle::Plain) {
        // The top inset is added, so a header sticks at the inset's edge and not under it.
        const double top = bounds().minY() + adjustedContentInset().top;
        const double sectionEnd = geometry_.offset(geometry_.sectionFooterIndex(section) + 1);
        // With a header of 28 at 100 and a section ending at 500: a top of 50 gives 100, its own
        // place; a top of 300 gives 300, where it sticks; a top of 490 gives 472, as the end of
        // the section pushes it up.
        y = std::max(y, std::min(top, sectionEnd - height));
    }
    return {0, y, bounds().width(), height};
}

TableView::SupplementaryView TableView::obtainSupplementary(bool footer, int section) {
    if (const auto delegate = lockedTableDelegate()) {
        ViewPtr view = footer ? delegate->viewForFooterInSection(*this, section)
                              : delegate->viewForHeaderInSection(*this, section);
        // The delegate's view wins over a title. The false marks it as not the table's own, which
        // decides how it is measured and where it goes when it leaves.
        if (view) return {view, false};
    }
    const std::optional<std::string> title = titleFor(footer, section);
    if (!title) return {};
    TableViewHeaderFooterViewPtr view;
    // Title views are shared between sections and between headers and footers. That works because
    // appearance and text are set again below on each use.
    if (!reusableStandardViews_.empty()) {
        view = std::move(reusableStandardViews_.back());
        reusableStandardViews_.pop_back();
    } else {
        view = std::make_shared<TableViewHeaderFooterView>();
    }
    view->applyStandardAppearance(style_ == TableViewStyle::Grouped, footer);
    view->textLabel()->setText(title);
    return {view, true};
}

void TableView::enqueueSupplementary(const SupplementaryView& shown, bool footer, int section) {
    if (!shown.view) return;
    // Only a view that was on screen is reported. A section of -1 marks one that was merely
    // prepared, and a hidden view has not been shown either.
    if (section >= 0 && !shown.view->isHidden()) {
        if (const auto delegate = lockedTableDelegate()) {
            if (footer) delegate->didEndDisplayingFooterView(*this, *shown.view, section);
            else delegate->didEndDisplayingHeaderView(*this, *shown.view, section);
        }
    }
    stopMoving(*shown.view);
    shown.view->setHidden(true);
    auto reusable = std::dynamic_pointer_cast<TableViewHeaderFooterView>(shown.view);
    // Title views go to the table's own pool and views with an identifier to the pool they are
    // dequeued from. Others cannot be found again and are taken out of the table.
    if (shown.standard) reusableStandardViews_.push_back(reusable);
    else if (reusable && reusable->reuseIdentifier())
        reusableHeaderFooters_[*reusable->reuseIdentifier()].push_back(reusable);
    else if (shown.view->superview().get() == this) shown.view->removeFromSuperview();
}

void TableView::discardDisplayedViews() {
    // Comes before visibleCells_ is emptied, since the highlighted cell is looked up there.
    unhighlightTouchedRow();
    // No batch number means all of them: views still animating out are pooled now instead of at
    // the end of their animations.
    finishLeaving(std::nullopt);
    auto cells = std::move(visibleCells_);
    // Emptied before the delegate hears of each cell, so a call it makes back into the table finds
    // no displayed cells and cannot disturb the walk over them.
    visibleCells_.clear();
    for (const auto& [indexPath, cell] : cells) enqueueCell(cell, indexPath);
    auto prepared = std::move(preparedCells_);
    preparedCells_.clear();
    for (const auto& [indexPath, cell] : prepared) {
        enqueueCell(cell, std::nullopt);
    }
    for (auto* views : {&visibleHeaders_, &visibleFooters_, &preparedHeaders_, &preparedFooters_}) {
        const bool footer = views == &visibleFooters_ || views == &preparedFooters_;
        const bool displayed = views == &visibleHeaders_ || views == &visibleFooters_;
        auto taken = std::move(*views);
        views->clear();
        for (const auto& [section, view] : taken) enqueueSupplementary(view, footer, displayed ? section : -1);
    }
}

void TableView::trimReusePools() {
    for (auto& [identifier, pool] : reusableCells_) {
        // Of 6 pooled cells the 2 at the front, pooled longest ago, go. They are still subviews,
        // so erasing them from the pool alone would leave them hidden in the table.
        while (pool.size() > kMaximumPooledViews) {
            pool.front()->removeFromSuperview();
            pool.erase(pool.begin());
        }
    }
    for (auto* pool : {&reusableStandardViews_}) {
        while (pool->size() > kMaximumPooledViews) {
            pool->front()->removeFromSuperview();
            pool->erase(pool->begin());
        }
    }
    for (auto& [identifier, pool] : reusableHeaderFooters_) {
        while (pool.size() > kMaximumPooledViews) {
            pool.front()->removeFromSuperview();
            pool.erase(pool.begin());
        }
    }
}

void TableView::layoutBackgroundAndTableViews() {
    const graphics::Rect visible = bounds();
    // The bounds move with the scroll offset, so following them at each layout holds the
    // background still on screen.
    if (backgroundView_ && backgroundView_->frame() != visible) backgroundView_->setFrame(visible);
    const auto place = [&](const ViewPtr& view, std::size_t index) {
        if (!view) return;
        // The height in the geometry came from the view itself, so in effect only position and
        // width are imposed.
        const graphics::Rect frame{0, geometry_.offset(index), visible.width(), geometry_.height(index)};
        if (view->frame() != frame) view->setFrame(frame);
    };
    place(tableHeaderView_, geometry_.tableHeaderIndex());
    place(tableFooterView_, geometry_.tableFooterIndex());
}

// ---- Updates

TableView::PendingUpdate& TableView::pendingUpdate() {
    if (!pendingUpdate_) pendingUpdate_ = std::make_unique<PendingUpdate>();
    return *pendingUpdate_;
}

void TableView::beginUpdates() {
    foundation::assertMainThread();
    // Calls may nest; the matching endUpdates calls count down again, and the changes of all
    // levels gather in one PendingUpdate.
    ++updateDepth_;
    pendingUpdate();
}

void TableView::endUpdates() {
    foundation::assertMainThread();
    // An endUpdates without a beginUpdates is ignored, and inner ones only count down: for begin,
    // begin, end, end the batch is applied at the second end.
    if (updateDepth_ == 0 || --updateDepth_ > 0) return;
    // Taken out of the member first, so that an update started from a delegate or data source call
    // during applyUpdate opens a batch of its own.
    std::unique_ptr<PendingUpdate> pending = std::move(pendingUpdate_);
    if (pending) applyUpdate(std::move(*pending));
}

void TableView::performBatchUpdates(const std::function<void()>& updates, Completion completion) {
    beginUpdates();
    // Kept with the batch: inside an outer beginUpdates it runs when the outer batch is finished,
    // not when this call returns.
    if (completion) pendingUpdate().completions.push_back(std::move(completion));
    // The depth has to come down even when the block throws. Otherwise later endUpdates calls
    // would not reach 0 and no batch would be applied any more.
    try {
        if (updates) updates();
    } catch (...) {
        // The batch is dropped; the table stays usable.
        if (--updateDepth_ == 0) pendingUpdate_.reset();
        throw;
    }
    endUpdates();
}

void TableView::recordUpdate(const std::function<void(PendingUpdate&)>& change) {
    // A single call outside a batch thus becomes a batch of one and is applied before it returns;
    // inside a batch it is only recorded.
    beginUpdates();
    change(pendingUpdate());
    endUpdates();
}

void TableView::insertSections(const std::vector<int>& sections, TableViewRowAnimation animation) {
    recordUpdate([&](PendingUpdate& pending) {
        pending.update.insertSections(sections);
        // Insertions are filed by the index after the batch, removals and reloads by the index
        // before it. carryDisplayedViews and animateBatch look them up by the same rule.
        for (const int section : sections) pending.animations.insertedSections[section] = animation;
        // One change with an animation is enough to animate the whole batch. With None throughout,
        // it is applied without.
        pending.animations.animates |= animation != TableViewRowAnimation::None;
    });
}

void TableView::deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation) {
    recordUpdate([&](PendingUpdate& pending) {
        pending.update.deleteSections(sections);
        for (const int section : sections) pending.animations.removedSections[section] = animation;
        pending.animations.animates |= animation != TableViewRowAnimation::None;
    });
}

void TableView::reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation) {
    recordUpdate([&](PendingUpdate& pending) {
        pending.update.reloadSections(sections);
        // Filed with the removals, as a reload names the section by its old index. The one entry
        // serves both the old views going out and the new ones coming in.
        for (const int section : sections) pending.animations.removedSections[section] = animation;
        pending.animations.animates |= animation != TableViewRowAnimation::None;
    });
}

void TableView::moveSection(int section, int newSection) {
    recordUpdate([&](PendingUpdate& pending) {
        pending.update.moveSection(section, newSection);
        // A move takes no animation argument, so it makes the batch animate in any case.
        pending.animations.animates = true;
    });
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation) {
    recordUpdate([&](PendingUpdate& pending) {
        pending.update.insertRows(indexPaths);
        // Filed by the index path after the batch. In animateBatch this entry also wins over the
        // animation of a section that is itself inserted.
        for (const IndexPath& indexPath : indexPaths) pending.animations.insertedRows[indexPath] = animation;
        pending.animations.animates |= animation != TableViewRowAnimation::None;
    });
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation) {
    recordUpdate([&](PendingUpdate& pending) {
        pending.update.deleteRows(indexPaths);
        for (const IndexPath& indexPath : indexPaths) pending.animations.removedRows[indexPath] = animation;
        pending.animations.animates |= animation != TableViewRowAnimation::None;
    });
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation) {
    recordUpdate([&](PendingUpdate& pending) {
        pending.update.reloadRows(indexPaths);
        // Filed by the old index path like a deletion; animateBatch finds it through the new row's
        // source.old.
        for (const IndexPath& indexPath : indexPaths) pending.animations.removedRows[indexPath] = animation;
        pending.animations.animates |= animation != TableViewRowAnimation::None;
    });
}

void TableView::moveRowAtIndexPath(const IndexPath& indexPath, const IndexPath& newIndexPath) {
    recordUpdate([&](PendingUpdate& pending) {
        pending.update.moveRow(indexPath, newIndexPath);
        pending.animations.animates = true;
    });
}

// Applies a batch: the model at once, the screen animated when the batch
// asks for it. Rows that stay keep their cells and (as estimates, measured
// again when in view) their heights; what the batch deleted or reloaded
// leaves. An empty batch re-measures the rows in view, as the platform's
// empty beginUpdates/endUpdates does.
void TableView::applyUpdate(PendingUpdate pending) {
    // When a load is still due, the counts asked for now would already contain the batch's
    // changes, so there are no old counts to compare them with. The recorded changes are not
    // needed then, but the completions still run.
    if (needsReload_ || !lockedDataSource()) {
        // Nothing was shown from the data yet: it simply loads.
        loadDataIfNeeded();
        setNeedsLayout();
        return runCompletions(std::move(pending.completions));
    }
    // Finds out where the old rows and sections went, from the counts before and after, before
    // geometry or views are touched. The data source must already answer with the new data at this
    // point.
    const TableViewUpdate::Result result = pending.update.resolve(geometry_.rowCounts(), askRowCounts());
    const bool animated = pending.animations.animates;
    // 0 marks a batch without animation. Otherwise the number ties leaving views to the animation
    // that finishes them, as a new batch may start while an earlier one still runs.
    const std::uint64_t batch = animated ? ++batchCount_ : 0;
    // Has to be taken before the views are renumbered and laid out again, because animateBatch
    // starts the views from these frames.
    const ShownFrames shown = animated ? shownFrames() : ShownFrames{};
    TableViewGeometry next;
    std::vector<int> counts;
    for (const auto& rows : result.rows) counts.push_back(int(rows.size()));
    next.reset(counts);
    // Reads the old heights from geometry_, so it must run before the exchange below. The old
    // geometry lives on as `previous`, for views that come from outside the visible area.
    carryHeights(result, next);
    carryDisplayedViews(result, pending.animations, batch);
    TableViewGeometry previous = std::exchange(geometry_, std::move(next));
    updateContentSize();
    const double maximum = maximumContentOffset().y;
    // Deleting rows can leave the offset past the end of the content, and the layout would then
    // find no rows there.
    if (contentOffset().y > maximum) setContentOffset({contentOffset().x, maximum});
    setNeedsLayout();
    if (!animated) {
        // Laid out at once, so that the caller finds the new cells in place when the call returns.
        layoutIfNeeded();
        return runCompletions(std::move(pending.completions));
    }
    {
        // While this is set, views that the new layout pushes out of view go to leavingViews_
        // instead of the pool. The guard clears it even when the layout throws; otherwise cells
        // lost in later scrolling would be collected too.
        collectingBatch_ = batch;
        const std::unique_ptr<std::uint64_t, void (*)(std::uint64_t*)> collected(&collectingBatch_,
                                                                                 [](std::uint64_t* b) { *b = 0; });
        // Puts the views at their final frames without animation, which animateBatch then reads as
        // its targets.
        ViewAnimation::performWithoutAnimation([this] { layoutIfNeeded(); });
    }
    animateBatch(batch, result, pending.animations, previous, shown, std::move(pending.completions));
}

TableView::ShownFrames TableView::shownFrames() const {
    ShownFrames shown;
    // Takes the views' real frames, not the geometry's: the place of a header stuck to the top
    // cannot be read from its offset.
    for (const auto& [indexPath, cell] : visibleCells_) shown.rows[indexPath] = cell->frame();
    for (const auto& [section, view] : visibleHeaders_)
        if (view.view) shown.headers[section] = view.view->frame();
    for (const auto& [section, view] : visibleFooters_)
        if (view.view) shown.footers[section] = view.view->frame();
    if (tableHeaderView_) shown.tableHeader = tableHeaderView_->frame();
    if (tableFooterView_) shown.tableFooter = tableFooterView_->frame();
    return shown;
}

void TableView::carryHeights(const TableViewUpdate::Result& result, TableViewGeometry& next) {
    std::vector<double> heights(next.count(), 0);
    std::vector<char> resolved(next.count(), 0);
    const auto carry = [&](std::size_t index, std::size_t oldIndex) {
        heights[index] = geometry_.height(oldIndex);
        resolved[index] = geometry_.isResolved(oldIndex);
    };
    carry(next.tableHeaderIndex(), geometry_.tableHeaderIndex());
    carry(next.tableFooterIndex(), geometry_.tableFooterIndex());
    for (int section = 0; section < next.numberOfSections(); ++section) {
        const int old = result.oldSections[std::size_t(section)];
        // A reloaded or inserted section starts over with estimates for its header and footer.
        if (result.freshSections[std::size_t(section)]) {
            estimateItem(next, next.sectionHeaderIndex(section), heights, resolved);
            estimateItem(next, next.sectionFooterIndex(section), heights, resolved);
        } else {
            // Headers and footers of sections that stay keep their resolved mark too, so they are
            // not measured again.
            carry(next.sectionHeaderIndex(section), geometry_.sectionHeaderIndex(old));
            carry(next.sectionFooterIndex(section), geometry_.sectionFooterIndex(old));
        }
        const auto& rows = result.rows[std::size_t(section)];
        for (int row = 0; row < int(rows.size()); ++row) {
            const std::size_t index = next.rowIndex({section, row});
            const TableViewUpdate::RowSource& source = rows[std::size_t(row)];
            // Inserted and reloaded rows are estimated by their new index path. The vectors are
            // indexed like `next`, not like geometry_.
            if (source.fresh) {
                estimateItem(next, index, heights, resolved);
                continue;
            }
            // Kept as the estimate: rows in view are measured again.
            heights[index] = geometry_.height(geometry_.rowIndex(source.old));
        }
    }
    next.assign(std::move(heights), std::move(resolved));
}

void TableView::carryDisplayedViews(const TableViewUpdate::Result& result, const RowAnimations& animations,
                                    std::uint64_t batch) {
    constexpr auto fade = TableViewRowAnimation::Fade;
    // A view of a row or section that went: it leaves as asked, behind those that stay.
    const auto leaves = [&](View& view, TableViewRowAnimation animation, LeavingView& leaving) {
        // False tells the caller to pool the view at once, because the batch is not animated or
        // this change asked for no animation.
        if (!batch || animation == TableViewRowAnimation::None) return false;
        const Displacement end = displaced(view.frame(), animation);
        // Set only for views that really leave; the frame is the target of the animation, not the
        // place where the view stands.
        leaving.batch = batch;
        leaving.frame = end.frame;
        leaving.fades = end.fades;
        sendSubviewToBack(view.sharedSelf<View>());
        // The view just went behind everything, so the background view has to be sent behind it
        // again.
        if (backgroundView_ && backgroundView_->superview().get() == this) sendSubviewToBack(backgroundView_);
        return true;
    };
    std::map<IndexPath, TableViewCellPtr> cells;
    for (const auto& [indexPath, cell] : visibleCells_) {
        if (const auto moved = result.newIndexPath(indexPath)) {
            // The cell goes on under its new index path. tileCells then finds it in the map, so
            // the data source is not asked and the delegate gets no second willDisplayCell.
            cells[*moved] = cell;
            continue;
        }
        const TableViewRowAnimation animation = animationFor(
            animations.removedRows, indexPath, animationFor(animations.removedSections, indexPath.section, fade));
        LeavingView leaving{.cell = cell, .indexPath = indexPath};
        if (!leaves(*cell, animation, leaving)) {
            enqueueCell(cell, indexPath);
            continue;
        }
        // Done while visibleCells_ still has its old keys, since unhighlighting finds the cell by
        // its index path.
        if (touchedRow_ == indexPath) unhighlightTouchedRow();
        leavingViews_.push_back(std::move(leaving));
    }
    visibleCells_ = std::move(cells);
    // Prepared cells belong to the old numbering and were not displayed, so they go to the pool
    // without a call to the delegate.
    auto prepared = std::move(preparedCells_);
    preparedCells_.clear();
    for (const auto& [indexPath, cell] : prepared) {
        enqueueCell(cell, std::nullopt);
    }
    for (auto* views : {&visibleHeaders_, &visibleFooters_}) {
        const bool footer = views == &visibleFooters_;
        std::map<int, SupplementaryView> carried;
        for (const auto& [section, view] : *views) {
            if (const auto moved = result.newSection(section)) {
                carried[*moved] = view;
                continue;
            }
            LeavingView leaving{.supplementary = view, .footer = footer, .section = section};
            if (view.view && leaves(*view.view, animationFor(animations.removedSections, section, fade), leaving))
                leavingViews_.push_back(std::move(leaving));
            else enqueueSupplementary(view, footer, section);
        }
        *views = std::move(carried);
    }
    for (auto* views : {&preparedHeaders_, &preparedFooters_}) {
        for (const auto& [section, view] : *views) enqueueSupplementary(view, views == &preparedFooters_, -1);
        views->clear();
    }
    std::set<IndexPath> selected;
    // The selection follows its rows: when row 0 is deleted, a selected row 3 becomes row 2. Rows
    // without a new index path drop out, and the delegate is not told.
    for (const IndexPath& indexPath : selectedRows_)
        if (const auto moved = result.newIndexPath(indexPath)) selected.insert(*moved);
    selectedRows_ = std::move(selected);
    if (touchedRow_) {
        // The touched row is renumbered as well, so that lifting the finger selects the row it
        // went down on.
        const auto moved = result.newIndexPath(*touchedRow_);
        if (!moved) unhighlightTouchedRow();
        touchedRow_ = moved;
    }
    if (swipedRow_) {
        const auto moved = result.newIndexPath(*swipedRow_);
        // A swiped row that has a new place keeps its actions. For one that is gone the delegate
        // is told without an index path, since the old one no longer names that row.
        if (moved) swipedRow_ = moved;
        else endSwipeWith(std::nullopt);
    }
}

void TableView::animateBatch(std::uint64_t batch, const TableViewUpdate::Result& result,
                             const RowAnimations& animations, const TableViewGeometry& previous,
                             const ShownFrames& shown, std::vector<Completion> completions) {
    constexpr auto fade = TableViewRowAnimation::Fade;
    struct Move {
        ViewPtr view;
        graphics::Rect from;
        graphics::Rect to;
        // The alpha it fades in to; nullopt: it does not fade.
        std::optional<double> alpha;
    };
    std::vector<Move> moves;
    const double width = bounds().width();
    // Views that stayed come from where they were shown, else from where they stood out of view.
    const auto comesFrom = [&](const ViewPtr& view, const auto& shownFrames, const auto& key, std::size_t index) {
        // Example: a 44-point row is deleted and a row from below the screen comes into view. It
        // has no shown frame, so it starts from its offset in the old geometry and rises by 44
        // points.
        const auto entry = shownFrames.find(key);
        const graphics::Rect from = entry != shownFrames.end()
                                        ? entry->second
                                        : graphics::Rect{0, previous.offset(index), width, previous.height(index)};
        moves.push_back({view, from, view->frame(), std::nullopt});
    };
    // New ones come in as asked; new rows behind those that stayed.
    const auto comesIn = [&](const ViewPtr& view, TableViewRowAnimation animation) {
        // Without an entry in `moves` the view just stands at the frame the layout gave it.
        if (animation == TableViewRowAnimation::None) return;
        const Displacement start = displaced(view->frame(), animation);
        // The alpha is read here, before it is set to 0 below, so the fade ends at the view's own
        // value even if that is not 1.
        moves.push_back({view, start.frame, view->frame(), start.fades ? std::optional(view->alpha()) : std::nullopt});
        // Only cells go to the back; incoming headers and footers stay in front of the rows.
        if (!dynamic_cast<TableViewCell*>(view.get())) return;
        sendSubviewToBack(view);
        if (backgroundView_ && backgroundView_->superview().get() == this) sendSubviewToBack(backgroundView_);
    };
    for (const auto& [indexPath, cell] : visibleCells_) {
        const TableViewUpdate::RowSource& source =
            result.rows[std::size_t(indexPath.section)][std::size_t(indexPath.row)];
        if (!source.fresh) {
            comesFrom(cell, shown.rows, source.old, previous.rowIndex(source.old));
            continue;
        }
        // A reloaded row, an inserted one, a row of a reloaded section or of an inserted one.
        const int oldSection = result.oldSections[std::size_t(indexPath.section)];
        // The section's insertion is the weakest answer. An old path in the source means a reload,
        // by row or by section, and comes first; then an inserted row's own entry; then the reload
        // of the section the row is new in.
        TableViewRowAnimation animation = animationFor(animations.insertedSections, indexPath.section, fade);
        if (source.old.section >= 0)
            animation = animationFor(animations.removedRows, source.old,
                                     animationFor(animations.removedSections, source.old.section, fade));
        else if (animations.insertedRows.contains(indexPath)) animation = animations.insertedRows.at(indexPath);
        else if (oldSection >= 0) animation = animationFor(animations.removedSections, oldSection, fade);
        comesIn(cell, animation);
    }
    for (const bool footer : {false, true}) {
        for (const auto& [section, view] : footer ? visibleFooters_ : visibleHeaders_) {
            if (!view.view) continue;
            // Negative for an inserted section, which has no old place or reload entry; then its
            // insertion animation applies.
            const int old = result.oldSections[std::size_t(section)];
            if (!result.freshSections[std::size_t(section)])
                comesFrom(view.view, footer ? shown.footers : shown.headers, old,
                          footer ? previous.sectionFooterIndex(old) : previous.sectionHeaderIndex(old));
            else
                comesIn(view.view, old >= 0 ? animationFor(animations.removedSections, old, fade)
                                            : animationFor(animations.insertedSections, section, fade));
        }
    }
    // The table's own header and footer take part too, so that the footer slides along when the
    // rows above it change.
    if (tableHeaderView_) moves.push_back({tableHeaderView_, shown.tableHeader, tableHeaderView_->frame(), {}});
    if (tableFooterView_) moves.push_back({tableFooterView_, shown.tableFooter, tableFooterView_->frame(), {}});

    // Puts the views back where they were, without animation, so that the animation below has a
    // start. Without this step the final layout would stand there at once.
    ViewAnimation::performWithoutAnimation([&] {
        for (const Move& move : moves) {
            move.view->setFrame(move.from);
            if (move.alpha) move.view->setAlpha(0);
        }
    });
    const std::weak_ptr<TableView> weak = weakSelf<TableView>();
    // Beginning from the current state lets a batch that starts during another pick up the views
    // where they are on screen at that moment.
    ViewAnimation::animateWithDuration(
        RowAnimationDuration, 0, ViewAnimationOptionBeginFromCurrentState,
        [&] {
            for (const Move& move : moves) {
                move.view->setFrame(move.to);
                if (move.alpha) move.view->setAlpha(*move.alpha);
            }
            for (const LeavingView& leaving : leavingViews_) {
                // The list may also hold views of an earlier batch that still runs; those have
                // targets of their own.
                if (leaving.batch != batch) continue;
                // An entry holds either a cell or a header or footer view, so without a cell the
                // other one is set.
                View& view = leaving.cell ? *leaving.cell : *leaving.supplementary.view;
                view.setFrame(leaving.frame);
                if (leaving.fades) view.setAlpha(0);
            }
        },
        [weak, batch, completions = std::move(completions)](bool finished) {
            // The table may be gone by now; the completions run all the same. Leaving views are
            // pooled first, so a completion finds the table settled.
            if (const auto table = weak.lock()) table->finishLeaving(batch);
            for (const auto& completion : completions) completion(finished);
        });
}

// The partition puts the views of other batches first and returns the boundary, so the tail is
// what ends now. Without a batch the test is false for each entry, and all of them end.
void TableView::finishLeaving(std::optional<std::uint64_t> batch) {
    const auto stays =
        std::stable_partition(leavingViews_.begin(), leavingViews_.end(),
                              [&](const LeavingView& leaving) { return batch && leaving.batch != *batch; });
    const std::vector<LeavingView> finished(std::make_move_iterator(stays),
                                            std::make_move_iterator(leavingViews_.end()));
    // Removed from the member before the delegate is called, so that a call back into the table
    // cannot finish the same view twice.
    leavingViews_.erase(stays, leavingViews_.end());
    for (const LeavingView& leaving : finished) {
        if (leaving.cell) {
            if (const auto delegate = lockedTableDelegate())
                delegate->didEndDisplayingCell(*this, *leaving.cell, leaving.indexPath);
            // The delegate was told just above, and without an index path enqueueCell does not
            // tell it again. It also does not compare this old path with touchedRow_, which may
            // already count in the new numbering.
            enqueueCell(leaving.cell, std::nullopt);
        } else {
            enqueueSupplementary(leaving.supplementary, leaving.footer, leaving.section);
        }
        // Reused at once when discarded mid-animation: its leaving motion stops here.
        View& view = leaving.cell ? *leaving.cell : *leaving.supplementary.view;
        view.layer()->removeAllAnimations();
        // Undoes the fade; otherwise the view would come back from the pool invisible.
        ViewAnimation::performWithoutAnimation([&view] { view.setAlpha(1); });
    }
}

void TableView::runCompletions(std::vector<Completion> completions) {
    // Posted to the run loop rather than called, so that a completion does not run in the middle
    // of the call that ended the batch.
    for (auto& completion : completions)
        foundation::RunLoop::main().post([completion = std::move(completion)] { completion(true); });
}

// ---- Cells and geometry

TableViewCellPtr TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const {
    // Null for a row that is out of view as well as for one that does not exist.
    const auto entry = visibleCells_.find(indexPath);
    return entry == visibleCells_.end() ? nullptr : entry->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    // Compared by address. Pooled cells and those still animating out are not in the map and give
    // nullopt.
    for (const auto& [indexPath, shown] : visibleCells_)
        if (shown.get() == &cell) return indexPath;
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(graphics::Point point) {
    loadDataIfNeeded();
    // Only y counts. With a total height of 440, a y of 440 is already outside. Points on headers,
    // footers and spacing give nullopt further down.
    if (point.y < 0 || point.y >= geometry_.totalHeight()) return std::nullopt;
    const TableViewGeometry::Item item = geometry_.item(geometry_.indexAt(point.y));
    if (item.kind != Kind::Row) return std::nullopt;
    return IndexPath{item.section, item.row};
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const graphics::Rect& rect) {
    loadDataIfNeeded();
    std::vector<IndexPath> rows;
    if (rect.isNull() || rect.isEmpty()) return rows;
    for (std::size_t index = geometry_.indexAt(rect.minY());
         index < geometry_.count() && geometry_.offset(index) < rect.maxY(); ++index) {
        const TableViewGeometry::Item item = geometry_.item(index);
        // Rows without height have no cell either, so they are left out here as in tileCells.
        if (item.kind == Kind::Row && geometry_.height(index) > 0) rows.push_back({item.section, item.row});
    }
    return rows;
}

std::vector<TableViewCellPtr> TableView::visibleCells() const {
    std::vector<TableViewCellPtr> cells;
    // The map is sorted, so the cells come in the order of their index paths.
    for (const auto& [indexPath, cell] : visibleCells_) cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> rows;
    for (const auto& [indexPath, cell] : visibleCells_) rows.push_back(indexPath);
    return rows;
}

graphics::Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) {
    loadDataIfNeeded();
    if (!geometry_.containsRow(indexPath)) return graphics::Rect::zero();
    const std::size_t index = geometry_.rowIndex(indexPath);
    // The answer holds for the heights known now: while rows above are still estimates, measuring
    // them can move this row.
    return {0, geometry_.offset(index), bounds().width(), geometry_.height(index)};
}

graphics::Rect TableView::rectForSection(int section) {
    loadDataIfNeeded();
    if (section < 0 || section >= geometry_.numberOfSections()) return graphics::Rect::zero();
    const double top = geometry_.offset(geometry_.sectionHeaderIndex(section));
    // The offset of the item after the footer is the footer's bottom edge, so the rectangle takes
    // in header, rows and footer.
    const double bottom = geometry_.offset(geometry_.sectionFooterIndex(section) + 1);
    return {0, top, bounds().width(), bottom - top};
}

graphics::Rect TableView::rectForHeaderInSection(int section) {
    loadDataIfNeeded();
    if (section < 0 || section >= geometry_.numberOfSections()) return graphics::Rect::zero();
    const std::size_t index = geometry_.sectionHeaderIndex(section);
    // The header's own place in the content, not the one where a plain table holds it at the top.
    return {0, geometry_.offset(index), bounds().width(), geometry_.height(index)};
}

graphics::Rect TableView::rectForFooterInSection(int section) {
    loadDataIfNeeded();
    if (section < 0 || section >= geometry_.numberOfSections()) return graphics::Rect::zero();
    const std::size_t index = geometry_.sectionFooterIndex(section);
    return {0, geometry_.offset(index), bounds().width(), geometry_.height(index)};
}

ViewPtr TableView::headerViewForSection(int section) const {
    const auto entry = visibleHeaders_.find(section);
    return entry == visibleHeaders_.end() ? nullptr : entry->second.view;
}

ViewPtr TableView::footerViewForSection(int section) const {
    const auto entry = visibleFooters_.find(section);
    return entry == visibleFooters_.end() ? nullptr : entry->second.view;
}

// ---- Scrolling

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated) {
    foundation::assertMainThread();
    loadDataIfNeeded();
    // Scrolling to a row that does not exist throws, unlike selecting one, which is ignored. The
    // section is checked first, because the row check's message reads that section's row count.
    if (indexPath.section < 0 || indexPath.section >= geometry_.numberOfSections())
        throw foundation::Exception(foundation::RangeException,
                                    "section (" + std::to_string(indexPath.section) + ") beyond bounds (" +
                                        std::to_string(geometry_.numberOfSections()) + ").");
    if (!geometry_.containsRow(indexPath))
        throw foundation::Exception(foundation::RangeException,
                                    "row (" + std::to_string(indexPath.row) + ") beyond bounds (" +
                                        std::to_string(geometry_.numberOfRows(indexPath.section)) + ") for section (" +
                                        std::to_string(indexPath.section) + ").");
    const std::size_t index = geometry_.rowIndex(indexPath);
    // The row is measured first, so that it lands where asked; once the
    // rows around it are measured in view, the anchoring keeps it there.
    if (!geometry_.isResolved(index)) resolveItem(index);
    // Measuring the row may have changed the total height, and scrollToRect limits the offset by
    // the content size.
    updateContentSize();
    graphics::Rect rect = rectForRowAtIndexPath(indexPath);
    if (style_ == TableViewStyle::Plain && position == TableViewScrollPosition::Top) {
        // Below the header that sticks to the top.
        const double header = geometry_.height(geometry_.sectionHeaderIndex(indexPath.section));
        // Stretched upwards by the header: a row at 500 with a header of 28 gives a top of 472, so
        // the row lands right below the header.
        rect = {rect.origin.x, rect.origin.y - header, rect.width(), rect.height() + header};
    }
    scrollToRect(rect, position, animated);
}

void TableView::scrollToRect(const graphics::Rect& rect, TableViewScrollPosition position, bool animated) {
    const graphics::EdgeInsets inset = adjustedContentInset();
    const graphics::Rect visible = bounds();
    // The insets are taken off, so a row that lies under them does not count as visible.
    const double visibleTop = visible.minY() + inset.top;
    const double visibleBottom = visible.maxY() - inset.bottom;
    double y = visible.minY();
    switch (position) {
    case TableViewScrollPosition::Top: y = rect.minY() - inset.top; break;
    // Bounds 600 high with a top inset of 100 leave 500 visible. For a row centred on 1000, y is
    // 1000 - 100 - 250 = 650; the visible part then runs from 750 to 1250, with the row in its
    // middle.
    case TableViewScrollPosition::Middle: y = rect.midY() - inset.top - (visibleBottom - visibleTop) / 2; break;
    // A row ending at 1000, with a bottom inset of 50 and a height of 600, gives 1000 + 50 - 600 =
    // 450.
    case TableViewScrollPosition::Bottom: y = rect.maxY() + inset.bottom - visible.height(); break;
    case TableViewScrollPosition::None:
        // Moves as little as possible, and not at all when the row is in full view. A row cut off
        // at both ends is aligned by its top.
        if (rect.minY() < visibleTop) y = rect.minY() - inset.top;
        else if (rect.maxY() > visibleBottom) y = rect.maxY() + inset.bottom - visible.height();
        break;
    }
    // Rows near either end of the content cannot reach the place asked for, so the offset stops at
    // the limits.
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

void TableView::scrollToNearestSelectedRowAtScrollPosition(TableViewScrollPosition position, bool animated) {
    // Goes to the first selected row in index path order and does nothing when no row is selected.
    if (const auto selected = indexPathForSelectedRow()) scrollToRowAtIndexPath(*selected, position, animated);
}

// ---- Selection

void TableView::setAllowsSelection(bool allows) {
    allowsSelection_ = allows;
    if (allows) return;
    // Walks a copy, because deselecting erases from the set. The delegate is not told.
    for (const IndexPath& indexPath : std::set<IndexPath>(selectedRows_)) deselectRowAtIndexPath(indexPath, false);
}

void TableView::setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
void TableView::setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }
void TableView::setAllowsMultipleSelectionDuringEditing(bool allows) { allowsMultipleSelectionDuringEditing_ = allows; }

// Editing has its own pair of settings, so changing the mode changes what a tap may do, while the
// rows already selected stay selected.
bool TableView::selectionAllowed() const { return editing_ ? allowsSelectionDuringEditing_ : allowsSelection_; }

bool TableView::multipleSelectionAllowed() const {
    return editing_ ? allowsMultipleSelectionDuringEditing_ : allowsMultipleSelection_;
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selectedRows_.empty()) return std::nullopt;
    // With several rows selected, this is the first in index path order.
    return *selectedRows_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
    return {selectedRows_.begin(), selectedRows_.end()};
}

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                                     TableViewScrollPosition scrollPosition) {
    foundation::assertMainThread();
    loadDataIfNeeded();
    // A call from code: the delegate is neither asked nor told about the selection, unlike in
    // selectRowByUser. A row that does not exist is ignored, and nullopt deselects everything.
    if (indexPath && !geometry_.containsRow(*indexPath)) return;
    if (!indexPath || !multipleSelectionAllowed()) {
        for (const IndexPath& selected : std::set<IndexPath>(selectedRows_))
            if (selected != indexPath) deselectRowAtIndexPath(selected, animated);
    }
    if (!indexPath) return;
    selectedRows_.insert(*indexPath);
    // The set holds the selection of rows out of view as well. This reaches only a cell in view;
    // configureForRow hands the state to cells obtained later.
    setCellSelected(*indexPath, true, animated);
    if (scrollPosition != TableViewScrollPosition::None) scrollToRowAtIndexPath(*indexPath, scrollPosition, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
    foundation::assertMainThread();
    if (selectedRows_.erase(indexPath) == 0) return;
    setCellSelected(indexPath, false, animated);
}

void TableView::setCellSelected(const IndexPath& indexPath, bool selected, bool animated) {
    if (const auto cell = cellForRowAtIndexPath(indexPath)) cell->setSelected(selected, animated);
}

// A tap on a row: a tapped selected row of a multiple selection is
// deselected; otherwise the row the delegate agrees to is selected, after
// the others are deselected (single selection).
void TableView::selectRowByUser(const IndexPath& indexPath) {
    const auto delegate = lockedTableDelegate();
    // Returns before willSelectRowAtIndexPath is asked, since this tap can only deselect.
    if (multipleSelectionAllowed() && selectedRows_.count(indexPath)) return deselectRowByUser(indexPath);
    const std::optional<IndexPath> target =
        delegate ? delegate->willSelectRowAtIndexPath(*this, indexPath) : std::optional(indexPath);
    // The delegate may name another row, or none to refuse. Its answer is checked too, as it may
    // name a row the table does not have.
    if (!target || !geometry_.containsRow(*target)) return;
    if (!multipleSelectionAllowed())
        for (const IndexPath& selected : std::set<IndexPath>(selectedRows_))
            if (selected != *target) deselectRowByUser(selected);
    selectedRows_.insert(*target);
    setCellSelected(*target, true, false);
    // Comes last, when set and cell already agree, so the delegate can deselect the row again from
    // inside this call.
    if (delegate) delegate->didSelectRowAtIndexPath(*this, *target);
}

void TableView::deselectRowByUser(const IndexPath& indexPath) {
    const auto delegate = lockedTableDelegate();
    const std::optional<IndexPath> target =
        delegate ? delegate->willDeselectRowAtIndexPath(*this, indexPath) : std::optional(indexPath);
    // A nullopt answer refuses, and the row stays selected. An answer that names a row that is not
    // selected changes nothing.
    if (!target || selectedRows_.erase(*target) == 0) return;
    setCellSelected(*target, false, false);
    if (delegate) delegate->didDeselectRowAtIndexPath(*this, *target);
}

// ---- Touches

void TableView::touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& /*event*/) {
    // A second finger makes it no tap.
    if (touches.size() != 1 || touchedRow_) return unhighlightTouchedRow();
    // A touch while a row is swiped only ends the swipe; no row is highlighted, so lifting the
    // finger selects nothing.
    if (swipedRow_) return endSwipe();
    if (!selectionAllowed()) return;
    const graphics::Point point = touches.front()->locationInView(this);
    // A finger held back from the table while it waited to see a scroll
    // may have gone far already.
    const graphics::Point start = touches.front()->startLocationInView(this);
    // A finger that went down at y 100 and is at 112 by now has moved 12 points, more than the 10
    // allowed, and highlights nothing.
    if (std::hypot(point.x - start.x, point.y - start.y) > kTapSlop) return;
    const std::optional<IndexPath> indexPath = indexPathForRowAtPoint(point);
    const TableViewCellPtr cell = indexPath ? cellForRowAtIndexPath(*indexPath) : nullptr;
    if (!cell) return;
    const auto delegate = lockedTableDelegate();
    if (delegate && !delegate->shouldHighlightRowAtIndexPath(*this, *indexPath)) return;
    touchedRow_ = indexPath;
    // The place where the finger first went down, so that touchesMoved also counts the way it went
    // before this call.
    touchStart_ = start;
    cell->setHighlighted(true, false);
    if (delegate) delegate->didHighlightRowAtIndexPath(*this, *indexPath);
}

void TableView::touchesMoved(const TouchList& touches, const std::shared_ptr<Event>& /*event*/) {
    if (!touchedRow_ || touches.empty()) return;
    const graphics::Point point = touches.front()->locationInView(this);
    // The touch cannot become a tap again when the finger comes back, since touchesEnded goes by
    // touchedRow_, which is now empty.
    if (std::hypot(point.x - touchStart_.x, point.y - touchStart_.y) > kTapSlop) unhighlightTouchedRow();
}

void TableView::touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& /*event*/) {
    if (!touchedRow_ || touches.empty()) return;
    // Copied, because unhighlightTouchedRow clears touchedRow_.
    const IndexPath indexPath = *touchedRow_;
    const graphics::Point point = touches.front()->locationInView(this);
    unhighlightTouchedRow();
    // The finger has to lift over the same row, which may itself have moved during the touch.
    if (!rectForRowAtIndexPath(indexPath).containsPoint(point)) return;
    const TableViewCellPtr cell = cellForRowAtIndexPath(indexPath);
    const ViewPtr accessory = cell ? cell->shownAccessoryView() : nullptr;
    // Only the button that the table's accessory types bring counts. With a custom accessoryView,
    // a tap there is a tap on the row.
    const bool detailButton = cell && !cell->accessoryView() &&
                              (cell->accessoryType() == TableViewCellAccessoryType::DetailButton ||
                               cell->accessoryType() == TableViewCellAccessoryType::DetailDisclosureButton);
    // The point is converted to the accessory's own coordinates. A hit goes to the delegate alone,
    // and the row is not selected.
    if (detailButton && accessory &&
        accessory->pointInside(touches.front()->locationInView(accessory.get()), nullptr)) {
        if (const auto delegate = lockedTableDelegate())
            delegate->accessoryButtonTappedForRowWithIndexPath(*this, indexPath);
        return;
    }
    selectRowByUser(indexPath);
}

void TableView::touchesCancelled(const TouchList& /*touches*/, const std::shared_ptr<Event>& /*event*/) {
    unhighlightTouchedRow();
}

void TableView::unhighlightTouchedRow() {
    if (!touchedRow_) return;
    const IndexPath indexPath = *touchedRow_;
    // Cleared before the delegate is called, so that a call back into the table, such as
    // reloadData, does not unhighlight the row a second time.
    touchedRow_.reset();
    if (const auto cell = cellForRowAtIndexPath(indexPath)) cell->setHighlighted(false, false);
    if (const auto delegate = lockedTableDelegate()) delegate->didUnhighlightRowAtIndexPath(*this, indexPath);
}

// ---- Editing and swipe actions

void TableView::setEditing(bool editing, bool animated) {
    foundation::assertMainThread();
    // A swipe ends even when the mode stays the same. Cells out of view get the new mode from
    // configureForRow.
    endSwipe();
    if (editing == editing_) return;
    editing_ = editing;
    for (const auto& [indexPath, cell] : visibleCells_) {
        cell->setEditing(editing, animated);
    }
}

SwipeActionsConfigurationPtr TableView::trailingSwipeActionsForRowAtIndexPath(const IndexPath& indexPath) {
    loadDataIfNeeded();
    const auto dataSource = lockedDataSource();
    if (!dataSource || !geometry_.containsRow(indexPath) || !dataSource->canEditRowAtIndexPath(*this, indexPath))
        return nullptr;
    const auto delegate = lockedTableDelegate();
    if (delegate) {
        // A configuration settles the matter even when it has no actions: swipeRowAtIndexPath then
        // refuses the swipe, and neither row actions nor the standard Delete are tried.
        if (auto configuration = delegate->trailingSwipeActionsConfigurationForRowAtIndexPath(*this, indexPath))
            return configuration;
        std::vector<ContextualActionPtr> actions;
        for (const TableViewRowActionPtr& rowAction : delegate->editActionsForRowAtIndexPath(*this, indexPath))
            if (rowAction) actions.push_back(swipeActionForRowAction(rowAction));
        if (!actions.empty()) return SwipeActionsConfiguration::configurationWithActions(std::move(actions));
    }
    // Without a delegate, a row that the data source lets be edited gets the Delete button.
    const TableViewCellEditingStyle style =
        delegate ? delegate->editingStyleForRowAtIndexPath(*this, indexPath) : TableViewCellEditingStyle::Delete;
    if (style != TableViewCellEditingStyle::Delete) return nullptr;
    const std::optional<std::string> title =
        delegate ? delegate->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, indexPath) : "Delete";
    return SwipeActionsConfiguration::configurationWithActions({standardDeleteAction(title)});
}

// A row action as a swipe action: its handler gets the swiped row.
ContextualActionPtr TableView::swipeActionForRowAction(const TableViewRowActionPtr& rowAction) {
    const auto style = rowAction->style() == TableViewRowActionStyle::Normal ? ContextualActionStyle::Normal
                                                                             : ContextualActionStyle::Destructive;
    // Weak, since the table holds the actions while a row is swiped, and a handler holding the
    // table in turn would keep both alive.
    const std::weak_ptr<TableView> weak = sharedSelf<TableView>();
    auto action = ContextualAction::contextualActionWithStyle(
        style, rowAction->title(), [weak, rowAction](ContextualAction&, View&, ContextualAction::Completion done) {
            const auto table = weak.lock();
            // Looked up when the action runs, not when it is made, so the handler gets the right
            // index path even after a batch has renumbered the row.
            const auto row = table ? table->swipedRow() : std::nullopt;
            if (row && rowAction->handler()) rowAction->handler()(*rowAction, *row);
            done(true);
        });
    if (rowAction->backgroundColor()) action->setBackgroundColor(rowAction->backgroundColor());
    return action;
}

// The Delete button of the Delete editing style: the data source commits the deletion.
ContextualActionPtr TableView::standardDeleteAction(const std::optional<std::string>& title) {
    const std::weak_ptr<TableView> weak = sharedSelf<TableView>();
    return ContextualAction::contextualActionWithStyle(
        ContextualActionStyle::Destructive, title, [weak](ContextualAction&, View&, ContextualAction::Completion done) {
            const auto table = weak.lock();
            const auto row = table ? table->swipedRow() : std::nullopt;
            const auto source = table ? table->lockedDataSource() : nullptr;
            // Only the data source is told; the table removes no row by itself.
            if (row && source) source->commitEditingStyle(*table, TableViewCellEditingStyle::Delete, *row);
            // Called even when there was no row or data source to act on, because
            // performSwipeAction ends the swipe from this callback.
            done(true);
        });
}

bool TableView::swipeRowAtIndexPath(const IndexPath& indexPath) {
    foundation::assertMainThread();
    SwipeActionsConfigurationPtr actions = trailingSwipeActionsForRowAtIndexPath(indexPath);
    // A refusal leaves an earlier swipe as it was, since that one is ended only after this test.
    if (!actions || actions->actions().empty()) return false;
    endSwipe();
    swipedRow_ = indexPath;
    swipeActions_ = std::move(actions);
    // A touch still held on a row must not end as a tap once the swipe has begun.
    unhighlightTouchedRow();
    if (const auto delegate = lockedTableDelegate()) delegate->willBeginEditingRowAtIndexPath(*this, indexPath);
    return true;
}

bool TableView::performSwipeAction(std::size_t index) {
    foundation::assertMainThread();
    if (!swipedRow_ || !swipeActions_ || index >= swipeActions_->actions().size()) return false;
    const ContextualActionPtr action = swipeActions_->actions()[index];
    // These copies keep the action and its configuration alive: the handler may delete the row,
    // and the batch then clears swipeActions_.
    const SwipeActionsConfigurationPtr swipe = swipeActions_;
    const TableViewCellPtr cell = cellForRowAtIndexPath(*swipedRow_);
    // The swiped row may have scrolled out of view and have no cell; the table itself is then
    // passed as the source view.
    View& source = cell ? static_cast<View&>(*cell) : static_cast<View&>(*this);
    const std::weak_ptr<TableView> weak = sharedSelf<TableView>();
    // The swipe this tap belongs to ends when the action completes.
    auto done = [weak, swipe](bool /*performed*/) {
        const auto table = weak.lock();
        // The action may complete late, when another row is swiped, or after a batch has ended
        // this swipe already. The comparison fails in both cases, so no other swipe is ended and
        // the delegate is not told twice.
        if (table && table->swipeActions_ == swipe) table->endSwipe();
    };
    // An action without a handler has nothing to wait for and just ends the swipe.
    if (action->handler()) action->handler()(*action, source, done);
    else done(false);
    return true;
}

void TableView::endSwipe() {
    if (swipedRow_) endSwipeWith(swipedRow_);
}

// Takes the index path by value: endSwipe passes swipedRow_ itself, which the first line clears.
// The state is cleared before the delegate is called, so that ending the swipe again from there
// does nothing.
void TableView::endSwipeWith(std::optional<IndexPath> indexPath) {
    swipedRow_.reset();
    swipeActions_.reset();
    if (const auto delegate = lockedTableDelegate()) delegate->didEndEditingRowAtIndexPath(*this, indexPath);
}

} // namespace ui
