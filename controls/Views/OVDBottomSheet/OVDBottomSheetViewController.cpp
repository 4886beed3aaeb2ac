/*
 * Places a sheet with its content in a host view and moves it between the states 0 hidden, 1
 * minimum, 2 peek, 3 middle and 4 maximum. A docked sheet slides by its top edge; a floating one,
 * used outside compact width when a location is set, is resized instead. The static add functions
 * create the sheet, attach its mediator, compute the snap heights and set a first frame;
 * showAtState, the pan handlers and the keyboard handlers move it from then on. The frames depend
 * on the snap heights, so calculateSnapPoints runs again on load, appearance and size transitions.
 */
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/Path.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "Platform/UI/Text/Keyboard.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "controls/Categories/ViewAnimationUtil.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetConstants.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetInternalMediator.h"

#include <any>
#include <cfloat>
#include <cmath>

namespace {

constexpr const char* KeyboardWillShow = "UIKeyboardWillShowNotification";
constexpr const char* KeyboardWillHide = "UIKeyboardWillHideNotification";
constexpr const char* KeyboardDidHide = "UIKeyboardDidHideNotification";

using PanAction = void (OVDBottomSheetViewController::*)(const std::shared_ptr<ui::PanGestureRecognizer>&);

// Rounds up after narrowing to float, which absorbs tiny excesses of a single-precision ratio. For
// 60% of 500 the product is about 300.0000119; as a float that is 300 and stays 300, while a ceil
// in double would give 301.
float ceilSingle(double value) { return std::ceil(static_cast<float>(value)); }

// std::any_cast matches the exact stored type, so int and long are tried in turn. A missing key or
// another type gives 0.
long keyboardCurve(const foundation::Notification& notification) {
    const auto found = notification.userInfo.find("UIKeyboardAnimationCurveUserInfoKey");
    if (found == notification.userInfo.end()) return 0;
    if (const int* value = std::any_cast<int>(&found->second)) return *value;
    if (const long* value = std::any_cast<long>(&found->second)) return *value;
    return 0;
}

// Ended counts as active, so a forwarded pan is still turned away while the sheet's own recognizer
// is in its release step.
bool isActive(ui::GestureRecognizerState state) {
    return state == ui::GestureRecognizerState::Began || state == ui::GestureRecognizerState::Changed ||
           state == ui::GestureRecognizerState::Ended;
}

} // namespace

// ---- Adding and removing

OVDBottomSheetViewController::SheetPtr
OVDBottomSheetViewController::addSheetController(const ContentPtr& content, const ui::ViewControllerPtr& host) {
    // The shorter overloads fill in defaults step by step: expandable comes from the content,
    // floating on regular width is allowed, and the sheet goes into the host's own view.
    return addSheetController(content, host, content->isExpandable());
}

OVDBottomSheetViewController::SheetPtr
OVDBottomSheetViewController::addSheetController(const ContentPtr& content, const ui::ViewControllerPtr& host,
                                                 bool expandable) {
    return addSheetController(content, host, expandable, true);
}

OVDBottomSheetViewController::SheetPtr
OVDBottomSheetViewController::addSheetController(const ContentPtr& content, const ui::ViewControllerPtr& host,
                                                 bool expandable, bool floatOnTablet) {
    return addSheetController(content, host, host->view(), expandable, floatOnTablet);
}

OVDBottomSheetViewController::SheetPtr
OVDBottomSheetViewController::addSheetController(const ContentPtr& content, const ui::ViewControllerPtr& host,
                                                 const ui::ViewPtr& view, bool expandable, bool floatOnTablet) {
    foundation::assertMainThread();
    if (floatOnTablet && host->traitCollection().horizontalSizeClass == ui::UserInterfaceSizeClass::Regular)
        return addFloatingSheetController(content, host, view, expandable, 1);
    // A docked sheet drops any percentage set on the content and so uses the default ratio. The
    // floating path above returns before this and keeps the percentage.
    content->setHeightPercentage(0);
    double height = content->minimumHeight();
    if (content->isFixedSize()) {
        // A fixed size replaces the minimum and overrules the caller's wish for an expandable
        // sheet.
        height = content->fixedHeight();
        expandable = false;
    }
    // Lifts the content clear of the bottom safe area: a minimum of 100 with an inset of 34 makes
    // a sheet of 134.
    if (!content->shouldShowBehindTabBar()) height += view->safeAreaInsets().bottom;
    const SheetPtr sheet = create(content, height, expandable, view);
    // Remembered although the sheet is docked now: once the width class turns regular,
    // isFloatingSheet answers true and the same sheet floats on the left.
    if (floatOnTablet) sheet->setFloatLocation(1);
    attachMediator(sheet, host);
    // Has to follow create, which stores parentView_ last. The view of an expandable sheet already
    // loads inside create, when no parent bounds are known, so the calculation in viewDidLoad
    // leaves the heights at their initial values. The first frame below needs maximumHeight.
    sheet->calculateSnapPoints();
    host->addChildViewController(sheet);
    // Just below the bottom edge. Placed before it enters the view, so that
    // the appearance it may go through at once places it afterwards.
    sheet->view()->setFrame({0, view->frame().height(), view->frame().width(), sheet->maximumHeight()});
    view->addSubview(sheet->view());
    sheet->didMoveToParentViewController(host);
    // Registered last, so the content hears none of the events sent while the sheet was being
    // added.
    registerContent(sheet, content);
    return sheet;
}

OVDBottomSheetViewController::SheetPtr
OVDBottomSheetViewController::addFloatingSheetController(const ContentPtr& content, const ui::ViewControllerPtr& host,
                                                         const ui::ViewPtr& view, bool expandable, long location) {
    foundation::assertMainThread();
    double height = content->minimumHeight();
    if (content->isFixedSize()) {
        height = content->fixedHeight();
        expandable = false;
    }
    const SheetPtr sheet = create(content, height, expandable, view);
    sheet->setFloatLocation(location);
    const ui::ViewPtr& sheetView = sheet->view();
    graphics::Rect bounds = sheetView->bounds();
    // The width goes in before frameForLocation is asked, because a right-hand origin is worked
    // out from the view's current width.
    bounds.size.width = OVDBottomSheetFloatWidth;
    sheetView->setBounds(bounds);
    const graphics::Rect minimumFrame = frameForLocation(location, host, *sheet, 1);
    attachMediator(sheet, host);
    host->addChildViewController(sheet);
    sheet->calculateSnapPoints();
    // Only the origin comes from frameForLocation; the height is the sheet's own minimum, which
    // for a fixed size is the fixed height.
    sheetView->setFrame({minimumFrame.origin, {sheetView->bounds().width(), sheet->minimumHeight()}});
    view->addSubview(sheetView);
    sheet->didMoveToParentViewController(host);
    registerContent(sheet, content);
    // The flexible margin is the one opposite the docking side, so a left sheet keeps its distance
    // from the left edge, and a right one from the right edge, when the host view changes width.
    if (location == 1) sheetView->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleRightMargin);
    if (location == 2) sheetView->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleLeftMargin);
    return sheet;
}

// The host is registered before the content, and broadcasts go in registration order, so a host
// that is a listener hears each event first. A host of another type is simply not registered.
void OVDBottomSheetViewController::attachMediator(const SheetPtr& sheet, const ui::ViewControllerPtr& host) {
    sheet->setMediator(OVDBottomSheetInternalMediator::create());
    if (auto listener = std::dynamic_pointer_cast<OVDBottomSheetDelegate>(host))
        sheet->mediator()->addBottomSheetDelegate(listener);
}

void OVDBottomSheetViewController::registerContent(const SheetPtr& sheet, const ContentPtr& content) {
    sheet->mediator()->addBottomSheetDelegate(content);
    // Sent straight to the content, not through the mediator, so that it starts with scrolling off
    // before the first move reports anything.
    content->scrollStateDidChangeToEnabled(false);
}

// Observation ends first, so a late change of isExpandable cannot add a grabber to a sheet on its
// way out. The rest is the usual containment order: announce the null parent, take the view out,
// then leave the parent. That last step may drop the owner's reference, so the caller must hold
// its own pointer if it goes on using the sheet.
void OVDBottomSheetViewController::removeSheetController(const SheetPtr& sheet) {
    if (!sheet) return;
    sheet->shutdownObservers();
    sheet->willMoveToParentViewController(nullptr);
    sheet->view()->removeFromSuperview();
    sheet->removeFromParentViewController();
}

// For a docked sheet the state decides only the top edge; the height is always the maximum, and
// the lower part hangs below the parent. With a parent of 800, a minimum of 100 and a maximum of
// 720, state 1 gives y = 700 and height 720. Without a parent controller the width comes from
// parentView.
graphics::Rect OVDBottomSheetViewController::frameForLocation(long location, const ui::ViewControllerPtr& parent,
                                                              OVDBottomSheetViewController& sheet, long state) {
    if (sheet.isFloatingSheet()) return floatingFrame(location, parent, sheet, state);
    const double width = parent               ? parent->view()->bounds().width()
                         : sheet.parentView() ? sheet.parentView()->bounds().width()
                                              : 0;
    return {0, sheet.convertedHeightFromTop(sheet.heightForState(state)), width, sheet.maximumHeight()};
}

// Works from the content's minimum and the parent's bounds, not from the stored snap heights. With
// a parent height of 800, ratio 0.9 and minimum 100 the heights are 100 for state 1, 130 for state
// 2 (default peek offset), 410 for state 3 and 720 for state 4.
graphics::Rect OVDBottomSheetViewController::floatingFrame(long location, const ui::ViewControllerPtr& parent,
                                                           OVDBottomSheetViewController& sheet, long state) {
    const ui::ViewPtr parentView = parent ? parent->view() : sheet.parentView();
    const graphics::Rect parentBounds = parentView ? parentView->bounds() : graphics::Rect{};
    const double maxHeight = ceilSingle(parentBounds.height() * sheet.heightRatioForSheet());
    const double minimum = sheet.subViewController()->minimumHeight();
    double height = minimum;
    switch (state) {
    case 2: height = minimum + sheet.subViewController()->peekHeightOffset(); break;
    case 3: height = ceilSingle((maxHeight + minimum) / 2); break;
    case 4: height = maxHeight; break;
    default: break;
    }
    const double top = OVDBottomSheetMargin + (parentView ? parentView->safeAreaInsets().top : 0);
    const double sheetWidth = sheet.view()->bounds().width();
    graphics::Point origin = sheet.view()->frame().origin;
    if (location == 1) origin = {OVDBottomSheetMargin, top};
    // With a parent 1000 wide and a sheet of 376, the right-hand origin is 1000 - (18 + 376) =
    // 606. Locations other than 1 and 2 keep the origin the view already has.
    if (location == 2) origin = {parentBounds.width() - (OVDBottomSheetMargin + sheetWidth), top};
    // Hidden means parked beside the parent: a left sheet goes one sheet width past the left edge,
    // a right one starts a sheet width beyond the right edge. The height stays at the minimum.
    if (state == 0) {
        if (location == 1) origin.x = -sheetWidth;
        if (location == 2) origin.x = parentBounds.width() + sheetWidth;
    }
    return {origin, {OVDBottomSheetFloatWidth, height}};
}

// ---- Creation

OVDBottomSheetViewController::SheetPtr OVDBottomSheetViewController::create(const ContentPtr& content,
                                                                            double minimumHeight) {
    return create(content, minimumHeight, content->isExpandable());
}

OVDBottomSheetViewController::SheetPtr OVDBottomSheetViewController::create(const ContentPtr& content,
                                                                            double minimumHeight, bool expandable,
                                                                            const ui::ViewPtr& parentView) {
    return makeSheet(content, minimumHeight, expandable, parentView);
}

OVDBottomSheetViewController::SheetPtr OVDBottomSheetViewController::makeSheet(const ContentPtr& content,
                                                                               double minimumHeight, bool expandable,
                                                                               const ui::ViewPtr& parentView) {
    SheetPtr sheet(new OVDBottomSheetViewController());
    sheet->subViewController_ = content;
    sheet->minimumHeight_ = minimumHeight;
    // The content stores both links back to the sheet as weak pointers, while the sheet holds the
    // content strongly, so the pair forms no ownership cycle.
    content->setChangeDelegate(std::static_pointer_cast<OVDBottomSheetAbstractDelegate>(sheet));
    content->setParentSheetViewController(sheet);
    // The observation delivers later changes of the content's flag; the value to start with is the
    // caller's and is set on the next line. It may differ from the content's own flag.
    sheet->observeContent();
    sheet->setExpandable(expandable);
    sheet->parentView_ = parentView;
    return sheet;
}

OVDBottomSheetViewController::~OVDBottomSheetViewController() {
    if (dragGesture_ && isViewLoaded()) viewIfLoaded()->removeGestureRecognizer(dragGesture_);
    stopObservingKeyboard();
    shutdownObservers();
}

OVDBottomSheetViewController::SheetPtr OVDBottomSheetViewController::self() {
    return std::static_pointer_cast<OVDBottomSheetViewController>(sharedSelf<ui::ViewController>());
}

void OVDBottomSheetViewController::observeContent() {
    // The observer holds the sheet weakly, because the content it hangs on is itself owned by the
    // sheet.
    std::weak_ptr<OVDBottomSheetViewController> weak = self();
    isExpandableObservation_ = subViewController_->isExpandableObservable().observe([weak](bool, bool expandable) {
        if (const auto sheet = weak.lock()) sheet->setExpandable(expandable);
    });
    observingIsExpandable_ = true;
}

// Runs from removal, from viewWillDisappear and from the destructor; the flag turns every call
// after the first into a no-op.
void OVDBottomSheetViewController::shutdownObservers() {
    if (!observingIsExpandable_) return;
    isExpandableObservation_.invalidate();
    observingIsExpandable_ = false;
}

void OVDBottomSheetViewController::observeKeyboard() {
    // viewWillAppear can run many times, and a second registration would have each keyboard
    // notification handled twice.
    if (observingKeyboard_) return;
    observingKeyboard_ = true;
    const auto center = foundation::NotificationCenter::defaultCenter();
    const std::weak_ptr<void> observer = std::static_pointer_cast<void>(self());
    // Turns a member function into a notification handler that locks the sheet for the length of
    // the call and does nothing once the sheet is gone.
    const auto handler = [weak = std::weak_ptr<OVDBottomSheetViewController>(self())](
                             void (OVDBottomSheetViewController::*member)(const foundation::Notification&)) {
        return [weak, member](const foundation::Notification& notification) {
            if (const auto sheet = weak.lock()) ((*sheet).*member)(notification);
        };
    };
    center->addObserver(observer, KeyboardWillShow, nullptr, handler(&OVDBottomSheetViewController::keyboardWillShow));
    center->addObserver(observer, KeyboardWillHide, nullptr, handler(&OVDBottomSheetViewController::keyboardWillHide));
    center->addObserver(observer, KeyboardDidHide, nullptr, handler(&OVDBottomSheetViewController::keyboardDidHide));
}

void OVDBottomSheetViewController::stopObservingKeyboard() {
    if (!observingKeyboard_) return;
    observingKeyboard_ = false;
    // Uses the raw address because the destructor also comes through here, when no shared pointer
    // to the sheet can be had any more. It is the same address that observeKeyboard registered,
    // since both convert from this class to void.
    foundation::NotificationCenter::defaultCenter()->removeObserver(static_cast<const void*>(this));
}

// ---- Properties

void OVDBottomSheetViewController::setExpandable(bool expandable) {
    // The guard is more than a shortcut: addDragHandle makes a new recognizer on each call, so a
    // repeated true would leave the earlier one on the view with nothing in dragGesture_ to remove
    // it by.
    if (expandable == expandable_) return;
    expandable_ = expandable;
    if (expandable) addDragHandle();
    else removeDragHandle();
}

bool OVDBottomSheetViewController::isFloatingSheet() const {
    ui::UserInterfaceSizeClass sizeClass = traitCollection().horizontalSizeClass;
    // The size class can be unspecified before the sheet is in a hierarchy; the key window's then
    // stands in for it. With no window either, the sheet counts as compact and so as docked.
    if (sizeClass == ui::UserInterfaceSizeClass::Unspecified) {
        const auto application = ui::Application::shared();
        const auto window = application ? application->keyWindow() : nullptr;
        sizeClass = window ? window->windowTraitCollection().horizontalSizeClass : ui::UserInterfaceSizeClass::Compact;
    }
    return sizeClass != ui::UserInterfaceSizeClass::Compact && sizeClass != ui::UserInterfaceSizeClass::Unspecified &&
           floatLocation_ != 0;
}

// Prefers the view given at creation, which is held weakly and need not be the parent controller's
// own view. The fallback uses viewIfLoaded so that a question about size does not load a view.
ui::ViewPtr OVDBottomSheetViewController::parentView() const {
    if (auto view = parentView_.lock()) return view;
    const auto parent = parentViewController();
    return parent ? parent->viewIfLoaded() : nullptr;
}

const ui::ViewPtr& OVDBottomSheetViewController::handle() {
    if (!handle_) {
        handle_ = std::make_shared<ui::View>();
        handle_->setTranslatesAutoresizingMaskIntoConstraints(false);
        handle_->widthAnchor()->constraintEqualToConstant(30)->setActive(true);
        handle_->heightAnchor()->constraintEqualToConstant(4)->setActive(true);
        handle_->layer()->setCornerRadius(1.75);
        handle_->setBackgroundColor(graphics::Color::rgba(0.76, 0.77, 0.78, 1));
    }
    return handle_;
}

const ui::ViewPtr& OVDBottomSheetViewController::handleContainer() {
    if (!handleContainer_) {
        handleContainer_ = std::make_shared<ui::View>();
        handleContainer_->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return handleContainer_;
}

void OVDBottomSheetViewController::setFloatLocation(long location) {
    if (location == floatLocation_) return;
    floatLocation_ = location;
    // The place of the grabber and the action of its recognizer both depend on the location, so an
    // expandable sheet has to rebuild them.
    if (!expandable_) return;
    removeDragHandle();
    addDragHandle();
}

void OVDBottomSheetViewController::setCurrentState(long state) {
    // Stored before the notice goes out, so an observer that reads the state back from the sheet
    // already sees the new one.
    currentState_ = state;
    currentStateNotice_.set(state);
}

// ---- Moving

void OVDBottomSheetViewController::spring(std::function<void()> animations, std::function<void(bool)> completion) {
    ui::ViewAnimation::animateWithDuration(OVDBottomAnimationDuration, 0, OVDBottomSpringDampening,
                                           OVDBottomSpringVelocity, ui::ViewAnimationOptionCurveEaseOut,
                                           std::move(animations), std::move(completion));
}

// Answers the frame the sheet is heading for, even while it is still moving; keyboardWillShow
// trims that frame. If the sheet or its content is not in a window, the animated path changes
// nothing and answers the current frame.
graphics::Rect OVDBottomSheetViewController::showAtState(long state, bool animated, Completion completion) {
    foundation::assertMainThread();
    if (isFloatingSheet()) return showFloatingSheetAtState(state, animated, std::move(completion));
    view()->setHidden(false);
    const graphics::Rect target = frameForLocation(floatLocation_, parentViewController(), *this, state);
    const double top = target.minY();
    // Sent before anything moves; the matching sheetDidDismiss waits for settle.
    if (state == 0 && mediator_) mediator_->sheetWillDismiss();
    // Runs once the sheet is in place: listeners hear first, then the requested state is stored,
    // and the caller's completion comes last. Storing it here matters after an animation, because
    // animateToPosition has by then set a state guessed from the height, and that guess can never
    // be 0 or 2.
    const auto settle = [state, top, completion](OVDBottomSheetViewController& sheet) {
        if (sheet.mediator_) {
            if (state != 0)
                sheet.mediator_->sheetHeightDidChangeToCompletion(sheet.percentageOfSheetHeightForHeight(top));
            else sheet.mediator_->sheetDidDismiss();
        }
        sheet.setCurrentState(state);
        if (completion) completion();
    };
    if (animated) {
        // Only the top edge is passed on; animateToPosition chooses the frame height itself.
        return animateToPosition({0, top}, [weak = std::weak_ptr<OVDBottomSheetViewController>(self()), settle] {
            if (const auto sheet = weak.lock()) settle(*sheet);
        });
    }
    view()->setFrame(target);
    settle(*this);
    return target;
}

void OVDBottomSheetViewController::closeAndRemove(bool animated) { closeAndRemoveAnimated(animated, false, nullptr); }

// A sticky content refuses to close unless the removal is forced, but its loading view has been
// switched off by then in either case. Otherwise the sheet is hidden if animated, removed, and
// only then announced as removed; the completion gets true. A sheet outside a window is also
// removed, since the animation then completes at once.
void OVDBottomSheetViewController::closeAndRemoveAnimated(bool animated, bool forceRemoval,
                                                          std::function<void(bool removed)> completion) {
    subViewController_->setIsLoading(false);
    if (subViewController_->shouldBeSticky() && !forceRemoval) {
        // Callers chain on the completion: tell them the close was refused.
        if (completion) completion(false);
        return;
    }
    if (animated) {
        showAtState(0, true, [weak = std::weak_ptr<OVDBottomSheetViewController>(self()), completion] {
            if (const auto sheet = weak.lock()) {
                removeSheetController(sheet);
                if (sheet->mediator_) sheet->mediator_->bottomSheetDidRemoveChild(sheet, sheet->subViewController_);
            }
            if (completion) completion(true);
        });
        return;
    }
    // Leaving the parent may release the last outside reference, and members are still used below,
    // so this pointer keeps the sheet alive to the end of the method.
    const SheetPtr sheet = self();
    removeSheetController(sheet);
    if (mediator_) mediator_->bottomSheetDidRemoveChild(sheet, subViewController_);
    if (completion) completion(true);
}

// For a docked sheet position.y is the top edge and selects the nearest snap height; for a
// floating one the present frame height does. That snapped height decides the state and the
// scrolling reported at the end, while the view itself goes exactly to the given position.
graphics::Rect OVDBottomSheetViewController::animateToPosition(graphics::Point position, Completion completion) {
    const ui::ViewPtr& sheetView = viewIfLoaded();
    const ui::ViewPtr contentView = subViewController_ ? subViewController_->viewIfLoaded() : nullptr;
    // With no window there is nothing to animate. The completion still runs, at once, because
    // closing a sheet depends on it.
    if (!sheetView || !contentView || !sheetView->window() || !contentView->window()) {
        if (completion) completion();
        return sheetView ? sheetView->frame() : graphics::Rect{};
    }
    double height = 0;
    double frameHeight = 0;
    if (isFloatingSheet()) {
        frameHeight = sheetView->frame().height();
        height = normalizeHeight(frameHeight);
    } else {
        height = normalizeHeight(position.y);
        // The extra strip below the maximum keeps the parent from showing under the sheet when a
        // drag or the spring carries it too high.
        frameHeight = maximumHeight_ + OVDBottomStopHeightThreshold;
    }
    const graphics::Rect target{position.x, position.y, sheetView->frame().width(), frameHeight};
    const std::weak_ptr<OVDBottomSheetViewController> weak = self();
    spring(
        [weak, target] {
            if (const auto sheet = weak.lock()) sheet->view()->setFrame(target);
        },
        [strong = self(), height, completion](bool) {
            strong->setCurrentStateWithHeight(height);
            // Compared as whole numbers, so fractions do not matter: a snapped height of 720
            // against a maximum of 720.4 still enables scrolling.
            const bool enabled = static_cast<long>(height) == static_cast<long>(strong->maximumHeight_) ||
                                 strong->subViewController_->isAdjustingHeightForKeyboard();
            if (strong->mediator_) strong->mediator_->scrollStateDidChangeToEnabled(enabled);
            if (completion) completion();
        });
    return target;
}

// Sets the frame for the content's preferred state and nothing else: currentState_ stays as it is
// and no listener is told.
void OVDBottomSheetViewController::resetToInitialPosition(bool animated) {
    const long state = subViewController_ ? subViewController_->preferredInitialSelectionState() : 1;
    graphics::Rect frame = frameForLocation(floatLocation_, parentViewController(), *this, state);
    // The frame can have no height while the snap heights are still unknown; the content's minimum
    // then keeps it from collapsing.
    if (static_cast<long>(frame.height()) == 0 && subViewController_)
        frame.size.height = subViewController_->minimumHeight();
    if (!animated) {
        view()->setFrame(frame);
        return;
    }
    spring(
        [weak = std::weak_ptr<OVDBottomSheetViewController>(self()), frame] {
            if (const auto sheet = weak.lock()) sheet->view()->setFrame(frame);
        },
        nullptr);
}

// ---- Heights

double OVDBottomSheetViewController::parentHeight() const {
    const auto view = parentView();
    return view ? view->bounds().height() : 0;
}

// Asks the content first and falls back to snapPointsForHeight when it has no answer or the parent
// has no height yet.
void OVDBottomSheetViewController::calculateSnapPoints() {
    const auto view = parentView();
    const graphics::Rect bounds = view ? view->bounds() : graphics::Rect{};
    OVDBottomSheetSnapPointsPtr points =
        subViewController_ ? subViewController_->snapPointsForContainerBounds(bounds) : nullptr;
    if (!points || static_cast<long>(bounds.height()) == 0) {
        const auto parent = parentViewController();
        // Without a parent whose view is loaded, the earlier heights stay; a later call, such as
        // the one in viewDidAppear, fills them in.
        if (!parent || !parent->isViewLoaded()) return;
        points = snapPointsForHeight(parentHeight());
    }
    // No state may rest below the minimum: a maximum under it would hide the sheet.
    middleHeight_ = std::max(points->middleHeight, minimumHeight_);
    maximumHeight_ = std::max(points->maximumHeight, minimumHeight_);
    hiddenHeight_ = points->hiddenHeight;
}

// With a height of 800, ratio 0.9 and a minimum of 100 the maximum is 720 and the middle (720 +
// 100) / 2 = 410. With a minimum of 750 the maximum would fall short, so both become 750. The
// hidden height keeps its default of 0.
OVDBottomSheetSnapPointsPtr OVDBottomSheetViewController::snapPointsForHeight(double height) const {
    auto points = std::make_shared<OVDBottomSheetSnapPoints>();
    points->maximumHeight = ceilSingle(height * heightRatioForSheet());
    points->middleHeight = ceilSingle((points->maximumHeight + minimumHeight_) / 2);
    // A minimum that does not fit under them raises both to it, so that the
    // upper states still show the sheet.
    if (minimumHeight_ > points->maximumHeight || minimumHeight_ > points->middleHeight) {
        points->maximumHeight = minimumHeight_;
        points->middleHeight = minimumHeight_;
    }
    return points;
}

// The content's whole percentage wins, 50 giving 0.5; 0 means none was set and selects the default
// ratio.
double OVDBottomSheetViewController::heightRatioForSheet() const {
    const long percentage = subViewController_ ? subViewController_->heightPercentage() : 0;
    if (percentage != 0) return static_cast<float>(percentage) / 100.0f;
    return OVDBottomSheetDefaultMaxHeightRatio;
}

// State 1 and any unknown number share the default branch. Peek is the only height derived on the
// spot: a minimum of 100 and the default offset of 30 give 130.
double OVDBottomSheetViewController::heightForState(long state) const {
    switch (state) {
    case 0: return hiddenHeight_;
    case 2: return minimumHeight_ + (subViewController_ ? subViewController_->peekHeightOffset() : 0);
    case 3: return middleHeight_;
    case 4: return maximumHeight_;
    default: return minimumHeight_;
    }
}

// Turns a height into a top edge, and for a docked sheet also back again: in a parent of 800, 410
// becomes 390 and 390 becomes 410. A floating sheet's result is never less than the content's
// minimum.
double OVDBottomSheetViewController::convertedHeightFromTop(double height) const {
    double converted = parentHeight() - height;
    if (isFloatingSheet() && subViewController_) converted = std::max(converted, subViewController_->minimumHeight());
    return converted;
}

// Expects a top edge for a docked sheet and a height for a floating one. With a parent of 800, a
// minimum of 100 and a maximum of 720, a docked top of 500 is a height of 300, so 200 / 620 =
// 0.3225 is cut to 0.32. Nothing is clamped: a drag that overshoots to a top of 60 gives 1.03.
double OVDBottomSheetViewController::percentageOfSheetHeightForHeight(double height) const {
    const double span = maximumHeight_ - minimumHeight_;
    if (span <= 0) return -1;
    const double climbed =
        isFloatingSheet() ? height - minimumHeight_ : convertedHeightFromTop(height) - minimumHeight_;
    return std::trunc(climbed / span * 100) / 100;
}

// Matches whole points, and a height that meets no snap height leaves the state alone. The maximum
// is tested first, so when the minimum has raised all three to one value the state is 4. Hidden
// and peek never come from here.
void OVDBottomSheetViewController::setCurrentStateWithHeight(double height) {
    const long value = static_cast<long>(height);
    if (value == static_cast<long>(maximumHeight_)) setCurrentState(4);
    else if (value == static_cast<long>(middleHeight_)) setCurrentState(3);
    else if (value == static_cast<long>(minimumHeight_)) setCurrentState(1);
}

// Takes a top edge when docked and a height when floating, but always answers a height. With a
// parent of 800 and snap heights 720, 410 and 100 the docked tops are 80, 390 and 700; a value of
// 300 is 220, 90 and 400 away from them, so the answer is 410.
double OVDBottomSheetViewController::normalizeHeight(double value) const {
    const bool floating = isFloatingSheet();
    float bestDistance = FLT_MAX;
    float best = static_cast<float>(minimumHeight_);
    // On a tie the first candidate (the highest) stays.
    for (const double candidate : {maximumHeight_, middleHeight_, minimumHeight_}) {
        const double measured = floating ? candidate : convertedHeightFromTop(candidate);
        const float distance = static_cast<float>(std::abs(value - measured));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<float>(candidate);
        }
    }
    return best;
}

// ---- Content, grabber, shadow

void OVDBottomSheetViewController::addContentViewController(const ContentPtr& content) {
    // Asking for the view loads the content if needed. The child is added before its view and told
    // of its new parent last, as view controller containment expects.
    const ui::ViewPtr& contentView = content->view();
    addChildViewController(content);
    view()->addSubview(contentView);
    // Without this the constraints made from the autoresizing mask would compete with the four
    // edge pins below.
    contentView->setTranslatesAutoresizingMaskIntoConstraints(false);
    const std::map<std::string, ui::ViewPtr> views{{"controller", contentView}};
    ui::LayoutConstraint::activateConstraints(
        ui::LayoutConstraint::constraintsWithVisualFormat("V:|[controller]|", 0, {}, views));
    ui::LayoutConstraint::activateConstraints(
        ui::LayoutConstraint::constraintsWithVisualFormat("H:|[controller]|", 0, {}, views));
    contentView->setUserInteractionEnabled(true);
    content->didMoveToParentViewController(self());
}

void OVDBottomSheetViewController::removeContentViewController(const ContentPtr& content) {
    content->willMoveToParentViewController(nullptr);
    // A content whose view was never loaded has nothing to unpin, and asking for the view here
    // would load it.
    if (const ui::ViewPtr& contentView = content->viewIfLoaded()) {
        std::vector<ui::LayoutConstraintPtr> pinned;
        // Collects only the constraints that tie the content view to the sheet; those for the
        // grabber or the floating strip stay active.
        for (const auto& constraint : view()->constraints()) {
            const auto first = constraint->firstItem();
            const auto second = constraint->secondItem();
            if ((first && first->layoutItemView() == contentView.get()) ||
                (second && second->layoutItemView() == contentView.get()))
                pinned.push_back(constraint);
        }
        ui::LayoutConstraint::deactivateConstraints(pinned);
        contentView->removeFromSuperview();
    }
    content->removeFromParentViewController();
}

// Only the look of the shadow is set here, with a radius of 5.5 / 2 = 2.75. Its path follows the
// content's frame and is set in viewDidLayoutSubviews.
void OVDBottomSheetViewController::configureShadowAndHandle() {
    const auto& layer = view()->layer();
    layer->setShadowColor(graphics::Color::rgba(0, 0, 0, 1));
    layer->setShadowOpacity(0.15f);
    layer->setShadowRadius(OVDBottomDropShadowThickness / 2);
}

// Docked, the grabber sits on the sheet itself, pans slide it, and it moves to its minimum.
// Floating at location 1 or 2, the grabber goes into a strip at the bottom edge and pans resize.
// Floating at another location, no grabber is placed but the sheet still gets the sliding pan. The
// kind is fixed here, so a change of location or size class has to remove the handle and add it
// again.
void OVDBottomSheetViewController::addDragHandle() {
    const bool floating = isFloatingSheet();
    if (floating && (floatLocation_ == 1 || floatLocation_ == 2)) {
        addFloatingHandle();
    } else if (!floating) {
        view()->addSubview(handle());
        animateToPosition({0, convertedHeightFromTop(minimumHeight_)}, nullptr);
    }
    constrainHandle();
    const PanAction action = floating && (floatLocation_ == 1 || floatLocation_ == 2)
                                 ? &OVDBottomSheetViewController::resizeGesture
                                 : static_cast<PanAction>(&OVDBottomSheetViewController::dragGesture);
    dragGesture_ = std::make_shared<ui::PanGestureRecognizer>(self(), ui::Selector(action));
    // The delegate is cleared again in removeDragHandle, before the recognizer is let go.
    dragGesture_->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self()));
    view()->addGestureRecognizer(dragGesture_);
}

// The strip belongs at the bottom because a floating sheet is held at its top and grows downwards.
// Adding it opens the sheet to its maximum height.
void OVDBottomSheetViewController::addFloatingHandle() {
    const ui::ViewPtr& sheetView = view();
    const ui::ViewPtr& strip = handleContainer();
    sheetView->addSubview(strip);
    ui::LayoutConstraint::activateConstraints({
        strip->leadingAnchor()->constraintEqualToAnchor(sheetView->leadingAnchor()),
        strip->trailingAnchor()->constraintEqualToAnchor(sheetView->trailingAnchor()),
        strip->bottomAnchor()->constraintEqualToAnchor(sheetView->bottomAnchor()),
        strip->heightAnchor()->constraintEqualToConstant(OVDBottomFloatHandleHeight),
    });
    strip->addSubview(handle());
    animateToSize({sheetView->frame().width(), maximumHeight_}, nullptr);
}

void OVDBottomSheetViewController::constrainHandle() {
    const ui::ViewPtr superview = handle()->superview();
    // A floating sheet at a location other than 1 or 2 has a grabber with no superview, and so
    // nothing to pin it to.
    if (!superview) return;
    ui::LayoutConstraint::activateConstraints({
        handle_->topAnchor()->constraintEqualToAnchor(superview->topAnchor(), 7),
        handle_->centerXAnchor()->constraintEqualToAnchor(superview->centerXAnchor()),
    });
}

void OVDBottomSheetViewController::removeDragHandle() {
    if (handleContainer_) handleContainer_->removeFromSuperview();
    if (handle_) handle_->removeFromSuperview();
    // Both views are dropped, not kept for reuse, so the next addDragHandle starts with new ones
    // that carry no constraints to an old superview.
    handleContainer_ = nullptr;
    handle_ = nullptr;
    if (dragGesture_) {
        // The check keeps the removal from loading the view just to take a recognizer off it.
        if (isViewLoaded()) view()->removeGestureRecognizer(dragGesture_);
        dragGesture_->setDelegate({});
        dragGesture_ = nullptr;
    }
}

// ---- Floating sheets

graphics::Rect OVDBottomSheetViewController::showFloatingSheetAtState(long state, bool animated,
                                                                      Completion completion) {
    const ui::ViewPtr& sheetView = view();
    sheetView->setHidden(false);
    const graphics::Rect target = frameForLocation(floatLocation_, parentViewController(), *this, state);
    if (state == 0 && mediator_) mediator_->sheetWillDismiss();
    // Reads the frame the view has when it is called.
    const auto report = [state](OVDBottomSheetViewController& sheet) {
        if (!sheet.mediator_) return;
        // Only an exact rest at the minimum is reported here, as 0. For other heights
        // animateToSize reports the fraction when its resize ends.
        if (state == 1 && sheet.view()->frame().height() == sheet.minimumHeight_)
            sheet.mediator_->sheetHeightDidChangeToCompletion(0);
        else if (state == 0) sheet.mediator_->sheetDidDismiss();
    };
    if (animated) {
        // The resize goes first because animateToPosition takes the height for its own target from
        // the view's frame.
        if (target.size != sheetView->bounds().size) animateToSize(target.size, nullptr);
        return animateToPosition(
            target.origin, [weak = std::weak_ptr<OVDBottomSheetViewController>(self()), report, state, completion] {
                if (const auto sheet = weak.lock()) {
                    report(*sheet);
                    // Corrects the state that animateToPosition derived from the height; hidden
                    // and peek can only be recorded this way.
                    sheet->setCurrentState(state);
                }
                if (completion) completion();
            });
    }
    report(*this);
    sheetView->setFrame(target);
    setCurrentState(state);
    if (completion) completion();
    return target;
}

// Keeps the origin and changes the size alone. At the end the state, the scrolling and the height
// fraction are all taken from what was reached, and the caller's completion runs even if the sheet
// is gone.
void OVDBottomSheetViewController::animateToSize(graphics::Size size, Completion completion) {
    const std::weak_ptr<OVDBottomSheetViewController> weak = self();
    const graphics::Rect target{view()->frame().origin, size};
    spring(
        [weak, target] {
            if (const auto sheet = weak.lock()) sheet->view()->setFrame(target);
        },
        [weak, size, completion](bool) {
            if (const auto sheet = weak.lock()) {
                sheet->setCurrentStateWithHeight(size.height);
                if (sheet->mediator_) {
                    sheet->mediator_->scrollStateDidChangeToEnabled(sheet->maximumHeight_ == size.height);
                    sheet->mediator_->sheetHeightDidChangeToCompletion(
                        sheet->percentageOfSheetHeightForHeight(sheet->view()->frame().height()));
                }
            }
            if (completion) completion();
        });
}

// ---- Gestures

bool OVDBottomSheetViewController::ignoresForwarded(const ui::PanGestureRecognizer& recognizer) const {
    // Two pans at once would each add their translation to the same frame, so the sheet's own
    // recognizer wins over one handed on from the content.
    return &recognizer != dragGesture_.get() && dragGesture_ && isActive(dragGesture_->state());
}

// Slides a docked sheet. It serves the sheet's own recognizer and pans forwarded from the content;
// forwarded ones are dropped when the sheet floats or its own drag is active.
void OVDBottomSheetViewController::dragGesture(const std::shared_ptr<ui::PanGestureRecognizer>& recognizer) {
    if (!recognizer) return;
    const bool forwarded = recognizer != dragGesture_;
    if (forwarded && (ignoresForwarded(*recognizer) || isFloatingSheet())) return;
    const ui::ViewPtr& sheetView = view();
    const graphics::Point translation = recognizer->translationInView(sheetView.get());
    const double top = sheetView->frame().minY() + translation.y;
    if (recognizer->state() == ui::GestureRecognizerState::Ended) {
        const graphics::Point velocity = recognizer->velocityInView(sheetView.get());
        // The speed counts both axes, but only the vertical sign picks the direction: (700, 400)
        // is about 806, above the threshold of 800, and sends the sheet down to its minimum. A
        // slower release goes to the nearest snap height.
        const double speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
        double target = 0;
        if (speed >= OVDBottomMagnitudeThreshold)
            target = convertedHeightFromTop(velocity.y > 0 ? minimumHeight_ : maximumHeight_);
        else target = convertedHeightFromTop(normalizeHeight(top));
        if (mediator_) mediator_->sheetHeightDidChangeToCompletion(percentageOfSheetHeightForHeight(target));
        animateToPosition({0, target}, nullptr);
        return;
    }
    const double parent = parentHeight();
    const double lower = ceilSingle(parent - minimumHeight_ + OVDBottomStopHeightThreshold);
    const double upper = ceilSingle(parent - maximumHeight_ - OVDBottomStopHeightThreshold);
    // With a parent of 800, a minimum of 100 and a maximum of 720 the top may run from 50 to 730.
    // Outside that range the frame stays put and the translation is not reset, so it keeps adding
    // up until the finger comes back into range.
    if (top < upper || top > lower) return;
    sheetView->setFrame({0, top, sheetView->frame().width(), sheetView->frame().height()});
    // The translation is now part of the frame; left in the recognizer it would be added again at
    // the next event.
    recognizer->setTranslation({0, 0}, sheetView.get());
    if (mediator_) mediator_->sheetHeightDidChangeToCompletion(percentageOfSheetHeightForHeight(top));
}

// The floating counterpart of dragGesture: a pan changes the height while the origin stays, so
// moving down makes the sheet larger.
void OVDBottomSheetViewController::resizeGesture(const std::shared_ptr<ui::PanGestureRecognizer>& recognizer) {
    if (!recognizer || ignoresForwarded(*recognizer)) return;
    const ui::ViewPtr& sheetView = view();
    const double height = sheetView->frame().height() + recognizer->translationInView(sheetView.get()).y;
    if (recognizer->state() == ui::GestureRecognizerState::Ended) {
        const graphics::Point velocity = recognizer->velocityInView(sheetView.get());
        const double speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
        double target = 0;
        // The directions are the reverse of a docked sheet's: a downward fling opens to the
        // maximum, an upward one shrinks to the minimum.
        if (speed >= OVDBottomMagnitudeThreshold) target = velocity.y > 0 ? maximumHeight_ : minimumHeight_;
        else target = normalizeHeight(height);
        if (mediator_) mediator_->sheetHeightDidChangeToCompletion(percentageOfSheetHeightForHeight(target));
        animateToSize({sheetView->frame().width(), target}, nullptr);
        return;
    }
    const double originY = sheetView->bounds().minY();
    const double upper = ceilSingle(originY + maximumHeight_ + OVDBottomStopHeightThreshold);
    const double lower = ceilSingle(originY + minimumHeight_ - OVDBottomStopHeightThreshold);
    // With bounds starting at 0, a minimum of 100 and a maximum of 720 the height may run from 70
    // to 750; beyond that the pan is ignored but keeps accumulating.
    if (height < lower || height > upper) return;
    sheetView->setFrame({sheetView->frame().origin, {sheetView->frame().width(), height}});
    recognizer->setTranslation({0, 0}, sheetView.get());
    // The state follows during the drag, but changes only at the moment the whole-point height
    // equals a snap height.
    setCurrentStateWithHeight(height);
    if (mediator_) mediator_->sheetHeightDidChangeToCompletion(percentageOfSheetHeightForHeight(height));
}

// ---- Keyboard

void OVDBottomSheetViewController::keyboardWillShow(const foundation::Notification& notification) {
    if (dragGesture_) dragGesture_->setEnabled(false);
    // Set before the move, so that animateToPosition reports scrolling as enabled even if the
    // sheet stops below its maximum.
    subViewController_->setAdjustingHeightForKeyboard(true);
    const auto keyboard =
        ui::Keyboard::userInfoValue<graphics::Rect>(notification, "UIKeyboardFrameEndUserInfoKey", {});
    const double duration =
        ui::Keyboard::userInfoValue<double>(notification, "UIKeyboardAnimationDurationUserInfoKey", 0);
    const long state = subViewController_->preferredStateAfterKeyboardAppears();
    const std::weak_ptr<OVDBottomSheetViewController> weak = self();
    ui::ViewAnimation::animateWithDuration(
        duration, 0, ovdAnimationOptionsForCurve(keyboardCurve(notification)),
        [weak, keyboard, state] {
            const auto sheet = weak.lock();
            if (!sheet) return;
            // The frame returned is the target, on which the overlap has to be computed. For a
            // docked sheet with its top at 80 and height 750, and a keyboard starting at 500, the
            // sheet is cut to 500 - 80 = 420.
            graphics::Rect frame = sheet->showAtState(state, true, nullptr);
            const ui::ViewPtr& sheetView = sheet->view();
            // The keyboard and the sheet's frame meet in the coordinates of
            // the sheet's superview; a sheet whose top lies above the
            // keyboard's then ends where the keyboard begins.
            const ui::ViewPtr superview = sheetView->superview();
            const graphics::Rect local = superview ? superview->convertRectFromView(keyboard, nullptr) : keyboard;
            const graphics::Rect overlap = local.intersection(frame);
            if (!overlap.isNull() && frame.minY() < overlap.minY()) {
                frame.size.height = overlap.minY() - frame.minY();
                sheetView->setFrame(frame);
            }
        },
        [weak](bool) {
            const auto sheet = weak.lock();
            if (!sheet) return;
            // A floating sheet may be resized again while the keyboard is up; a docked one has to
            // wait for keyboardDidHide.
            if (sheet->isFloatingSheet() && sheet->dragGesture_) sheet->dragGesture_->setEnabled(true);
            sheet->subViewController_->scrollStateDidChangeToEnabled(true);
            sheet->subViewController_->contentUpdated();
        });
}

void OVDBottomSheetViewController::keyboardWillHide(const foundation::Notification& notification) {
    const long state = subViewController_->preferredStateAfterKeyboardDisappears();
    const double duration =
        ui::Keyboard::userInfoValue<double>(notification, "UIKeyboardAnimationDurationUserInfoKey", 0);
    const std::weak_ptr<OVDBottomSheetViewController> weak = self();
    ui::ViewAnimation::animateWithDuration(
        duration, 0, ovdAnimationOptionsForCurve(keyboardCurve(notification)),
        [weak, state] {
            if (const auto sheet = weak.lock()) {
                // Cleared before the move, so the scrolling reported at its end depends on the
                // height alone again.
                sheet->subViewController_->setAdjustingHeightForKeyboard(false);
                sheet->showAtState(state, true, nullptr);
            }
        },
        [weak](bool) {
            const auto sheet = weak.lock();
            if (!sheet) return;
            sheet->subViewController_->scrollStateDidChangeToEnabled(true);
            sheet->subViewController_->contentUpdated();
        });
}

void OVDBottomSheetViewController::keyboardDidHide(const foundation::Notification&) {
    // Undoes the lock from keyboardWillShow, once the keyboard is fully gone.
    if (dragGesture_) dragGesture_->setEnabled(true);
}

// ---- Content reports

void OVDBottomSheetViewController::viewControllerDidLoadData(const std::shared_ptr<ui::ViewController>&,
                                                             const foundation::ObjectPtr& data,
                                                             const foundation::ErrorPtr& error) {
    if (error || !data) {
        // Failure takes away the grabber and its pan and puts the sheet at its minimum without
        // animation.
        setExpandable(false);
        showAtState(1, false, nullptr);
        return;
    }
    // A floating sheet opens fully and does not consult the content's preferred state.
    showAtState(isFloatingSheet() ? 4 : subViewController_->preferredInitialSelectionState(), true, nullptr);
    setExpandable(true);
}

std::function<void()>
OVDBottomSheetViewController::viewControllerWillChangeHeightTo(const std::shared_ptr<ui::ViewController>&, double) {
    // An empty lambda, not an empty std::function, so the content can call the result without a
    // check; calling an empty std::function would throw.
    return [] {};
}

// ---- Life cycle

void OVDBottomSheetViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    configureShadowAndHandle();
    calculateSnapPoints();
    // Written without telling the observers.
    currentState_ = subViewController_ && subViewController_->startsHidden() ? 0 : 1;
    // Added after the heights and the starting state are set, so that the content's loading and
    // parent callbacks find them in place.
    if (subViewController_) addContentViewController(subViewController_);
}

void OVDBottomSheetViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    observeKeyboard();
    // Not animated, so the sheet is already in its initial place when it first shows.
    resetToInitialPosition(false);
}

void OVDBottomSheetViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    if (!expandable_) showAtState(1, false, nullptr);
    // The parent's bounds may have changed since the sheet was added, so the heights are computed
    // again before the frame is set from them.
    calculateSnapPoints();
    resetToInitialPosition(false);
}

void OVDBottomSheetViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // viewWillAppear registers for the keyboard again, so a covered sheet does not react to a
    // keyboard meant for another screen.
    stopObservingKeyboard();
    shutdownObservers();
}

void OVDBottomSheetViewController::viewDidLayoutSubviews() {
    ui::ViewController::viewDidLayoutSubviews();
    const ui::ViewPtr contentView = subViewController_ ? subViewController_->viewIfLoaded() : nullptr;
    if (!contentView) return;
    const auto& layer = view()->layer();
    // A layer does not adjust an explicit shadow path to a new size, so the path is rebuilt from
    // the content's frame on each layout.
    layer->setShadowPath(
        graphics::Path::withRoundedRect(contentView->frame(), OVDBottomSheetCornerRadius, OVDBottomSheetCornerRadius));
    layer->setShadowOffset({0, 0});
}

void OVDBottomSheetViewController::viewWillTransitionToSize(
    graphics::Size size, const std::shared_ptr<ui::TransitionCoordinator>& coordinator) {
    ui::ViewController::viewWillTransitionToSize(size, coordinator);
    const std::weak_ptr<OVDBottomSheetViewController> weak = self();
    coordinator->animateAlongsideTransition(
        [weak](const ui::TransitionCoordinator&) {
            if (const auto sheet = weak.lock()) {
                sheet->calculateSnapPoints();
                // The heights are new but the state stays, so the sheet goes to the same state in
                // the new size. No animation of its own is asked for, because the block already
                // runs inside the transition's.
                sheet->showAtState(sheet->currentState_, false, nullptr);
            }
        },
        nullptr);
}

void OVDBottomSheetViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::ViewController::traitCollectionDidChange(previous);
    // Crossing between compact and regular width can switch the sheet between docked and floating,
    // which need different grabbers and pan actions. A sheet that is not expandable has neither to
    // rebuild.
    if (traitCollection().horizontalSizeClass == previous.horizontalSizeClass || !expandable_) return;
    removeDragHandle();
    addDragHandle();
}
