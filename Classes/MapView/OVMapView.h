#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Directions/OVRouteControllerObserver.h"
#include "Classes/Location/OVLocationControllerObserver.h"
#include "Classes/MapSurface/OVMapContentViewDelegate.h"
#include "Classes/MapSurface/OVMapScrollView.h"
#include "Classes/MapSurface/OVOverlayViewDelegate.h"
#include "Classes/MapView/OVAnnotationControllerDelegate.h"
#include "Classes/MapView/OVMapControlsViewDelegate.h"
#include "Classes/MapView/OVMapPickerDelegate.h"
#include "Classes/MapView/OVMapViewDebugItem.h"
// Hosts implement the delegate protocol together with the view.
#include "Classes/MapView/OVMapViewDelegate.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/UI/Views/View.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVAnnotation;
class OVAnnotationController;
class OVAnnotationManager;
class OVAnnotationView;
class OVDBottomSheetViewController;
class OVDTagSubscription;
class OVFriend;
class OVLocationController;
class OVMap;
class OVMapContentView;
class OVMapControlsView;
class OVOverlayController;
class OVOverlayView;
class OVPathOverlay;
class OVPathRenderer;
class OVPlacemark;
class OVRoute;
class OVRouteController;
class OVTag;
class OVUserLocation;
namespace ui {
enum class GestureRecognizerState;
class Responder;
class ViewController;
using ViewControllerPtr = std::shared_ptr<ViewController>;
} // namespace ui
using OVAnnotationControllerPtr = std::shared_ptr<OVAnnotationController>;
using OVFriendPtr = std::shared_ptr<OVFriend>;
using OVLocationControllerPtr = std::shared_ptr<OVLocationController>;
using OVMapControlsViewPtr = std::shared_ptr<OVMapControlsView>;
using OVPathRendererPtr = std::shared_ptr<OVPathRenderer>;
using OVRouteControllerPtr = std::shared_ptr<OVRouteController>;
using OVRoutePtr = std::shared_ptr<OVRoute>;

// The public map view: one floor map of one location at a time, with its
// placemarks, asset tags, the user's position, routes and the floating
// controls. It makes its collaborators once (location, route, overlay and
// annotation controllers, the controls view) and a fresh surface (content
// view, overlay view, annotation layer) for every map key, and forwards most
// of its properties to the collaborator that holds them. Selection,
// highlights, host overlays and the viewport live in the surface and start
// afresh with every map.
//
// The sheets it shows itself (the map picker, and the detail sheet of a
// selection when the host supplies a view controller) come from the
// installed OVMapViewSheetPresenter, the debug menu from the installed
// OVMapViewDebugMenuPresenter; it listens to the sheets it opens.
//
// Make it with create() after the kit is configured; main thread only.
class OVMapView : public ui::View,
                  public OVMapContentViewDelegate,
                  public OVOverlayViewDelegate,
                  public OVAnnotationControllerDelegate,
                  public OVMapControlsViewDelegate,
                  public OVLocationControllerObserver,
                  public OVRouteControllerObserver,
                  public OVDBottomSheetDelegate,
                  public OVMapPickerDelegate {
public:
    // The same types as the annotation controller's tag predicate, the tag
    // manager's subscriptions and the content view's long-press block.
    using TagPredicate = std::function<bool(const OVTag& tag)>;
    using TagSubscriptions = std::vector<std::shared_ptr<OVDTagSubscription>>;
    using LongPressBlock = std::function<void(ui::GestureRecognizerState state, graphics::Point mapPoint)>;

    static constexpr double ViewportAnimationDuration = 1.0;
    // The closest the location button zooms in.
    static constexpr double ShowLocationZoomLevel = 21.0;
    // Room kept around a floor plan shown whole, for the markers at its
    // edges: half a long label at the sides, a line of label below, half a
    // pin above.
    static constexpr graphics::EdgeInsets MarkerRoom{20, 48, 28, 48};

    // Runs the shared set-up. Throws foundation::Exception, before anything
    // is set up, when the kit is not configured or its resource bundle is
    // missing; the reason says what to put where.
    static std::shared_ptr<OVMapView> create(const graphics::Rect& frame = graphics::Rect{});
    ~OVMapView() override;

    // ---- The map
    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    // Shows another map of the current location on a fresh surface. Throws
    // InvalidArgumentException for a key without parent or of another
    // location (nothing changes then); the same key again does nothing.
    void setMapKey(const std::shared_ptr<const OVEditorKey>& mapKey);
    // The content view's map; none before the first key and while it loads.
    OVMapPtr map() const;
    // Whether the current map is on screen to be moved: its floor plan has
    // loaded, which the delegate hears as mapViewDidFinishLoadingMap. The
    // map record (map()) comes earlier.
    bool isMapLoaded() const;

    std::weak_ptr<OVMapViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVMapViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- Flags of the map view itself
    bool isEmbedded() const { return embedded_; }
    void setEmbedded(bool embedded) { embedded_ = embedded; }
    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool shows);
    bool showsLocationAlerts() const { return showsLocationAlerts_; }
    void setShowsLocationAlerts(bool shows) { showsLocationAlerts_ = shows; }
    bool shouldClusterHighlightedAnnotations() const { return shouldClusterHighlightedAnnotations_; }
    void setShouldClusterHighlightedAnnotations(bool cluster) { shouldClusterHighlightedAnnotations_ = cluster; }
    bool showsWatermark() const { return localShowsWatermark_; }
    void setShowsWatermark(bool shows);
    bool disableDebugMenu() const { return disableDebugMenu_; }
    void setDisableDebugMenu(bool disable) { disableDebugMenu_ = disable; }
    bool allowMapChangeOnTagMapKeyMismatch() const { return allowMapChangeOnTagMapKeyMismatch_; }
    void setAllowMapChangeOnTagMapKeyMismatch(bool allow) { allowMapChangeOnTagMapKeyMismatch_ = allow; }
    std::int64_t previousProviderType() const { return previousProviderType_; }
    void setPreviousProviderType(std::int64_t type) { previousProviderType_ = type; }

    // ---- Forwarded to the collaborators
    std::vector<OVPlacemarkPtr> placemarks() const;
    const std::shared_ptr<OVUserLocation>& userLocation() const;
    const TagPredicate& tagPredicate() const;
    void setTagPredicate(TagPredicate predicate);
    std::optional<TagSubscriptions> tagSubscriptions() const;
    // An empty list warns and clears; several subscriptions must all be label
    // subscriptions, else the list is refused with an ERROR line.
    void setTagSubscriptions(const TagSubscriptions& subscriptions);
    void setLoading(bool loading);
    std::optional<std::string> loadingMessage() const;
    void setLoadingMessage(std::optional<std::string> message);
    bool showsPlacemarks() const;
    void setShowsPlacemarks(bool shows);
    bool showsTags() const;
    void setShowsTags(bool shows);
    bool showsMapPicker() const;
    void setShowsMapPicker(bool shows);
    bool showsDirectionsControl() const;
    void setShowsDirectionsControl(bool shows);
    bool showsMapLabel() const;
    void setShowsMapLabel(bool shows);
    bool showsOverviewButton() const;
    void setShowsOverviewButton(bool shows);
    bool showsLocationButton() const;
    void setShowsLocationButton(bool shows);
    bool showsAccessibilityButton() const;
    void setShowsAccessibilityButton(bool shows);
    bool showsBannerMessage() const;
    void setShowsBannerMessage(bool shows);
    bool showsBeaconSignals() const;
    void setShowsBeaconSignals(bool shows);
    std::optional<std::uint32_t> beaconSignalMajorMinor() const;
    void setBeaconSignalMajorMinor(std::optional<std::uint32_t> number);
    // The content view's long-press block; a new map's surface starts without one.
    LongPressBlock longPressMap() const;
    void setLongPressMap(LongPressBlock block);

    // ---- Debug menu entries and friends
    const std::vector<OVMapViewDebugItemPtr>& debugItems() const { return debugItems_; }
    void addDebugItem(const OVMapViewDebugItemPtr& item) { addDebugItems({item}); }
    void addDebugItems(const std::vector<OVMapViewDebugItemPtr>& items);
    void resetDebugItems() { debugItems_.clear(); }
    // Handed on to the delegate; nothing else is done with them.
    void setFriends(const std::vector<OVFriendPtr>& friends);

    // The last sheet the map view opened itself (none until the first, or
    // when no sheet was shown for the last selection); kept after it closes.
    const std::shared_ptr<OVDBottomSheetViewController>& bottomSheetController() const {
        return bottomSheetController_;
    }

    // ---- Location
    const OVLocationControllerPtr& locationController() const { return locationController_; }
    void setLocationController(const OVLocationControllerPtr& controller);
    // Location updates run exactly while the view is in a window and shows
    // the user's location.
    void reloadUserLocation();
    // The "No Location" alert with the error's description (and a Settings
    // button when the error says the settings can mend it); nothing while
    // location alerts are off.
    void showNoLocationAlertWithError(const foundation::ErrorPtr& error);

    // ---- Annotations
    void addAnnotation(const OVAnnotationPtr& annotation);
    void addAnnotations(const std::vector<OVAnnotationPtr>& annotations);
    void removeAnnotation(const OVAnnotationPtr& annotation);
    void removeAnnotations(const std::vector<OVAnnotationPtr>& annotations);
    // Only what the host added.
    std::vector<OVAnnotationPtr> annotations() const;
    OVAnnotationPtr selectedAnnotation() const;
    std::vector<OVAnnotationPtr> selectedAnnotations() const;
    std::vector<OVAnnotationPtr> highlightedAnnotations() const;
    std::vector<OVAnnotationPtr> visibleAnnotations() const;
    OVAnnotationViewPtr viewForAnnotation(const OVAnnotationPtr& annotation) const;
    OVAnnotationViewPtr dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier);
    OVAnnotationViewPtr defaultViewForAnnotation(const OVAnnotationPtr& annotation);
    void selectAnnotation(const OVAnnotationPtr& annotation, bool animated);
    // Highlights them (always animated).
    void selectAnnotations(const std::vector<OVAnnotationPtr>& annotations, bool animated);
    void deselectAnnotationAnimated(bool animated);
    // Deselects the selected one and takes these out of the highlighted set.
    void deselectAnnotations(const std::vector<OVAnnotationPtr>& annotations, bool animated);
    void highlightAnnotations(const std::vector<OVAnnotationPtr>& annotations, bool animated);

    // ---- Overlays of the host
    std::vector<OVPathOverlayPtr> overlays() const;
    void addOverlay(const OVPathOverlayPtr& overlay);
    void addOverlays(const std::vector<OVPathOverlayPtr>& overlays);
    void insertOverlay(const OVPathOverlayPtr& overlay, std::int64_t index);
    void removeOverlay(const OVPathOverlayPtr& overlay);
    void removeOverlays(const std::vector<OVPathOverlayPtr>& overlays);
    OVPathRendererPtr rendererForOverlay(const OVPathOverlayPtr& overlay) const;

    // ---- Heading and route
    bool showsUserHeading() const;
    void setShowsUserHeading(bool shows);
    OVRoutePtr route() const;
    void setRoute(const OVRoutePtr& route) { setRoute(route, false); }
    void setRoute(const OVRoutePtr& route, bool animated);
    std::size_t routeStepIndex() const;
    void setRouteStepIndex(std::size_t index) { setRouteStepIndex(index, false); }
    void setRouteStepIndex(std::size_t index, bool animated);
    void setDirectionsControlVisible(bool visible);
    void scrollToOverview();
    // Whether the map shows the current route step as it was framed: not
    // since the user moved the map or anything else was shown.
    bool showsRouteStep() const;
    bool useAccessiblePaths() const;
    void setUseAccessiblePaths(bool use);
    bool showsRoutePath() const;
    void setShowsRoutePath(bool shows);

    // ---- Coordinates and viewport
    graphics::Point convertMapPointToView(graphics::Point point, const ui::View* view) const;
    graphics::Point convertPointToMapPoint(graphics::Point point, const ui::View* view) const;
    // The square around `center` a zoom level shows; none without a map.
    std::optional<graphics::Rect> rectWithCenter(graphics::Point center, double zoomLevel) const;
    graphics::Rect visibleMapRect() const;
    void setVisibleMapRect(const graphics::Rect& rect) { setVisibleMapRect(rect, false, {}); }
    // Every viewport setter calls its completion once: when the move ends,
    // or at once when there is no surface to move.
    void setVisibleMapRect(const graphics::Rect& rect, bool animated, std::function<void()> completion);
    double rotationAngle() const;
    double zoomScale() const;
    void setRotationAngle(double angle, bool animated, std::function<void()> completion);
    void setVisibleMapRect(const graphics::Rect& rect, double angle, bool animated, std::function<void()> completion);

    // ---- Collaborators, for the kit's own screens
    const OVRouteControllerPtr& routeController() const { return routeController_; }
    const std::shared_ptr<OVOverlayController>& overlayController() const { return overlayController_; }
    const OVAnnotationControllerPtr& annotationController() const { return annotationController_; }
    const OVMapControlsViewPtr& controlsView() const { return controlsView_; }
    const std::shared_ptr<OVOverlayView>& overlayView() const { return overlayView_; }
    const std::shared_ptr<OVAnnotationManager>& annotationManager() const { return annotationManager_; }
    const std::shared_ptr<OVMapContentView>& contentView() const { return contentView_; }

    void didMoveToWindow() override;

    // OVMapContentViewDelegate
    void mapContentViewDidLoadMap(OVMapContentView& view, const OVMapPtr& map,
                                  const foundation::ErrorPtr& error) override;
    void mapContentViewDidLoadSurface(OVMapContentView& view, const foundation::ErrorPtr& error) override;
    OVAnnotationViewPtr mapContentViewWillSelectAnnotationView(OVMapContentView& view,
                                                               const OVAnnotationViewPtr& annotationView) override;
    OVPathOverlayPtr mapContentViewWillTapOverlay(OVMapContentView& view, const OVPathOverlayPtr& overlay) override;
    void mapContentViewDidTapOverlay(OVMapContentView& view, const OVPathOverlayPtr& overlay) override;
    void mapContentViewAnnotationViewDidChangeDragState(OVMapContentView& view,
                                                        const OVAnnotationViewPtr& annotationView,
                                                        OVAnnotationViewDragState newState,
                                                        OVAnnotationViewDragState oldState) override;
    std::optional<graphics::Rect> mapContentViewWillScrollToRect(OVMapContentView& view, const graphics::Rect& rect,
                                                                 const OVRouteStepPtr& step) override;
    void mapContentViewVisibleMapRectDidChange(OVMapContentView& view, bool animated) override;
    // Opens the debug menu, unless disableDebugMenu.
    void mapContentViewWasLongDoublePressed(OVMapContentView& view) override;
    // OVOverlayViewDelegate
    std::shared_ptr<OVPathRenderer>
    overlayViewRendererForOverlay(OVOverlayView& view, const std::shared_ptr<OVPathOverlay>& overlay) override;
    void overlayViewDidAddOverlayRenderers(OVOverlayView& view,
                                           const std::vector<std::shared_ptr<OVPathRenderer>>& renderers) override;
    // OVAnnotationControllerDelegate
    OVAnnotationViewPtr annotationControllerViewForAnnotation(OVAnnotationController& controller,
                                                              const OVAnnotationPtr& annotation) override;
    void annotationControllerDidAddAnnotationViews(OVAnnotationController& controller,
                                                   const std::vector<OVAnnotationViewPtr>& views) override;
    void annotationControllerDidSelectAnnotationView(OVAnnotationController& controller,
                                                     const OVAnnotationViewPtr& view) override;
    void annotationControllerDidSelectAnnotationViews(OVAnnotationController& controller,
                                                      const std::vector<OVAnnotationViewPtr>& views) override;
    void annotationControllerDidDeselectAnnotationView(OVAnnotationController& controller,
                                                       const OVAnnotationViewPtr& view) override;
    void annotationControllerDidDeselectAnnotationViews(OVAnnotationController& controller,
                                                        const std::vector<OVAnnotationViewPtr>& views) override;
    void annotationControllerDidLoadPlacemarks(OVAnnotationController& controller,
                                               const std::optional<std::vector<OVPlacemarkPtr>>& placemarks,
                                               const foundation::ErrorPtr& error) override;
    void annotationControllerDidLoadTags(OVAnnotationController& controller,
                                         const std::vector<OVTagPtr>& tags) override;
    void annotationControllerDidUpdateTag(OVAnnotationController& controller, const OVTagPtr& tag) override;
    void annotationControllerDidHighlightAnnotations(OVAnnotationController& controller,
                                                     const std::vector<OVAnnotationPtr>& annotations) override;
    void annotationControllerDidUnhighlightAnnotations(OVAnnotationController& controller,
                                                       const std::vector<OVAnnotationPtr>& annotations) override;
    bool annotationControllerShouldClusterHighlightedAnnotations(OVAnnotationController& controller) override;
    // Tells the controls where the markers they give way to stand.
    void annotationControllerDidLayOutAnnotationViews(OVAnnotationController& controller) override;
    // OVMapControlsViewDelegate
    void mapControlsViewDidSelectMapKey(OVMapControlsView& view, const OVEditorKeyPtr& mapKey) override;
    void mapControlsViewShowLocation(OVMapControlsView& view, const OVLocationPtr& location) override;
    void mapControlsViewShowLocationError(OVMapControlsView& view, const foundation::ErrorPtr& error) override;
    bool mapControlsViewWantsMapPickerForMapKey(OVMapControlsView& view, const OVEditorKeyPtr& mapKey) override;
    // OVLocationControllerObserver
    void locationControllerDidUpdateLocation(OVLocationController& controller, const OVLocationPtr& location) override;
    void locationControllerDidFailWithError(OVLocationController& controller,
                                            const foundation::ErrorPtr& error) override;
    // OVRouteControllerObserver
    void routeControllerRouteDidChange(OVRouteController& controller, bool animated) override;
    void routeControllerRouteStepIndexDidChange(OVRouteController& controller, bool animated) override;
    void routeControllerDirectionsControlVisibilityDidChange(OVRouteController& controller) override;
    void routeControllerUseAccessiblePathsDidChange(OVRouteController& controller) override;
    void routeControllerUserDisorientedFromRoute(OVRouteController& controller) override;
    void routeControllerUserReorientedToRoute(OVRouteController& controller) override;
    // OVDBottomSheetDelegate, for the sheets the map view opened
    void sheetWillDismiss() override;
    void sheetDidDismiss() override;
    // OVMapPickerDelegate, for the picker the map view opened
    bool mapPickerDidPickMap(OVDBottomSheetAbstractController& picker, const OVMapPtr& map) override;
    std::optional<std::string> mapPickerDetailStringForMap(OVDBottomSheetAbstractController& picker,
                                                           const OVMapPtr& map) override;

private:
    explicit OVMapView(const graphics::Rect& frame);
    void sharedInit();
    // Logs a call of a public operation at DEBUG ("<address>;<arguments>").
    void logCall(const std::string& arguments) const;
    std::shared_ptr<OVMapViewDelegate> liveDelegate() const { return delegate_.lock(); }
    void scrollTo(const graphics::Rect& rect, double angle, bool animated, std::function<void()> completion);
    // Switches to a map of the current location and answers true; a missing
    // or empty key, or one of another location, is let pass with a log line.
    bool switchToMapOfThisLocation(const OVEditorKeyPtr& mapKey, const char* reason);
    void trackSelection(const OVAnnotationPtr& annotation);
    // The map keeps the marker (none: nothing) in view, whole, as the room
    // around it changes: a sheet coming over it, a resize.
    void keepInView(const OVAnnotationViewPtr& view);
    void commonAnnotationDeselect();
    // The detail sheet of a selection: in the host's view controller, or left
    // to the ready-made map screen.
    void showDetailSheetForAnnotationView(const OVAnnotationViewPtr& view);
    // The host's view controller for the map picker; throws when there is none.
    ui::ViewControllerPtr viewControllerForMapPicker();
    // The first responder above the map view that is not a view.
    std::shared_ptr<ui::Responder> hostingResponder() const;
    // The route's current step moved to another map: follow it there.
    void followRouteStepMap();
    // The floor's markers as they are drawn now, for the overview to keep
    // clear of the controls.
    std::vector<OVMapScrollView::Mark> floorMarks() const;

    OVEditorKeyPtr mapKey_;
    std::weak_ptr<OVMapViewDelegate> delegate_;
    bool embedded_ = false;
    bool showsUserLocation_ = true;
    bool showsLocationAlerts_ = true;
    bool shouldClusterHighlightedAnnotations_ = true;
    bool localShowsWatermark_ = true;
    bool disableDebugMenu_ = true;
    bool allowMapChangeOnTagMapKeyMismatch_ = false;
    std::int64_t previousProviderType_ = 0;
    std::vector<OVMapViewDebugItemPtr> debugItems_;
    std::shared_ptr<OVDBottomSheetViewController> bottomSheetController_;

    OVLocationControllerPtr locationController_;
    OVRouteControllerPtr routeController_;
    std::shared_ptr<OVOverlayController> overlayController_;
    OVAnnotationControllerPtr annotationController_;
    OVMapControlsViewPtr controlsView_;
    std::shared_ptr<OVOverlayView> overlayView_;
    std::shared_ptr<OVAnnotationManager> annotationManager_;
    std::shared_ptr<OVMapContentView> contentView_;
};

using OVMapViewPtr = std::shared_ptr<OVMapView>;
