#pragma once

#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Model/OVPointAnnotation.h"
#include "Classes/Directions/OVDirectionsRequest.h"
#include "Classes/Location/OVLocationControllerObserver.h"
#include "Classes/MapScreen/OVDMapViewControllerDelegate.h"
#include "Classes/MapScreen/OVDSheetSearchContainerViewController.h"
#include "Classes/MapScreen/OVDSheetSearchDelegate.h"
#include "Classes/MapView/OVMapPickerDelegate.h"
#include "Classes/MapView/OVMapView.h"
#include "Classes/MapView/OVMapViewDelegate.h"
#include "Classes/MapView/OVReadyMadeMapScreen.h"
#include "Platform/Foundation/Error.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Views/VisualEffectView.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetDelegate.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
// A subclass may override any map-view callback; it calls this class's
// version to keep the screen's own handling. Main thread only.
class OVMapViewController : public ui::ViewController,
                            public OVReadyMadeMapScreen,
                            public OVLocationControllerObserver,
                            public OVDBottomSheetDelegate,
                            public OVMapPickerDelegate,
                            public OVDSheetSearchDelegate,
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
        screen->mapView()->setMapKey(mapKey);
        if (isChildViewController) {
            screen->mapView()->setEmbedded(*isChildViewController);
            screen->setDisplaysSearchSheet(false);
        }
        return screen;
    }

    // ---- What the host sets
    // Made on first read, with a location controller the screen observes.
    const std::shared_ptr<OVMapView>& mapView();
    // Also makes the screen the view's delegate.
    void setMapView(std::shared_ptr<OVMapView> mapView);
    OVEditorKeyPtr mapKey() const { return mapView_ ? mapView_->mapKey() : nullptr; }
    // Kept for the host; the screen does not consult it (a placemark's
    // sheet asks the controller that hosts it, see OVDMapViewControllerDelegate).
    const std::shared_ptr<OVDMapViewControllerDelegate>& sheetDelegate() const { return sheetDelegate_; }
    void setSheetDelegate(std::shared_ptr<OVDMapViewControllerDelegate> delegate) {
        sheetDelegate_ = std::move(delegate);
    }
    const OVPlacemarkPtr& pendingDestination() const { return pendingDestination_; }
    void setPendingDestination(OVPlacemarkPtr placemark) { pendingDestination_ = std::move(placemark); }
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
    const std::shared_ptr<OVDirectionsRequest>& pendingDirectionsRequest() const { return pendingDirectionsRequest_; }
    void setPendingDirectionsRequest(std::shared_ptr<OVDirectionsRequest> request) {
        pendingDirectionsRequest_ = std::move(request);
    }
    const foundation::ErrorPtr& loadingError() const { return loadingError_; }
    // The sheet on screen; it stays referenced while it closes, until its
    // removal notice comes.
    std::shared_ptr<OVDBottomSheetViewController> bottomSheetViewController() const {
        return bottomSheetViewController_.lock();
    }
    bool directionsModeOn() const { return directionsModeOn_; }
    bool isModal() const { return isModal_; }
    void setIsModal(bool modal) { isModal_ = modal; }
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
    // building, to the system search index, when the screen indexes.
    void indexPlacemarks(const std::vector<OVPlacemarkPtr>& placemarks, OVMapView& mapView);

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
    // Forgets the sheet when it is the one on screen and ends the selection
    // it belonged to.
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
    void mapViewDidSelectAnnotationView(OVMapView& mapView, const OVAnnotationViewPtr& view) override;
    void mapViewDidSelectAnnotationViews(OVMapView& mapView, const std::vector<OVAnnotationViewPtr>& views) override;
    void mapViewDidDeselectAnnotationView(OVMapView& mapView, const OVAnnotationViewPtr& view) override;
    void mapViewDidDeselectAnnotationViews(OVMapView& mapView, const std::vector<OVAnnotationViewPtr>& views) override;
    // Lists the highlighted search results in a sheet when the screen keeps
    // no search sheet; brings the whole floor into view when some
    // highlighted annotation is out of it.
    void mapViewDidHighlightAnnotations(OVMapView& mapView, const std::vector<OVAnnotationPtr>& annotations) override;
    // Tells an open search sheet the floor's placemarks and indexes them.
    void mapViewDidLoadPlacemarks(OVMapView& mapView,
                                  const std::optional<std::vector<OVPlacemarkPtr>>& placemarks) override;
    // Indexes the annotations that offer a search item, when the screen indexes.
    void mapViewDidAddAnnotationViews(OVMapView& mapView, const std::vector<OVAnnotationViewPtr>& views) override;
    bool mapViewDidRequestMapPickerForMapKey(OVMapView& mapView, const OVEditorKeyPtr& mapKey) override;
    // No detail line under a floor in the picker.
    std::optional<std::string> mapPickerDetailStringForMap(const OVMapPtr& map) override;
    using OVMapPickerDelegate::mapPickerDetailStringForMap;

private:
    void putUpSheet(const ContentPtr& content, bool expandable, bool canBeFloatingSheet);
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
    // else is up (`childAllows`: the sheet that went was no plain search sheet).
    void returnToSearchSheet(bool childAllows);
    // Shows one chosen result on the map, once the sheet has moved.
    void handOffSearchResult(const OVDSearchResultDisplayablePtr& result, OVDSheetSearchResultType type);
    // Zooms out when some highlighted annotation is out of view.
    void zoomOutUnlessHighlightsAreVisible(OVMapView& mapView);

    std::shared_ptr<OVMapView> mapView_;
    std::shared_ptr<OVDMapViewControllerDelegate> sheetDelegate_;
    OVPlacemarkPtr pendingDestination_;
    bool silenceNoRouteFoundAlerts_ = false;
    bool shouldIndexAnnotations_ = true;
    bool displaysSearchSheet_ = false;
    std::shared_ptr<OVDirectionsRequest> pendingDirectionsRequest_;
    foundation::ErrorPtr loadingError_;
    std::weak_ptr<OVDBottomSheetViewController> bottomSheetViewController_;
    std::shared_ptr<ui::VisualEffectView> statusBarBackgroundView_;
    ui::ViewPtr statusBarDirectionsBackgroundView_;
    bool directionsModeOn_ = false;
    bool isModal_ = false;
    std::shared_ptr<OVPointAnnotation> zoomTarget_;
};
