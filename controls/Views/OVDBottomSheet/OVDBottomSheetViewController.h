#pragma once

#include "Platform/Foundation/Notification.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Gestures/GestureRecognizerDelegate.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractDelegate.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetMediator.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetSnapPoints.h"

#include <functional>
#include <memory>

class OVDBottomSheetAbstractController;

// The container every sheet lives in: a child controller inside a view of a
// host controller, holding one content controller.
//
// On a compact-width screen it is a bottom sheet whose top edge rests at one
// of five states (0 hidden, 1 minimum, 2 peek, 3 middle, 4 maximum; any
// other value acts as the minimum) and follows the finger between them. On
// a regular-width screen a sheet with a float location (1 left, 2 right) is
// a fixed-width panel at the top of the view that grows downward from a
// grabber at its bottom edge. Heights are measured up from the bottom of the
// parent view.
//
// Listeners hear of dismissal, height changes, scroll permission and
// removal through the mediator; the content reports its loading through
// OVDBottomSheetAbstractDelegate.
//
// Create with create() or the add operations. Main thread only.
class OVDBottomSheetViewController : public ui::ViewController,
                                     public ui::GestureRecognizerDelegate,
                                     public OVDBottomSheetAbstractDelegate {
public:
    using Completion = std::function<void()>;
    using ContentPtr = std::shared_ptr<OVDBottomSheetAbstractController>;
    using SheetPtr = std::shared_ptr<OVDBottomSheetViewController>;

    // ---- Adding and removing sheets
    // Expandable as the content says.
    static SheetPtr addSheetController(const ContentPtr& content, const ui::ViewControllerPtr& host);
    // Floats on tablets.
    static SheetPtr addSheetController(const ContentPtr& content, const ui::ViewControllerPtr& host, bool expandable);
    // In the host controller's view.
    static SheetPtr addSheetController(const ContentPtr& content, const ui::ViewControllerPtr& host, bool expandable,
                                       bool floatOnTablet);
    // Makes a container for `content`, adds it as a child of `host` with its
    // view in `view`, just below the bottom edge, and registers the host
    // (when it is a listener) and the content with a new mediator. On a
    // regular-width host with floatOnTablet it is a floating sheet at the
    // left instead.
    static SheetPtr addSheetController(const ContentPtr& content, const ui::ViewControllerPtr& host,
                                       const ui::ViewPtr& view, bool expandable, bool floatOnTablet);
    // A floating sheet at `location` (1 left, 2 right).
    static SheetPtr addFloatingSheetController(const ContentPtr& content, const ui::ViewControllerPtr& host,
                                               const ui::ViewPtr& view, bool expandable, long location);
    // Takes the container out of its parent (view and controller).
    static void removeSheetController(const SheetPtr& sheet);
    // The frame of `sheet` in `state`, in the coordinates of `parent`'s view.
    static graphics::Rect frameForLocation(long location, const ui::ViewControllerPtr& parent,
                                           OVDBottomSheetViewController& sheet, long state);

    // ---- Creation
    // Expandable as the content says; no parent view.
    static SheetPtr create(const ContentPtr& content, double minimumHeight);
    // The content's back references point to the new container, which
    // follows the content's isExpandable.
    static SheetPtr create(const ContentPtr& content, double minimumHeight, bool expandable,
                           const ui::ViewPtr& parentView = nullptr);
    ~OVDBottomSheetViewController() override;

    // ---- Properties
    bool expandable() const { return expandable_; }
    // A change adds (true) or removes (false) the grabber and the pan gesture.
    void setExpandable(bool expandable);
    bool floats() const { return floats_; }
    void setFloats(bool floats) { floats_ = floats; }
    bool observingIsExpandable() const { return observingIsExpandable_; }
    // Whether the sheet floats: its horizontal size class (compact when none
    // is known) is not compact and it has a float location.
    bool isFloatingSheet() const;
    void setIsFloatingSheet(bool floating) { isFloatingSheetFlag_ = floating; }
    const OVDBottomSheetMediatorPtr& mediator() const { return mediator_; }
    void setMediator(OVDBottomSheetMediatorPtr mediator) { mediator_ = std::move(mediator); }
    const ui::ViewPtr& contentView() const { return contentView_; }
    void setContentView(ui::ViewPtr view) { contentView_ = std::move(view); }
    // The view the sheet lives in; the parent controller's view once that
    // one is gone.
    ui::ViewPtr parentView() const;
    void setParentView(const ui::ViewPtr& view) { parentView_ = view; }
    double middleHeight() const { return middleHeight_; }
    void setMiddleHeight(double height) { middleHeight_ = height; }
    double hiddenHeight() const { return hiddenHeight_; }
    void setHiddenHeight(double height) { hiddenHeight_ = height; }
    double minimumHeight() const { return minimumHeight_; }
    void setMinimumHeight(double height) { minimumHeight_ = height; }
    double maximumHeight() const { return maximumHeight_; }
    void setMaximumHeight(double height) { maximumHeight_ = height; }
    // nullptr while the sheet is not expandable.
    const std::shared_ptr<ui::PanGestureRecognizer>& dragGesture() const { return dragGesture_; }
    // The grabber and the grabber strip of floating sheets, made on first use.
    const ui::ViewPtr& handle();
    const ui::ViewPtr& handleContainer();
    long floatLocation() const { return floatLocation_; }
    // A change on an expandable sheet swaps its grabber and gesture.
    void setFloatLocation(long location);
    long currentState() const { return currentState_; }
    void setCurrentState(long state);
    // Tells observers every setCurrentState (old and new value).
    foundation::Observable<long>& currentStateObservable() { return currentStateNotice_; }
    const ContentPtr& subViewController() const { return subViewController_; }
    // Only at the maximum may the content scroll.
    bool shouldScroll() const { return currentState_ == 4; }
    bool scrollEnabled() const { return shouldScroll(); }

    // ---- Moving
    // Moves the sheet to `state`; answers the frame it is moving to.
    graphics::Rect showAtState(long state, bool animated, Completion completion);
    // An unforced close (see closeAndRemoveAnimated).
    void closeAndRemove(bool animated);
    // Hides and removes the sheet, then tells the listeners. A sticky
    // content refuses an unforced close: nothing moves and the completion
    // runs at once with false; otherwise it runs with true once the sheet
    // is gone.
    void closeAndRemoveAnimated(bool animated, bool forceRemoval, std::function<void(bool removed)> completion);
    // Springs the sheet's top-left corner to `position`; answers the target.
    graphics::Rect animateToPosition(graphics::Point position, Completion completion);
    // Places the sheet at the content's preferred initial state, without
    // changing currentState or telling anyone.
    void resetToInitialPosition(bool animated);

    // ---- Heights
    void calculateSnapPoints();
    // The container's own rule for a parent `height` high; the maximum and
    // middle heights are never below the minimum.
    OVDBottomSheetSnapPointsPtr snapPointsForHeight(double height) const;
    double heightRatioForSheet() const;
    double heightForState(long state) const;
    double convertedHeightFromTop(double height) const;
    double percentageOfSheetHeightForHeight(double height) const;
    void setCurrentStateWithHeight(double height);
    double normalizeHeight(double value) const;

    // ---- Content, grabber, shadow, observation
    void addContentViewController(const ContentPtr& content);
    void removeContentViewController(const ContentPtr& content);
    void configureShadowAndHandle();
    void addDragHandle();
    void removeDragHandle();
    void shutdownObservers();

    // ---- Floating sheets
    graphics::Rect showFloatingSheetAtState(long state, bool animated, Completion completion);
    // Springs the frame's size, keeping its origin.
    void animateToSize(graphics::Size size, Completion completion);

    // ---- Gestures and keyboard
    void dragGesture(const std::shared_ptr<ui::PanGestureRecognizer>& recognizer);
    void resizeGesture(const std::shared_ptr<ui::PanGestureRecognizer>& recognizer);
    void keyboardWillShow(const foundation::Notification& notification);
    void keyboardWillHide(const foundation::Notification& notification);
    void keyboardDidHide(const foundation::Notification& notification);

    // ---- OVDBottomSheetAbstractDelegate
    void viewControllerDidLoadData(const std::shared_ptr<ui::ViewController>& controller,
                                   const foundation::ObjectPtr& data, const foundation::ErrorPtr& error) override;
    std::function<void()> viewControllerWillChangeHeightTo(const std::shared_ptr<ui::ViewController>& controller,
                                                           double height) override;

    // ---- Controller life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewWillTransitionToSize(graphics::Size size,
                                  const std::shared_ptr<ui::TransitionCoordinator>& coordinator) override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

protected:
    OVDBottomSheetViewController() = default;

private:
    static SheetPtr makeSheet(const ContentPtr& content, double minimumHeight, bool expandable,
                              const ui::ViewPtr& parentView);
    static void attachMediator(const SheetPtr& sheet, const ui::ViewControllerPtr& host);
    static void registerContent(const SheetPtr& sheet, const ContentPtr& content);
    static graphics::Rect floatingFrame(long location, const ui::ViewControllerPtr& parent,
                                        OVDBottomSheetViewController& sheet, long state);
    SheetPtr self();
    // The sheet spring around `animations`.
    static void spring(std::function<void()> animations, std::function<void(bool)> completion);
    void observeContent();
    void observeKeyboard();
    void stopObservingKeyboard();
    double parentHeight() const;
    void addFloatingHandle();
    void constrainHandle();
    // Whether `recognizer` is a forwarded one the sheet ignores now.
    bool ignoresForwarded(const ui::PanGestureRecognizer& recognizer) const;

    bool expandable_ = false;
    bool floats_ = false;
    bool observingIsExpandable_ = false;
    bool isFloatingSheetFlag_ = false;
    OVDBottomSheetMediatorPtr mediator_;
    ui::ViewPtr contentView_;
    std::weak_ptr<ui::View> parentView_;
    double middleHeight_ = 0;
    double hiddenHeight_ = 0;
    std::shared_ptr<ui::PanGestureRecognizer> dragGesture_;
    ui::ViewPtr handle_;
    ui::ViewPtr handleContainer_;
    long floatLocation_ = 0;
    long currentState_ = 0;
    foundation::Observable<long> currentStateNotice_;
    double minimumHeight_ = 0;
    double maximumHeight_ = 0;
    ContentPtr subViewController_;
    foundation::Observation isExpandableObservation_;
    bool observingKeyboard_ = false;
};
