/*
 * Adds loading and error states to a table by laying an indicator or an error view over its rows.
 * Two flags hold the state, and the setters change them before the views follow, so a flag can be
 * ahead of a running fade. Entering the error state ends loading; starting to load first clears an
 * error and shows the indicator from that call's completion. Both overlays are centred on a guide
 * for the on-screen part, which each layout pass refreshes. A reload during an error consults the
 * delegate first.
 */
#include "controls/Views/OVDTableView.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "Platform/UI/Views/Window.h"
#include "controls/Helpers/OVDTheme.h"
#include "controls/Views/OVDLoadingIndicator.h"
#include "controls/Views/OVDTableViewDelegate.h"

// The indicator has no member of its own: showIndicator() finds it again by this tag, so other
// views inside the table must not use the number.
const long kTableViewIndicatorTag = 97229;

namespace {

constexpr double kErrorFade = 0.35;
constexpr double kIndicatorFade = 0.2;

} // namespace

OVDTableView::OVDTableView(const graphics::Rect& frame, ui::TableViewStyle style) : ui::TableView(frame, style) {}

void OVDTableView::setLoading(bool loading, bool animated) {
    if (loading == loading_) return;
    // Set before the view work, because showIndicator() reads the flag and refuses to show an
    // indicator while it is false.
    loading_ = loading;
    showLoadingView(loading, animated);
}

void OVDTableView::setLoadingError(const std::string& message, bool animated) {
    // A second error while one is showing is dropped, and the first message stays. Clear the error
    // first to show another.
    if (error_) return;
    error_ = true;
    setLoading(false, animated);
    const auto view = OVDTableLoadingErrorView::create(message);
    view->retryButton()->addTarget(sharedSelf<ui::View>(), ui::Selector(&OVDTableView::retryTapped),
                                   ui::ControlEventTouchUpInside);
    // Made transparent before it is added, so that it does not flash up ahead of the fade.
    if (animated) view->setAlpha(0);
    addSubview(view);
    // The table owns the view as a subview; this weak reference empties by itself once the view is
    // removed and released.
    errorView_ = view;
    ui::LayoutConstraint::activateConstraints({
        view->leadingAnchor()->constraintEqualToAnchor(readableContentGuide()->leadingAnchor()),
        view->trailingAnchor()->constraintEqualToAnchor(readableContentGuide()->trailingAnchor()),
        view->centerXAnchor()->constraintEqualToAnchor(centerXAnchor()),
    });
    centreOnVisibleArea(view);
    if (animated)
        ui::ViewAnimation::animateWithDuration(
            kErrorFade, 0, 0, [view] { view->setAlpha(1); }, nullptr);
}

void OVDTableView::clearLoadingError(bool animated, Completion completion) {
    if (!error_) return;
    // Cleared at once, not after the fade: isError() is already false while the view is still
    // fading, and a new error can be set meanwhile.
    error_ = false;
    const auto view = errorView();
    if (!animated) {
        if (view) view->removeFromSuperview();
        // Without animation the completion runs before this method returns; with it, only after
        // the 0.35 second fade.
        if (completion) completion();
        return;
    }
    // The blocks hold the view they were started for. If a new error replaces errorView_ during
    // the fade, the old view is still the one removed.
    ui::ViewAnimation::animateWithDuration(
        kErrorFade, 0, 0,
        [view] {
            if (view) view->setAlpha(0);
        },
        [view, completion](bool) {
            if (view) view->removeFromSuperview();
            if (completion) completion();
        });
}

void OVDTableView::showLoadingView(bool show, bool animated) {
    if (show && error_) {
        // Held weakly so that the waiting completion does not keep the table alive; if the table
        // is gone, nothing is shown.
        const std::weak_ptr<OVDTableView> weak = std::static_pointer_cast<OVDTableView>(sharedSelf<ui::View>());
        clearLoadingError(animated, [weak, animated] {
            if (const auto table = weak.lock()) table->showIndicator(true, animated);
        });
        return;
    }
    showIndicator(show, animated);
}

void OVDTableView::showIndicator(bool show, bool animated) {
    const int tag = static_cast<int>(kTableViewIndicatorTag);
    if (show) {
        // Loading may have ended while an error was fading out. For example, setLoading(true,
        // true) in the error state followed by setLoading(false, true) within 0.35 seconds finds
        // no indicator to hide; the late completion then arrives here, sees loading_ false and
        // adds none.
        if (!loading_ || viewWithTag(tag)) return;
        const auto theme = OVDTheme::sharedTheme();
        const auto indicator = OVDLoadingIndicator::create(1, theme ? theme->primaryColor() : std::nullopt);
        if (animated) indicator->setAlpha(0);
        indicator->setTag(tag);
        indicator->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(indicator);
        indicator->centerXAnchor()->constraintEqualToAnchor(centerXAnchor())->setActive(true);
        centreOnVisibleArea(indicator);
        indicator->startAnimating();
        if (animated)
            ui::ViewAnimation::animateWithDuration(
                kIndicatorFade, 0, 0, [indicator] { indicator->setAlpha(1); }, nullptr);
        return;
    }
    // The cast leaves alone a view of another type that carries the tag, and hiding with no
    // indicator present does nothing.
    const auto indicator = std::dynamic_pointer_cast<OVDLoadingIndicator>(viewWithTag(tag));
    if (!indicator) return;
    indicator->stopAnimating();
    if (!animated) {
        indicator->removeFromSuperview();
        return;
    }
    ui::ViewAnimation::animateWithDuration(
        kIndicatorFade, 0, 0, [indicator] { indicator->setAlpha(0); },
        [indicator](bool) { indicator->removeFromSuperview(); });
}

// Only the error state with an answering delegate changes a reload. With no such delegate, or an
// answer of nullopt, the rows reload at once and the error view stays up.
void OVDTableView::reloadData() {
    const auto listener = std::dynamic_pointer_cast<OVDTableViewDelegate>(delegate().lock());
    if (listener && error_) {
        if (const std::optional<bool> empty = listener->tableViewIsEmpty(*this)) {
            if (*empty) return;
            const std::weak_ptr<OVDTableView> weak = std::static_pointer_cast<OVDTableView>(sharedSelf<ui::View>());
            clearLoadingError(true, [weak] {
                // Calls the platform reload directly, so the delegate is not asked a second time.
                if (const auto table = weak.lock()) table->reloadRows();
            });
            return;
        }
    }
    reloadRows();
}

const ui::LayoutGuidePtr& OVDTableView::visibleAreaGuide() {
    // Made on first use. The two stored constraints are created along with the guide, so
    // updateVisibleAreaGuide() can use them whenever the guide exists.
    if (visibleAreaGuide_) return visibleAreaGuide_;
    visibleAreaGuide_ = std::make_shared<ui::LayoutGuide>();
    visibleAreaGuide_->setIdentifier("OVDTableViewVisibleArea");
    addLayoutGuide(visibleAreaGuide_);
    const graphics::Rect shown = visibleBounds();
    visibleTop_ = visibleAreaGuide_->topAnchor()->constraintEqualToAnchor(topAnchor(), shown.minY() - bounds().minY());
    visibleHeight_ = visibleAreaGuide_->heightAnchor()->constraintEqualToConstant(shown.height());
    ui::LayoutConstraint::activateConstraints({
        visibleAreaGuide_->leadingAnchor()->constraintEqualToAnchor(leadingAnchor()),
        visibleAreaGuide_->widthAnchor()->constraintEqualToAnchor(widthAnchor()),
        visibleTop_,
        visibleHeight_,
    });
    return visibleAreaGuide_;
}

graphics::Rect OVDTableView::visibleBounds() const {
    const graphics::Rect all = bounds();
    const auto window = this->window();
    if (!window) return all;
    const graphics::Rect shown = convertRectFromView(window->bounds(), window.get()).intersection(all);
    // A table wholly outside its window has an empty overlap; using the full bounds then keeps a
    // usable height for centring.
    return shown.isEmpty() ? all : shown;
}

void OVDTableView::updateVisibleAreaGuide() {
    if (!visibleAreaGuide_) return;
    const graphics::Rect shown = visibleBounds();
    // Measured from the bounds' own top, which moves with scrolling. For a table 800 points tall
    // scrolled by 200, with 300 points on screen from its top edge, the shown part runs from 200
    // to 500: top is 0 and the height 300.
    const double top = shown.minY() - bounds().minY();
    // Only real changes: a constant set again would mark the layout anew.
    if (visibleTop_->constant() != top) visibleTop_->setConstant(top);
    if (visibleHeight_->constant() != shown.height()) visibleHeight_->setConstant(shown.height());
}

void OVDTableView::centreOnVisibleArea(const ui::ViewPtr& view) {
    const ui::LayoutGuidePtr& guide = visibleAreaGuide();
    const auto centre = view->centerYAnchor()->constraintEqualToAnchor(guide->centerYAnchor());
    // Below required priority, so centring yields to the top limit. A 400-point view in a
    // 300-point area would start 50 points above it; instead it starts at the top and runs 100
    // points past the bottom.
    centre->setPriority(ui::LayoutPriorityDefaultHigh);
    ui::LayoutConstraint::activateConstraints({
        centre,
        view->topAnchor()->constraintGreaterThanOrEqualToAnchor(guide->topAnchor()),
    });
}

void OVDTableView::layoutSubviews() {
    ui::TableView::layoutSubviews();
    updateVisibleAreaGuide();
    // Rows placed by the layout pass above could otherwise lie over the error view and its button.
    // The superview check skips a view already taken out.
    if (const auto view = errorView(); view && view->superview()) bringSubviewToFront(view);
}

void OVDTableView::retryTapped() {
    const auto listener = std::dynamic_pointer_cast<OVDTableViewDelegate>(delegate().lock());
    // The base delegate method returns false, so a delegate that does not override it ends here
    // just like a missing one.
    if (!listener || !listener->tableViewRetryButtonTapped(*this))
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "delegate should conform to OVDTableViewDelegate");
}
