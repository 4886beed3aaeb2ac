#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/UI/Lists/IndexPath.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Lists/SwipeActionsConfiguration.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Lists/TableViewDataSource.h"
#include "Platform/UI/Lists/TableViewDelegate.h"
#include "Platform/UI/Lists/TableViewGeometry.h"
#include "Platform/UI/Lists/TableViewHeaderFooterView.h"
#include "Platform/UI/Lists/TableViewUpdate.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace ui {

enum class TableViewStyle { Plain = 0, Grouped = 1 };

// Where scrolling to a row puts it: None moves the least that shows it.
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };

// How inserted, deleted and reloaded rows (and sections) come in and go
// out: fading in place, sliding in from or out to the side or edge the kind
// names, by the row's width or height, or at once (None). Middle and
// Automatic fade, as the platform's usual choice does.
enum class TableViewRowAnimation {
    Fade = 0,
    Right = 1,
    Left = 2,
    Top = 3,
    Bottom = 4,
    None = 5,
    Middle = 6,
    Automatic = 100
};

enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1, SingleLineEtched = 2 };

// What the table's separator inset is measured from: the cell's edges, or
// the insets the platform would choose (16 points on the leading side).
enum class TableViewSeparatorInsetReference { FromCellEdges = 0, FromAutomaticInsets = 1 };

// A height, or (for estimates) "choose one": sized by the content.
inline constexpr double TableViewAutomaticDimension = -1;

// A vertical list of rows in sections, from a data source, as the
// platform's table view:
//
// - Rows, sections, titles and cells come from the data source; cells are
//   made from the classes (factories) registered per reuse identifier and
//   dequeued by the data source. Only the rows in view have cells: a cell
//   that leaves the view goes (hidden) to a small reuse pool and is handed
//   out again after prepareForReuse.
// - Heights are rowHeight, the delegate's, or automatic: the cell's
//   systemLayoutSizeFittingSize at the table's width. Until a row comes
//   into view its height is an estimate (estimatedRowHeight, or the
//   delegate's); the content size follows as rows are measured, and when
//   rows above those in view change height the content offset moves with
//   them so that what is shown stays where it is. Measured heights are
//   kept until the rows are reloaded or the table's width changes.
// - Sections have headers and footers: the delegate's views, or standard
//   views for the data source's titles. Plain-style headers stick to the
//   top of the visible area while their section is under it (the next
//   section's header pushes them up); footers scroll with the rows.
//   tableHeaderView and tableFooterView (as tall as their frames) come
//   before the first section and after the last.
// - A tap on a row (touches on the table) highlights it while the finger is
//   down and selects it on lifting, asking and telling the delegate;
//   selectRowAtIndexPath and deselectRowAtIndexPath change the selection
//   without asking.
// - Inserting, deleting, reloading and moving rows and sections go in
//   batches: beginUpdates / endUpdates, performBatchUpdates, or each call
//   alone. A batch follows the platform's index rules and consistency
//   check (see TableViewUpdate) and cells of rows that stay are kept. The
//   model (counts, rects, cells of the rows in view, their frames) is the
//   new one at once. On screen, a batch that asks for any animation but
//   None, or moves anything, plays together over RowAnimationDuration
//   through view animations: rows coming in and going out as their kinds
//   say, rows, headers and footers that stay moving to their new places
//   (from or to where they were or will be, should they enter or leave
//   the view). Cells of rows that went stay on screen until then, outside
//   visibleCells, and only then end displaying and go to the pool. The
//   completions run when the animation ends, with whether it finished; for
//   a batch that plays nothing (all None, or empty), on the next turn of
//   the main run loop with finished = true.
// - Swipe actions are data: trailingSwipeActionsForRowAtIndexPath answers
//   what a swipe would uncover, swipeRowAtIndexPath uncovers it and
//   performSwipeAction taps one of its buttons.
//
// Main thread only. Create with std::make_shared.
class TableView : public ScrollView {
public:
    using CellFactory = std::function<TableViewCellPtr(const std::string& reuseIdentifier)>;
    using HeaderFooterFactory = std::function<TableViewHeaderFooterViewPtr(const std::string& reuseIdentifier)>;
    using Completion = std::function<void(bool finished)>;

    // How long the rows of an animated batch take to come, go and move.
    static constexpr double RowAnimationDuration = 0.3;

    explicit TableView(const graphics::Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return style_; }

    // ---- Data source and delegate (held weakly). Setting either marks
    // the data for reloading. The delegate is also the scroll view's.
    std::weak_ptr<TableViewDataSource> dataSource() const { return dataSource_; }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::weak_ptr<TableViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    // ---- Cells
    // Cells of class T are made for `identifier` when the pool has none:
    // T(TableViewCellStyle::Default, identifier), or T() for a class
    // without that constructor (the table then gives it the identifier).
    template <class T>
    void registerClass(const std::string& identifier) {
        static_assert(std::is_base_of_v<TableViewCell, T>, "a table registers cell classes");
        registerCellFactory(identifier, [](const std::string& reuseIdentifier) -> TableViewCellPtr {
            if constexpr (std::is_constructible_v<T, TableViewCellStyle, std::string>)
                return std::make_shared<T>(TableViewCellStyle::Default, reuseIdentifier);
            else return std::make_shared<T>();
        });
    }
    void registerCellFactory(const std::string& identifier, CellFactory factory);
    // A cell from the pool (prepared for reuse), else a new one of the
    // registered class; nullptr when neither.
    TableViewCellPtr dequeueReusableCellWithIdentifier(const std::string& identifier);
    // As above, sized to the row; throws foundation::Exception
    // (InternalInconsistencyException) when nothing is registered for the identifier.
    TableViewCellPtr dequeueReusableCellWithIdentifier(const std::string& identifier, const IndexPath& indexPath);

    template <class T>
    void registerHeaderFooterClass(const std::string& identifier) {
        static_assert(std::is_base_of_v<TableViewHeaderFooterView, T>, "a table registers header-footer classes");
        registerHeaderFooterFactory(identifier, [](const std::string& reuseIdentifier) -> TableViewHeaderFooterViewPtr {
            if constexpr (std::is_constructible_v<T, std::string>) return std::make_shared<T>(reuseIdentifier);
            else return std::make_shared<T>();
        });
    }
    void registerHeaderFooterFactory(const std::string& identifier, HeaderFooterFactory factory);
    TableViewHeaderFooterViewPtr dequeueReusableHeaderFooterViewWithIdentifier(const std::string& identifier);

    // ---- Heights
    // 44 by default; TableViewAutomaticDimension sizes rows by their cells.
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    // TableViewAutomaticDimension by default (rowHeight, or 44 for
    // automatic rows); 0 asks every row's height when the data loads.
    double estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(double height);
    // TableViewAutomaticDimension by default: 28 (plain) or 38 (grouped)
    // for a title, the view's fitting height for a view, else 0 (plain) or
    // 18 (grouped spacing).
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double height);
    double estimatedSectionHeaderHeight() const { return estimatedSectionHeaderHeight_; }
    void setEstimatedSectionHeaderHeight(double height) { estimatedSectionHeaderHeight_ = height; }
    double estimatedSectionFooterHeight() const { return estimatedSectionFooterHeight_; }
    void setEstimatedSectionFooterHeight(double height) { estimatedSectionFooterHeight_ = height; }

    // ---- Appearance
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style);
    graphics::Color separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const graphics::Color& color);
    // {0, 16, 0, 0} by default; cells without an inset of their own use it.
    graphics::EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(const graphics::EdgeInsets& inset);
    TableViewSeparatorInsetReference separatorInsetReference() const { return separatorInsetReference_; }
    void setSeparatorInsetReference(TableViewSeparatorInsetReference reference);
    // Whether the cells' content margins follow the readable width (wide tables).
    bool cellLayoutMarginsFollowReadableWidth() const { return cellLayoutMarginsFollowReadableWidth_; }
    void setCellLayoutMarginsFollowReadableWidth(bool follows);
    // Fills the visible area behind everything, unscrolled.
    const ViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr view);
    // Above the first section and below the last, as tall as their frames
    // (the width follows the table's).
    const ViewPtr& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(ViewPtr view);
    const ViewPtr& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(ViewPtr view);

    // ---- Data
    // Forgets cells, heights and the selection and asks the data source
    // again for counts; cells follow on the next layout.
    void reloadData();
    int numberOfSections();
    int numberOfRowsInSection(int section);

    // ---- Updates (see TableViewUpdate for the index rules)
    void beginUpdates();
    // Applies the batch when the outermost pair ends; throws
    // foundation::Exception (InternalInconsistencyException) for an
    // inconsistent batch.
    void endUpdates();
    void performBatchUpdates(const std::function<void()>& updates, Completion completion = {});
    void insertSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void moveSection(int section, int newSection);
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void moveRowAtIndexPath(const IndexPath& indexPath, const IndexPath& newIndexPath);

    // ---- Cells and geometry (content coordinates)
    // nullptr for a row that is not in view.
    TableViewCellPtr cellForRowAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    // nullopt for a point outside every row.
    std::optional<IndexPath> indexPathForRowAtPoint(graphics::Point point);
    std::vector<IndexPath> indexPathsForRowsInRect(const graphics::Rect& rect);
    // In row order.
    std::vector<TableViewCellPtr> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    // Rect::zero() for rows and sections that do not exist.
    graphics::Rect rectForRowAtIndexPath(const IndexPath& indexPath);
    graphics::Rect rectForSection(int section);
    graphics::Rect rectForHeaderInSection(int section);
    graphics::Rect rectForFooterInSection(int section);
    // The header or footer view in view, else nullptr.
    ViewPtr headerViewForSection(int section) const;
    ViewPtr footerViewForSection(int section) const;

    // ---- Scrolling
    // Throws foundation::Exception (InvalidArgumentException) for a row that does not exist.
    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);
    void scrollToNearestSelectedRowAtScrollPosition(TableViewScrollPosition position, bool animated);

    // ---- Selection
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows);
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows);
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool allows);
    bool allowsMultipleSelectionDuringEditing() const { return allowsMultipleSelectionDuringEditing_; }
    void setAllowsMultipleSelectionDuringEditing(bool allows);
    // The first selected row, in row order.
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    // Without asking or telling the delegate; a row that does not exist is
    // ignored. Selecting with single selection deselects the others.
    void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                              TableViewScrollPosition scrollPosition);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

    // ---- Editing
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditing(editing, false); }
    // Puts the cells in view into editing mode too, and ends a swipe.
    virtual void setEditing(bool editing, bool animated);
    // What swiping the row would uncover: the delegate's configuration, else
    // its row actions, else the standard Delete button of the Delete
    // editing style; nullptr when the data source cannot edit the row.
    SwipeActionsConfigurationPtr trailingSwipeActionsForRowAtIndexPath(const IndexPath& indexPath);
    // Uncovers the row's swipe actions (the delegate hears
    // willBeginEditingRowAtIndexPath); false when it has none.
    bool swipeRowAtIndexPath(const IndexPath& indexPath);
    // The row whose swipe actions are uncovered, if any.
    std::optional<IndexPath> swipedRow() const { return swipedRow_; }
    // Taps the action at `index` of the uncovered swipe; the swipe ends
    // (didEndEditingRowAtIndexPath) when the action completes. False when
    // there is no such action.
    bool performSwipeAction(std::size_t index);
    // Covers the uncovered actions again without performing any.
    void endSwipe();

    // ---- View
    void layoutSubviews() override;
    void touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesMoved(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesCancelled(const TouchList& touches, const std::shared_ptr<Event>& event) override;

private:
    using Kind = TableViewGeometry::Kind;
    struct SupplementaryView {
        ViewPtr view;
        bool standard = false;
    };
    struct Estimate {
        double height = 0;
        bool exact = true;
    };
    // How the rows and sections of a batch come in and go out.
    struct RowAnimations {
        // By index path after the batch.
        std::map<IndexPath, TableViewRowAnimation> insertedRows;
        std::map<int, TableViewRowAnimation> insertedSections;
        // By index path before the batch: deleted and reloaded ones.
        std::map<IndexPath, TableViewRowAnimation> removedRows;
        std::map<int, TableViewRowAnimation> removedSections;
        // Something asked for an animation other than None, or moved.
        bool animates = false;
    };
    struct PendingUpdate {
        TableViewUpdate update;
        RowAnimations animations;
        std::vector<Completion> completions;
    };
    // Where the views in view stood before a batch, by what they showed.
    struct ShownFrames {
        std::map<IndexPath, graphics::Rect> rows;
        std::map<int, graphics::Rect> headers;
        std::map<int, graphics::Rect> footers;
        graphics::Rect tableHeader;
        graphics::Rect tableFooter;
    };
    // A cell, header or footer leaving the view in an animated batch: it
    // goes to its pool when the batch's animation ends.
    struct LeavingView {
        std::uint64_t batch = 0;
        TableViewCellPtr cell;
        // The row the cell showed.
        IndexPath indexPath{-1, -1};
        SupplementaryView supplementary;
        bool footer = false;
        int section = -1;
        // Where it goes, and whether it fades out on the way.
        graphics::Rect frame;
        bool fades = false;
    };

    std::shared_ptr<TableViewDataSource> lockedDataSource() const { return dataSource_.lock(); }
    std::shared_ptr<TableViewDelegate> lockedTableDelegate() const { return delegate_.lock(); }

    // ---- Data and heights
    // Forgets what was shown and loads the data again on the next layout.
    void invalidateData();
    void loadDataIfNeeded();
    std::vector<int> askRowCounts();
    double askHeight(double height) const;
    double defaultRowEstimate() const;
    void estimateAllHeights();
    void estimateItem(const TableViewGeometry& geometry, std::size_t index, std::vector<double>& heights,
                      std::vector<char>& resolved);
    Estimate estimateRow(const IndexPath& indexPath);
    Estimate estimateSupplementary(bool footer, int section);
    double supplementaryTitleHeight(bool footer, bool hasTitle) const;
    std::optional<std::string> titleFor(bool footer, int section);
    void resolveItem(std::size_t index);
    double measureRow(const IndexPath& indexPath);
    void resolveSupplementary(std::size_t index, bool footer, int section);
    double fittingHeight(View& view) const;
    void updateTableHeaderAndFooterHeights();
    void updateContentSize();

    // ---- Tiling
    void tile();
    void resolveVisibleHeights();
    // The range of items that meet [top, bottom).
    std::pair<std::size_t, std::size_t> visibleItemRange() const;
    // Sends the cells of rows outside [range.first, range.second) to the pools.
    void enqueueCellsOutside(std::pair<std::size_t, std::size_t> range);
    void tileCells(std::size_t first, std::size_t end);
    void tileSupplementaryViews(std::size_t first, std::size_t end);
    void placeSupplementary(bool footer, int section, std::map<int, SupplementaryView>& shown,
                            std::map<int, SupplementaryView>& previous);
    graphics::Rect supplementaryFrame(bool footer, int section) const;
    TableViewCellPtr obtainCell(const IndexPath& indexPath);
    void configureForRow(TableViewCell& cell, const IndexPath& indexPath);
    void showCell(const TableViewCellPtr& cell, const IndexPath& indexPath);
    void enqueueCell(const TableViewCellPtr& cell, const std::optional<IndexPath>& displayedAt);
    SupplementaryView obtainSupplementary(bool footer, int section);
    void enqueueSupplementary(const SupplementaryView& shown, bool footer, int section);
    void discardDisplayedViews();
    void trimReusePools();
    void layoutBackgroundAndTableViews();

    // ---- Updates
    PendingUpdate& pendingUpdate();
    void recordUpdate(const std::function<void(PendingUpdate&)>& change);
    void applyUpdate(PendingUpdate pending);
    void carryHeights(const TableViewUpdate::Result& result, TableViewGeometry& next);
    // `batch` 0: the batch is not animated.
    void carryDisplayedViews(const TableViewUpdate::Result& result, const RowAnimations& animations,
                             std::uint64_t batch);
    ShownFrames shownFrames() const;
    // Plays an applied batch from where its views stood (`shown`, or in
    // `previous`, the geometry before it, when out of view) to where they
    // stand now.
    void animateBatch(std::uint64_t batch, const TableViewUpdate::Result& result, const RowAnimations& animations,
                      const TableViewGeometry& previous, const ShownFrames& shown, std::vector<Completion> completions);
    // Sends the views that left in `batch` (every batch: nullopt) to their pools.
    void finishLeaving(std::optional<std::uint64_t> batch);
    static void runCompletions(std::vector<Completion> completions);

    // ---- Selection and touches
    bool selectionAllowed() const;
    bool multipleSelectionAllowed() const;
    void selectRowByUser(const IndexPath& indexPath);
    void deselectRowByUser(const IndexPath& indexPath);
    void setCellSelected(const IndexPath& indexPath, bool selected, bool animated);
    void unhighlightTouchedRow();
    void scrollToRect(const graphics::Rect& rect, TableViewScrollPosition position, bool animated);
    void endSwipeWith(std::optional<IndexPath> indexPath);
    ContextualActionPtr swipeActionForRowAction(const TableViewRowActionPtr& rowAction);
    ContextualActionPtr standardDeleteAction(const std::optional<std::string>& title);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;

    std::unordered_map<std::string, CellFactory> cellFactories_;
    std::unordered_map<std::string, std::vector<TableViewCellPtr>> reusableCells_;
    std::unordered_map<std::string, HeaderFooterFactory> headerFooterFactories_;
    std::unordered_map<std::string, std::vector<TableViewHeaderFooterViewPtr>> reusableHeaderFooters_;
    std::vector<TableViewHeaderFooterViewPtr> reusableStandardViews_;

    double rowHeight_ = TableViewCell::StandardHeight;
    double estimatedRowHeight_ = TableViewAutomaticDimension;
    double sectionHeaderHeight_ = TableViewAutomaticDimension;
    double sectionFooterHeight_ = TableViewAutomaticDimension;
    double estimatedSectionHeaderHeight_ = TableViewAutomaticDimension;
    double estimatedSectionFooterHeight_ = TableViewAutomaticDimension;

    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    graphics::Color separatorColor_ = graphics::Color::rgba(0.78, 0.78, 0.8);
    graphics::EdgeInsets separatorInset_{0, 16, 0, 0};
    TableViewSeparatorInsetReference separatorInsetReference_ = TableViewSeparatorInsetReference::FromCellEdges;
    bool cellLayoutMarginsFollowReadableWidth_ = false;
    ViewPtr backgroundView_;
    ViewPtr tableHeaderView_;
    ViewPtr tableFooterView_;

    bool needsReload_ = true;
    TableViewGeometry geometry_;
    // The width the rows were measured at.
    double measuredWidth_ = -1;
    std::map<IndexPath, TableViewCellPtr> visibleCells_;
    // Cells asked of the data source to measure their rows, not yet shown.
    std::map<IndexPath, TableViewCellPtr> preparedCells_;
    std::map<int, SupplementaryView> visibleHeaders_;
    std::map<int, SupplementaryView> visibleFooters_;
    std::map<int, SupplementaryView> preparedHeaders_;
    std::map<int, SupplementaryView> preparedFooters_;
    bool tiling_ = false;

    int updateDepth_ = 0;
    std::unique_ptr<PendingUpdate> pendingUpdate_;
    std::uint64_t batchCount_ = 0;
    // While an animated batch lays out: its number. Views that stay but
    // leave the view then join leavingViews_ instead of going to the pools.
    std::uint64_t collectingBatch_ = 0;
    std::vector<LeavingView> leavingViews_;

    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    bool allowsSelectionDuringEditing_ = false;
    bool allowsMultipleSelectionDuringEditing_ = false;
    std::set<IndexPath> selectedRows_;
    std::optional<IndexPath> touchedRow_;
    graphics::Point touchStart_;

    bool editing_ = false;
    std::optional<IndexPath> swipedRow_;
    SwipeActionsConfigurationPtr swipeActions_;
};

using TableViewPtr = std::shared_ptr<TableView>;

} // namespace ui
