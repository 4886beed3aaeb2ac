/*
 * Supplies the content side of a bottom sheet: a root view holding a content view, with an
 * optional top view, close button and loading view around it. The enclosing sheet is found through
 * the parent controller; its state changes flow in through an observation and switch scrolling on
 * or off, while close requests and pan gestures flow out to it. Vertical layout depends on whether
 * the height is fixed and whether the content holds a scroll view. contentUpdated() rebuilds those
 * constraints, so it has to run after either of these, or the top view, changes.
 */
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "controls/Helpers/OVDResources.h"
#include "controls/Helpers/OVDTheme.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetConstants.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"
#include "controls/Views/OVDLoadingIndicator.h"

#include <cmath>

namespace {

std::string localizedControlsString(const std::string& key) {
    const auto bundle = OVDResources::bundle();
    // Without a bundle the key itself serves as the text.
    return bundle ? bundle->localizedStringForKey(key, "", "") : key;
}

} // namespace

OVDBottomSheetAbstractController::OVDBottomSheetAbstractController(bool closeEnabled, double minimumHeight,
                                                                   long maximumHeight)
    : closeEnabled_(closeEnabled), minimumHeight_(minimumHeight) {
    // contentView() makes the view on demand without touching the root view, so it can be used
    // this early.
    contentView()->setOverrideMinimumHeight(minimumHeight);
    // The maximum is kept as a percentage of the container's height, not in points; 0 selects the
    // default ratio in snapPointsForContainerBounds().
    heightPercentage_ = maximumHeight;
    contentViewBottomPadding_ = 16 + OVDBottomStopHeightThreshold;
}

OVDBottomSheetAbstractController::OVDBottomSheetAbstractController(bool closeEnabled, double minimumHeight)
    : OVDBottomSheetAbstractController(closeEnabled, minimumHeight, 0) {}

std::shared_ptr<OVDBottomSheetAbstractController>
OVDBottomSheetAbstractController::withFixedHeight(bool closeEnabled, double fixedHeight) {
    auto content = std::make_shared<OVDBottomSheetAbstractController>(closeEnabled, 0);
    content->setFixedHeight(fixedHeight);
    return content;
}

OVDBottomSheetAbstractController::~OVDBottomSheetAbstractController() = default;

void OVDBottomSheetAbstractController::setIsExpandable(bool expandable) {
    expandable_ = expandable;
    // Observers get what isExpandable() answers, not the raw argument.
    isExpandableNotice_.set(isExpandable());
}

void OVDBottomSheetAbstractController::setContentViewBottomPadding(double padding) {
    if (padding == contentViewBottomPadding_ && !std::isnan(padding)) return;
    contentViewBottomPadding_ = padding;
    if (contentViewBottomConstraint_) contentViewBottomConstraint_->setConstant(padding);
}

std::shared_ptr<OVDBottomSheetViewController> OVDBottomSheetAbstractController::sheet() const {
    // Null while there is no parent, or when the parent is some other kind of controller; callers
    // have to check.
    return std::dynamic_pointer_cast<OVDBottomSheetViewController>(parentViewController());
}

long OVDBottomSheetAbstractController::currentState() const {
    const auto container = sheet();
    // Content outside a sheet reports state 0.
    return container ? container->currentState() : 0;
}

OVDBottomSheetSnapPointsPtr
OVDBottomSheetAbstractController::snapPointsForContainerBounds(const graphics::Rect& bounds) {
    // Null means there are no snap points to offer: the container has no area yet, or the height
    // is fixed.
    if (bounds.isEmpty() || isFixedSize()) return nullptr;
    auto points = std::make_shared<OVDBottomSheetSnapPoints>();
    const double ratio =
        heightPercentage_ != 0 ? static_cast<float>(heightPercentage_) / 100.0f : OVDBottomSheetDefaultMaxHeightRatio;
    points->maximumHeight = std::ceil(static_cast<float>(bounds.height() * ratio));
    // The middle lies halfway between minimum and maximum, with the half distance rounded up. For
    // a container 800 high, 50 percent and a minimum of 100, the maximum is 400 and the middle is
    // 150 + 100 = 250.
    points->middleHeight = std::ceil(static_cast<float>((points->maximumHeight - minimumHeight_) / 2)) + minimumHeight_;
    return points;
}

// ---- Loading

void OVDBottomSheetAbstractController::setIsLoading(bool loading) {
    // The loading view is touched only when the flag changes, but contentUpdated() runs on every
    // call with false, so repeating that call still refreshes the layout.
    if (loading != loading_) {
        loading_ = loading;
        showLoadingView(loading);
    }
    if (!loading) contentUpdated();
}

void OVDBottomSheetAbstractController::showLoadingView(bool show) {
    // A change of loading state must not itself cause the view to load.
    if (!isViewLoaded()) return;
    const ui::ViewPtr& root = view();
    if (show && !loadingView_) {
        loadingView_ = std::make_shared<ui::View>();
        loadingView_->setBackgroundColor(graphics::Color::clear());
        loadingView_->setAccessibilityIdentifier("loadingView");
        loadingView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(loadingView_);
        // The loading view was added last and would cover the close button, which has to stay
        // reachable while content loads.
        if (closeButton_) root->bringSubviewToFront(closeButton_);
        const auto& margins = root->layoutMarginsGuide();
        ui::LayoutConstraint::activateConstraints({
            loadingView_->topAnchor()->constraintEqualToAnchor(margins->topAnchor()),
            loadingView_->bottomAnchor()->constraintEqualToAnchor(margins->bottomAnchor()),
            loadingView_->leftAnchor()->constraintEqualToAnchor(margins->leftAnchor()),
            loadingView_->rightAnchor()->constraintEqualToAnchor(margins->rightAnchor()),
        });
        const auto theme = OVDTheme::sharedTheme();
        const auto indicator = OVDLoadingIndicator::create(1, theme ? theme->primaryColor() : std::nullopt);
        indicator->setTag(static_cast<int>(OVDBottomSheetIndicatorTag));
        indicator->setTranslatesAutoresizingMaskIntoConstraints(false);
        loadingView_->addSubview(indicator);
        // With a fixed height the indicator's top sits at half of it, for example 150 for a height
        // of 300; otherwise it sits 40 points down, independent of the sheet's current height.
        ui::LayoutConstraint::activateConstraints({
            indicator->centerXAnchor()->constraintEqualToAnchor(loadingView_->centerXAnchor()),
            indicator->topAnchor()->constraintEqualToAnchor(loadingView_->topAnchor(),
                                                            isFixedSize() ? fixedHeight_ / 2 : 40),
        });
    }
    // Hiding before anything was ever shown leaves nothing to do.
    if (!loadingView_) return;
    loadingView_->setHidden(!show);
    // The indicator is not kept in a field, so it is found again by the tag it was given when
    // made.
    const auto indicator = std::dynamic_pointer_cast<OVDLoadingIndicator>(
        loadingView_->viewWithTag(static_cast<int>(OVDBottomSheetIndicatorTag)));
    if (!indicator) return;
    if (show) indicator->startAnimating();
    else indicator->stopAnimating();
}

const ui::LayoutConstraintPtr& OVDBottomSheetAbstractController::contentViewHeightConstraint() {
    // Although named for height, this constraint ties the content's bottom to the root view's
    // bottom. It is cached, and contentUpdated() drops the cached one so that the offset is worked
    // out afresh.
    if (!contentViewHeightConstraint_) {
        // The size class is that of the key window's root controller, not of this controller;
        // default traits stand in when there is no application, window or root.
        const auto traits = [] {
            const auto application = ui::Application::shared();
            const auto window = application ? application->keyWindow() : nullptr;
            const auto root = window ? window->rootViewController() : nullptr;
            return root ? root->traitCollection() : ui::TraitCollection{};
        }();
        // containsScrollView() comes first in the condition and also sets the scroll view's state,
        // so that happens whatever the other two operands are. The offset leaves room at the
        // bottom for the handle of an expandable sheet in a regular width.
        const bool handleOffset =
            containsScrollView() && expandable_ && traits.horizontalSizeClass == ui::UserInterfaceSizeClass::Regular;
        contentViewHeightConstraint_ = contentView()->bottomAnchor()->constraintEqualToAnchor(
            view()->bottomAnchor(), handleOffset ? -OVDBottomFloatHandleHeight : 0);
        // Below required priority, so this tie gives way to required constraints instead of
        // conflicting with them.
        contentViewHeightConstraint_->setPriority(ui::LayoutPriorityDefaultHigh);
    }
    return contentViewHeightConstraint_;
}

void OVDBottomSheetAbstractController::contentUpdated() {
    if (!isViewLoaded()) return;
    // The old constraints are switched off before their replacements are made, so that two
    // generations never act at once. Clearing the cached pointer forces
    // contentViewHeightConstraint() to build a new one.
    if (contentViewBottomConstraint_) contentViewBottomConstraint_->setActive(false);
    if (contentViewHeightConstraint_) contentViewHeightConstraint_->setActive(false);
    contentViewHeightConstraint_ = nullptr;
    // Scrolling content of variable height is held by the bottom tie alone. Everything else, and
    // any content whose top view has just changed, also gets one of the constraints below.
    const bool scrolls = containsScrollView() && !isFixedSize();
    const ui::LayoutConstraintPtr height = contentViewHeightConstraint();
    height->setActive(scrolls);
    if (!height->isActive() || topContentViewChanged_) {
        const OVDViewPtr& content = contentView();
        if (isFixedSize() && !adjustingHeightForKeyboard_) {
            // The content gets the fixed height less 20 points, and less the top view if there is
            // one. The multiplier of -1 does the subtraction: with a fixed height of 300 and a top
            // view of 60, the content is -60 + 280 = 220 high.
            const double constant = fixedHeight_ - 20;
            contentViewBottomConstraint_ =
                topContentView_
                    ? content->heightAnchor()->constraintEqualToAnchor(topContentView_->heightAnchor(), -1, constant)
                    : content->heightAnchor()->constraintEqualToConstant(constant);
        } else {
            // This branch also serves a fixed height while it is being adjusted for the keyboard:
            // the content then stretches between its top tie and the root's bottom.
            setupTopContentConstraint();
            contentViewBottomConstraint_ = content->bottomAnchor()->constraintEqualToAnchor(view()->bottomAnchor());
        }
        contentViewBottomConstraint_->setActive(true);
    }
    topContentViewChanged_ = false;
}

// ---- Scroll views

void OVDBottomSheetAbstractController::setScrollStateForScrollView(ui::ScrollView& scrollView, long state) {
    // The list scrolls freely in state 4, and in any state when the height is fixed or being
    // adjusted for the keyboard. Otherwise it is sent back to its top and locked.
    if (state == 4 || isFixedSize() || adjustingHeightForKeyboard_) {
        scrollView.setScrollEnabled(true);
        return;
    }
    scrollView.setContentOffset({0, 0}, true);
    scrollView.setScrollEnabled(false);
}

bool OVDBottomSheetAbstractController::containsScrollView() {
    // More than a query: the first scroll view found is also brought in line with the current
    // state. Only direct subviews count, so a scroll view nested deeper is not noticed.
    for (const auto& subview : contentView()->subviews()) {
        if (const auto scrollView = std::dynamic_pointer_cast<ui::ScrollView>(subview)) {
            setScrollStateForScrollView(*scrollView, currentState());
            return true;
        }
    }
    return false;
}

void OVDBottomSheetAbstractController::observeSheetState() {
    const auto container = sheet();
    // The flag keeps a second call from subscribing again.
    if (!container || observingState_) return;
    observingState_ = true;
    // The callback holds the content weakly, so observing the sheet does not prolong the content's
    // life.
    const std::weak_ptr<OVDBottomSheetAbstractController> weak =
        std::static_pointer_cast<OVDBottomSheetAbstractController>(sharedSelf<ui::ViewController>());
    stateObservation_ = container->currentStateObservable().observe([weak](long, long state) {
        if (const auto content = weak.lock()) content->sheetStateDidChange(state);
    });
}

void OVDBottomSheetAbstractController::sheetStateDidChange(long state) {
    for (const auto& subview : contentView()->subviews())
        if (const auto scrollView = std::dynamic_pointer_cast<ui::ScrollView>(subview)) {
            // Unlike containsScrollView(), this goes through all direct scroll views and uses the
            // state just delivered rather than asking the sheet for it.
            setScrollStateForScrollView(*scrollView, state);
            // The sheet has moved: what the list shows of itself has changed.
            scrollView->setNeedsLayout();
        }
    setCurrentState(state);
}

// ---- Actions

void OVDBottomSheetAbstractController::closeSheet() {
    if (isViewLoaded()) {
        if (const auto window = view()->window()) {
            const auto responder = std::dynamic_pointer_cast<ui::View>(window->firstResponder());
            // Editing ends before the sheet closes, but only when the focused view is inside this
            // content; focus held elsewhere in the window is left alone.
            if (responder && responder->isDescendantOfView(*view())) responder->resignFirstResponder();
        }
    }
    if (const auto container = sheet()) container->closeAndRemove(true);
}

void OVDBottomSheetAbstractController::forwardDragGesture(const std::shared_ptr<ui::GestureRecognizer>& gesture) {
    const auto pan = std::dynamic_pointer_cast<ui::PanGestureRecognizer>(gesture);
    const auto container = sheet();
    // Only pan gestures can drive the sheet; other kinds, and pans without a sheet, are dropped.
    if (pan && container) container->dragGesture(pan);
}

void OVDBottomSheetAbstractController::enableCloseButton(bool enabled) {
    closeEnabled_ = enabled;
    if (!enabled) {
        if (closeButton_) closeButton_->removeFromSuperview();
        return;
    }
    const ui::ViewPtr& root = view();
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setImage(OVDResources::imageNamed("IconClose"), ui::ControlStateNormal);
    // The target is this controller's shared pointer, so the controller must already be owned by
    // one when the button is enabled.
    button->addTarget(sharedSelf<ui::ViewController>(), ui::Selector(&OVDBottomSheetAbstractController::closeSheet),
                      ui::ControlEventTouchUpInside);
    button->setAccessibilityLabel(localizedControlsString("Close"));
    button->setAccessibilityIdentifier("closeButton");
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(button);
    // Anchors can be tied only between views in one hierarchy, so the top view counts only once it
    // has a superview.
    const bool alongTop = topContentView_ && topContentView_->superview();
    closeButtonTopConstraint_ =
        button->topAnchor()->constraintEqualToAnchor(alongTop ? topContentView_->topAnchor() : root->topAnchor());
    closeButtonTopConstraint_->setActive(true);
    const auto width = button->widthAnchor()->constraintEqualToConstant(44);
    // The height of 44 is required, while the width may yield if the surrounding layout demands
    // it.
    width->setPriority(ui::LayoutPriorityDefaultHigh);
    ui::LayoutConstraint::activateConstraints({
        button->heightAnchor()->constraintEqualToConstant(44),
        button->trailingAnchor()->constraintEqualToAnchor(root->safeAreaLayoutGuide()->trailingAnchor(), -9),
        width,
    });
    // Leaves 38 of the button's 44 points for the image in each direction while the whole area
    // takes taps.
    button->setImageEdgeInsets({3, 3, 3, 3});
    closeButton_ = button;
}

void OVDBottomSheetAbstractController::removeTopContentView() {
    // Reads the field directly, because topContentView() could create a view just to have it
    // removed.
    if (topContentView_) topContentView_->removeFromSuperview();
    setTopContentView(nullptr);
}

void OVDBottomSheetAbstractController::setTopContentView(ui::ViewPtr view) {
    topContentView_ = std::move(view);
    // Only records the view: adding it to the root and constraining it is up to the caller. The
    // flag makes the next contentUpdated() go beyond the plain bottom tie even for scrolling
    // content.
    topContentViewChanged_ = true;
}

void OVDBottomSheetAbstractController::setupTopContentConstraint() {
    // The previous top tie has to go first, or the content would be held to two different anchors.
    // The new one leaves 4 points below the top view, or below the root's top margin without one.
    if (contentViewTopConstraint_) contentViewTopConstraint_->setActive(false);
    const OVDViewPtr& content = contentView();
    contentViewTopConstraint_ =
        topContentView_ ? content->topAnchor()->constraintEqualToAnchor(topContentView_->bottomAnchor(), 4)
                        : content->topAnchor()->constraintEqualToAnchor(view()->layoutMarginsGuide()->topAnchor(), 4);
    contentViewTopConstraint_->setActive(true);
}

ui::ViewPtr OVDBottomSheetAbstractController::topContentView() {
    // Creates a view only when wantsTopContentView() asks for one, so the result can be null.
    if (topContentView_ || !wantsTopContentView()) return topContentView_;
    const ui::ViewPtr& root = view();
    auto top = std::make_shared<ui::View>();
    top->setAccessibilityIdentifier("topContentView");
    top->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(top);
    setTopContentView(top);
    // Keeps the top view no taller than what it holds, so spare height goes to the content below.
    top->setContentHuggingPriority(ui::LayoutPriorityRequired, ui::LayoutConstraintAxis::Vertical);
    ui::LayoutConstraint::activateConstraints({
        top->leadingAnchor()->constraintEqualToAnchor(root->safeAreaLayoutGuide()->leadingAnchor()),
        top->topAnchor()->constraintEqualToAnchor(root->layoutMarginsGuide()->topAnchor(), 16),
    });
    // The field is tested instead of calling contentView(), which would create the view. An
    // existing content view is moved from the root's margin to below the new top view.
    if (contentView_) {
        if (contentViewTopConstraint_) contentViewTopConstraint_->setActive(false);
        contentViewTopConstraint_ = contentView_->topAnchor()->constraintEqualToAnchor(top->bottomAnchor(), 4);
        contentViewTopConstraint_->setActive(true);
    }
    if (closeButton_) {
        root->bringSubviewToFront(closeButton_);
        if (closeButtonTopConstraint_) closeButtonTopConstraint_->setActive(false);
        // The top view starts 16 points below the root's top margin and the button 10 points above
        // that, so the button ends up 6 points below the margin. The top view stops at the
        // button's leading edge to keep clear of it.
        closeButtonTopConstraint_ = closeButton_->topAnchor()->constraintEqualToAnchor(top->topAnchor(), -10);
        ui::LayoutConstraint::activateConstraints({
            top->trailingAnchor()->constraintEqualToAnchor(closeButton_->safeAreaLayoutGuide()->leadingAnchor()),
            closeButtonTopConstraint_,
        });
    } else {
        top->trailingAnchor()->constraintEqualToAnchor(root->layoutMarginsGuide()->trailingAnchor())->setActive(true);
    }
    return topContentView_;
}

void OVDBottomSheetAbstractController::roundView(ui::View& view) {
    const auto& layer = view.layer();
    layer->setCornerRadius(OVDBottomSheetCornerRadius);
    // In a compact width just the top two corners are rounded; otherwise all four are. As this
    // depends on the size class, the rounding is repeated on appearing, on a change of parent and
    // on a change of traits.
    const bool compact = view.traitCollection().horizontalSizeClass == ui::UserInterfaceSizeClass::Compact;
    layer->setMaskedCorners(compact ? (ui::MinXMinYCorner | ui::MaxXMinYCorner) : ui::AllCorners);
    view.setOpaque(true);
    layer->setMasksToBounds(true);
}

// ---- Views

const OVDViewPtr& OVDBottomSheetAbstractController::contentView() {
    if (!contentView_) {
        contentView_ = std::make_shared<OVDView>(graphics::Rect{});
        contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        contentView_->setAccessibilityIdentifier("contentView");
    }
    return contentView_;
}

// ---- Life cycle

void OVDBottomSheetAbstractController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    const ui::ViewPtr& root = view();
    root->setAccessibilityIdentifier("view");
    root->setBackgroundColor(graphics::Color::white());
    const OVDViewPtr& content = contentView();
    // The content must be in the root before any constraint between the two is activated.
    root->addSubview(content);
    if (closeEnabled_) {
        // The button is made after the content is added and then raised, so the content cannot
        // cover it.
        enableCloseButton(true);
        root->bringSubviewToFront(closeButton_);
    }
    ui::LayoutConstraint::activateConstraints({
        content->leadingAnchor()->constraintEqualToAnchor(root->safeAreaLayoutGuide()->leadingAnchor()),
        content->trailingAnchor()->constraintEqualToAnchor(root->safeAreaLayoutGuide()->trailingAnchor()),
    });
    content->setLayoutMargins({8, 16, 8, 16});
    // Gives a first layout with the bottom and top ties alone; the fixed height takes effect with
    // contentUpdated().
    contentViewHeightConstraint()->setActive(true);
    setupTopContentConstraint();
}

void OVDBottomSheetAbstractController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    roundView(*view());
}

void OVDBottomSheetAbstractController::willMoveToParentViewController(const ui::ViewControllerPtr& parent) {
    ui::ViewController::willMoveToParentViewController(parent);
    roundView(*view());
}

void OVDBottomSheetAbstractController::didMoveToParentViewController(const ui::ViewControllerPtr& parent) {
    ui::ViewController::didMoveToParentViewController(parent);
    // Follow the container's state from the moment it holds this content.
    if (parent) observeSheetState();
}

void OVDBottomSheetAbstractController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::ViewController::traitCollectionDidChange(previous);
    // Traits can change before the view exists, and rounding must not force it to load; the later
    // life cycle calls round it then.
    if (isViewLoaded()) roundView(*view());
}
