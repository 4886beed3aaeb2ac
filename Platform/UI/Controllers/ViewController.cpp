/*
 * Runs the life of view controllers: loading the view on first use, parent and child links,
 * appearance callbacks, modal presentation and dismissal, and the window's side of these.
 * Presenting links two controllers, compares the visibleChain before and after, and sends begin
 * and end appearance calls to those that differ; views change places in between. The end runs
 * through finishTransition, or through a TransitionContext when a delegate supplies an animator.
 * Owners hold children_ and presented_ strongly, while parent_ and presenting_ are weak, and
 * transitioning_ on the presenter blocks a second transition until the first has ended.
 */
#include "Platform/UI/Controllers/ViewController.h"

#include "Platform/Foundation/DelayedPerform.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/TabBarController.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>
#include <iostream>
#include <sstream>

namespace ui {

namespace {

// The platform reports refused presentations on the console and goes on.
void warn(const std::string& message) { std::cerr << "Warning: " << message << "\n"; }

// The target of the delayed ends of transitions: not the controllers, whose
// own delayed performs may be cancelled by target.
const char kTransitionTarget = 0;

bool contains(const std::vector<ViewControllerPtr>& list, const ViewControllerPtr& controller) {
    return std::find(list.begin(), list.end(), controller) != list.end();
}

// `list` without the members of `removed`, in order.
std::vector<ViewControllerPtr> without(const std::vector<ViewControllerPtr>& list,
                                       const std::vector<ViewControllerPtr>& removed) {
    std::vector<ViewControllerPtr> result;
    for (const auto& controller : list)
        if (!contains(removed, controller)) result.push_back(controller);
    return result;
}

using WeakControllers = std::vector<std::weak_ptr<ViewController>>;

WeakControllers weakly(const std::vector<ViewControllerPtr>& controllers) {
    return {controllers.begin(), controllers.end()};
}

// Those of `controllers` that are still held elsewhere.
std::vector<ViewControllerPtr> alive(const WeakControllers& controllers) {
    std::vector<ViewControllerPtr> result;
    for (const auto& weak : controllers)
        if (auto controller = weak.lock()) result.push_back(std::move(controller));
    return result;
}

} // namespace

ViewController::~ViewController() = default;

// ---- The view

const ViewPtr& ViewController::view() {
    foundation::assertMainThread();
    if (!view_) {
        loadView();
        // A subclass's loadView that sets no view throws here, before viewDidLoad could run
        // without one.
        if (!view_)
            throw foundation::Exception(foundation::InternalInconsistencyException,
                                        description() + " loadView did not set a view");
        // view_ is set by now, so viewDidLoad may call view() without loading again.
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadViewIfNeeded() {
    foundation::assertMainThread();
    view();
}

void ViewController::setView(ViewPtr view) {
    foundation::assertMainThread();
    if (view == view_) return;
    // The old view's link is cut only while it still points here; a view that another controller
    // has taken over keeps its new delegate.
    if (view_ && view_->viewDelegate().lock().get() == static_cast<ViewDelegate*>(this)) view_->setViewDelegate({});
    view_ = std::move(view);
    if (view_) view_->setViewDelegate(std::static_pointer_cast<ViewDelegate>(sharedSelf<ViewController>()));
}

void ViewController::loadView() {
    auto view = std::make_shared<View>(graphics::Screen::main()->bounds());
    view->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    setView(std::move(view));
}

void ViewController::setTitle(std::string title) {
    title_ = std::move(title);
    // Items not made yet are skipped, as navigationItem() and tabBarItem() copy the title when
    // they create theirs.
    if (navigationItem_) navigationItem_->setTitle(title_);
    if (tabBarItem_) tabBarItem_->setTitle(title_);
}

// ---- Bars

const NavigationItemPtr& ViewController::navigationItem() {
    if (!navigationItem_) {
        navigationItem_ = std::make_shared<NavigationItem>();
        if (!title_.empty()) navigationItem_->setTitle(title_);
    }
    return navigationItem_;
}

const TabBarItemPtr& ViewController::tabBarItem() {
    if (!tabBarItem_) {
        tabBarItem_ = std::make_shared<TabBarItem>();
        if (!title_.empty()) tabBarItem_->setTitle(title_);
    }
    return tabBarItem_;
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // The search starts at the parent, so a navigation controller does not find itself.
    for (auto ancestor = parent_.lock(); ancestor; ancestor = ancestor->parent_.lock())
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(ancestor)) return navigation;
    return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    for (auto ancestor = parent_.lock(); ancestor; ancestor = ancestor->parent_.lock())
        if (auto tabs = std::dynamic_pointer_cast<TabBarController>(ancestor)) return tabs;
    return nullptr;
}

// ---- Appearance

bool ViewController::isOnScreenSide() const {
    // Appearing counts as on screen already, so the side flips when a transition begins, not when
    // it ends.
    return appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared;
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    foundation::assertMainThread();
    // A repeated call in the same direction is dropped, but a turn is taken up midway: Appearing
    // followed by a call with false becomes Disappearing, and the end then gives viewDidDisappear.
    // Cancelled custom transitions rely on this.
    if (isAppearing == isOnScreenSide()) return;
    loadViewIfNeeded();
    // The callbacks may release the last outside reference, and the loop below still needs the
    // members.
    const auto self = sharedSelf<ViewController>();
    appearance_ = isAppearing ? AppearanceState::Appearing : AppearanceState::Disappearing;
    appearanceAnimated_ = animated;
    if (isAppearing) viewWillAppear(animated);
    else viewWillDisappear(animated);
    // Children come after their parent's own callback; one already on the right side ignores the
    // call.
    for (const auto& child : childrenInView()) child->beginAppearanceTransition(isAppearing, animated);
}

void ViewController::endAppearanceTransition() {
    foundation::assertMainThread();
    const auto self = sharedSelf<ViewController>();
    if (appearance_ == AppearanceState::Appearing) {
        // The state settles before the callback, so a transition begun inside it starts from the
        // right side.
        appearance_ = AppearanceState::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == AppearanceState::Disappearing) {
        appearance_ = AppearanceState::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (const auto& child : childrenInView()) child->endAppearanceTransition();
}

std::vector<ViewControllerPtr> ViewController::childrenInView() const {
    std::vector<ViewControllerPtr> result;
    if (!view_) return result;
    // Reads view_ directly, so asking does not load a child's view; children without one are left
    // out.
    for (const auto& child : children_)
        if (child->view_ && child->view_->isDescendantOfView(*view_)) result.push_back(child);
    return result;
}

// A child appears and disappears with its view entering and leaving a
// window while its parent is on screen; during the parent's own transition
// the parent passes its end on.
void ViewController::viewWillMoveToWindow(const std::shared_ptr<Window>& newWindow) {
    const auto parent = parent_.lock();
    if (!parent || !parent->shouldAutomaticallyForwardAppearanceMethods()) return;
    // Leaving a window begins a disappearance whatever the parent's state; entering one waits for
    // a parent that is on screen, whose own begin call reaches this child later.
    if (!newWindow) beginAppearanceTransition(false, false);
    else if (parent->isOnScreenSide()) beginAppearanceTransition(true, false);
}

void ViewController::viewDidMoveToWindow() {
    const auto parent = parent_.lock();
    if (!parent || !parent->shouldAutomaticallyForwardAppearanceMethods()) return;
    const bool parentInTransition =
        parent->appearance_ == AppearanceState::Appearing || parent->appearance_ == AppearanceState::Disappearing;
    // The parent's end call reaches children whose views are inside its view. One taken out of it
    // meanwhile would be missed there, so it ends here.
    if (parentInTransition && parent->view_ && view_->isDescendantOfView(*parent->view_)) return;
    endAppearanceTransition();
}

// ---- Containment

void ViewController::addChildViewController(const ViewControllerPtr& child) {
    foundation::assertMainThread();
    if (!child) return;
    // Walks from this controller to the root. Adding a controller to its own grandchild meets it
    // on the way up and throws, where a loop of parents would otherwise keep walks like this one
    // from ending.
    for (auto ancestor = sharedSelf<ViewController>(); ancestor; ancestor = ancestor->parent_.lock())
        if (ancestor == child)
            throw foundation::Exception(foundation::InvalidArgumentException,
                                        "Can't add " + child->description() +
                                            " as a child of itself or its descendant");
    const auto current = child->parent_.lock();
    // Already a child: no second entry in children_ and no callbacks.
    if (current.get() == this) return;
    // The old parent lets go first, so the child hears didMove with nullptr before willMove with
    // the new parent.
    if (current) child->removeFromParentViewController();
    child->willMoveToParentViewController(sharedSelf<ViewController>());
    children_.push_back(child);
    // didMove with the new parent is not sent here; the caller does that once the child is in
    // place, as setViewControllers does at its end.
    child->parent_ = weakSelf<ViewController>();
}

void ViewController::removeFromParentViewController() {
    foundation::assertMainThread();
    const auto parent = parent_.lock();
    if (!parent) return;
    // The parent's children_ may hold the last reference, and erasing it would destroy this
    // controller in the middle of the method.
    const auto self = sharedSelf<ViewController>();
    std::erase(parent->children_, self);
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

// ---- Presentation

ViewControllerPtr ViewController::presentedViewController() const {
    // A container's presentation is its children's as well, so the nearest ancestor with one
    // answers.
    if (presented_) return presented_;
    const auto parent = parent_.lock();
    return parent ? parent->presentedViewController() : nullptr;
}

ViewControllerPtr ViewController::presentingViewController() const {
    if (auto presenting = presenting_.lock()) return presenting;
    const auto parent = parent_.lock();
    return parent ? parent->presentingViewController() : nullptr;
}

ViewController* ViewController::topOfParentChain() {
    ViewController* top = this;
    while (const auto parent = top->parent_.lock()) top = parent.get();
    return top;
}

ViewController* ViewController::presenterFor(ModalPresentationStyle style) {
    // Just OverCurrentContext looks for a nearer presenter, the first controller upwards that
    // defines the context; without one the walk ends at the root as well.
    if (style != ModalPresentationStyle::OverCurrentContext) return topOfParentChain();
    ViewController* context = this;
    while (!context->definesPresentationContext_) {
        const auto parent = context->parent_.lock();
        if (!parent) break;
        context = parent.get();
    }
    return context;
}

ViewController* ViewController::dismissingController() {
    // At each level a presentation of its own wins over being presented. With a root presenting a
    // sheet, a call on the sheet or on its child gives the root; once the sheet presents an alert,
    // a call on the sheet gives the sheet, so that just the alert goes.
    for (ViewController* controller = this; controller;) {
        if (controller->presented_) return controller;
        if (const auto presenting = controller->presenting_.lock()) return presenting.get();
        const auto parent = controller->parent_.lock();
        controller = parent.get();
    }
    return nullptr;
}

// Presentations come from the controller itself or from a descendant that
// defines the presentation context.
ViewController* ViewController::presentedInTree(ViewController* controller) {
    // This controller's own presentation comes first, then its descendants', depth first in child
    // order.
    if (controller->presented_) return controller->presented_.get();
    for (const auto& child : controller->children_)
        if (ViewController* presented = presentedInTree(child.get())) return presented;
    return nullptr;
}

ViewController* ViewController::topOfPresentedChain(ViewController* controller) {
    while (ViewController* next = presentedInTree(controller)) controller = next;
    return controller;
}

// Goes from the top downwards through the presenters and stops after a full-screen one, which
// hides what is below. A sheet over the current context of the root gives {sheet, root}, a
// full-screen one just {sheet}.
std::vector<ViewControllerPtr> ViewController::visibleChain(ViewController* top) {
    std::vector<ViewControllerPtr> chain;
    for (ViewController* controller = top; controller;) {
        chain.push_back(controller->sharedSelf<ViewController>());
        const auto presenting = controller->presenting_.lock();
        // presentedStyle_ was fixed when presenting, so changing modalPresentationStyle_ later
        // does not alter what counts as covered.
        if (!presenting || controller->presentedStyle_ == ModalPresentationStyle::FullScreen) break;
        controller = presenting->topOfParentChain();
    }
    return chain;
}

bool ViewController::isInTransition() const {
    // The flag sits on the presenter, so a presented controller has to ask there too.
    if (transitioning_) return true;
    const auto presenting = presenting_.lock();
    return presenting && presenting->transitioning_;
}

void ViewController::finishTransition(bool animated, std::function<void()> finish) {
    // Without animation finish runs before this returns, so callers must have their state ready by
    // then.
    if (animated)
        foundation::DelayedPerform::perform(&kTransitionTarget, "finishTransition", TransitionDuration,
                                            std::move(finish));
    else finish();
}

void ViewController::presentViewController(const ViewControllerPtr& controller, bool animated, Completion completion) {
    foundation::assertMainThread();
    if (!controller)
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "Application tried to present a nil modal view controller on target " +
                                        description() + ".");
    // May be an ancestor of this controller; the window, links and flags used below belong to that
    // one.
    ViewController* presenter = presenterFor(controller->modalPresentationStyle_);
    const auto window = presenter->view_ ? presenter->view_->window() : nullptr;
    bool active = controller->presenting_.lock() || controller->parent_.lock() ||
                  (window && window->rootViewController() == controller);
    // Presenting an ancestor of the caller would make it its own presenter.
    for (auto ancestor = sharedSelf<ViewController>(); ancestor && !active; ancestor = ancestor->parent_.lock())
        active = ancestor == controller;
    if (active)
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "Application tried to present modally an active controller " +
                                        controller->description() + ".");
    // From here refusals warn and return without running the completion, unlike the misuse above,
    // which throws.
    if (!window) {
        warn("Attempt to present " + controller->description() + " on " + presenter->description() +
             " whose view is not in the window hierarchy!");
        return;
    }
    if (presenter->presented_) {
        warn("Attempt to present " + controller->description() + " on " + presenter->description() +
             " which is already presenting " + presenter->presented_->description());
        return;
    }
    ViewController* base = presenter->topOfParentChain();
    // base is checked as well: a nested presenter may be free while the container around it is
    // still being presented.
    if (presenter->transitioning_ || base->isInTransition()) {
        warn("Attempt to present " + controller->description() + " on " + presenter->description() +
             " while a presentation is in progress!");
        return;
    }

    if (const auto animator = controller->presentationAnimator(*presenter)) {
        controller->presentCustom(*presenter, animator, animated, std::move(completion));
        return;
    }

    // Linked before the view loads: a controller's viewDidLoad can tell
    // that it is presented.
    const auto presenterRef = presenter->sharedSelf<ViewController>();
    // Must be read before the links change, since visibleChain follows them.
    const auto before = visibleChain(base);
    presenter->presented_ = controller;
    controller->presenting_ = presenterRef;
    controller->loadViewIfNeeded();
    // Copied after loading, so viewDidLoad can still set the style.
    controller->presentedStyle_ = controller->modalPresentationStyle_;
    presenter->transitioning_ = true;
    // Full screen over a root gives {root}, which leaves; over the current context the root is in
    // both chains and stays.
    const auto leaving = without(before, visibleChain(controller.get()));

    // In a hidden window nobody appears: without a begin call the end calls below do nothing, and
    // visibilityDidChange sends both when the window shows.
    if (!window->isHidden()) {
        for (const auto& disappearing : leaving) disappearing->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }
    const ViewPtr& view = controller->view_;
    view->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // The view becomes a subview of the window, so the presenter's bounds are converted to window
    // coordinates when just they are to be covered.
    view->setFrame(coversWindow(controller->presentedStyle_)
                       ? window->bounds()
                       : presenter->view_->convertRectToView(presenter->view_->bounds(), window.get()));
    window->addSubview(view);
    window->layoutIfNeeded();

    // The end of the animation holds the controllers weakly (their views,
    // which it takes out of the window, hold none): those let go of
    // meanwhile, their window's root replaced, go at once rather than when
    // the animation's time is up, which a clock that stands still never
    // brings.
    std::vector<ViewPtr> leavingViews;
    for (const auto& disappearing : leaving) leavingViews.push_back(disappearing->view_);
    finishTransition(animated, [presenterWeak = std::weak_ptr(presenterRef), presentedWeak = std::weak_ptr(controller),
                                leavingWeak = weakly(leaving), leavingViews, window, completion] {
        // A view moved elsewhere in the meantime is left where it is.
        for (const auto& disappearing : leavingViews)
            if (disappearing->superview() == window) disappearing->removeFromSuperview();
        // Cleared first, so the callbacks and the completion below can present or dismiss again.
        if (const auto presenting = presenterWeak.lock()) presenting->transitioning_ = false;
        if (const auto presented = presentedWeak.lock()) presented->endAppearanceTransition();
        for (const auto& disappearing : alive(leavingWeak)) disappearing->endAppearanceTransition();
        updateStatusBarAppearance();
        if (completion) completion();
    });
}

void ViewController::dismissViewControllerAnimated(bool animated, Completion completion) {
    foundation::assertMainThread();
    ViewController* presenter = dismissingController();
    if (!presenter) return;
    if (presenter != this) return presenter->dismissViewControllerAnimated(animated, std::move(completion));
    ViewController* base = presenter->topOfParentChain();
    if (presenter->transitioning_ || base->isInTransition()) {
        warn("Attempt to dismiss from " + presenter->description() +
             " while a presentation or dismiss is in progress!");
        return;
    }

    const auto presenterRef = presenter->sharedSelf<ViewController>();
    // The dismissed controller and every controller presented above it.
    std::vector<ViewControllerPtr> dismissed;
    // Lowest first: front() is what the presenter presents, back() the topmost.
    for (ViewController* controller = presenter->presented_.get(); controller; controller = presentedInTree(controller))
        dismissed.push_back(controller->sharedSelf<ViewController>());
    // The lowest dismissed controller's delegate picks the animation for the whole stack.
    if (const auto animator = dismissed.front()->dismissalAnimator()) {
        // front() is evaluated before the vector moves into its parameter, which then keeps the
        // controllers alive.
        dismissed.front()->dismissCustom(*presenter, std::move(dismissed), animator, animated, std::move(completion));
        return;
    }
    const auto before = visibleChain(dismissed.back().get());
    const auto after = visibleChain(base);
    // Dismissing a full-screen sheet over a root gives {sheet} before and {root} after, so the
    // sheet leaves and the root comes; over the current context nothing comes, as the root never
    // left.
    const auto leaving = without(before, after);
    const auto coming = without(after, before);
    const auto window = before.front()->view_->window();
    presenter->transitioning_ = true;

    if (window && !window->isHidden()) {
        for (const auto& disappearing : leaving) disappearing->beginAppearanceTransition(false, animated);
        for (const auto& appearing : coming) appearing->beginAppearanceTransition(true, animated);
    }
    if (window) {
        // Back into the window beneath the lowest view on screen, bottom first.
        const ViewPtr anchor = before.back()->view_;
        // coming runs top to bottom, and each insertion lands directly below the anchor, above
        // those before it. For {sheet, root} the root goes in first and the sheet then lands over
        // it.
        for (auto it = coming.rbegin(); it != coming.rend(); ++it) {
            const ViewPtr& view = (*it)->view_;
            // The window may have changed size while these were out of it; one over the current
            // context keeps its frame.
            if (!(*it)->presenting_.lock() || (*it)->presentedStyle_ == ModalPresentationStyle::FullScreen)
                view->setFrame(window->bounds());
            window->insertSubviewBelow(view, anchor);
        }
        window->layoutIfNeeded();
    }

    // Holds the controllers strongly, because detachDismissed drops the presenters' references
    // while the end calls are still to come.
    finishTransition(animated, [presenterRef, dismissed, leaving, coming, window, completion] {
        detachDismissed(dismissed, window);
        presenterRef->transitioning_ = false;
        for (const auto& appearing : coming) appearing->endAppearanceTransition();
        for (const auto& disappearing : leaving) disappearing->endAppearanceTransition();
        updateStatusBarAppearance();
        if (completion) completion();
    });
}

bool ViewController::coversWindow(ModalPresentationStyle style) {
    return style != ModalPresentationStyle::OverCurrentContext;
}

void ViewController::detachDismissed(const std::vector<ViewControllerPtr>& dismissed,
                                     const std::shared_ptr<Window>& window) {
    // Topmost first, each one unlinked from its presenter. Resetting presented_ can free a
    // controller, so the caller's list has to hold them all.
    for (auto it = dismissed.rbegin(); it != dismissed.rend(); ++it) {
        ViewController& controller = **it;
        if (window && controller.view_->window() == window) controller.view_->removeFromSuperview();
        // Set by a custom presentation; exchange clears the member so that the container is taken
        // out once.
        if (const auto container = std::exchange(controller.transitionContainer_, nullptr))
            container->removeFromSuperview();
        if (const auto presenting = controller.presenting_.lock()) presenting->presented_.reset();
        controller.presenting_.reset();
    }
}

// ---- Custom transitions

ViewControllerTransitioningDelegate::Animator ViewController::presentationAnimator(ViewController& presenter) {
    // No delegate, or one that returns nullptr, means the standard transition.
    const auto delegate = transitioningDelegate_.lock();
    if (!delegate) return nullptr;
    const auto presenterRef = presenter.sharedSelf<ViewController>();
    // The presenter fills both places, so the delegate cannot tell from this call which descendant
    // asked.
    return delegate->animationControllerForPresentedController(sharedSelf<ViewController>(), presenterRef,
                                                               presenterRef);
}

ViewControllerTransitioningDelegate::Animator ViewController::dismissalAnimator() {
    const auto delegate = transitioningDelegate_.lock();
    return delegate ? delegate->animationControllerForDismissedController(sharedSelf<ViewController>()) : nullptr;
}

void ViewController::runTransition(const std::shared_ptr<TransitionContext>& context,
                                   const ViewControllerTransitioningDelegate::Interactor& interactor) {
    // An interaction controller starts instead of the animation controller, which it can reach
    // through the context.
    if (interactor) interactor->startInteractiveTransition(context);
    else context->animationController()->animateTransition(context);
}

void ViewController::presentCustom(ViewController& presenter,
                                   const ViewControllerTransitioningDelegate::Animator& animator, bool animated,
                                   Completion completion) {
    loadViewIfNeeded();
    const auto self = sharedSelf<ViewController>();
    const auto presenterRef = presenter.sharedSelf<ViewController>();
    const auto window = presenter.view_->window();
    const auto before = visibleChain(presenter.topOfParentChain());
    presenter.presented_ = self;
    presenting_ = presenterRef;
    presentedStyle_ = modalPresentationStyle_;
    presenter.transitioning_ = true;
    const auto leaving = without(before, visibleChain(this));

    transitionContainer_ = std::make_shared<View>(window->bounds());
    transitionContainer_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // The container goes in empty: placing the presented view in it is left to the animation
    // controller.
    window->addSubview(transitionContainer_);
    if (!window->isHidden()) {
        for (const auto& disappearing : leaving) disappearing->beginAppearanceTransition(false, animated);
        beginAppearanceTransition(true, animated);
    }

    // Runs once, from completeTransition; until then transitioning_ stays set and further
    // presentations are refused.
    auto finish = [self, presenterRef, leaving, window, animated, completion](bool didComplete) {
        presenterRef->transitioning_ = false;
        if (!didComplete) {
            // Cancelled: with the window showing, self was appearing and the covered ones
            // disappearing, so both are turned round, and the end calls below give
            // viewDidDisappear and viewDidAppear. Covered views were not taken out yet and need no
            // reinsertion.
            detachDismissed({self}, window);
            self->beginAppearanceTransition(false, animated);
            for (const auto& covered : leaving) covered->beginAppearanceTransition(true, animated);
        } else {
            for (const auto& disappearing : leaving)
                if (disappearing->view_->superview() == window) disappearing->view_->removeFromSuperview();
        }
        self->endAppearanceTransition();
        for (const auto& covered : leaving) covered->endAppearanceTransition();
        updateStatusBarAppearance();
        if (didComplete && completion) completion();
    };
    const auto context = std::make_shared<TransitionContext>(presenterRef, self, transitionContainer_, animated,
                                                             animator, std::move(finish));
    const auto delegate = transitioningDelegate_.lock();
    runTransition(context, delegate ? delegate->interactionControllerForPresentation(animator) : nullptr);
}

void ViewController::dismissCustom(ViewController& presenter, std::vector<ViewControllerPtr> dismissed,
                                   const ViewControllerTransitioningDelegate::Animator& animator, bool animated,
                                   Completion completion) {
    const auto self = sharedSelf<ViewController>();
    const auto presenterRef = presenter.sharedSelf<ViewController>();
    const auto before = visibleChain(dismissed.back().get());
    const auto after = visibleChain(presenter.topOfParentChain());
    const auto leaving = without(before, after);
    const auto coming = without(after, before);
    const auto window = view_->window();
    presenter.transitioning_ = true;

    if (window && !window->isHidden()) {
        for (const auto& disappearing : leaving) disappearing->beginAppearanceTransition(false, animated);
        for (const auto& appearing : coming) appearing->beginAppearanceTransition(true, animated);
    }
    // Those a full-screen presentation covered come back beneath the container.
    std::vector<ViewPtr> inserted;
    if (window) {
        // There is no container when the presentation itself was not a custom one; the lowest view
        // on screen serves then.
        const ViewPtr anchor = transitionContainer_ ? transitionContainer_ : before.back()->view_;
        for (auto it = coming.rbegin(); it != coming.rend(); ++it) {
            const ViewPtr& view = (*it)->view_;
            // Already in place, and not in inserted, so a cancelled dismissal leaves it there.
            if (view->window() == window) continue;
            view->setFrame(window->bounds());
            window->insertSubviewBelow(view, anchor);
            inserted.push_back(view);
        }
        window->layoutIfNeeded();
    }

    auto finish = [presenterRef, dismissed, leaving, coming, after, inserted, window, animated,
                   completion](bool didComplete) {
        presenterRef->transitioning_ = false;
        if (didComplete) {
            // An animation controller may have put the views that stay into
            // the container, which leaves: they go back beneath it.
            const ViewPtr container = dismissed.front()->transitionContainer_;
            for (const auto& stays : after)
                if (container && window && stays->view_->superview() == container)
                    window->insertSubviewBelow(stays->view_, container);
            detachDismissed(dismissed, window);
        } else {
            // Cancelled: just the views this dismissal put in go out again, the links stay, and
            // the turned appearances end below.
            for (const auto& view : inserted) view->removeFromSuperview();
            for (const auto& stays : leaving) stays->beginAppearanceTransition(true, animated);
            for (const auto& covered : coming) covered->beginAppearanceTransition(false, animated);
        }
        // Serves both outcomes, since the state set by the last begin call decides between
        // viewDidAppear and viewDidDisappear.
        for (const auto& appearing : coming) appearing->endAppearanceTransition();
        for (const auto& disappearing : leaving) disappearing->endAppearanceTransition();
        updateStatusBarAppearance();
        if (didComplete && completion) completion();
    };
    const ViewPtr container = transitionContainer_ ? transitionContainer_ : ViewPtr(window);
    // From and to are the reverse of a presentation, so finalFrameForViewController answers for
    // the presenter.
    const auto context =
        std::make_shared<TransitionContext>(self, presenterRef, container, animated, animator, std::move(finish));
    const auto delegate = transitioningDelegate_.lock();
    runTransition(context, delegate ? delegate->interactionControllerForDismissal(animator) : nullptr);
}

// ---- Size and trait transitions

void ViewController::viewWillTransitionToSize(graphics::Size size,
                                              const std::shared_ptr<TransitionCoordinator>& coordinator) {
    // A copy, because an override may add or remove children during the loop. An override that
    // does not call this one stops the news for everything below it.
    const auto children = children_;
    for (const auto& child : children) child->viewWillTransitionToSize(size, coordinator);
    if (const auto presented = presented_) presented->viewWillTransitionToSize(size, coordinator);
}

void ViewController::willTransitionToTraitCollection(const TraitCollection& traits,
                                                     const std::shared_ptr<TransitionCoordinator>& coordinator) {
    const auto children = children_;
    for (const auto& child : children) child->willTransitionToTraitCollection(traits, coordinator);
    if (const auto presented = presented_) presented->willTransitionToTraitCollection(traits, coordinator);
}

TraitCollection ViewController::traitCollection() const {
    // The parent's traits stand in until the view is loaded, and default ones without a parent.
    if (view_) return view_->traitCollection();
    const auto parent = parent_.lock();
    return parent ? parent->traitCollection() : TraitCollection{};
}

void ViewController::viewTraitCollectionDidChange(const TraitCollection& previous) {
    traitCollectionDidChange(previous);
}

// ---- Status bar

void ViewController::setNeedsStatusBarAppearanceUpdate() {
    foundation::assertMainThread();
    updateStatusBarAppearance();
}

void ViewController::updateStatusBarAppearance() {
    const auto application = Application::shared();
    const auto windows = application->windows();
    // From the last window back; the first with a root controller decides and the rest are not
    // asked.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& root = (*it)->rootViewController();
        if (!root) continue;
        const auto chain = visibleChain(topOfPresentedChain(root.get()));
        // The lowest controller on screen covers the window: the root or one presented full screen.
        const ViewController& ruling = *chain.back();
        application->statusBarStyle_ = ruling.preferredStatusBarStyle();
        application->statusBarHidden_ = ruling.prefersStatusBarHidden();
        return;
    }
}

// ---- Safe area

void ViewController::setAdditionalSafeAreaInsets(const graphics::EdgeInsets& insets) {
    foundation::assertMainThread();
    if (insets == additionalSafeAreaInsets_) return;
    additionalSafeAreaInsets_ = insets;
    if (view_) view_->updateSafeAreaInsets();
}

// ---- Responder chain

std::shared_ptr<Responder> ViewController::nextResponder() const {
    // A presented controller passes events to its presenter rather than to the window its view is
    // in.
    if (auto presenting = presenting_.lock()) return presenting;
    if (view_)
        if (auto superview = view_->superview()) return superview;
    return parent_.lock();
}

Window* ViewController::responderWindow() const { return view_ ? view_->window().get() : nullptr; }

std::shared_ptr<Responder> ViewController::viewDelegateResponder() { return sharedSelf<Responder>(); }

std::string ViewController::description() const {
    std::ostringstream text;
    text << "<ViewController: " << static_cast<const void*>(this);
    if (!title_.empty()) text << "; title = " << title_;
    text << ">";
    return text.str();
}

// ---- The window's side

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    foundation::assertMainThread();
    if (controller == rootViewController_) return;
    const auto self = sharedSelf<Window>();
    const auto old = rootViewController_;
    const bool visible = !isHidden();
    // Loaded while the old root is still in place, so viewDidLoad runs before anything changes.
    if (controller) controller->loadViewIfNeeded();
    // Includes what the old root presents, whose views sit in this window too.
    const auto leaving = old ? ViewController::visibleChain(ViewController::topOfPresentedChain(old.get()))
                             : std::vector<ViewControllerPtr>{};
    if (visible) {
        for (const auto& disappearing : leaving) disappearing->beginAppearanceTransition(false, false);
        if (controller) controller->beginAppearanceTransition(true, false);
    }
    // old and leaving keep the previous controllers alive until their end calls below.
    rootViewController_ = controller;
    for (const auto& disappearing : leaving)
        if (disappearing->view_->superview().get() == this) disappearing->view_->removeFromSuperview();
    if (controller) {
        const ViewPtr& view = controller->view_;
        view->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        view->setFrame(bounds());
        // Index 0 puts the root's view beneath the window's other subviews.
        insertSubviewAt(view, 0);
        layoutIfNeeded();
        controller->endAppearanceTransition();
    }
    for (const auto& disappearing : leaving) disappearing->endAppearanceTransition();
    ViewController::updateStatusBarAppearance();
}

void Window::visibilityDidChange() {
    // Also runs from the constructor, before any controller can be set.
    if (!rootViewController_) return;
    auto chain = ViewController::visibleChain(ViewController::topOfPresentedChain(rootViewController_.get()));
    // Lowest controller first, for showing and hiding alike.
    std::reverse(chain.begin(), chain.end());
    const bool visible = !isHidden();
    for (const auto& controller : chain) controller->beginAppearanceTransition(visible, false);
    // Laid out between the calls, so viewDidAppear finds the frames settled.
    if (visible) layoutIfNeeded();
    for (const auto& controller : chain) controller->endAppearanceTransition();
    ViewController::updateStatusBarAppearance();
}

void Window::transitionToSize(graphics::Size size, std::optional<TraitCollection> traits, bool animated) {
    foundation::assertMainThread();
    const auto self = sharedSelf<Window>();
    const auto coordinator =
        std::make_shared<TransitionCoordinator>(animated, animated ? ViewController::TransitionDuration : 0.0);
    // Without new traits the current ones stand and the trait call below is skipped, while the
    // size call is made either way.
    const TraitCollection newTraits = traits.value_or(windowTraitCollection_);
    if (const auto root = rootViewController_) {
        if (!(newTraits == windowTraitCollection_)) root->willTransitionToTraitCollection(newTraits, coordinator);
        root->viewWillTransitionToSize(size, coordinator);
    }
    // Controllers have heard of the change before it happens, and the animation blocks run after
    // it with the layout settled.
    setFrame({frame().origin, size});
    setWindowTraitCollection(newTraits);
    layoutIfNeeded();
    coordinator->runAnimations();
    // The block owns the coordinator, so it outlasts this method until the completions have run.
    ViewController::finishTransition(animated, [coordinator] { coordinator->runCompletions(); });
}

} // namespace ui
