/*
 * Keeps a stack of child controllers in step with a bar and with the views on screen. A change to
 * the stack first ends a running transition, then passes the old and new top to transition, which
 * starts the appearance calls, inserts and slides views, and stores the closing work in
 * pendingFinish_. finishPendingTransition runs that work once: directly when nothing is animated,
 * from a delayed call after an animation, or early when the next change arrives. Bar and view are
 * made on demand, so the stack can change before either exists.
 */
#include "Platform/UI/Controllers/NavigationController.h"

#include "Platform/Foundation/DelayedPerform.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>
#include <sstream>

namespace ui {

namespace {

// Names the delayed call both when it is scheduled and when it is cancelled, so both must use the
// same string.
const char* const kFinishSelector = "finishNavigationTransition";

bool contains(const std::vector<ViewControllerPtr>& list, const ViewControllerPtr& controller) {
    return std::find(list.begin(), list.end(), controller) != list.end();
}

} // namespace

std::shared_ptr<NavigationController> NavigationController::create(const ViewControllerPtr& root) {
    auto navigation = std::make_shared<NavigationController>();
    // transition takes a shared pointer to the controller itself, so the push has to wait until
    // make_shared has returned.
    if (root) navigation->pushViewController(root, false);
    return navigation;
}

const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
    if (!navigationBar_) {
        navigationBar_ = std::make_shared<NavigationBar>();
        navigationBar_->setAutoresizingMask(FlexibleWidth);
        navigationBar_->setBackAction([weak = weakSelf<NavigationController>()] {
            if (const auto navigation = weak.lock()) navigation->popViewControllerAnimated(true);
        });
        // Controllers may have been pushed before the bar existed, when updateBarItems returned
        // without doing anything. It tests navigationBar_, which must therefore be set by now.
        updateBarItems();
    }
    return navigationBar_;
}

void NavigationController::loadView() {
    auto view = std::make_shared<View>(graphics::Screen::main()->bounds());
    view->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    view->addSubview(navigationBar());
    navigationBar_->setHidden(navigationBarHidden_);
    if (const auto top = topViewController()) view->insertSubviewBelow(top->view(), navigationBar_);
    setView(std::move(view));
}

ViewControllerPtr NavigationController::topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }

ViewControllerPtr NavigationController::visibleViewController() const {
    if (auto presented = presentedViewController()) return presented;
    return topViewController();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/) {
    foundation::assertMainThread();
    navigationBarHidden_ = hidden;
    navigationBar()->setHidden(hidden);
    if (isViewLoaded()) view()->setNeedsLayout();
}

void NavigationController::updateBarItems() {
    if (!navigationBar_) return;
    std::vector<NavigationItemPtr> items;
    for (const auto& controller : stack_) items.push_back(controller->navigationItem());
    navigationBar_->setItems(std::move(items));
    // The new top item may have a search bar, or none: the bar's height follows.
    if (const auto& view = viewIfLoaded()) view->setNeedsLayout();
}

void NavigationController::viewWillLayoutSubviews() {
    const auto& view = viewIfLoaded();
    const double width = view->bounds().size.width;
    // The bar is framed before the children because layoutChild reads its bottom edge. With an
    // inset of 20 and no search bar it is 64 high.
    navigationBar_->setFrame({0, 0, width, view->safeAreaInsets().top + navigationBar_->contentHeight()});
    for (const auto& child : childViewControllers())
        if (child->isViewLoaded() && child->viewIfLoaded()->superview() == view) layoutChild(child);
}

void NavigationController::layoutChild(const ViewControllerPtr& child) {
    graphics::Rect frame = view()->bounds();
    // With a bar bottom of 64 in a view 667 high, a child without the top edge starts at 64 and is
    // 603 high.
    const bool belowBar = !navigationBarHidden_ && !(child->edgesForExtendedLayout() & RectEdgeTop);
    if (belowBar) {
        const double barBottom = navigationBar()->frame().origin.y + navigationBar()->frame().size.height;
        frame.origin.y += barBottom;
        frame.size.height = std::max(0.0, frame.size.height - barBottom);
    }
    const ViewPtr& childView = child->view();
    childView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    childView->setFrame(frame);
}

// ---- The stack

void NavigationController::pushViewController(const ViewControllerPtr& controller, bool animated) {
    foundation::assertMainThread();
    if (!controller || contains(stack_, controller))
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "Pushing the same view controller instance more than once is not supported");
    // Ended before the top is read and the stack changed, so the earlier transition's closing
    // calls come before those of this one.
    finishPendingTransition();
    const auto leaving = topViewController();
    addChildViewController(controller);
    stack_.push_back(controller);
    transition(leaving, controller, {controller}, {}, true, animated);
}

ViewControllerPtr NavigationController::popViewControllerAnimated(bool animated) {
    foundation::assertMainThread();
    if (stack_.size() < 2) return nullptr;
    // The argument refers to an element of stack_ itself. It stays valid across the erase in
    // popToViewController, which removes only what comes after it.
    return popToViewController(stack_[stack_.size() - 2], animated).front();
}

std::vector<ViewControllerPtr> NavigationController::popToRootViewControllerAnimated(bool animated) {
    foundation::assertMainThread();
    if (stack_.empty()) return {};
    return popToViewController(stack_.front(), animated);
}

std::vector<ViewControllerPtr> NavigationController::popToViewController(const ViewControllerPtr& controller,
                                                                         bool animated) {
    foundation::assertMainThread();
    const auto it = std::find(stack_.begin(), stack_.end(), controller);
    if (it == stack_.end())
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "Tried to pop to a view controller that doesn't exist.");
    // Copied before the erase so the popped controllers outlive it. Popping to the current top
    // gives an empty list and returns early, leaving a running transition alone.
    std::vector<ViewControllerPtr> popped(it + 1, stack_.end());
    if (popped.empty()) return popped;
    finishPendingTransition();
    const auto leaving = topViewController();
    stack_.erase(it + 1, stack_.end());
    for (const auto& child : popped) child->willMoveToParentViewController(nullptr);
    transition(leaving, controller, {}, popped, false, animated);
    return popped;
}

void NavigationController::setViewControllers(const std::vector<ViewControllerPtr>& controllers, bool animated) {
    foundation::assertMainThread();
    finishPendingTransition();
    const auto leaving = topViewController();
    std::vector<ViewControllerPtr> added, removed;
    // Both lists are worked out against the old stack, before it is replaced. Going from A, B, C
    // to A, D removes B and C and adds D.
    for (const auto& old : stack_)
        if (!contains(controllers, old)) removed.push_back(old);
    for (const auto& controller : controllers)
        if (!contains(stack_, controller)) added.push_back(controller);
    for (const auto& child : removed) child->willMoveToParentViewController(nullptr);
    for (const auto& child : added) addChildViewController(child);
    stack_ = controllers;
    const auto coming = topViewController();
    // With an unchanged top both are null, so its view stays put and hears nothing, while
    // controllers below it still join or leave. An animated change of top slides like a push, even
    // to a shorter stack.
    transition(leaving == coming ? nullptr : leaving, leaving == coming ? nullptr : coming, std::move(added),
               std::move(removed), true, animated && leaving && coming);
}

void NavigationController::transition(const ViewControllerPtr& leaving, const ViewControllerPtr& coming,
                                      std::vector<ViewControllerPtr> added, std::vector<ViewControllerPtr> removed,
                                      bool push, bool animated) {
    const auto self = sharedSelf<NavigationController>();
    updateBarItems();
    const ViewPtr& view = viewIfLoaded();
    // Loading comes first so the view exists before the controller is told it will appear.
    if (view && coming) coming->loadViewIfNeeded();
    // Stored once and reused at the end, so each begin call gets its matching end call even if the
    // view leaves the window meanwhile.
    const bool onScreen = view && view->window() && isOnScreenSide();
    const bool animates = animated && onScreen && leaving && coming;
    if (onScreen) {
        if (leaving) leaving->beginAppearanceTransition(false, animates);
        if (coming) coming->beginAppearanceTransition(true, animates);
    }
    if (view && coming) {
        layoutChild(coming);
        const ViewPtr& comingView = coming->view();
        // On a push the coming view goes directly under the bar, covering the leaving one. On a
        // pop it goes under the leaving view, which uncovers it by sliding away.
        if (push || !leaving || !leaving->isViewLoaded() || leaving->viewIfLoaded()->superview() != view)
            view->insertSubviewBelow(comingView, navigationBar_);
        else view->insertSubviewBelow(comingView, leaving->viewIfLoaded());
    }
    if (animates) {
        // The top view slides in from the right on a push and out to the right on a pop.
        const ViewPtr moving = push ? coming->view() : leaving->view();
        const graphics::Rect rest = moving->frame();
        const graphics::Rect offscreen{rest.origin.x + view->bounds().size.width, rest.origin.y, rest.size.width,
                                       rest.size.height};
        // The start frame is set without animation so only the move to the end frame is animated.
        // In a view 375 wide a push starts at x 375 and ends at 0.
        ViewAnimation::performWithoutAnimation([&] { moving->setFrame(push ? offscreen : rest); });
        ViewAnimation::animateWithDuration(TransitionDuration, [&] { moving->setFrame(push ? rest : offscreen); });
    }

    // The captured self forms a cycle through pendingFinish_ that keeps the controller alive until
    // the transition ends; finishPendingTransition breaks it by taking the closure out.
    pendingFinish_ = [self, leaving, coming, added, removed, onScreen] {
        const ViewPtr& view = self->viewIfLoaded();
        if (leaving && leaving->isViewLoaded() && view && leaving->viewIfLoaded()->superview() == view)
            leaving->viewIfLoaded()->removeFromSuperview();
        if (onScreen) {
            if (leaving) leaving->endAppearanceTransition();
            if (coming) coming->endAppearanceTransition();
        }
        for (const auto& child : removed) child->removeFromParentViewController();
        for (const auto& child : added) child->didMoveToParentViewController(self);
    };
    if (animates)
        foundation::DelayedPerform::perform(this, kFinishSelector, TransitionDuration,
                                            [weak = weakSelf<NavigationController>()] {
                                                if (const auto navigation = weak.lock())
                                                    navigation->finishPendingTransition();
                                            });
    else finishPendingTransition();
}

void NavigationController::finishPendingTransition() {
    if (!pendingFinish_) return;
    // Without the cancel, the delayed call of a transition cut short would end the next one too
    // early.
    foundation::DelayedPerform::cancelPreviousPerformRequests(this, kFinishSelector);
    // Emptied before it runs, because its callbacks may push or pop, and that would come back here
    // and run the same closure again.
    const auto finish = std::exchange(pendingFinish_, {});
    finish();
}

std::string NavigationController::description() const {
    std::ostringstream text;
    text << "<NavigationController: " << static_cast<const void*>(this) << "; " << stack_.size() << " controllers>";
    return text.str();
}

} // namespace ui
