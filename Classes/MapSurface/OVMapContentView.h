#pragma once

#include "Classes/Annotations/OVAnnotationManager.h"
#include "Classes/Annotations/OVAnnotationManagerViewDelegate.h"
#include "Classes/Annotations/OVURLImageView.h"
#include "Classes/Annotations/OVURLImageViewDelegate.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Directions/OVRouteController.h"
#include "Classes/Directions/OVRouteControllerObserver.h"
#include "Classes/Location/OVLocationControllerObserver.h"
#include "Classes/MapSurface/OVMapContentViewDelegate.h"
#include "Classes/MapSurface/OVMapScrollView.h"
#include "Classes/MapSurface/OVMapScrollViewDelegate.h"
#include "Classes/MapSurface/OVOverlayView.h"
#include "Classes/MapSurface/OVSVGTiledMapView.h"
#include "Classes/MapSurface/OVSVGTiledMapViewDelegate.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVSessionOperation;

// When true, a long press on a marker that is not selected only selects it;
// the next long press drags it. False unless the host sets it.
extern bool OVOnlyDragSelectedAnnotation;

// Shows one floor map. Made with a map key, it loads the map record at once,
// builds the surface (the tiled SVG floor plan, else the bitmap stretched to
// the map's size, else none), puts it into a rotatable map scroll view and
// lays the overlay view and the annotation layer over it, so that all three
// share map points. Taps go to a marker first, then to an overlay, and on
// empty map only clear the selection; long presses drag draggable markers or
// go to `longPressMap`; the route controller's steps scroll and turn the
// map. The caller sets the delegate, the annotation layer, the overlay view
// and the route controller before the load reports; with the surface it
// observes the route controller and its location controller. Main thread
// only.
class OVMapContentView : public ui::View,
                         public OVURLImageViewDelegate,
                         public OVSVGTiledMapViewDelegate,
                         public OVMapScrollViewDelegate,
                         public OVRouteControllerObserver,
                         public OVLocationControllerObserver,
                         public OVAnnotationManagerViewDelegate {
public:
    using LongPressBlock = std::function<void(ui::GestureRecognizerState state, graphics::Point mapPoint)>;

    static constexpr double kOverviewDuration = 1.0;
    static constexpr double kRouteStepDuration = 1.0;
    // Metres shown around a route step.
    static constexpr double kRouteStepMargin = 15.0;
    // A route step is zoomed no further than this map zoom level unless the delegate chose the rectangle.
    static constexpr double kRouteStepZoomLevel = 21.0;
    // On a small map a route step comes at least this close (about 10
    // points a metre), its margin giving way, as long as what it keeps in
    // view stays there.
    static constexpr double kRouteStepMinimumZoomLevel = 20.5;
    // Points kept around what a route step keeps in view, for the markers
    // drawn there (the user's dot, the destination's marker).
    static constexpr double kRouteStepMarkerRoom = 28.0;
    // Seconds the map takes to follow the user's dot along a step: as long
    // as the dot takes to move.
    static constexpr double kRouteFollowDuration = 0.5;
    // Share of the visible area's shorter side within which a tap hits an overlay.
    static constexpr float kOverlayTapTolerance = 0.07f;
    // More controls than this are cleared all along the top or bottom.
    static constexpr std::size_t kMaxControlsCleared = 8;

    static std::shared_ptr<OVMapContentView> create(OVEditorKeyPtr mapKey,
                                                    const graphics::Rect& frame = graphics::Rect{});
    ~OVMapContentView() override;

    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    const OVMapPtr& map() const { return map_; }
    std::weak_ptr<OVMapContentViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVMapContentViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::weak_ptr<OVAnnotationManager> annotationManager() const { return annotationManager_; }
    void setAnnotationManager(std::weak_ptr<OVAnnotationManager> manager) { annotationManager_ = std::move(manager); }
    const std::shared_ptr<OVOverlayView>& overlayView() const { return overlayView_; }
    void setOverlayView(std::shared_ptr<OVOverlayView> view) { overlayView_ = std::move(view); }
    const OVRouteControllerPtr& routeController() const { return routeController_; }
    void setRouteController(OVRouteControllerPtr controller) { routeController_ = std::move(controller); }
    // Observes the route controller's location controller, and no other:
    // called as the surface loads, and by the owner when it gave the route
    // controller another location controller.
    void observeLocationController();
    const LongPressBlock& longPressMap() const { return longPressMap_; }
    void setLongPressMap(LongPressBlock block) { longPressMap_ = std::move(block); }

    const std::shared_ptr<OVMapScrollView>& scrollView() const { return scrollView_; }
    const OVSVGTiledMapViewPtr& mapSVGView() const { return mapSVGView_; }
    const OVURLImageViewPtr& mapImageView() const { return mapImageView_; }
    // The SVG view when there is one, else the image view; none before the map arrived.
    ui::ViewPtr surfaceView() const;
    const std::shared_ptr<OVSessionOperation>& mapLoadOperation() const { return mapLoadOperation_; }
    const OVAnnotationViewPtr& draggingAnnotationView() const { return draggingAnnotationView_; }
    graphics::Point draggingAnnotationOffset() const { return draggingAnnotationOffset_; }
    bool draggingAnnotationWasDragged() const { return draggingAnnotationWasDragged_; }

    // The frames, in this view's coordinates, of the floating controls over
    // it. The surface is fitted clear of each of them, above or below it or
    // beside it, whichever leaves the surface larger (OVMapScrollView::fitInsets).
    const std::vector<graphics::Rect>& controlsFrames() const { return controlsFrames_; }
    void setControlsFrames(std::vector<graphics::Rect> frames);
    // Room kept beyond the surface's edges, besides the controls, when it is
    // fitted: for the markers at its edges. None at first.
    const graphics::EdgeInsets& markerRoom() const { return markerRoom_; }
    void setMarkerRoom(const graphics::EdgeInsets& room);
    // Height at the bottom of this view that a view over the map (a sheet)
    // covers; 0 at first. See OVMapScrollView::coveredInsets.
    double coveredHeight() const { return coveredHeight_; }
    void setCoveredHeight(double height);
    // The size of the whole area the map is shown in at rest (the map
    // view's), of which this view may take a part; see
    // OVMapScrollView::restingAreaSize. This view's own size until set.
    const std::optional<graphics::Size>& restingAreaSize() const { return restingAreaSize_; }
    void setRestingAreaSize(std::optional<graphics::Size> size);

    // Whether the map shows the current route step as it was last framed
    // (by the kit, which then follows the user's dot, or as the delegate
    // chose): not since the user moved the map or anything else was shown
    // (the overview, another floor).
    bool showsRouteStep() const;

    // Shows the whole surface unrotated, animated; on a surface the route
    // crosses, no smaller than a route step is shown (the route's part here
    // and the user's dot kept in view first), and the surface as drawn,
    // with its markers and their names (`drawn`, and those laid out later:
    // OVMapScrollView::addDrawn), clear of the controls as far as the room
    // allows: the surface alone fits the room at that zoom where its
    // markers' names hanging beyond it do not.
    void scrollToOverview(std::vector<OVMapScrollView::Mark> drawn = {});

    // ---- The steps of loading, public for the callbacks that drive them
    void mapArrived(const OVMapPtr& map, foundation::ErrorPtr error);
    void surfaceLoaded(const foundation::ErrorPtr& error);

    // OVAnnotationManagerViewDelegate
    ui::ViewPtr viewportForAnnotationManager(OVAnnotationManager& manager) override;
    graphics::AffineTransform contentTransformForAnnotationManager(OVAnnotationManager& manager) override;
    double zoomLevelForAnnotationManager(OVAnnotationManager& manager) override;
    void annotationView(const std::shared_ptr<OVAnnotationView>& view, OVAnnotationViewDragState newState,
                        OVAnnotationViewDragState oldState) override;
    // OVSVGTiledMapViewDelegate
    graphics::Size viewportSizeForSVGTiledMapView(OVSVGTiledMapView& view) override;
    void SVGTiledMapViewDidLoad(OVSVGTiledMapView& view) override;
    void SVGTiledMapView(OVSVGTiledMapView& view, const foundation::ErrorPtr& error) override;
    // OVURLImageViewDelegate
    void URLImageViewDidLoadImage(OVURLImageView& view) override;
    void URLImageView(OVURLImageView& view, const foundation::ErrorPtr& error) override;
    // OVMapScrollViewDelegate
    void mapScrollViewDidScroll(OVMapScrollView& view) override;
    bool mapScrollViewDidFinishAnimation(OVMapScrollView& view, bool animated) override;
    void mapScrollViewWasTappedWithRecognizer(OVMapScrollView& view, ui::GestureRecognizer& recognizer) override;
    void mapScrollViewWasLongPresssedWithRecognizer(OVMapScrollView& view, ui::GestureRecognizer& recognizer) override;
    void mapScrollViewWasLongDoublePressedWithRecognizer(OVMapScrollView& view,
                                                         ui::GestureRecognizer& recognizer) override;
    // OVRouteControllerObserver
    void routeControllerRouteDidChange(OVRouteController& controller, bool animated) override;
    void routeControllerRouteStepIndexDidChange(OVRouteController& controller, bool animated) override;
    // The user walking the step shown: the map follows the dot, as far as
    // the step's framing keeps it (see stepFraming), while it still shows
    // that framing.
    void routeControllerUserStepIndexAndPercentageDidChange(OVRouteController& controller) override;
    void routeControllerDirectionsControlVisibilityDidChange(OVRouteController& controller) override;
    // OVLocationControllerObserver: the dot followed wherever it goes, off
    // the step too (back along it, where the route holds back the user's
    // step a while, or away from the route), which the route does not report.
    void locationControllerDidUpdateLocation(OVLocationController& controller, const OVLocationPtr& location) override;

private:
    OVMapContentView(OVEditorKeyPtr mapKey, const graphics::Rect& frame);
    void startLoading();
    // The legacy analytics event of a delegate message, with the map's key as the application.
    void sendEvent(const std::string& event, std::optional<double> value = std::nullopt) const;
    // Where the recognizer is, in the annotation layer's coordinates (map points).
    graphics::Point mapPointOf(const ui::GestureRecognizer& recognizer) const;
    void selectAnnotation(const OVAnnotationPtr& annotation) const;
    bool currentStepIsOnThisMap() const;
    // Where the user's dot is drawn, when it steers a framing: a fresh
    // location on this map, on a route that starts at the user's position.
    // A stale dot, or one away from a start the user chose, does not.
    std::optional<graphics::Point> steeringDot() const;
    // Where and how close the current step is shown.
    struct StepFraming {
        graphics::Rect rect;
        OVMapScrollView::CloseUp closeUp;
    };
    StepFraming stepFraming(const OVRouteStep& step, double rotation) const;
    // The step framed again about the dot where it now stands (see
    // routeControllerUserStepIndexAndPercentageDidChange).
    void followTheDot();
    void applyFitInsets();
    graphics::EdgeInsets fitInsetsClearOfControls() const;
    graphics::Rect overviewRect() const;
    std::optional<OVMapScrollView::CloseUp> routeCloseUp() const;

    OVEditorKeyPtr mapKey_;
    OVMapPtr map_;
    std::weak_ptr<OVMapContentViewDelegate> delegate_;
    std::weak_ptr<OVAnnotationManager> annotationManager_;
    std::shared_ptr<OVOverlayView> overlayView_;
    OVRouteControllerPtr routeController_;
    std::weak_ptr<OVLocationController> observedLocations_;
    LongPressBlock longPressMap_;
    std::shared_ptr<OVMapScrollView> scrollView_;
    std::vector<graphics::Rect> controlsFrames_;
    graphics::EdgeInsets markerRoom_;
    double coveredHeight_ = 0;
    std::optional<graphics::Size> restingAreaSize_;
    // The rectangle the step shown was framed with, the kit's or the host's;
    // none before a step is framed on this surface or once the route
    // changes. The kit's follows the user's dot.
    std::optional<graphics::Rect> stepRect_;
    bool followsTheDot_ = false;
    OVSVGTiledMapViewPtr mapSVGView_;
    OVURLImageViewPtr mapImageView_;
    std::shared_ptr<OVSessionOperation> mapLoadOperation_;
    OVAnnotationViewPtr draggingAnnotationView_;
    graphics::Point draggingAnnotationOffset_{0, 0};
    bool draggingAnnotationWasDragged_ = false;
};

using OVMapContentViewPtr = std::shared_ptr<OVMapContentView>;
