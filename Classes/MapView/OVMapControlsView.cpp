/*
 * Lays the floating controls over the map's content view and keeps them in step with the route,
 * the location and the sheets. Most flag setters end in reloadButtons(), which settles visibility,
 * the label's limit and the segment strip in one animated layout. Each layout pass then tells the
 * content view which control frames to keep clear of and how much of it a sheet covers. Route
 * callbacks feed the step cards, whose banner height in turn moves the top of the content guide.
 * Taps leave through a weakly held delegate.
 */
#include "Classes/MapView/OVMapControlsView.h"

#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Classes/Directions/OVDirectionsControl.h"
#include "Classes/Directions/OVRouteController.h"
#include "Classes/Location/OVLocationController.h"
#include "Classes/MapSurface/OVMapContentView.h"
#include "Classes/MapView/OVMapButton.h"
#include "Classes/MapView/OVMapLabel.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/AlertAction.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Controls/ActivityIndicatorView.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "Platform/UI/Views/ImageView.h"
#include "controls/Categories/AlertControllerPresentAlert.h"
#include "controls/Categories/ViewSafeAreaInsets.h"
#include "controls/Controls/OVDVerticalSegmentedControl/OVDVerticalSegmentedControl.h"
#include "controls/Helpers/OVDTheme.h"
#include "controls/Views/OVAdvisoryNotice.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Change of scale per card of scrolling: half a card gives 1.2 when going down and 0.8 when going
// up.
constexpr double kFloorChangeZoom = 0.4;
// How far the route's line and the arrowhead at a step's end reach from
// the path, in points.
constexpr double kRouteReach = 8;

// Hands the constraint back so that its priority can be set inside an expression, before the
// constraint is activated.
ui::LayoutConstraintPtr withPriority(ui::LayoutConstraintPtr constraint, ui::LayoutPriority priority) {
    constraint->setPriority(priority);
    return constraint;
}

// An absent text and an empty one count alike as no text.
bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// Whether the segment from `a` to `b` meets `rect` (Liang and Barsky's
// clipping: the part of the segment within each edge's side, narrowed
// edge by edge).
bool segmentMeetsRect(graphics::Point a, graphics::Point b, const graphics::Rect& rect) {
    // Both are positions along the segment, 0 at its start and 1 at its end; the part between them
    // is still inside the edges tested so far.
    double enters = 0;
    double leaves = 1;
    // Keeps the part where p·t <= q.
    const auto within = [&](double p, double q) {
        // The segment runs parallel to this edge, so it lies wholly on one side of it. When both
        // ends are the same point all four tests come here, and the function becomes a test of
        // whether the rectangle holds that point.
        if (p == 0) return q >= 0;
        const double t = q / p;
        // A negative p means the segment is coming in across this edge, a positive one that it is
        // going out. Nothing is left once it would have to leave before it enters.
        if (p < 0) enters = std::max(enters, t);
        else leaves = std::min(leaves, t);
        return enters <= leaves;
    };
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // For a segment from (0, 5) to (10, 5) and a rectangle spanning x 4 to 6 and y 0 to 10, the
    // first two tests give enters 0.4 and leaves 0.6, and the vertical ones pass as parallel, so
    // they meet.
    return within(-dx, a.x - rect.minX()) && within(dx, rect.maxX() - a.x) && within(-dy, a.y - rect.minY()) &&
           within(dy, rect.maxY() - a.y);
}

std::optional<graphics::Color> secondaryColor() {
    // Without a shared theme the result is nullopt, which addSubviews() passes on as the buttons'
    // tint.
    const auto theme = OVDTheme::sharedTheme();
    return theme ? theme->secondaryColor() : std::nullopt;
}

} // namespace

std::shared_ptr<OVMapControlsView> OVMapControlsView::create(const graphics::Rect& frame) {
    std::shared_ptr<OVMapControlsView> view(new OVMapControlsView(frame));
    // buildView() hands out shared pointers to the view, so it has to wait until a shared_ptr owns
    // it and cannot run in the constructor.
    view->buildView();
    return view;
}

OVMapControlsView::OVMapControlsView(const graphics::Rect& frame) : ui::View(frame) {}

// The owner normally outlives this view; a view that goes first leaves no
// registration or timer behind.
OVMapControlsView::~OVMapControlsView() {
    // Observers are removed by raw pointer, because no shared pointer to this view can be made any
    // more once it is being destroyed.
    if (routeController_) routeController_->removeObserver(this);
    if (locationController_) locationController_->removeObserver(this);
    if (locationButtonTimer_) locationButtonTimer_->invalidate();
}

// MARK: - Building

void OVMapControlsView::buildView() {
    foundation::assertMainThread();
    // The order matters: the constraints refer to the subviews, and the flag setters below reach
    // reloadButtons(), which reads the label and notice constraints made by activateFixedLayout().
    addSubviews();
    activateFixedLayout();
    updateTraitAffectedConstraints();
    setShowsWatermark(true);
    setShowsMapPicker(true);
    setShowsDirectionsControl(true);
    setShowsMapLabel(true);
    setShowsOverviewButton(true);
    setShowsLocationButton(true);
    setShowsAccessibilityButton(true);
    setShowsBannerMessage(true);
    // Returns at once if the setters above have already built the strip and nothing has changed
    // since.
    updateMapControls();
    reloadMapPicker();
    reloadButtons();
    setBottomContentInset(0);
}

void OVMapControlsView::addSubviews() {
    const auto self = sharedSelf<OVMapControlsView>();
    watermark_ = std::make_shared<ui::ImageView>(OVResources::imageNamed("MapWatermark"));
    directionsSpacer_ = std::make_shared<ui::View>();
    // Covers the gap between the view's top edge and the step cards, which sit below the safe
    // area's inset when they show.
    directionsSpacer_->setBackgroundColor(OVDTheme::directionsGray());
    directionsControl_ = std::make_shared<OVDirectionsControl>();
    directionsControl_->setDelegate(self);
    advisoryNotice_ = OVAdvisoryNotice::create({});
    advisoryNotice_->setAlpha(0);
    // Dismissed with its own cross, the notice gives its band back as when
    // it is hidden: the controls below it rise and the watermark returns.
    advisoryNotice_->setDismissalHandler([weak = weakSelf<OVMapControlsView>()] {
        // The handler is stored in a view that this view owns, so it holds a weak pointer; a
        // strong one would keep both alive for good.
        if (const auto self = weak.lock()) self->hideAdvisoryNotice();
    });
    mapLabel_ = OVMapLabel::create({});
    mapLabel_->setAlpha(0);
    // A dark spinner: the map behind it is light.
    spinner_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Large);
    spinner_->setHidesWhenStopped(true);

    overviewButton_ = OVMapButton::buttonWithImage(OVResources::imageNamed("IconOverview"));
    // Both buttons start transparent; reloadButtons() decides which one shows.
    overviewButton_->setAlpha(0);
    overviewButton_->setAccessibilityLabel(ErrorHelpers::localizedString("Overview map"));
    overviewButton_->setAccessibilityIdentifier("Overview");
    overviewButton_->addTarget(self, &OVMapControlsView::overviewButtonAction, ui::ControlEventTouchUpInside);
    overviewButton_->setTintColor(secondaryColor());
    accessibleButton_ = OVMapButton::buttonWithImage(OVResources::imageNamed("IconAccessible"));
    accessibleButton_->setAlpha(0);
    accessibleButton_->setAccessibilityLabel(ErrorHelpers::localizedString("Toggle accessible routes"));
    accessibleButton_->addTarget(self, &OVMapControlsView::accessibleButtonAction, ui::ControlEventTouchUpInside);
    accessibleButton_->setTintColor(secondaryColor());

    for (const ui::ViewPtr& view :
         std::vector<ui::ViewPtr>{watermark_, directionsSpacer_, directionsControl_, advisoryNotice_, mapLabel_,
                                  spinner_, overviewButton_, accessibleButton_}) {
        // Otherwise constraints derived from the view's initial frame would clash with those set
        // in activateFixedLayout().
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(view);
    }
}

void OVMapControlsView::activateFixedLayout() {
    // The guide marks the area left for the map: the safe area, less the step cards at the top and
    // the bottom content inset. The content view fills it, and the notice, the label and the
    // buttons hang from it.
    contentGuide_ = std::make_shared<ui::LayoutGuide>();
    addLayoutGuide(contentGuide_);
    const auto& safe = safeAreaLayoutGuide();
    const auto& guide = contentGuide_;
    // This constraint and the bottom one are kept in members because updateLayoutConstraints()
    // changes their constants later.
    contentGuideTopConstraint_ = guide->topAnchor()->constraintEqualToAnchor(safe->topAnchor());
    contentGuideBottomConstraint_ = guide->bottomAnchor()->constraintEqualToAnchor(safe->bottomAnchor());
    // The cards start parked just above the view's top edge, ready to slide in.
    directionsControlPositionConstraint_ = directionsControl_->bottomAnchor()->constraintEqualToAnchor(topAnchor());
    // The controls at the top are pinned to the notice's bottom edge. At height 0 they sit a
    // margin below the guide's top, and they move down as the notice grows.
    advisoryNoticeHeightConstraint_ = advisoryNotice_->heightAnchor()->constraintEqualToConstant(0);
    // Provisional: reloadButtons() replaces this limit depending on whether the accessible-routes
    // button shows.
    mapLabelTrailingConstraint_ =
        withPriority(mapLabel_->trailingAnchor()->constraintLessThanOrEqualToAnchor(guide->trailingAnchor(), -Margin),
                     ui::LayoutPriorityDefaultHigh);
    // Two of these have to be able to yield. The spacer's top is below required priority because
    // the parked cards pull its bottom edge above the view. The label's centring is weaker than
    // its trailing limit, so a long label moves off centre before it runs past that limit.
    ui::LayoutConstraint::activateConstraints({
        contentGuideTopConstraint_,
        guide->leadingAnchor()->constraintEqualToAnchor(safe->leadingAnchor()),
        guide->trailingAnchor()->constraintEqualToAnchor(safe->trailingAnchor()),
        contentGuideBottomConstraint_,
        directionsControlPositionConstraint_,
        directionsControl_->leadingAnchor()->constraintEqualToAnchor(safe->leadingAnchor()),
        directionsControl_->trailingAnchor()->constraintEqualToAnchor(safe->trailingAnchor()),
        withPriority(directionsSpacer_->topAnchor()->constraintEqualToAnchor(topAnchor()),
                     ui::LayoutPriorityDefaultHigh),
        directionsSpacer_->bottomAnchor()->constraintEqualToAnchor(directionsControl_->topAnchor()),
        directionsSpacer_->leadingAnchor()->constraintEqualToAnchor(leadingAnchor()),
        directionsSpacer_->trailingAnchor()->constraintEqualToAnchor(trailingAnchor()),
        advisoryNotice_->topAnchor()->constraintEqualToAnchor(guide->topAnchor()),
        advisoryNotice_->leadingAnchor()->constraintEqualToAnchor(guide->leadingAnchor()),
        advisoryNotice_->trailingAnchor()->constraintEqualToAnchor(guide->trailingAnchor()),
        advisoryNoticeHeightConstraint_,
        watermark_->centerXAnchor()->constraintEqualToAnchor(centerXAnchor()),
        spinner_->centerXAnchor()->constraintEqualToAnchor(centerXAnchor()),
        spinner_->centerYAnchor()->constraintEqualToAnchor(centerYAnchor()),
        accessibleButton_->trailingAnchor()->constraintEqualToAnchor(guide->trailingAnchor(), -Margin),
        accessibleButton_->bottomAnchor()->constraintEqualToAnchor(guide->bottomAnchor(), -Margin),
        accessibleButton_->heightAnchor()->constraintEqualToConstant(OVDMapButtonSize),
        accessibleButton_->widthAnchor()->constraintEqualToConstant(OVDMapButtonSize),
        mapLabel_->heightAnchor()->constraintEqualToConstant(OVDMapLabelSize),
        mapLabel_->bottomAnchor()->constraintEqualToAnchor(guide->bottomAnchor(), -Margin),
        mapLabel_->leadingAnchor()->constraintGreaterThanOrEqualToAnchor(guide->leadingAnchor(), Margin),
        mapLabelTrailingConstraint_,
        withPriority(mapLabel_->centerXAnchor()->constraintEqualToAnchor(guide->centerXAnchor()),
                     ui::LayoutPriorityDefaultLow),
    });
}

void OVMapControlsView::updateTraitAffectedConstraints() {
    // The old set goes first, since the compact and the regular positions contradict each other.
    // On the first call the list is empty.
    ui::LayoutConstraint::deactivateConstraints(traitAffectedConstraints_);
    const auto& guide = contentGuide_;
    // In compact width the overview button sits at the top left and the watermark goes under the
    // notice.
    if (traitCollection().horizontalSizeClass == ui::UserInterfaceSizeClass::Compact) {
        traitAffectedConstraints_ = {
            overviewButton_->topAnchor()->constraintEqualToAnchor(advisoryNotice_->bottomAnchor(), Margin),
            overviewButton_->leadingAnchor()->constraintEqualToAnchor(guide->leadingAnchor(), Margin),
            watermark_->topAnchor()->constraintEqualToAnchor(advisoryNotice_->bottomAnchor(), Margin),
        };
    } else {
        // Here the overview button shares the bottom right corner with the accessible-routes
        // button. They do not collide, because reloadButtons() shows the first only without a
        // route and the second only with one.
        traitAffectedConstraints_ = {
            overviewButton_->trailingAnchor()->constraintEqualToAnchor(guide->trailingAnchor(), -Margin),
            overviewButton_->bottomAnchor()->constraintEqualToAnchor(guide->bottomAnchor(), -Margin),
            watermark_->bottomAnchor()->constraintEqualToAnchor(mapLabel_->topAnchor(), -Margin),
        };
    }
    ui::LayoutConstraint::activateConstraints(traitAffectedConstraints_);
}

// MARK: - Collaborators

void OVMapControlsView::setRouteController(const OVRouteControllerPtr& controller) {
    // Setting the same controller again must not register this view a second time.
    if (controller == routeController_) return;
    // The old controller is released from its observer before it is replaced, so there is one
    // registration at a time, and that is the one the destructor removes.
    if (routeController_) routeController_->removeObserver(this);
    routeController_ = controller;
    if (controller) controller->addObserver(sharedSelf<OVMapControlsView>());
}

void OVMapControlsView::setLocationController(const OVLocationControllerPtr& controller) {
    if (controller == locationController_) return;
    if (locationController_) locationController_->removeObserver(this);
    locationController_ = controller;
    if (controller) controller->addObserver(sharedSelf<OVMapControlsView>());
}

void OVMapControlsView::setContentView(const std::shared_ptr<OVMapContentView>& contentView) {
    if (contentView == contentView_) return;
    // Taking the old view out of the hierarchy also drops the constraints that tied it to the
    // guide.
    if (contentView_) contentView_->removeFromSuperview();
    contentView_ = contentView;
    // With no content view the controls stay as they are, and layoutSubviews() has nobody to
    // report to.
    if (!contentView) return;
    contentView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Index 0 puts the map beneath all the controls.
    insertSubviewAt(contentView, 0);
    ui::LayoutConstraint::activateConstraints({
        contentView->topAnchor()->constraintEqualToAnchor(contentGuide_->topAnchor()),
        contentView->bottomAnchor()->constraintEqualToAnchor(contentGuide_->bottomAnchor()),
        contentView->leadingAnchor()->constraintEqualToAnchor(contentGuide_->leadingAnchor()),
        contentView->trailingAnchor()->constraintEqualToAnchor(contentGuide_->trailingAnchor()),
    });
    updateLayoutConstraints();
    // Laying out now places the new content view and, through layoutSubviews(), tells it about the
    // control frames before this method returns.
    layoutIfNeeded();
}

void OVMapControlsView::setMap(const OVMapPtr& map) {
    // Compared by pointer: setting the same map object again does nothing, even if its name has
    // changed in the meantime.
    if (map == map_) return;
    map_ = map;
    mapLabel_->setMap(map);
    // The overview button depends on the map's overview key, and the label on its names.
    reloadButtons();
}

void OVMapControlsView::setLoadingMessage(std::optional<std::string> message) {
    mapLabel_->setLoadingMessage(std::move(message));
}

void OVMapControlsView::setBottomContentInset(double inset) {
    if (inset == bottomContentInset_) return;
    bottomContentInset_ = inset;
    updateLayoutConstraints();
    // Inside a window the change slides into place. Outside one only the constraint is updated,
    // and the next layout pass applies it.
    if (window()) ui::ViewAnimation::animateWithDuration(AnimationDuration, [this] { layoutIfNeeded(); });
}

void OVMapControlsView::setSheetCoverHeight(double height) {
    if (height == sheetCoverHeight_) return;
    sheetCoverHeight_ = height;
    // Unlike the bottom inset, the sheet's height moves no constraint; it only reaches the content
    // view, as a covered height worked out in layoutSubviews().
    setNeedsLayout();
}

// MARK: - Flags

void OVMapControlsView::setShowsWatermark(bool shows) {
    showsWatermark_ = shows;
    reloadButtons();
}

void OVMapControlsView::setShowsMapPicker(bool shows) {
    if (shows == showsMapPicker_) return;
    showsMapPicker_ = shows;
    // The strip is rebuilt only when this flag is set, so it has to be raised before
    // reloadButtons() gets to updateMapControls().
    mapSegmentsHaveChanged_ = true;
    reloadButtons();
}

void OVMapControlsView::setShowsMapLabel(bool shows) {
    showsMapLabel_ = shows;
    // Showing the label again ends the room that mapLayersButtonAction() kept for it. Hiding it
    // leaves that flag alone.
    if (shows) labelRoomKeptForPicker_ = false;
    reloadButtons();
}

void OVMapControlsView::setShowsOverviewButton(bool shows) {
    if (shows == showsOverviewButton_) return;
    showsOverviewButton_ = shows;
    reloadButtons();
}

void OVMapControlsView::setShowsLocationButton(bool shows) {
    if (shows != showsLocationButton_) {
        showsLocationButton_ = shows;
        // The location segment needs both this flag and showsUserLocation_, so a change of either
        // one marks the strip for an update.
        mapSegmentsHaveChanged_ = true;
    }
    updateMapControls();
}

void OVMapControlsView::setShowsAccessibilityButton(bool shows) {
    showsAccessibilityButton_ = shows;
    reloadButtons();
}

void OVMapControlsView::setShowsUserLocation(bool shows) {
    if (shows != showsUserLocation_) {
        showsUserLocation_ = shows;
        mapSegmentsHaveChanged_ = true;
    }
    updateMapControls();
}

void OVMapControlsView::setShowsLoadingIndicator(bool shows) {
    if (shows) spinner_->startAnimating();
    else spinner_->stopAnimating();
}

// MARK: - Advisory notice

void OVMapControlsView::showAdvisoryNotice(const std::string& text) {
    // With banners turned off the text is dropped and not kept for later.
    if (!showsBannerMessage_) return;
    advisoryNotice_->setText(text);
    ui::ViewAnimation::animateWithDuration(
        AnimationDuration,
        [this] {
            advisoryNotice_->setAlpha(1);
            // The height must be set before the watermark is updated, because noticeShown() reads
            // this constant.
            advisoryNoticeHeightConstraint_->setConstant(AdvisoryNoticeHeight);
            updateWatermarkAlpha();
            // Laying out inside the block is what makes the controls below the notice slide and
            // not jump.
            layoutIfNeeded();
        },
        reportControlsWhenSettled());
}

void OVMapControlsView::hideAdvisoryNotice() {
    advisoryNotice_->setText(std::nullopt);
    ui::ViewAnimation::animateWithDuration(
        AnimationDuration,
        [this] {
            advisoryNotice_->setAlpha(0);
            // Back at 0, noticeShown() is false, so the update on the next line can bring the
            // watermark back.
            advisoryNoticeHeightConstraint_->setConstant(0);
            updateWatermarkAlpha();
            layoutIfNeeded();
        },
        reportControlsWhenSettled());
}

// The layout inside an animation reports the controls as they stood before
// it (a notice arriving still transparent, the watermark where it was), so
// the map learns where they settle once the animation ends.
ui::ViewAnimation::Completion OVMapControlsView::reportControlsWhenSettled() {
    // The weak pointer lets the view go while an animation is pending. The finished flag is
    // ignored, so an interrupted animation also leads to a fresh report.
    return [weak = std::weak_ptr<OVMapControlsView>(sharedSelf<OVMapControlsView>())](bool) {
        if (const auto self = weak.lock()) self->setNeedsLayout();
    };
}

// MARK: - Layout

bool OVMapControlsView::hasRoute() const { return routeController_ && routeController_->route(); }

bool OVMapControlsView::upperDirectionControlsVisible() const {
    // The route flag turns true only once the cards have reported a banner height after a route
    // change, so the cards do not come in with a height left from before.
    return showsDirectionsControl_ && directionsControlHasValidRoute_ && routeController_ &&
           routeController_->directionsControlVisible();
}

void OVMapControlsView::updateLayoutConstraints() {
    // The height constraint is created once and then only adjusted, whereas the position
    // constraint has to be replaced, since the shown and the parked cards use different anchors.
    const double bannerHeight = directionsControl_->bannerHeight();
    if (!directionsControlHeightConstraint_)
        directionsControlHeightConstraint_ =
            directionsControl_->heightAnchor()->constraintEqualToConstant(bannerHeight);
    else directionsControlHeightConstraint_->setConstant(bannerHeight);
    directionsControlHeightConstraint_->setActive(true);

    // Switched off before its successor goes on; together they would pin the cards both inside and
    // above the view.
    directionsControlPositionConstraint_->setActive(false);
    double topInset = 0;
    if (upperDirectionControlsVisible()) {
        directionsControlPositionConstraint_ =
            directionsControl_->topAnchor()->constraintEqualToAnchor(safeAreaLayoutGuide()->topAnchor());
        // The map starts below the cards: a banner of 80 points moves the guide's top 80 points
        // below the safe area's.
        topInset = bannerHeight;
    } else {
        directionsControlPositionConstraint_ = directionsControl_->bottomAnchor()->constraintEqualToAnchor(topAnchor());
    }
    directionsControlPositionConstraint_->setActive(true);

    if (contentGuideTopConstraint_->constant() != topInset) contentGuideTopConstraint_->setConstant(topInset);
    // Negative because the offset counts downwards: an inset of 200 lifts the guide's bottom by
    // 200 points.
    if (contentGuideBottomConstraint_->constant() != -bottomContentInset_)
        contentGuideBottomConstraint_->setConstant(-bottomContentInset_);
}

void OVMapControlsView::animateLayout(std::function<void()> completion) {
    const auto self = sharedSelf<OVMapControlsView>();
    ui::ViewAnimation::animateWithDuration(
        AnimationDuration,
        [self] {
            // The constraints are changed and applied inside the block, so that the cards and the
            // map area move together.
            self->updateLayoutConstraints();
            self->layoutIfNeeded();
        },
        [completion = std::move(completion)](bool) {
            // The completion may be empty, as when the banner height changes, and it runs whether
            // or not the animation finished.
            if (completion) completion();
        });
}

// The watermark gives way to the advisory notice while it shows: below it,
// in a short map, the watermark would stand over the map's middle, where a
// step's end lies.
void OVMapControlsView::updateWatermarkAlpha() {
    watermark_->setAlpha(showsWatermark_ && !noticeShown() && !watermarkGivesWay_ ? 1 : 0);
}

void OVMapControlsView::updateMapLabelAlpha() { mapLabel_->setAlpha(mapLabelShown() && !mapLabelGivesWay_ ? 1 : 0); }

// Read from the height constraint and not from the alpha; the constant is set in the same block
// that starts the change.
bool OVMapControlsView::noticeShown() const { return advisoryNoticeHeightConstraint_->constant() > 0; }

bool OVMapControlsView::mapLabelShown() const {
    // A map with neither a name nor a group name gets no label, even when the flag is on.
    return showsMapLabel_ && map_ && (hasText(map_->name()) || hasText(map_->groupName()));
}

// A control that gives way to the route or a marker keeps its room: the map
// does not move into it, nor out again when it comes back.
bool OVMapControlsView::keepsRoomFor(const ui::ViewPtr& control) const {
    // Tested first because the picker has made the label transparent by now, and the checks below
    // would give its room away.
    if (control == mapLabel_ && labelRoomKeptForPicker_) return true;
    // The strip is null until it is first built, and hidden when it has no segments.
    if (!control || control->isHidden()) return false;
    if (control->alpha() >= 0.01) return true;
    if (control == mapLabel_) return mapLabelGivesWay_ && mapLabelShown();
    // Reached by transparent controls. The watermark keeps its room only if giving way is its sole
    // reason to be invisible; other controls, such as a strip faded out under a sheet, keep none.
    return control == watermark_ && watermarkGivesWay_ && showsWatermark_ && !noticeShown();
}

// MARK: - What the controls give way to

void OVMapControlsView::setMarkersKeptInSight(std::vector<graphics::Rect> markers, std::vector<graphics::Rect> pins) {
    // The rectangles are compared with control frames, so they must be in this view's coordinates.
    // Markers move the label out of the way, pins the watermark.
    markersKeptInSight_ = std::move(markers);
    pinsShown_ = std::move(pins);
    updateGivingWay();
}

void OVMapControlsView::updateGivingWay() {
    // The frames are used whatever the controls' alpha, so fading a control out does not change
    // the result and make it flicker back in.
    const graphics::Rect label = mapLabel_->frame();
    const bool underLabel = std::any_of(markersKeptInSight_.begin(), markersKeptInSight_.end(),
                                        [&](const graphics::Rect& marker) { return marker.intersects(label); });
    const graphics::Rect watermark = watermark_->frame();
    // routeRunsThrough() tests the bare path, so the frame is grown by 8 points on each side to
    // allow for the drawn line and arrowhead.
    const bool underWatermark = routeRunsThrough(watermark.insetBy(-kRouteReach, -kRouteReach)) ||
                                std::any_of(pinsShown_.begin(), pinsShown_.end(),
                                            [&](const graphics::Rect& pin) { return pin.intersects(watermark); });
    // Without a change no new animation is started.
    if (underLabel == mapLabelGivesWay_ && underWatermark == watermarkGivesWay_) return;
    mapLabelGivesWay_ = underLabel;
    watermarkGivesWay_ = underWatermark;
    ui::ViewAnimation::animateWithDuration(AnimationDuration, [this] {
        // Only alphas change here. keepsRoomFor() still counts the faded controls, so the map is
        // not refitted because of them.
        updateWatermarkAlpha();
        updateMapLabelAlpha();
    });
}

bool OVMapControlsView::routeRunsThrough(const graphics::Rect& frame) const {
    const OVRoutePtr route = routeController_ ? routeController_->route() : nullptr;
    const ui::ViewPtr surface = contentView_ ? contentView_->surfaceView() : nullptr;
    // The conditional yields a temporary, which the const reference keeps alive to the end of the
    // function.
    const OVEditorKeyPtr& mapKey = contentView_ ? contentView_->mapKey() : nullptr;
    if (!route || !route->steps() || !surface || !mapKey) return false;
    for (const OVRouteStepPtr& step : *route->steps()) {
        // Steps on other maps are skipped, because their paths do not belong to the surface on
        // display.
        if (!step || !step->mapKey() || !step->mapKey()->isEqualToKey(mapKey)) continue;
        const std::vector<graphics::Point> points = pointsArray(step->path());
        // Each point from the one before it; the first alone.
        for (std::size_t i = 0; i < points.size(); ++i) {
            // For three points this tests the first with itself, then first to second, then second
            // to third. Converting through the surface brings the path into this view's
            // coordinates, where the frame is given.
            const graphics::Point from = surface->convertPointToView(points[i == 0 ? 0 : i - 1], this);
            if (segmentMeetsRect(from, surface->convertPointToView(points[i], this), frame)) return true;
        }
    }
    return false;
}

void OVMapControlsView::reloadButtons() {
    // Everything happens in one animation block, so fades, label and layout change together.
    ui::ViewAnimation::animateWithDuration(AnimationDuration, [this] {
        const bool routed = hasRoute();
        // The overview button needs a map that names an overview, and it gives way to a route.
        const bool overview = showsOverviewButton_ && map_ && map_->overviewKey() && !routed;
        overviewButton_->setAlpha(overview ? 1 : 0);
        accessibleButton_->setAlpha(showsAccessibilityButton_ && routed ? 1 : 0);
        accessibleButton_->setSelected(routeController_ && routeController_->useAccessiblePaths());
        updateMapLabelAlpha();
        updateWatermarkAlpha();

        // The label keeps clear of the accessible-routes button while it shows.
        mapLabelTrailingConstraint_->setActive(false);
        // Relies on the alpha assigned a few lines above: the property already holds its target
        // value here, although the fade has yet to play.
        mapLabelTrailingConstraint_ = accessibleButton_->alpha() != 0
                                          ? mapLabel_->trailingAnchor()->constraintLessThanOrEqualToAnchor(
                                                accessibleButton_->leadingAnchor(), -Margin)
                                          : mapLabel_->trailingAnchor()->constraintLessThanOrEqualToAnchor(
                                                contentGuide_->trailingAnchor(), -Margin);
        mapLabelTrailingConstraint_->setPriority(ui::LayoutPriorityDefaultHigh);
        mapLabelTrailingConstraint_->setActive(true);
        updateMapControls();
        // Requested explicitly because a change of alpha alone triggers no layout, and
        // layoutSubviews() must run to report which controls now take up room.
        setNeedsLayout();
        layoutIfNeeded();
    });
}

// Returns none, one or two segments, the level picker before the location. locationSegmentIndex()
// depends on that order.
std::vector<OVDVerticalSegment> OVMapControlsView::buildMapControlSegments() {
    std::vector<OVDVerticalSegment> segments;
    // The strip belongs to this view and stores these handlers, so they hold a weak pointer to
    // avoid a cycle.
    const std::weak_ptr<OVMapControlsView> weakSelf = sharedSelf<OVMapControlsView>();
    if (showsMapPicker_) {
        segments.emplace_back(OVDVerticalSegmentItem{OVResources::imageNamed("IconLevels"),
                                                     [weakSelf] {
                                                         if (const auto self = weakSelf.lock())
                                                             self->mapLayersButtonAction();
                                                     },
                                                     "Map Levels"});
    }
    if (showsUserLocation_ && showsLocationButton_) {
        segments.emplace_back(OVDVerticalSegmentItem{OVResources::imageNamed("IconLocation"),
                                                     [weakSelf] {
                                                         if (const auto self = weakSelf.lock())
                                                             self->locationButtonAction();
                                                     },
                                                     "Current location"});
    }
    return segments;
}

void OVMapControlsView::setStripCoveredBySheet(bool covered) {
    foundation::assertMainThread();
    if (covered == stripCoveredBySheet_) return;
    // Remembered even while there is no strip; updateMapControls() reads it when it creates one.
    stripCoveredBySheet_ = covered;
    if (!mapSegmentedControls_) return;
    ui::ViewAnimation::animateWithDuration(
        AnimationDuration, [strip = mapSegmentedControls_, covered] { strip->setAlpha(covered ? 0 : 1); });
}

void OVMapControlsView::updateMapControls() {
    // The first call always goes on, as there is no strip yet; later calls need the changed flag.
    if (!mapSegmentsHaveChanged_ && mapSegmentedControls_) return;
    mapSegmentsHaveChanged_ = false;
    const auto segments = buildMapControlSegments();
    if (segments.empty()) {
        // The strip is hidden and not destroyed, so its constraints and its position in the
        // hierarchy are there when segments come back.
        if (mapSegmentedControls_) mapSegmentedControls_->setHidden(true);
        setNeedsLayout();
        return;
    }
    if (mapSegmentedControls_) {
        mapSegmentedControls_->setHidden(false);
        mapSegmentedControls_->updateSegments(segments);
        // Showing the strip changes the frames reported to the content view, so a layout pass is
        // needed.
        setNeedsLayout();
        return;
    }
    mapSegmentedControls_ = OVDVerticalSegmentedControl::create(segments);
    mapSegmentedControls_->setTranslatesAutoresizingMaskIntoConstraints(false);
    mapSegmentedControls_->setAlpha(stripCoveredBySheet_ ? 0 : 1);
    addSubview(mapSegmentedControls_);
    // Hung from the notice's bottom edge, the strip moves down by itself when a notice appears.
    ui::LayoutConstraint::activateConstraints({
        mapSegmentedControls_->topAnchor()->constraintEqualToAnchor(advisoryNotice_->bottomAnchor(), Margin),
        mapSegmentedControls_->trailingAnchor()->constraintEqualToAnchor(contentGuide_->trailingAnchor(), -Margin),
    });
}

// MARK: - View

void OVMapControlsView::layoutSubviews() {
    // The base class goes first, because the frames read below have to be the ones from this pass.
    ui::View::layoutSubviews();
    if (!contentView_) return;
    std::vector<graphics::Rect> frames;
    // Entries may be null, as the strip is before it is built; keepsRoomFor() filters them out.
    for (const ui::ViewPtr& control : std::vector<ui::ViewPtr>{watermark_, mapSegmentedControls_, mapLabel_,
                                                               overviewButton_, accessibleButton_, advisoryNotice_})
        if (keepsRoomFor(control)) frames.push_back(convertRectToView(control->frame(), contentView_.get()));
    contentView_->setControlsFrames(std::move(frames));
    contentView_->setRestingAreaSize(safeBounds(*this).size);
    const graphics::Rect content = contentView_->frame();
    const double coverTop = bounds().maxY() - sheetCoverHeight_;
    // With bounds ending at 800, a sheet of 300 and content ending at 700, the sheet's top is at
    // 500 and it covers 200 points. Content that ends above the sheet gives 0, not a negative
    // height.
    contentView_->setCoveredHeight(sheetCoverHeight_ > 0 ? std::max(0.0, content.maxY() - coverTop) : 0);
}

void OVMapControlsView::didMoveToWindow() {
    ui::View::didMoveToWindow();
    updateLayoutConstraints();
}

void OVMapControlsView::safeAreaInsetsDidChange() {
    ui::View::safeAreaInsetsDidChange();
    // The guide follows the safe area on its own; this call reads the banner height again and
    // updates the insets that depend on it.
    updateLayoutConstraints();
}

void OVMapControlsView::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::View::traitCollectionDidChange(previous);
    // A change of size class moves the overview button and the watermark to their other places.
    updateTraitAffectedConstraints();
}

// MARK: - Actions

void OVMapControlsView::overviewButtonAction() {
    const auto delegate = delegate_.lock();
    if (!delegate || !map_ || !map_->overviewKey()) return;
    delegate->mapControlsViewDidSelectMapKey(*this, map_->overviewKey());
}

void OVMapControlsView::accessibleButtonAction() {
    // The action's handler captures this copy, so it acts on the controller whose state chose the
    // title, even if the view is given another one while the sheet is open.
    const auto controller = routeController_;
    if (!controller) return;
    const char* title = controller->useAccessiblePaths() ? "Take Shortest Route" : "Take Accessible Route";
    auto sheet = ui::AlertController::alertControllerWithTitle(std::nullopt, std::nullopt,
                                                               ui::AlertControllerStyle::ActionSheet);
    sheet->addAction(ui::AlertAction::actionWithTitle(
        ErrorHelpers::localizedString(title), ui::AlertActionStyle::Default, [controller](const ui::AlertActionPtr&) {
            // The state is read again when the action is tapped. The button's selected look
            // changes later, through routeControllerUseAccessiblePathsDidChange().
            controller->setUseAccessiblePaths(!controller->useAccessiblePaths());
        }));
    sheet->addAction(ui::AlertAction::actionWithTitle(ErrorHelpers::localizedString("Cancel"),
                                                      ui::AlertActionStyle::Cancel, nullptr));
    ov_presentAlert(sheet);
}

void OVMapControlsView::mapLayersButtonAction() {
    const auto delegate = delegate_.lock();
    if (!delegate) return;
    // Hidden while the picker shows; the map view shows it again when the
    // picker's sheet is dismissed. Its room stays kept meanwhile: the map
    // does not zoom in for the picker's while, under the picker's sheet.
    // A map given the room above the picker (a content inset for it) is
    // fitted there anew, and keeps no room for a label it does not show.
    const double inset = bottomContentInset_;
    // If the delegate opens no picker, the label stays as it was.
    if (!delegate->mapControlsViewWantsMapPickerForMapKey(*this, map_ ? map_->key() : nullptr)) return;
    // Has to be worked out before the label is hidden on the next line, which sets its alpha to 0
    // and lays out anew.
    labelRoomKeptForPicker_ = mapLabel_->alpha() >= 0.01 && bottomContentInset_ == inset;
    setShowsMapLabel(false);
}

// The location segment comes last: index 1 beside the level picker, 0 when it stands alone.
long OVMapControlsView::locationSegmentIndex() { return buildMapControlSegments().size() == 2 ? 1 : 0; }

void OVMapControlsView::locationButtonAction() {
    // A new tap ends a wait in progress, so the time starts over.
    if (locationButtonTimer_) locationButtonTimer_->invalidate();
    locationButtonTimer_.reset();
    const OVLocationPtr location = locationController_ ? locationController_->location() : nullptr;
    // A fresh location is shown at once, without a timer or a spinner.
    if (location && !location->isExpired()) {
        if (const auto delegate = delegate_.lock()) delegate->mapControlsViewShowLocation(*this, location);
        return;
    }
    // Fires once. While this member is set, a wait is on, and it ends with a usable location
    // update or with the timer, whichever comes first.
    locationButtonTimer_ = foundation::Timer::scheduledTimer(LocationWait, sharedSelf<OVMapControlsView>(),
                                                             &OVMapControlsView::locationButtonTimerDidFire, false);
    if (mapSegmentedControls_) mapSegmentedControls_->animateLoading(true, locationSegmentIndex());
}

// Common end of both outcomes of a wait: it clears the timer and takes the loading state off the
// location segment.
void OVMapControlsView::stopWaitingForLocation() {
    if (locationButtonTimer_) locationButtonTimer_->invalidate();
    locationButtonTimer_.reset();
    if (mapSegmentedControls_) mapSegmentedControls_->animateLoading(false, locationSegmentIndex());
}

void OVMapControlsView::locationButtonTimerDidFire(foundation::Timer& timer) {
    // A timer replaced by a later tap must not end the new wait.
    if (&timer != locationButtonTimer_.get()) return;
    // This drops the view's pointer to the timer, so the parameter is not used after this call.
    stopWaitingForLocation();
    const auto manager = locationController_ ? locationController_->locationManager() : nullptr;
    foundation::ErrorPtr error = manager ? manager->locationError() : nullptr;
    // An error without a localized description has nothing to show the user, so the general
    // location error takes its place; the same happens when there is no error at all.
    const bool described =
        error && error->userInfo().is_object() && error->userInfo().contains(foundation::LocalizedDescriptionKey);
    if (!described) error = ErrorHelpers::_locationUnableToDetermineLocation();
    if (const auto delegate = delegate_.lock()) delegate->mapControlsViewShowLocationError(*this, error);
}

// MARK: - Location controller

void OVMapControlsView::locationControllerDidUpdateLocation(OVLocationController& /*controller*/,
                                                            const OVLocationPtr& location) {
    // Updates matter only while a tap is waiting for one. An expired location is passed over and
    // the wait goes on.
    if (!locationButtonTimer_ || !location || location->isExpired()) return;
    stopWaitingForLocation();
    if (const auto delegate = delegate_.lock()) delegate->mapControlsViewShowLocation(*this, location);
}

// MARK: - Route controller

void OVMapControlsView::routeControllerRouteDidChange(OVRouteController& controller, bool /*animated*/) {
    if (!controller.route()) {
        // Cleared before the animation, so that updateLayoutConstraints() already finds the cards
        // unwanted and parks them.
        directionsControlHasValidRoute_ = false;
        const std::weak_ptr<OVDirectionsControl> cards = directionsControl_;
        animateLayout([cards] {
            // The cards turn transparent once the slide has ended, so they stay visible on their
            // way out.
            if (const auto control = cards.lock()) control->setAlpha(0);
        });
    } else {
        // Raised before the route is handed over, so that a banner height reported from within
        // setRoute() already counts as the new route's.
        routeChangeAnimation_ = true;
        directionsControl_->setRoute(controller.route());
        directionsControl_->setRouteStepIndex(controller.routeStepIndex());
        directionsControl_->setUserStepIndex(controller.userStepIndex(), controller.userStepPercentage());
        directionsControl_->setAlpha(1);
    }
    reloadButtons();
}

void OVMapControlsView::routeControllerRouteStepIndexDidChange(OVRouteController& controller, bool animated) {
    directionsControl_->setRouteStepIndex(controller.routeStepIndex(), animated);
}

void OVMapControlsView::routeControllerUserStepIndexAndPercentageDidChange(OVRouteController& controller) {
    directionsControl_->setUserStepIndex(controller.userStepIndex(), controller.userStepPercentage());
}

void OVMapControlsView::routeControllerDirectionsControlVisibilityDidChange(OVRouteController& /*controller*/) {
    const std::weak_ptr<OVMapControlsView> weakSelf = sharedSelf<OVMapControlsView>();
    animateLayout([weakSelf] {
        const auto self = weakSelf.lock();
        if (!self) return;
        // Marked as changed to force an update: the flags may be the same, and updateMapControls()
        // would otherwise return at once.
        self->mapSegmentsHaveChanged_ = true;
        self->updateMapControls();
    });
}

void OVMapControlsView::routeControllerUseAccessiblePathsDidChange(OVRouteController& /*controller*/) {
    reloadButtons();
}

// MARK: - Step cards

void OVMapControlsView::directionsControlRouteStepIndexDidChange(OVDirectionsControl& control) {
    if (routeController_) routeController_->setRouteStepIndex(control.routeStepIndex(), true);
}

void OVMapControlsView::directionsControlBannerHeightDidChange(OVDirectionsControl& /*control*/) {
    if (routeChangeAnimation_) {
        // The first height after a route change makes the cards fit to show, and the layout
        // started below then slides them in. Later height changes only resize them.
        directionsControlHasValidRoute_ = true;
        routeChangeAnimation_ = false;
    }
    animateLayout();
}

void OVMapControlsView::directionsControlDidScroll(OVDirectionsControl& control, bool userInitiated) {
    if (!directionsControlHasValidRoute_ || !routeController_) return;
    // Scrolling that the user did not start leaves the automatic advance running.
    if (userInitiated) routeController_->resetAutoadvanceTimer();
    applyFloorChangeTransition(control.routeStepPercentage());
}

// Between two steps on one map the map stays as it is; across a change of
// map it fades out over the first half card and zooms by up to 0.4 per card:
// in when going down (forwards across a step that says "Down", or backwards
// across one that does not), out when going up.
void OVMapControlsView::applyFloorChangeTransition(double position) {
    // The controller is used without a check here; directionsControlDidScroll() has already tested
    // it.
    const auto route = routeController_->route();
    if (!route || !route->steps() || !contentView_) return;
    const auto& steps = *route->steps();
    const long count = static_cast<long>(steps.size());
    long i = routeController_->routeStepIndex();
    // A route without steps, or a step index outside them, has nothing to
    // cross.
    if (count == 0 || i < 0 || i >= count) return;

    // The step on the far side of the position, seen from the current one: from step 2, position
    // 2.3 gives 3 and 1.7 gives 1. Scrolling past either end is clamped to the last real step.
    long j = static_cast<long>(position <= static_cast<double>(i) ? std::floor(position) : std::ceil(position));
    j = std::clamp(j, 0L, count - 1);
    // Two steps without a map key count as the same map; one with a key and one without do not.
    const auto sameMap = [&](long a, long b) {
        const auto& first = steps[static_cast<std::size_t>(a)]->mapKey();
        const auto& second = steps[static_cast<std::size_t>(b)]->mapKey();
        return first == second || (first && second && first->isEqualToKey(second));
    };
    while (i < j && sameMap(i, i + 1)) ++i;
    while (i > j && sameMap(i, i - 1)) --i;

    const auto& scrollView = contentView_->scrollView();
    // The loops have moved i up to the step next to the first change of map, or all the way to j.
    // With steps on maps A, A, B, current step 0 and position 1.25, j is 2 and i becomes 1. If no
    // change lies between them, what an earlier transition left is reset.
    if (sameMap(i, j)) {
        contentView_->setAlpha(1);
        if (scrollView) scrollView->setTransform(graphics::AffineTransform::identity());
        return;
    }
    // The earlier of the two steps describes the change in forward direction, whichever way the
    // cards are scrolled.
    const auto& lower = steps[static_cast<std::size_t>(std::min(i, j))]->instructions();
    // Case matters, and the word may stand anywhere in the text. Missing instructions count as not
    // going down.
    const bool saysDown = lower && lower->find("Down") != std::string::npos;
    const bool descent = (saysDown && i < j) || (!saysDown && i > j);
    // Distance in cards from the step beside the change. At 0.25 the alpha is 0.5 and the scale
    // 1.1 going down or 0.9 going up.
    const double fraction = std::fabs(position - static_cast<double>(i));
    const double scale = 1 + kFloorChangeZoom * fraction * (descent ? 1 : -1);
    contentView_->setAlpha(1 - 2 * fraction);
    if (scrollView) scrollView->setTransform(graphics::AffineTransform::makeScale(scale, scale));
}

// The label holds the message and the spinner its own running state, so this view keeps no copy of
// either that could fall out of step.
std::optional<std::string> OVMapControlsView::loadingMessage() const { return mapLabel_->loadingMessage(); }

bool OVMapControlsView::showsLoadingIndicator() const { return spinner_->isAnimating(); }
