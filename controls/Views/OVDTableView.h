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
// Main thread only.
class OVDTableView : public ui::TableView {
public:
    using Completion = std::function<void()>;

    explicit OVDTableView(const graphics::Rect& frame = {}, ui::TableViewStyle style = ui::TableViewStyle::Plain);

    bool isLoading() const { return loading_; }
    bool isError() const { return error_; }
    std::shared_ptr<OVDTableLoadingErrorView> errorView() const { return errorView_.lock(); }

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

    bool loading_ = false;
    bool error_ = false;
    std::weak_ptr<OVDTableLoadingErrorView> errorView_;
};
