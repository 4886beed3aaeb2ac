#pragma once

#include "Classes/Directions/OVDirectionsControlDelegate.h"
#include "Classes/Directions/OVRouteControllerObserver.h"
#include "Classes/Location/OVLocationControllerObserver.h"
#include "Classes/MapView/OVMapControlsViewDelegate.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "Platform/UI/Views/View.h"
#include "controls/Controls/OVDVerticalSegmentedControl/OVDVerticalSegmentedControl.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVAdvisoryNotice;
class OVDirectionsControl;
class OVLocationController;
class OVMap;
class OVMapButton;
class OVMapContentView;
class OVMapLabel;
class OVRouteController;
namespace ui {
class ActivityIndicatorView;
class ImageView;
} // namespace ui
using OVDirectionsControlPtr = std::shared_ptr<OVDirectionsControl>;
using OVLocationControllerPtr = std::shared_ptr<OVLocationController>;
using OVMapButtonPtr = std::shared_ptr<OVMapButton>;
using OVMapLabelPtr = std::shared_ptr<OVMapLabel>;
using OVMapPtr = std::shared_ptr<OVMap>;
using OVRouteControllerPtr = std::shared_ptr<OVRouteController>;

// The floating controls of the map view, laid over the map content view,
// which it keeps beneath them in its content guide: the strip with the
// map-levels and current-location segments, the overview and
// accessible-routes buttons, the map label, the watermark, the advisory
// notice, a central spinner, and the route's step cards with the grey band
// above them. The content guide gives way at the top to the step cards and
// at the bottom to the host's sheet (bottomContentInset).
//
// It reports what the user asks for to its delegate and never switches maps
// or shows locations itself. A tap on the location segment delivers a fresh
// location at once, or waits up to LocationWait seconds for one (spinner on
// the segment) and reports an error when none came. While the user scrolls
// the step cards across a change of floor, the map fades out and zooms (in
// when the step leads "Down", out otherwise) so that the next floor seems to
// come up or drop in.
//
// Hidden controls stay in place with alpha 0. Two controls over the map's
// middle give way to what the user needs to see: the watermark fades out
// while the advisory notice shows (its room then goes to the map), while
// the route shown runs beneath it and while a pin of a tag or of the host's
// own annotations lies beneath it; the map label while the selected marker
// or a live one (the user's dot, a tag, a friend) lies beneath it. Each
// comes back when nothing holds it away. Giving way to the route or to a
// marker keeps the control's room, so that nothing framed moves for it.
// In a right-to-left language the leading and trailing constraints mirror
// the layout. Make it with create(); main thread only.
class OVMapControlsView : public ui::View,
                          public OVRouteControllerObserver,
                          public OVDirectionsControlDelegate,
                          public OVLocationControllerObserver {
public:
    static constexpr double Margin = 20;
    static constexpr double AdvisoryNoticeHeight = 60;
    static constexpr double AnimationDuration = 0.3;
    static constexpr double LocationWait = 5.0;

    static std::shared_ptr<OVMapControlsView> create(const graphics::Rect& frame = graphics::Rect{});
    ~OVMapControlsView() override;

    std::weak_ptr<OVMapControlsViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVMapControlsViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- Collaborators
    // Observed; the view moves its registration along with a new one.
    const OVRouteControllerPtr& routeController() const { return routeController_; }
    void setRouteController(const OVRouteControllerPtr& controller);
    const OVLocationControllerPtr& locationController() const { return locationController_; }
    void setLocationController(const OVLocationControllerPtr& controller);
    // The map surface, inserted beneath every control and pinned to the
    // content guide; a new one takes the old one's place.
    const std::shared_ptr<OVMapContentView>& contentView() const { return contentView_; }
    void setContentView(const std::shared_ptr<OVMapContentView>& contentView);
    // The loaded map: the label's caption and whether an overview exists.
    const OVMapPtr& map() const { return map_; }
    void setMap(const OVMapPtr& map);

    // The map label's loading message.
    std::optional<std::string> loadingMessage() const;
    void setLoadingMessage(std::optional<std::string> message);
    // Height at the bottom kept free for a sheet; animated while in a window.
    double bottomContentInset() const { return bottomContentInset_; }
    void setBottomContentInset(double inset);
    // Height at the bottom that a sheet covers over the map (one the map
    // runs under); 0 at first. The map keeps what it keeps in view (a
    // selection) clear of it.
    double sheetCoverHeight() const { return sheetCoverHeight_; }
    void setSheetCoverHeight(double height);

    // ---- What shows
    bool showsWatermark() const { return showsWatermark_; }
    void setShowsWatermark(bool shows);
    bool showsMapPicker() const { return showsMapPicker_; }
    void setShowsMapPicker(bool shows);
    bool showsMapLabel() const { return showsMapLabel_; }
    void setShowsMapLabel(bool shows);
    bool showsOverviewButton() const { return showsOverviewButton_; }
    void setShowsOverviewButton(bool shows);
    bool showsLocationButton() const { return showsLocationButton_; }
    void setShowsLocationButton(bool shows);
    bool showsAccessibilityButton() const { return showsAccessibilityButton_; }
    void setShowsAccessibilityButton(bool shows);
    // Whether the owner shows the user's location: with showsLocationButton
    // it decides the location segment.
    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool shows);
    // Take effect at the next layout of the cards or the next notice.
    bool showsDirectionsControl() const { return showsDirectionsControl_; }
    void setShowsDirectionsControl(bool shows) { showsDirectionsControl_ = shows; }
    bool showsBannerMessage() const { return showsBannerMessage_; }
    void setShowsBannerMessage(bool shows) { showsBannerMessage_ = shows; }
    // The central spinner.
    bool showsLoadingIndicator() const;
    void setShowsLoadingIndicator(bool shows);

    // ---- Advisory notice
    // The band under the top of the content guide; ignored unless
    // showsBannerMessage. The watermark gives way while it shows. The
    // notice's own cross hides it too, once it has faded out.
    void showAdvisoryNotice(const std::string& text);
    void hideAdvisoryNotice();

    // ---- What the controls give way to
    // The frames, in this view, of the selected marker and the live ones
    // shown, which the map label gives way to, and of the pins of tags and
    // of the host's own annotations shown, which the watermark gives way to
    // (the map view tells after every layout of its markers); the route
    // shown, which the watermark gives way to too, is read from the route
    // controller at the same time.
    void setMarkersKeptInSight(std::vector<graphics::Rect> markers, std::vector<graphics::Rect> pins);

    // ---- Layout and contents
    // Parks or shows the step cards and moves the content guide's edges.
    void updateLayoutConstraints();
    // Which buttons, label and watermark show, then the strip.
    void reloadButtons();
    // Rebuilds the strip when its segments changed (or it was never made).
    void updateMapControls();
    void reloadMapPicker() { updateMapControls(); }
    // A sheet at its full height comes up over the strip: the strip fades
    // out rather than show cut by the sheet's edge, and back as it lowers.
    void setStripCoveredBySheet(bool covered);
    bool isStripCoveredBySheet() const { return stripCoveredBySheet_; }
    // Map levels (when showsMapPicker), then current location (when both
    // showsUserLocation and showsLocationButton); empty when neither.
    std::vector<OVDVerticalSegment> buildMapControlSegments();
    // Compact width: the overview button at the top left and the watermark
    // at the top centre; otherwise the overview button at the bottom right
    // and the watermark above the map label.
    void updateTraitAffectedConstraints();
    // The step cards show: allowed, holding a measured route, and not hidden
    // by the route controller.
    bool upperDirectionControlsVisible() const;

    // ---- Actions
    void overviewButtonAction();
    void accessibleButtonAction();
    void mapLayersButtonAction();
    void locationButtonAction();
    // Waiting for a location after a tap on the location segment.
    bool isWaitingForLocation() const { return locationButtonTimer_ != nullptr; }

    // ---- Parts
    const std::shared_ptr<ui::ImageView>& watermark() const { return watermark_; }
    const ui::ViewPtr& directionsSpacer() const { return directionsSpacer_; }
    // nullptr until the strip first had segments.
    const std::shared_ptr<OVDVerticalSegmentedControl>& mapSegmentedControls() const { return mapSegmentedControls_; }
    const OVMapLabelPtr& mapLabel() const { return mapLabel_; }
    const std::shared_ptr<OVAdvisoryNotice>& advisoryNotice() const { return advisoryNotice_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const { return spinner_; }
    const OVMapButtonPtr& overviewButton() const { return overviewButton_; }
    const OVMapButtonPtr& accessibleButton() const { return accessibleButton_; }
    const OVDirectionsControlPtr& directionsControl() const { return directionsControl_; }
    const ui::LayoutGuidePtr& contentGuide() const { return contentGuide_; }

    // ---- View
    // Tells the content view where the watermark, the strip, the map label,
    // the buttons and the advisory notice are, so that the map is fitted
    // clear of them.
    void layoutSubviews() override;
    void didMoveToWindow() override;
    void safeAreaInsetsDidChange() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

    // ---- Route controller
    void routeControllerRouteDidChange(OVRouteController& controller, bool animated) override;
    void routeControllerRouteStepIndexDidChange(OVRouteController& controller, bool animated) override;
    void routeControllerUserStepIndexAndPercentageDidChange(OVRouteController& controller) override;
    void routeControllerDirectionsControlVisibilityDidChange(OVRouteController& controller) override;
    void routeControllerUseAccessiblePathsDidChange(OVRouteController& controller) override;

    // ---- Step cards
    void directionsControlRouteStepIndexDidChange(OVDirectionsControl& control) override;
    void directionsControlBannerHeightDidChange(OVDirectionsControl& control) override;
    // The floor-change transition.
    void directionsControlDidScroll(OVDirectionsControl& control, bool userInitiated) override;

    // ---- Location controller
    void locationControllerDidUpdateLocation(OVLocationController& controller, const OVLocationPtr& location) override;

private:
    explicit OVMapControlsView(const graphics::Rect& frame);
    void buildView();
    void addSubviews();
    void activateFixedLayout();
    void animateLayout(std::function<void()> completion = {});
    long locationSegmentIndex();
    void locationButtonTimerDidFire(foundation::Timer& timer);
    void stopWaitingForLocation();
    void applyFloorChangeTransition(double position);
    bool hasRoute() const;
    // Whether the route's steps on the map shown run through `frame`.
    bool routeRunsThrough(const graphics::Rect& frame) const;
    // Fades the watermark and the map label out or in as what lies beneath
    // them asks.
    void updateGivingWay();
    void updateWatermarkAlpha();
    void updateMapLabelAlpha();
    // Whether the map keeps clear of `control`, shown or giving way.
    bool keepsRoomFor(const ui::ViewPtr& control) const;
    bool noticeShown() const;
    // Whether the label has a floor to name and may show, wherever it gives way.
    bool mapLabelShown() const;
    ui::ViewAnimation::Completion reportControlsWhenSettled();

    std::weak_ptr<OVMapControlsViewDelegate> delegate_;
    std::shared_ptr<OVMapContentView> contentView_;
    OVRouteControllerPtr routeController_;
    OVLocationControllerPtr locationController_;
    OVMapPtr map_;
    double bottomContentInset_ = 0;
    double sheetCoverHeight_ = 0;
    // The map label is hidden for the map picker and its room still kept.
    bool labelRoomKeptForPicker_ = false;
    bool showsWatermark_ = false;
    bool showsMapPicker_ = false;
    bool showsDirectionsControl_ = false;
    bool showsMapLabel_ = false;
    bool showsOverviewButton_ = false;
    bool showsLocationButton_ = false;
    bool showsAccessibilityButton_ = false;
    bool showsBannerMessage_ = false;
    bool showsUserLocation_ = false;
    std::vector<graphics::Rect> markersKeptInSight_;
    std::vector<graphics::Rect> pinsShown_;
    bool watermarkGivesWay_ = false;
    bool mapLabelGivesWay_ = false;

    std::shared_ptr<ui::ImageView> watermark_;
    ui::ViewPtr directionsSpacer_;
    std::shared_ptr<OVDVerticalSegmentedControl> mapSegmentedControls_;
    bool mapSegmentsHaveChanged_ = false;
    bool stripCoveredBySheet_ = false;
    OVMapLabelPtr mapLabel_;
    std::shared_ptr<OVAdvisoryNotice> advisoryNotice_;
    std::shared_ptr<ui::ActivityIndicatorView> spinner_;
    OVMapButtonPtr overviewButton_;
    OVMapButtonPtr accessibleButton_;
    OVDirectionsControlPtr directionsControl_;
    bool routeChangeAnimation_ = false;
    bool directionsControlHasValidRoute_ = false;
    foundation::TimerPtr locationButtonTimer_;

    ui::LayoutConstraintPtr directionsControlPositionConstraint_;
    ui::LayoutConstraintPtr directionsControlHeightConstraint_;
    ui::LayoutConstraintPtr advisoryNoticeHeightConstraint_;
    ui::LayoutGuidePtr contentGuide_;
    ui::LayoutConstraintPtr contentGuideTopConstraint_;
    ui::LayoutConstraintPtr contentGuideBottomConstraint_;
    ui::LayoutConstraintPtr mapLabelTrailingConstraint_;
    std::vector<ui::LayoutConstraintPtr> traitAffectedConstraints_;
};

using OVMapControlsViewPtr = std::shared_ptr<OVMapControlsView>;
