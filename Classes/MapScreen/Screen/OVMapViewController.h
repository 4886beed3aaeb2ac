#pragma once

#include "Classes/Directions/OVDDirectionsAssistantDelegate.h"
#include "Classes/Location/OVLocationControllerObserver.h"
#include "Classes/MapScreen/Details/OVDMapFriendDelegate.h"
#include "Classes/MapScreen/Details/OVDMapPlacemarkViewControllerDelegate.h"
#include "Classes/MapScreen/Details/OVDMapTagDelegate.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchDelegate.h"
#include "Classes/MapView/OVMapPickerDelegate.h"
#include "Classes/MapView/OVMapViewDelegate.h"
#include "Classes/MapView/OVReadyMadeMapScreen.h"
#include "Platform/Foundation/Error.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetDelegate.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MapScreenDirectionsMode;
class OVDBottomSheetAbstractController;
class OVDBottomSheetViewController;
class OVDirections;
class OVDirectionsRequest;
class OVDMapViewControllerDelegate;
class OVDSheetSearchContainerViewController;
class OVMapView;
class OVPointAnnotation;
class PendingNavigation;
namespace foundation {
class Timer;
using TimerPtr = std::shared_ptr<Timer>;
} // namespace foundation
namespace ui {
class VisualEffectView;
}
using OVDirectionsPtr = std::shared_ptr<OVDirections>;
using OVDirectionsRequestPtr = std::shared_ptr<OVDirectionsRequest>;

// The ready-made map screen a host presents, pushes or embeds. Its view is
// one map view (made on first use, with a location controller of its own);
// over it the screen shows at most one bottom sheet at a time. A tap on an
// annotation brings up that annotation's details sheet, closing the sheet on
// screen first; deselecting takes the sheet down again.
//
// Without a navigation bar above it the screen lays a light band behind the
// status bar (as high as its window's top safe area); in directions mode a
// dark band replaces it.
//
// Asked for directions (by the host, or by a details sheet's Directions
// button) the screen loads a route from the user's position and turns into
// a turn-by-turn screen: the route drawn with its step cards, the step
// number as the navigation title, the directions assistant as its sheet.
// A placemark or asset tag to show that has not loaded yet is waited for
// and then zoomed to and selected.
//
// The screen keeps the sheet, the status bar and the zooms itself; its
// directions mode (MapScreenDirectionsMode) and its pending navigation
// (PendingNavigation) are parts it owns, which hold their own state: the
// screen's operations and delegate callbacks for them hand on to them.
//
// A subclass may override any map-view callback; it calls this class's
// version to keep the screen's own handling. Main thread only.
class OVMapViewController : public ui::ViewController,
                            public OVReadyMadeMapScreen,
                            public OVLocationControllerObserver,
                            public OVDBottomSheetDelegate,
                            public OVMapPickerDelegate,
                            public OVDSheetSearchDelegate,
                            public OVDMapPlacemarkViewControllerDelegate,
                            public OVDDirectionsAssistantDelegate,
                            public OVDMapFriendDelegate,
                            public OVDMapTagDelegate,
                            public OVMapViewDelegate {
public:
    using ContentPtr = std::shared_ptr<OVDBottomSheetAbstractController>;

    // Asserts that the kit is configured; no map view yet, no sheet, the
    // navigation title "Maps".
    OVMapViewController();
    ~OVMapViewController() override;

    // A screen of class `Screen` (this one or a subclass made with
    // std::make_shared) showing `mapKey`; the map view refuses (throws) a key
    // it cannot show. `isChildViewController` only marks the map view as
    // embedded.
    template <class Screen = OVMapViewController>
    static std::shared_ptr<Screen> createWithEditorKey(const OVEditorKeyPtr& mapKey,
                                                       std::optional<bool> isChildViewController = std::nullopt) {
        auto screen = std::make_shared<Screen>();
        screen->showEditorKey(mapKey, isChildViewController);
        return screen;
    }

    // ---- What the host sets
    // Made on first read, with a location controller the screen observes.
    const std::shared_ptr<OVMapView>& mapView();
    // Also makes the screen the view's delegate.
    void setMapView(std::shared_ptr<OVMapView> mapView);
    OVEditorKeyPtr mapKey() const;
    // Kept for the host; the screen does not consult it (a placemark's
    // sheet asks the controller that hosts it, see OVDMapViewControllerDelegate).
    const std::shared_ptr<OVDMapViewControllerDelegate>& sheetDelegate() const { return sheetDelegate_; }
    void setSheetDelegate(std::shared_ptr<OVDMapViewControllerDelegate> delegate) {
        sheetDelegate_ = std::move(delegate);
    }
    // Routed to once the screen has appeared; a presented screen with one
    // sets itself up as a directions screen as it appears.
    const OVPlacemarkPtr& pendingDestination() const;
    void setPendingDestination(OVPlacemarkPtr placemark);
    // When set, a route that cannot be found (error code 6001) raises no alert.
    bool silenceNoRouteFoundAlerts() const { return silenceNoRouteFoundAlerts_; }
    void setSilenceNoRouteFoundAlerts(bool silence) { silenceNoRouteFoundAlerts_ = silence; }
    // Whether placemarks go into the system search index; starts as the
    // configuration says.
    bool shouldIndexAnnotations() const { return shouldIndexAnnotations_; }
    void setShouldIndexAnnotations(bool index) { shouldIndexAnnotations_ = index; }
    // Whether a search sheet stays up when no other sheet is; read when the
    // view loads.
    bool displaysSearchSheet() const { return displaysSearchSheet_; }
    void setDisplaysSearchSheet(bool displays) { displaysSearchSheet_ = displays; }

    // ---- State
    const std::shared_ptr<OVDirectionsRequest>& pendingDirectionsRequest() const;
    void setPendingDirectionsRequest(std::shared_ptr<OVDirectionsRequest> request);
    const foundation::ErrorPtr& loadingError() const { return loadingError_; }
    // The sheet on screen; it stays referenced while it closes, until its
    // removal notice comes.
    std::shared_ptr<OVDBottomSheetViewController> bottomSheetViewController() const {
        return bottomSheetViewController_.lock();
    }
    bool directionsModeOn() const;
    // When set, ending a route also dismisses the screen.
    bool isModal() const;
    void setIsModal(bool modal);
    // The centre of the zoom the screen runs; none when it runs none.
    const std::shared_ptr<OVPointAnnotation>& zoomTarget() const { return zoomTarget_; }
    void setZoomTarget(std::shared_ptr<OVPointAnnotation> target) { zoomTarget_ = std::move(target); }

    // ---- Status bar
    // The bands, made on first read when their condition holds: the light
    // one when nothing covers the status bar (no navigation bar shown, not
    // presented), the dark one when there is no navigation bar shown.
    const std::shared_ptr<ui::VisualEffectView>& statusBarBackgroundView();
    const ui::ViewPtr& statusBarDirectionsBackgroundView();
    bool shouldBlurStatusBar() const;
    // Shows the band of the mode the screen is in.
    void updateStatusBarBackground();
    bool prefersStatusBarHidden() const override { return false; }
    ui::StatusBarStyle preferredStatusBarStyle() const override;

    // ---- Keyboard focus
    // While a route is being asked for (see MapScreenDirectionsMode) the
    // screen is its window's first responder: it takes no typing, and keys
    // typed before the start-place search comes go nowhere.
    bool canBecomeFirstResponder() const override;

    // Alerts "Loading Error" with the error's description when the screen
    // is on screen, else keeps the error until it has appeared. None, or a
    // route not found while such alerts are silenced, does nothing.
    void handleLoadingError(const foundation::ErrorPtr& error);

    // ---- Sheets
    // Puts `content` up in a new sheet, closing the sheet on screen first.
    // When that sheet already shows the details of the selected annotation
    // and `content` would show them again, the sheet stays and `content` is
    // dropped.
    void addSheetWithDetailController(const ContentPtr& content, bool expandable, bool canBeFloatingSheet);
    // Puts the map picker up at once in place of the sheet on screen.
    void addMapPickerSheetWithKey(const OVEditorKeyPtr& mapKey);
    // A new search sheet of the application of the map on screen, listing
    // `annotations` with a Done button when there are any; none (a fault,
    // reported) when the map has no application.
    std::shared_ptr<OVDSheetSearchContainerViewController>
    makeNewSheetSearch(const std::vector<OVDSearchResultDisplayablePtr>& annotations);
    // Makes the screen the sheet's delegate, tells it the floor on screen and
    // its placemarks, and lists `annotations` when there are any.
    void prepareSheetSearch(OVDSheetSearchContainerViewController& sheet,
                            const std::vector<OVDSearchResultDisplayablePtr>& annotations);
    // A search sheet listing those of `annotations` that are search results;
    // nothing when none is.
    void showAnnotationsInBottomSheet(const std::vector<OVAnnotationPtr>& annotations);
    // The details sheet of a selected annotation, unless it leads to another map.
    void showBottomSheetForAnnotationView(const OVAnnotationViewPtr& view);
    // The host's sheet for the view when it gives one, else the kit's.
    ContentPtr bottomSheetForMapView(OVMapView& mapView, const OVAnnotationViewPtr& view,
                                     const ui::ViewControllerPtr& hostController);

    // ---- Moving the map
    // The zoom level at which one annotation is shown.
    static constexpr double AnnotationZoomLevel = 21;
    // Shows the annotation's point at AnnotationZoomLevel, animated; the
    // zoom target stands at the point until the move ends.
    void zoomToAnnotation(const OVAnnotationPtr& annotation);
    // Shows the placemarks of the floor on screen among `annotations`
    // (other annotations do not count), centred on the middle of their
    // points, at the deepest level that spans them (one level further out
    // with a search sheet), without animation. None or no such placemark:
    // nothing (an empty list is logged).
    void zoomToAnnotations(const std::vector<OVAnnotationPtr>& annotations);
    // Shows the whole floor, animated.
    void zoomOutAndCenterMap();

    // ---- System search
    // Adds the placemarks of `mapView`'s floor, named after the floor and its
    // building, to the system search index, when the screen indexes; before
    // the floor's map has loaded they wait for it.
    void indexPlacemarks(const std::vector<OVPlacemarkPtr>& placemarks, OVMapView& mapView);
    // ---- Directions (the screen's directions mode)
    // The calculation running or last run; replacing it cancels it.
    const OVDirectionsPtr& directions() const;
    void setDirections(OVDirectionsPtr directions);
    const OVDirectionsRequestPtr& directionsRequest() const;
    void setDirectionsRequest(OVDirectionsRequestPtr request);
    bool savedLeftItemsSupplementBackButton() const;
    // The title the navigation item gets back when directions end.
    const std::optional<std::string>& previousTitle() const;

    // Each replaces the request and loads it: from the user's position (or
    // from `start`) to the placemark, the friend or the tag. An end that
    // names no application cannot be routed: the route-not-found alert
    // says so and nothing loads. A friend who does not share a location is
    // not routed to either: the loading-error alert says the friend does not
    // share (error 2002), and the sheet that asked stops loading.
    void startDirectionsToPlacemark(OVPlacemarkPtr placemark) {
        startDirectionsToPlacemark(std::move(placemark), nullptr);
    }
    void startDirectionsToPlacemark(OVPlacemarkPtr destination, OVPlacemarkPtr start);
    void startDirectionsToFriend(const OVFriendPtr& person);
    void startDirectionsToTag(const OVTagPtr& tag);
    // Directions to the selected placemark, friend or tag.
    void directionsButtonTapped();
    // Loads `directionsRequest`; a reload keeps the start of the route it
    // replaces, and a failed reload keeps that route on screen.
    void loadDirectionsRequest() { loadDirectionsRequest(false); }
    void loadDirectionsRequest(bool reload);
    void directionsRequestFailedWithReload(bool reload);
    // The route-not-found error (6001).
    foundation::ErrorPtr errorForNoRouteFound() const;
    // Directions mode shows the dark status-bar band and the directions
    // assistant; leaving it brings the map picker button back and takes
    // the sheet down.
    void setDirectionsModeOn(bool on);
    // The navigation title "<n> of <steps>" for the 1-based step `n`.
    void updateTitleWithStepIndex(long n);
    // Leaves directions mode and restores the navigation title.
    void setNavbarDefaults();
    void clearDirections();
    // A presented screen goes away; any other leaves directions mode.
    void dismissAndCleanUp();
    // The bar button and the assistant's actions.
    void doneTapped();
    void endTapped();
    void overviewTapped();
    void resumeTapped();
    void cancelTapped();
    // Puts the directions assistant up in place of the sheet on screen.
    void addDirectionsSheet();

    // ---- Pending navigation: a placemark or tag to show once it has loaded
    const OVPlacemarkPtr& placemarkToView() const;
    void setPlacemarkToView(OVPlacemarkPtr placemark);
    const OVPlacemarkPtr& placemarkToSelect() const;
    void setPlacemarkToSelect(OVPlacemarkPtr placemark);
    // The key identifier of a placemark to select and zoom to.
    const std::optional<std::string>& placemarkIDToView() const;
    void setPlacemarkIDToView(std::optional<std::string> identifier);
    const OVTagPtr& tagToView() const;
    void setTagToView(OVTagPtr tag);
    const OVTagPtr& tagToSelect() const;
    void setTagToSelect(OVTagPtr tag);
    // The MAC address of a tag to select and zoom to.
    const std::optional<std::string>& tagIDToView() const;
    void setTagIDToView(std::optional<std::string> mac);
    const foundation::TimerPtr& tagTimeoutTimer() const;

    // The first load of placemarks after a request uses it up: the
    // placemark asked for is shown (even when hidden), zoomed to (once the
    // map is there) and selected; without it the selection is cleared.
    void checkForSelectedPlacemarksAndNavigateIn(const std::vector<OVPlacemarkPtr>& placemarks, OVMapView& mapView);
    // The tag asked for, once reported on a loaded map, is zoomed to, added
    // and selected; other tags change nothing.
    void checkForSelectedTagsAndNavigateIn(const std::vector<OVTagPtr>& tags, OVMapView& mapView);
    // 30 s for the tag to be reported; then an alert, the request staying.
    void startTagTimeoutTimer();
    void stopTagTimeoutTimer();
    void tagTimeoutTimerTicked(foundation::Timer& timer);
    static constexpr double TagTimeout = 30.0;

    // ---- Controller life cycle
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillTransitionToSize(graphics::Size size,
                                  const std::shared_ptr<ui::TransitionCoordinator>& coordinator) override;

    // ---- OVDBottomSheetDelegate
    // The controls come down to the bottom and the tab bar shows again.
    void sheetWillDismiss() override;
    // The strip of map controls fades under a sheet raised to its full
    // height, which reaches over it; the map keeps a selection clear of
    // the sheet.
    void sheetHeightDidChangeToCompletion(double completion) override;
    // Forgets the sheet when it is the one on screen and ends the selection
    // it belonged to. With no other sheet up, the screen's own comes back:
    // the directions assistant while a route shows, else a fresh search
    // sheet when the screen keeps one.
    void bottomSheetDidRemoveChild(const std::shared_ptr<OVDBottomSheetViewController>& sheet,
                                   const std::shared_ptr<OVDBottomSheetAbstractController>& child) override;

    // ---- OVDSheetSearchDelegate
    // One result: handleSingularSearchResultSelected. None: the highlights
    // go. Several: the sheet moves down and the supported ones are
    // highlighted. False only for a single result the screen cannot show.
    bool sheetSearchDidSelectResults(OVDSheetSearchContainerViewController& sheet,
                                     const std::vector<OVDSearchResultDisplayablePtr>& results,
                                     OVDSheetSearchResultType type) override;
    // Moves the sheet out of the way, then shows the result on the map.
    // False for a kind of result the screen cannot show.
    bool handleSingularSearchResultSelected(const OVDSearchResultDisplayablePtr& result, OVDSheetSearchResultType type,
                                            OVDSheetSearchContainerViewController& sheet);
    // Placemarks, nearby results and asset tags.
    static bool searchResultIsSupportedBySDK(const OVDSearchResultDisplayablePtr& result);
    // ---- Directions buttons of the details sheets and the assistant
    void placemarkControllerDidTapGetDirectionsForPlacemark(OVDMapPlacemarkViewController& controller,
                                                            const OVPlacemarkPtr& placemark) override;
    void directionsStartedForFriend(const OVFriendPtr& person) override;
    void directionsStartedForTag(const OVTagPtr& tag) override;
    // Overview, end route and resume; any other action does nothing.
    void didRequestDirectionsAction(OVDDirectionsAction action) override;

    // ---- OVMapPickerDelegate
    // Another floor closes the picker and shows that floor; the shown one
    // changes nothing.
    bool mapPickerDidPickMap(OVDBottomSheetAbstractController& picker, const OVMapPtr& map) override;

    // ---- OVLocationControllerObserver
    // Hands the location on to a sheet content that takes it.
    void locationControllerDidUpdateLocation(OVLocationController& controller, const OVLocationPtr& location) override;

    // ---- OVMapViewDelegate
    // The screen handles its pickers itself: reaching this is a fault, logged.
    void mapPickerDidPickMap(const OVMapPtr& map) override;
    void mapViewDidFailLoadingMap(OVMapView& mapView, const foundation::ErrorPtr& error) override;
    // A pending placemark or tag: the map label says it is loading, and it
    // is zoomed to when it is known already.
    void mapViewDidFinishLoadingMap(OVMapView& mapView) override;
    // Navigates to a pending placemark, tells an open search sheet the
    // floor's placemarks and indexes them.
    void mapViewDidLoadPlacemarks(OVMapView& mapView,
                                  const std::optional<std::vector<OVPlacemarkPtr>>& placemarks) override;
    void mapViewDidLoadTags(OVMapView& mapView, const std::vector<OVTagPtr>& tags) override;
    void mapViewDidUpdateTag(OVMapView& mapView, const OVTagPtr& tag) override;
    // A route on screen is loaded again for the new preference.
    void mapViewDidChangeUseAccessiblePaths(OVMapView& mapView) override;
    // The step title follows the step shown.
    void mapViewRouteDidChange(OVMapView& mapView, const OVRoutePtr& route) override;
    void mapViewWillScrollToStepAtIndex(OVMapView& mapView, std::size_t index) override;
    // During a route, the assistant offers Resume once the map leaves the step.
    void mapViewVisibleMapRectDidChange(OVMapView& mapView, bool animated) override;
    void mapViewDidSelectAnnotationView(OVMapView& mapView, const OVAnnotationViewPtr& view) override;
    void mapViewDidSelectAnnotationViews(OVMapView& mapView, const std::vector<OVAnnotationViewPtr>& views) override;
    void mapViewDidDeselectAnnotationView(OVMapView& mapView, const OVAnnotationViewPtr& view) override;
    void mapViewDidDeselectAnnotationViews(OVMapView& mapView, const std::vector<OVAnnotationViewPtr>& views) override;
    // Lists the highlighted search results in a sheet when the screen keeps
    // no search sheet; brings the whole floor into view when some
    // highlighted annotation is out of it.
    void mapViewDidHighlightAnnotations(OVMapView& mapView, const std::vector<OVAnnotationPtr>& annotations) override;
    // Indexes the annotations that offer a search item, when the screen indexes.
    void mapViewDidAddAnnotationViews(OVMapView& mapView, const std::vector<OVAnnotationViewPtr>& views) override;
    bool mapViewDidRequestMapPickerForMapKey(OVMapView& mapView, const OVEditorKeyPtr& mapKey) override;
    // No detail line under a floor in the picker.
    std::optional<std::string> mapPickerDetailStringForMap(const OVMapPtr& map) override;
    using OVMapPickerDelegate::mapPickerDetailStringForMap;

private:
    // Shows `mapKey` on the map view (made here); see createWithEditorKey.
    void showEditorKey(const OVEditorKeyPtr& mapKey, std::optional<bool> isChildViewController);
    double bottomContentInsetFor(const OVDBottomSheetAbstractController& content,
                                 const OVDBottomSheetViewController* sheet) const;
    void putUpSheet(const ContentPtr& content, bool expandable, bool canBeFloatingSheet);
    void updateSheetCover();
    // Whether the sheet on screen already shows what `content` would: the
    // details of the selected annotation.
    bool sheetAlreadyShows(const ContentPtr& content) const;
    void setTabBarVisible(bool visible, bool animated);
    bool showsNavigationBar() const;
    // The status bar's frame for a view `width` wide.
    graphics::Rect statusBarFrame(double width) const;
    // Gives the bands made so far the status bar's frame.
    void fitStatusBarBands(double width);
    // Shows `rect`; the zoom target stands at `target` until the move ends.
    void zoomToRect(const graphics::Rect& rect, graphics::Point target, bool animated,
                    std::function<void()> completion);
    // Clears the highlights when they are exactly what `search` listed.
    void clearHighlightsListedBy(const OVDSheetSearchContainerViewController& search);
    // Puts a fresh search sheet up when the screen keeps one and nothing
    // else is up (`childAllows`: the sheet that went was no plain search
    // sheet). Outside directions mode.
    void returnToSearchSheet(bool childAllows);
    // Shows one chosen result on the map, once the sheet has moved.
    void handOffSearchResult(const OVDSearchResultDisplayablePtr& result, OVDSheetSearchResultType type);
    // Zooms out when some highlighted annotation is out of view.
    void zoomOutUnlessHighlightsAreVisible(OVMapView& mapView);
    // Indexes the placemarks of the floor just loaded that waited for it.
    void indexPlacemarksAwaitingTheirMap(OVMapView& mapView);

    std::shared_ptr<OVMapView> mapView_;
    std::shared_ptr<OVDMapViewControllerDelegate> sheetDelegate_;
    bool silenceNoRouteFoundAlerts_ = false;
    bool shouldIndexAnnotations_ = true;
    std::vector<OVPlacemarkPtr> placemarksAwaitingTheirMap_;
    bool displaysSearchSheet_ = false;
    foundation::ErrorPtr loadingError_;
    std::weak_ptr<OVDBottomSheetViewController> bottomSheetViewController_;
    std::shared_ptr<ui::VisualEffectView> statusBarBackgroundView_;
    ui::ViewPtr statusBarDirectionsBackgroundView_;
    std::shared_ptr<OVPointAnnotation> zoomTarget_;
    std::unique_ptr<MapScreenDirectionsMode> directionsMode_;
    std::unique_ptr<PendingNavigation> pendingNavigation_;
};
