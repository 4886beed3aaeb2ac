#pragma once

#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Controllers/TabBarItem.h"
#include "Platform/UI/Controllers/TransitionContext.h"
#include "Platform/UI/Controllers/TransitionCoordinator.h"
#include "Platform/UI/Controllers/ViewControllerTransitioningDelegate.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/RectEdge.h"
#include "Platform/UI/Views/Responder.h"
#include "Platform/UI/Views/TraitCollection.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class NavigationController;
class TabBarController;
class ViewController;

using ViewControllerPtr = std::shared_ptr<ViewController>;

// How a presented controller covers the screen, in the platform's numbering.
enum class ModalPresentationStyle {
    // Covers the window; the views beneath leave the window once the
    // presentation has finished.
    FullScreen = 0,
    // Placed and animated by the presented controller's transitioning
    // delegate's animation controller, in a container view over the
    // window; the views beneath stay.
    Custom = 4,
    // Covers the window; the views beneath stay (alerts).
    OverFullScreen = 5,
    // Covers the view of the controller that gives the presentation context;
    // the views beneath stay.
    OverCurrentContext = 6,
};

// Manages one view and its place on the screen, with the platform's
// controller model:
// - The view is loaded on first use (`view()`): loadView, then viewDidLoad.
// - Appearance: viewWillAppear / viewDidAppear / viewWillDisappear /
//   viewDidDisappear, each at most once per change (a controller that is on
//   screen does not hear "appear" again). They come when the controller
//   becomes or stops being the root of a visible window, when its window is
//   shown or hidden, when it is presented or dismissed or covered and
//   uncovered by a full-screen presentation, and, for a child, when its
//   view enters or leaves a window while its parent is on screen. A
//   controller passes its own appearance on to the children whose views
//   are inside its view, after its own callback.
// - Transitions between controllers report in this order: will-disappear of
//   those leaving the screen, will-appear of those coming, then, when the
//   transition is over (0.3 s on the clock when animated, at once when
//   not), did-appear of those that came, did-disappear of those that left,
//   and last the completion.
// - Layout: viewWillLayoutSubviews / viewDidLayoutSubviews around the view's
//   own layoutSubviews (through the view's ViewDelegate link).
// - Responder chain: the view's next responder is the controller; the
//   controller's is the controller presenting it, else its view's
//   superview, else its parent.
//
// Create with std::make_shared (subclasses too). Main thread only.
class ViewController : public Responder, public ViewDelegate {
public:
    using Completion = std::function<void()>;

    // The length of an animated presentation or dismissal.
    static constexpr double TransitionDuration = 0.3;

    ViewController() { foundation::assertMainThread(); }
    ~ViewController() override;

    // ---- The view
    // Loads the view when it is not loaded (loadView, then viewDidLoad).
    // Throws foundation::Exception (InternalInconsistencyException) when
    // loadView set no view.
    const ViewPtr& view();
    // The view when loaded, else nullptr; loads nothing.
    const ViewPtr& viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded();
    // Links `view` to this controller (and unlinks the previous one);
    // nullptr unloads. Does not call viewDidLoad.
    void setView(ViewPtr view);
    // Makes the view; the base makes a plain View the size of the main
    // screen that stretches with its superview. An override calls setView.
    virtual void loadView();
    virtual void viewDidLoad() {}

    const std::string& title() const { return title_; }
    // Also the title of the navigation item and of the tab bar item.
    void setTitle(std::string title);

    // ---- Bars
    // What the controller shows in a navigation bar and a tab bar; made on first use.
    const NavigationItemPtr& navigationItem();
    const TabBarItemPtr& tabBarItem();
    void setTabBarItem(TabBarItemPtr item) { tabBarItem_ = std::move(item); }
    // The nearest navigation or tab bar controller among this controller's
    // ancestors (parents); nullptr when none.
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;

    // RectEdgeAll unless set.
    unsigned edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
    void setEdgesForExtendedLayout(unsigned edges) { edgesForExtendedLayout_ = edges; }

    // ---- Appearance
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    // For containers that drive a child's appearance themselves: starts
    // the change (loading the view; the "will" callback, unless the
    // controller is already on that side) and ends it (the "did" callback
    // of a change that was started). Each passes itself on to the children
    // whose views are inside this view.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();

    // ---- Containment
    ViewControllerPtr parentViewController() const { return parent_.lock(); }
    const std::vector<ViewControllerPtr>& childViewControllers() const { return children_; }
    // Takes `child` from its current parent, sends it
    // willMoveToParentViewController(this) and adds it; the caller adds the
    // child's view and sends didMoveToParentViewController. Adding this
    // controller or one of its ancestors throws foundation::Exception
    // (InvalidArgumentException).
    void addChildViewController(const ViewControllerPtr& child);
    // Takes this controller from its parent and sends it
    // didMoveToParentViewController(nullptr); the caller sends
    // willMoveToParentViewController(nullptr) and removes the view first.
    // Nothing without a parent.
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(const ViewControllerPtr& /*parent*/) {}
    virtual void didMoveToParentViewController(const ViewControllerPtr& /*parent*/) {}

    // ---- Presentation
    // FullScreen unless set; read when the controller is presented.
    ModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { modalPresentationStyle_ = style; }
    // Whether an over-current-context presentation from this controller or
    // one of its children covers this controller's view; false unless set.
    bool definesPresentationContext() const { return definesPresentationContext_; }
    void setDefinesPresentationContext(bool defines) { definesPresentationContext_ = defines; }

    // The delegate (held weakly) that hands out the animation and
    // interaction controllers of this controller's presentation and
    // dismissal. With an animation controller the transition is custom:
    // a container view the size of the window goes on top of the window,
    // the animation controller puts the presented view in it and calls
    // completeTransition; the appearance callbacks come as for any
    // presentation, the "did" ones when the transition completes. A
    // presentation that does not complete (a cancelled interactive one)
    // takes the presented view and the container away again: the
    // presented controller disappears, those it would have covered appear
    // again, and the completion does not run. A dismissal that does not
    // complete leaves the presentation as it was, the appearance
    // callbacks reversed.
    std::weak_ptr<ViewControllerTransitioningDelegate> transitioningDelegate() const { return transitioningDelegate_; }
    void setTransitioningDelegate(std::weak_ptr<ViewControllerTransitioningDelegate> delegate) {
        transitioningDelegate_ = std::move(delegate);
    }

    // Presents `controller` (loading its view). The presenting controller is
    // the top of this controller's parent chain for a full-screen
    // presentation, and for one over the current context the first of this
    // controller and its ancestors that defines the presentation context
    // (else the top of the chain). The presented view goes on top of the
    // window, sized to the window (full screen) or to the presenting view,
    // at once; animated, the transition ends 0.3 s later on the clock. The
    // completion runs after the transition. Presenting nothing, this controller, or a
    // controller that is presented, a child or a window's root throws
    // foundation::Exception (InvalidArgumentException). As on the platform,
    // a presentation is refused with a warning on the error stream (nothing
    // changes, the completion does not run) when the presenting controller
    // is not in a window, already presents a controller or is in a
    // transition.
    void presentViewController(const ViewControllerPtr& controller, bool animated, Completion completion);
    // Dismisses the controller this one presents, with every controller
    // that one presents in turn; when this controller presents nothing,
    // the controller presenting it (or its nearest presented ancestor)
    // dismisses. The views beneath come back into the window at once, the
    // dismissed ones leave it when the transition ends (0.3 s later on the
    // clock when animated). The completion runs after the transition. With
    // nothing to dismiss nothing
    // happens and the completion does not run; during another transition of
    // the same presenting controller the call is refused with a warning.
    // As on the platform, a call on a controller that presents nothing is
    // handed to the controller that dismisses, so a presenting controller
    // that overrides this sees every dismissal of what it presents.
    virtual void dismissViewControllerAnimated(bool animated, Completion completion);
    // The controller presented by this controller or its nearest ancestor
    // that presents one.
    ViewControllerPtr presentedViewController() const;
    // The controller presenting this controller or its nearest presented
    // ancestor.
    ViewControllerPtr presentingViewController() const;

    // ---- Layout (ViewDelegate): around the view's layoutSubviews.
    void viewWillLayoutSubviews() override {}
    void viewDidLayoutSubviews() override {}

    // ---- Size and trait transitions
    // The base passes the call on, with the same size and coordinator, to
    // the children and the presented controller.
    virtual void viewWillTransitionToSize(graphics::Size size,
                                          const std::shared_ptr<TransitionCoordinator>& coordinator);
    virtual void willTransitionToTraitCollection(const TraitCollection& traits,
                                                 const std::shared_ptr<TransitionCoordinator>& coordinator);
    // The view's traits when loaded, else the parent's; unspecified without either.
    TraitCollection traitCollection() const;
    // Runs after the view's trait collection changed.
    virtual void traitCollectionDidChange(const TraitCollection& /*previous*/) {}

    // ---- Rotation
    // Whether the controller's interface turns with the device; true unless
    // a subclass answers otherwise.
    virtual bool shouldAutorotate() const { return true; }

    // ---- Status bar
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
    virtual bool prefersStatusBarHidden() const { return false; }
    // The application's status bar takes the style and hidden flag of the
    // controller that rules it: in the frontmost visible window with a root
    // view controller, the topmost full-screen presented controller, else
    // the root. Also done after every presentation, dismissal, root change
    // and window show.
    void setNeedsStatusBarAppearanceUpdate();

    // ---- Safe area
    // Added to the safe-area insets of the view (and so of the views within).
    graphics::EdgeInsets additionalSafeAreaInsets() const override { return additionalSafeAreaInsets_; }
    void setAdditionalSafeAreaInsets(const graphics::EdgeInsets& insets);
    // Runs after the view's safe-area insets changed.
    void viewSafeAreaInsetsDidChange() override {}

    // ---- Responder chain
    std::shared_ptr<Responder> nextResponder() const override;

    std::string description() const override;

protected:
    Window* responderWindow() const override;

    // Whether the controller is appearing or on screen.
    bool isOnScreenSide() const;
    // Whether a child appears and disappears by itself as its view enters
    // and leaves a window while this controller is on screen; containers
    // that drive their children's appearance (navigation, tab bar) answer
    // false. The controller's own appearance still passes on to the
    // children whose views are inside its view.
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }

private:
    friend class Window;

    enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

    // ViewDelegate
    std::shared_ptr<Responder> viewDelegateResponder() override;
    void viewWillMoveToWindow(const std::shared_ptr<Window>& newWindow) override;
    void viewDidMoveToWindow() override;
    void viewTraitCollectionDidChange(const TraitCollection& previous) override;

    bool isInTransition() const;
    // The children whose views are inside this controller's view.
    std::vector<ViewControllerPtr> childrenInView() const;
    ViewController* topOfParentChain();
    ViewController* presenterFor(ModalPresentationStyle style);
    // The controller that handles a dismissal sent to this one.
    ViewController* dismissingController();
    // From `top` down the presentation chain, the controllers whose views
    // are in the window: down to the first one presented full screen or the
    // root.
    static std::vector<ViewControllerPtr> visibleChain(ViewController* top);
    // The controller presented by `controller` or by one of its descendants.
    static ViewController* presentedInTree(ViewController* controller);
    static ViewController* topOfPresentedChain(ViewController* controller);
    // Runs `finish` after TransitionDuration on the clock, or at once.
    static void finishTransition(bool animated, std::function<void()> finish);
    static bool coversWindow(ModalPresentationStyle style);
    // The animation controller of a custom presentation or dismissal, if any.
    ViewControllerTransitioningDelegate::Animator presentationAnimator(ViewController& presenter);
    ViewControllerTransitioningDelegate::Animator dismissalAnimator();
    void presentCustom(ViewController& presenter, const ViewControllerTransitioningDelegate::Animator& animator,
                       bool animated, Completion completion);
    void dismissCustom(ViewController& presenter, std::vector<ViewControllerPtr> dismissed,
                       const ViewControllerTransitioningDelegate::Animator& animator, bool animated,
                       Completion completion);
    static void runTransition(const std::shared_ptr<TransitionContext>& context,
                              const ViewControllerTransitioningDelegate::Interactor& interactor);
    // Takes the dismissed controllers' views (and a custom container) out
    // of the window and unlinks them from their presenters.
    static void detachDismissed(const std::vector<ViewControllerPtr>& dismissed, const std::shared_ptr<Window>& window);
    static void updateStatusBarAppearance();

    ViewPtr view_;
    std::string title_;
    unsigned edgesForExtendedLayout_ = RectEdgeAll;
    AppearanceState appearance_ = AppearanceState::Disappeared;
    bool appearanceAnimated_ = false;

    std::weak_ptr<ViewController> parent_;
    std::vector<ViewControllerPtr> children_;

    ModalPresentationStyle modalPresentationStyle_ = ModalPresentationStyle::FullScreen;
    bool definesPresentationContext_ = false;
    // The controller this one presents (owned) and the one presenting it.
    ViewControllerPtr presented_;
    std::weak_ptr<ViewController> presenting_;
    // The style this controller was presented with.
    ModalPresentationStyle presentedStyle_ = ModalPresentationStyle::FullScreen;
    // Set on a presenting controller while one of its presentations or
    // dismissals runs.
    bool transitioning_ = false;
    std::weak_ptr<ViewControllerTransitioningDelegate> transitioningDelegate_;
    // The container view of this controller's custom presentation.
    ViewPtr transitionContainer_;

    NavigationItemPtr navigationItem_;
    TabBarItemPtr tabBarItem_;

    graphics::EdgeInsets additionalSafeAreaInsets_;
};

} // namespace ui
