#pragma once

#include "Platform/UI/Lists/TableView.h"
#include "controls/Views/OVDTableLoadingErrorView.h"

#include <functional>
#include <memory>
#include <string>

// View tag of the table's loading indicator.
extern const long kTableViewIndicatorTag;

// The table of the kit's lists: idle (the rows), loading (the rows and a
// centred loading indicator) or error (a loading-error view with a retry
// button over the rows); never loading and in error at once. Before it
// drops an error on reload it asks its delegate (an OVDTableViewDelegate)
// whether the list is empty.
//
// The indicator, the error view and a no-results background are centred on
// the part of the table its window shows (visibleAreaGuide), not on the
// whole table: in a bottom sheet the table is as tall as the sheet's
// highest state, and most of it lies below the screen at the lower ones.
//
// Main thread only.
class OVDTableView : public ui::TableView {
public:
    using Completion = std::function<void()>;

    explicit OVDTableView(const graphics::Rect& frame = {}, ui::TableViewStyle style = ui::TableViewStyle::Plain);

    bool isLoading() const { return loading_; }
    bool isError() const { return error_; }
    std::shared_ptr<OVDTableLoadingErrorView> errorView() const { return errorView_.lock(); }
    // The part of the table inside its window's bounds (all of it when it is
    // in no window), brought up to date by every layout pass of the table.
    const ui::LayoutGuidePtr& visibleAreaGuide();

    // A change shows or hides the indicator.
    void setLoading(bool loading, bool animated);
    // Enters the error state with `message` (loading ends); ignored while in it.
    void setLoadingError(const std::string& message, bool animated);
    // Leaves the error state, then runs `completion`; nothing (and no
    // completion) when not in it.
    void clearLoadingError(bool animated, Completion completion);
    void showLoadingView(bool show, bool animated);
    // In the error state, with a delegate that tells whether the list is
    // empty: an empty list keeps the error and reloads nothing; otherwise
    // the error fades out and the rows reload then.
    // (Hides the platform reload, which the rule calls for the rows themselves.)
    void reloadData();
    void layoutSubviews() override;
    // The retry button's action. Throws foundation::Exception
    // (InternalInconsistencyException) when the delegate does not handle it.
    void retryTapped();

private:
    void showIndicator(bool show, bool animated);
    void reloadRows() { ui::TableView::reloadData(); }
    // The table's bounds, cut to what its window shows.
    graphics::Rect visibleBounds() const;
    void updateVisibleAreaGuide();
    // Centres `view` on the visible area; a view taller than it keeps its top in view.
    void centreOnVisibleArea(const ui::ViewPtr& view);

    bool loading_ = false;
    bool error_ = false;
    std::weak_ptr<OVDTableLoadingErrorView> errorView_;
    ui::LayoutGuidePtr visibleAreaGuide_;
    ui::LayoutConstraintPtr visibleTop_;
    ui::LayoutConstraintPtr visibleHeight_;
};
