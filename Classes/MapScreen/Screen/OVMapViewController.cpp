/*
 * Runs a screen whose view is the map view itself, with at most one current sheet over it: search,
 * annotation details, map picker or directions. Selections, highlights and search choices come in
 * as delegate calls and end in a new sheet, a highlight, a floor change or a zoom. Sheets other
 * than the picker go through addSheetWithDetailController, which waits for the old sheet to close,
 * and bottomSheetDidRemoveChild then decides what follows a removed one. Those two share
 * bottomSheetViewController_, so it must name the new sheet before the old one's removal notices
 * arrive. Directions state lives in directionsMode_, to which the directions methods at the end
 * forward. Work is on the main thread, and callbacks that outlast a call hold the screen weakly.
 */
#include "Classes/MapScreen/Screen/OVMapViewController.h"

#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsController.h"
#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsMessage.h"
#include "Classes/Annotations/AnnotationManagerConvenience.h"
#include "Classes/Annotations/OVAnnotationManager.h"
#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/Core/Model/OVPointAnnotation.h"
#include "Classes/Directions/OVDDirectionsAssistantViewController.h"
#include "Classes/Live/OVDTagIdentifierSubscription.h"
#include "Classes/Live/OVTag.h"
#include "Classes/Location/OVLocationController.h"
#include "Classes/MapScreen/Base/OVDCurrentLocationable.h"
#include "Classes/MapScreen/Details/OVDAnnotationDetailsController.h"
#include "Classes/MapScreen/Screen/MapScreenDirectionsMode.h"
#include "Classes/MapScreen/Screen/OVBottomSheetManager.h"
#include "Classes/MapScreen/Screen/PendingNavigation.h"
#include "Classes/MapScreen/Search/OVSearchResultKind.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchContainerViewController.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultsTableViewController.h"
#include "Classes/MapView/OVMapControlsView.h"
#include "Classes/MapView/OVMapView.h"
#include "Platform/Foundation/ClassName.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/SearchIndex/SearchableIndex.h"
#include "Platform/SearchIndex/SearchableItem.h"
#include "Platform/UI/Controllers/BarButtonItem.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Controllers/TabBarController.h"
#include "Platform/UI/Controllers/TransitionCoordinator.h"
#include "Platform/UI/Views/RectEdge.h"
#include "Platform/UI/Views/VisualEffectView.h"
#include "Platform/UI/Views/Window.h"
#include "controls/Categories/AlertControllerPresentAlert.h"
#include "controls/Categories/TabBarControllerHideShow.h"
#include "controls/Helpers/OVDTheme.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

namespace {

// The code of a route that could not be found.
constexpr long kRouteNotFoundCode = 6001;

// Sheet states.
constexpr long kSheetHidden = 0;
// The docked height for a list whose entries are highlighted on the map: low enough to leave the
// map in view.
constexpr long kSheetPeek = 2;
// Takes the place of the peek height for a floating sheet when several results are highlighted.
constexpr long kSheetMiddle = 3;
// Used when an amenity search has nothing on the current floor: the sheet opens fully and the map
// is left as it is.
constexpr long kSheetMaximum = 4;

// Accepts a null result, so that the warnings about unsupported results can be written without a
// check of their own.
std::string descriptionOf(const OVDSearchResultDisplayablePtr& result) {
    return result ? result->resultDescription() : std::string("(none)");
}

// Whether two annotations are one: the same object, or equal objects.
bool sameAnnotation(const OVAnnotationPtr& a, const OVAnnotationPtr& b) { return a && b && a->isSameAnnotation(*b); }

// Adds `items` to the system search index; a failure is logged with `failure`.
void indexSearchItems(const std::vector<std::shared_ptr<searchindex::SearchableItem>>& items, const char* failure) {
    // The handler keeps only the pointer `failure` and may run after this function has returned,
    // so the text must outlive the call; the callers pass string literals.
    searchindex::SearchableIndex::defaultSearchableIndex()->indexSearchableItems(
        items, [failure](const foundation::ErrorPtr& error) {
            if (!error) return;
            OVLogError("%s", failure);
            OVLogDebug("%@", error->description());
        });
}

// A null `content` gives nullptr too, since dynamic_cast passes null through; callers can hand
// over the content of a sheet that may have none.
const OVDAnnotationDetailsController* detailsOf(const OVDBottomSheetAbstractController* content) {
    return dynamic_cast<const OVDAnnotationDetailsController*>(content);
}

// nullptr stands both for content that is no details sheet and for a details sheet without an
// annotation. sameAnnotation answers false for null, so neither case ever counts as a match.
OVAnnotationPtr detailedAnnotationOf(const OVDBottomSheetAbstractController* content) {
    const auto* details = detailsOf(content);
    return details ? details->detailedAnnotation() : nullptr;
}

} // namespace

// The order matters: the configuration is asserted before it is read, and directionsMode_ exists
// before setNavbarDefaults, which forwards to it.
OVMapViewController::OVMapViewController() {
    Orvane::assertConfigured();
    setEdgesForExtendedLayout(ui::RectEdgeNone);
    const auto config = Orvane::sharedConfig();
    // Indexing is on unless a configuration exists and turns it off; a missing configuration
    // leaves it on.
    shouldIndexAnnotations_ = !(config && config->disableCoreSpotlightIndexing());
    directionsMode_ = std::make_unique<MapScreenDirectionsMode>(*this);
    pendingNavigation_ = std::make_unique<PendingNavigation>(*this);
    setNavbarDefaults();
}

// Defined here, where the included headers make MapScreenDirectionsMode and PendingNavigation
// complete types, as a unique_ptr needs to delete what it owns.
OVMapViewController::~OVMapViewController() = default;

// Giving `isChildViewController` at all, even as false, turns the search sheet off; only nullopt
// leaves that setting and the embedding alone. Call it before the view loads if the sheet is not
// to appear, as viewDidLoad reads the setting once.
void OVMapViewController::showEditorKey(const OVEditorKeyPtr& mapKey, std::optional<bool> isChildViewController) {
    mapView()->setMapKey(mapKey);
    if (isChildViewController) {
        mapView()->setEmbedded(*isChildViewController);
        setDisplaysSearchSheet(false);
    }
}

// MARK: - The map view

const std::shared_ptr<OVMapView>& OVMapViewController::mapView() {
    // Builds the map view on first use, together with a location controller that reports to this
    // screen. A map view given through setMapView is returned as it is, without a location
    // controller from here.
    foundation::assertMainThread();
    if (mapView_) return mapView_;
    // Goes first because it fills mapView_, which the location controller is attached to below.
    setMapView(OVMapView::create());
    const auto locationController = OVLocationController::create();
    locationController->addObserver(sharedSelf<OVMapViewController>());
    mapView_->setLocationController(locationController);
    return mapView_;
}

// The map view gets a weak pointer back to the screen: the screen owns the map view, and a strong
// one would keep both alive for good. After a null `mapView` the next call of mapView() builds a
// new one.
void OVMapViewController::setMapView(std::shared_ptr<OVMapView> mapView) {
    foundation::assertMainThread();
    mapView_ = std::move(mapView);
    if (mapView_) mapView_->setDelegate(std::weak_ptr<OVMapViewDelegate>(sharedSelf<OVMapViewController>()));
}

// Unlike mapView(), this creates nothing: before there is a map view the answer is nullptr.
OVEditorKeyPtr OVMapViewController::mapKey() const { return mapView_ ? mapView_->mapKey() : nullptr; }

// MARK: - Life cycle

void OVMapViewController::loadView() { setView(mapView()); }

// Puts up the first search sheet, provided the screen shows one and its map key has a parent. The
// search is made for that parent, the app key, so a map key without one cannot have a search
// sheet.
void OVMapViewController::viewDidLoad() {
    Orvane::assertConfigured();
    ui::ViewController::viewDidLoad();
    if (!displaysSearchSheet_) return;
    const auto mapKey = mapView()->mapKey();
    if (!mapKey || !mapKey->parent()) {
        OVLogError("appKey should always be valid here, else sheet search won't get added");
        return;
    }
    addSheetWithDetailController(makeNewSheetSearch({}), true, true);
}

// viewWillDisappear brings the tab bar back for the next screen, so on return it has to be hidden
// again if the content of the sheet still up does not go behind it.
void OVMapViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    directionsMode_->screenWillAppear();
    const auto sheet = bottomSheetViewController();
    if (sheet && sheet->subViewController() && !sheet->subViewController()->shouldShowBehindTabBar())
        setTabBarVisible(false, false);
}

void OVMapViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // The stored error is cleared before it is handled, so it is shown once. If there is still no
    // window, handleLoadingError stores it again for the next appearance.
    if (loadingError_) handleLoadingError(std::exchange(loadingError_, nullptr));
    directionsMode_->screenDidAppear();
    // Done here because the band's height comes from the window's safe area, and a view that has
    // appeared is in a window.
    updateStatusBarBackground();
}

// The screen can take the focus only while a route is awaited.
bool OVMapViewController::canBecomeFirstResponder() const { return directionsMode_->isAwaitingRoute(); }

void OVMapViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // A screen going away holds no focus, whatever it waits for; one that
    // goes under what it presents (the start-place search) holds it until
    // that takes it.
    if (isFirstResponder() && !presentedViewController()) resignFirstResponder();
    mapView()->deselectAnnotationAnimated(false);
    // The navigation bar belongs to the whole navigation stack; left hidden, it would be missing
    // from the next screen as well. The same goes for the tab bar below.
    if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    setTabBarVisible(true, false);
    // The counterpart of the timer that handOffSearchResult starts for a tag: it does not run on
    // for a screen that is gone.
    stopTagTimeoutTimer();
}

void OVMapViewController::viewWillTransitionToSize(graphics::Size size,
                                                   const std::shared_ptr<ui::TransitionCoordinator>& coordinator) {
    ui::ViewController::viewWillTransitionToSize(size, coordinator);
    updateStatusBarBackground();
    // Once the view has its new size: the blurred band has followed its
    // width already, and is not to be widened by the change a second time.
    const std::weak_ptr<OVMapViewController> weak = sharedSelf<OVMapViewController>();
    // The width is copied into the block, which may run after this call has returned, and the weak
    // pointer makes it do nothing once the screen is gone.
    const auto fitBands = [weak, width = size.width](const ui::TransitionCoordinator&) {
        if (const auto self = weak.lock()) self->fitStatusBarBands(width);
    };
    // Without a coordinator, or when it does not take the block, the bands are fitted at once, so
    // they get the new width in either case.
    if (!coordinator || !coordinator->animateAlongsideTransition(fitBands, nullptr)) fitStatusBarBands(size.width);
}

// Reads the two members and not their accessors, which would create a missing band. Only sizes are
// compared: a band that already has the right width and height is not touched.
void OVMapViewController::fitStatusBarBands(double width) {
    const graphics::Rect band = statusBarFrame(width);
    for (const ui::ViewPtr& view : {ui::ViewPtr(statusBarBackgroundView_), statusBarDirectionsBackgroundView_})
        if (view && view->frame().size != band.size) view->setFrame(band);
}

void OVMapViewController::setTabBarVisible(bool visible, bool animated) {
    // The leading `::` picks the free function for tab bars; without it the name would be looked
    // up in this class first and find this method, which takes no tab bar.
    if (const auto tabBar = tabBarController()) ::setTabBarVisible(*tabBar, visible, animated);
}

// Answers false both for a hidden bar and for a screen outside any navigation controller.
bool OVMapViewController::showsNavigationBar() const {
    const auto navigation = navigationController();
    return navigation && !navigation->isNavigationBarHidden();
}

// MARK: - Status bar

// The stand-in has no status bar: the band is as high as the window's top
// safe area, which the host sets where a status bar covers the screen.
graphics::Rect OVMapViewController::statusBarFrame(double width) const {
    // Asks for the view only if it is loaded, so that measuring the band never loads it. Without a
    // window the height is 0.
    const auto& view = viewIfLoaded();
    const auto window = view ? view->window() : nullptr;
    return {0, 0, width, window ? window->safeAreaInsets().top : 0};
}

bool OVMapViewController::shouldBlurStatusBar() const { return !presentingViewController() && !showsNavigationBar(); }

// Creates the blurred band when first needed and may answer a null pointer: on a presented screen,
// or under a navigation bar, none is made. A band once made is kept even if those conditions
// change; it is only hidden.
const std::shared_ptr<ui::VisualEffectView>& OVMapViewController::statusBarBackgroundView() {
    if (statusBarBackgroundView_ || !shouldBlurStatusBar()) return statusBarBackgroundView_;
    const graphics::Rect screen = graphics::Screen::main()->bounds();
    statusBarBackgroundView_ = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::Light);
    statusBarBackgroundView_->setAutoresizingMask(ui::FlexibleWidth);
    statusBarBackgroundView_->setFrame({screen.origin, {screen.width(), statusBarFrame(screen.width()).height()}});
    view()->addSubview(statusBarBackgroundView_);
    return statusBarBackgroundView_;
}

// Takes its size from the blurred band, or is empty if there is none, which is why
// updateStatusBarBackground asks for the blurred band first.
const ui::ViewPtr& OVMapViewController::statusBarDirectionsBackgroundView() {
    if (statusBarDirectionsBackgroundView_ || showsNavigationBar()) return statusBarDirectionsBackgroundView_;
    statusBarDirectionsBackgroundView_ =
        std::make_shared<ui::View>(statusBarBackgroundView_ ? statusBarBackgroundView_->bounds() : graphics::Rect{});
    statusBarDirectionsBackgroundView_->setBackgroundColor(OVDTheme::directionsGray());
    statusBarDirectionsBackgroundView_->setHidden(true);
    view()->addSubview(statusBarDirectionsBackgroundView_);
    return statusBarDirectionsBackgroundView_;
}

// The two bands exclude each other: the grey one shows in directions mode, the blurred one outside
// it. Either may be null, hence the checks.
void OVMapViewController::updateStatusBarBackground() {
    if (const auto& band = statusBarBackgroundView()) band->setHidden(directionsModeOn());
    if (const auto& band = statusBarDirectionsBackgroundView()) band->setHidden(!directionsModeOn());
}

ui::StatusBarStyle OVMapViewController::preferredStatusBarStyle() const {
    return directionsModeOn() ? ui::StatusBarStyle::LightContent : ui::StatusBarStyle::Default;
}

// MARK: - Loading errors

void OVMapViewController::handleLoadingError(const foundation::ErrorPtr& error) {
    // Shows the error as an alert, or keeps it until viewDidAppear while the screen is not in a
    // window. Silencing applies to one code only: with silenceNoRouteFoundAlerts_ set, 6001 is
    // dropped and an error with code 6002 still shows.
    foundation::assertMainThread();
    if (!error || (error->code() == kRouteNotFoundCode && silenceNoRouteFoundAlerts_)) return;
    const auto& view = viewIfLoaded();
    if (!view || !view->window()) {
        // One error is kept, so a later one replaces an earlier one that was never shown.
        loadingError_ = error;
        return;
    }
    ov_presentOKAlertWithTitle(ErrorHelpers::localizedString("Loading Error"),
                               error->stringForKey(foundation::LocalizedDescriptionKey).value_or(""));
}

// MARK: - Sheets

void OVMapViewController::addSheetWithDetailController(const ContentPtr& content, bool expandable,
                                                       bool canBeFloatingSheet) {
    // The way in for content meant to replace the current sheet. Null content, which
    // makeNewSheetSearch returns without an app key, leaves the current sheet in place.
    foundation::assertMainThread();
    if (!content) {
        OVLogWarn("No sheet content to put up");
        return;
    }
    // Selecting the annotation whose details are already up must not close and reopen the same
    // sheet.
    if (sheetAlreadyShows(content)) return;
    const auto sheet = bottomSheetViewController();
    // A sheet already taken out (its notices on the way) is not closed again.
    if (!sheet || !sheet->parentViewController()) {
        putUpSheet(content, expandable, canBeFloatingSheet);
        return;
    }
    // The new sheet comes up when the old one has gone down; the old one's
    // removal notices come after that.
    const std::weak_ptr<OVMapViewController> weak = sharedSelf<OVMapViewController>();
    // The block owns `content`, which keeps it alive while the old sheet goes down, but holds the
    // screen weakly, so a closing sheet does not prolong its life.
    sheet->closeAndRemoveAnimated(true, true, [weak, content, expandable, canBeFloatingSheet](bool) {
        if (const auto self = weak.lock()) self->putUpSheet(content, expandable, canBeFloatingSheet);
    });
}

// Three annotations must agree: the one detailed on screen, the map's selection and the one in the
// new content. With A on screen, A selected and A in `content` the answer is true; with B selected
// it is false. Content that is no details sheet has no annotation and so never matches.
bool OVMapViewController::sheetAlreadyShows(const ContentPtr& content) const {
    const auto sheet = bottomSheetViewController();
    if (!sheet || !sheet->parentViewController() || !mapView_) return false;
    const OVAnnotationPtr shown = detailedAnnotationOf(sheet->subViewController().get());
    return sameAnnotation(shown, mapView_->selectedAnnotation()) &&
           sameAnnotation(detailedAnnotationOf(content.get()), shown);
}

// `content` must not be null here; addSheetWithDetailController has checked it. This may run later
// than the request, from the old sheet's completion, so it looks again at what is on screen.
void OVMapViewController::putUpSheet(const ContentPtr& content, bool expandable, bool canBeFloatingSheet) {
    // A sheet swapped out is down already, its removal notices on their way;
    // one still up (another put-up came during the swap) is taken down now.
    if (const auto old = bottomSheetViewController(); old && old->parentViewController()) {
        const auto& oldContent = old->subViewController();
        OVLogWarn("force removing %@", oldContent ? oldContent->description() : std::string("(null)"));
        // Taken down without animation and without a completion, since the new sheet is added
        // right after it.
        old->closeAndRemoveAnimated(false, true, nullptr);
    }
    if (!content->shouldShowBehindTabBar()) setTabBarVisible(false, true);
    const auto sheet = OVDBottomSheetViewController::addSheetController(content, sharedSelf<OVMapViewController>(),
                                                                        expandable, canBeFloatingSheet);
    // Stored before updateSheetCover reads it. It also lets bottomSheetDidRemoveChild tell a late
    // notice of the old sheet from one of this sheet.
    bottomSheetViewController_ = sheet;
    mapView()->controlsView()->setBottomContentInset(bottomContentInsetFor(*content, sheet.get()));
    // Up at its first height already: the sheet reports later changes.
    updateSheetCover();
}

// The map's controls stay above a sheet at the bottom of the screen that
// keeps one height.
double OVMapViewController::bottomContentInsetFor(const OVDBottomSheetAbstractController& content,
                                                  const OVDBottomSheetViewController* sheet) const {
    if (!sheet || sheet->isFloatingSheet()) return 0.0;
    return content.dockedMapControlsInset(traitCollection());
}

// Removes the current sheet at once, without the wait of addSheetWithDetailController, and drops
// the selection that went with it.
void OVMapViewController::addMapPickerSheetWithKey(const OVEditorKeyPtr& mapKey) {
    foundation::assertMainThread();
    if (const auto sheet = bottomSheetViewController()) {
        mapView()->deselectAnnotationAnimated(false);
        OVDBottomSheetViewController::removeSheetController(sheet);
    }
    const auto self = sharedSelf<OVMapViewController>();
    // The screen is passed twice, as the picker's delegate and as the controller that hosts it.
    const auto sheet = OVBottomSheetManager::showMapPickerBottomSheetForKey(mapKey, self, self);
    bottomSheetViewController_ = sheet;
    // The map takes the room above the picker, which covers half of it: a
    // floor shown whole stays whole there.
    if (const auto& picker = sheet ? sheet->subViewController() : nullptr)
        mapView()->controlsView()->setBottomContentInset(bottomContentInsetFor(*picker, sheet.get()));
    // Also right when no picker came up: with no sheet recorded, the cover is set to 0.
    updateSheetCover();
}

void OVMapViewController::showBottomSheetForAnnotationView(const OVAnnotationViewPtr& view) {
    // A placemark that leads to another map gets no details sheet, and the sheet on screen stays.
    if (OVBottomSheetManager::leadsToAnotherMap(view)) return;
    addSheetWithDetailController(bottomSheetForMapView(*mapView(), view, sharedSelf<OVMapViewController>()), true,
                                 true);
}

// Tries three sources in order: a sheet supplied by the map view's delegate, the kit's details
// sheet for a placemark, friend or asset tag, and the default sheet. A supplied sheet is returned
// untouched; only the kit's details sheet is connected to `host`.
OVMapViewController::ContentPtr OVMapViewController::bottomSheetForMapView(OVMapView& mapView,
                                                                           const OVAnnotationViewPtr& view,
                                                                           const ui::ViewControllerPtr& host) {
    if (auto supplied = OVBottomSheetManager::hostSheetForMapView(mapView, view)) return supplied;
    if (auto content =
            OVBottomSheetManager::placemarkDetailsSheetControllerForAnnotation(view ? view->annotation() : nullptr)) {
        // The answer, whether a data source was set, is not needed: the sheet goes up either way.
        OVBottomSheetManager::connectDetailsSheet(content, host);
        return content;
    }
    OVLogWarn("falling back to default annotation view controller for %@",
              view ? view->description() : std::string("(null)"));
    return OVBottomSheetManager::defaultDetailsSheetControllerForAnnotationView(view);
}

// Takes back what putUpSheet and the height reports set on the map's controls. A sheet that
// follows sets its own inset and cover when it is put up.
void OVMapViewController::sheetWillDismiss() {
    mapView()->controlsView()->setBottomContentInset(0);
    mapView()->controlsView()->setSheetCoverHeight(0);
    mapView()->controlsView()->setStripCoveredBySheet(false);
    setTabBarVisible(true, true);
}

void OVMapViewController::sheetHeightDidChangeToCompletion(double completion) {
    mapView()->controlsView()->setStripCoveredBySheet(completion >= 1);
    updateSheetCover();
}

// How far the sheet on screen reaches over the map from the bottom, where it
// is going: the map keeps a selection clear of it. A floating sheet keeps
// to a side, and none is counted for it.
void OVMapViewController::updateSheetCover() {
    const auto& controls = mapView()->controlsView();
    const auto sheet = bottomSheetViewController();
    double covered = 0;
    // A sheet counts only while it is in a parent and its view is loaded; checking isViewLoaded
    // first keeps the call to view() from loading one.
    if (sheet && sheet->parentViewController() && sheet->isViewLoaded() && !sheet->isFloatingSheet()) {
        const ui::ViewPtr& sheetView = sheet->view();
        // The sheet's top edge in the controls' coordinates. With controls that end at 800 and a
        // top at 600 the cover is 200; a top at 850, below the screen, would give -50 and is held
        // at 0.
        const double top = sheetView->convertPointToView({0, 0}, controls.get()).y;
        if (!sheetView->isHidden()) covered = std::max(0.0, controls->bounds().maxY() - top);
    }
    controls->setSheetCoverHeight(covered);
}

// Decides what follows a removed sheet: whether the selection and highlights end, and whether the
// directions assistant or a search sheet comes next. During a swap it may be told of the old sheet
// when the new one is already recorded.
void OVMapViewController::bottomSheetDidRemoveChild(const std::shared_ptr<OVDBottomSheetViewController>& sheet,
                                                    const std::shared_ptr<OVDBottomSheetAbstractController>& child) {
    foundation::assertMainThread();
    const auto& map = mapView();
    // Only the removal of the recorded sheet clears the record; the late notice of a sheet already
    // swapped out must leave its successor alone.
    if (sheet && sheet == bottomSheetViewController()) {
        bottomSheetViewController_.reset();
        map->controlsView()->setSheetCoverHeight(0);
        // The selection stays while highlights show or a zoom runs towards it.
        const OVAnnotationPtr selected = map->selectedAnnotation();
        const graphics::Point zoomPoint = zoomTarget_ ? zoomTarget_->point() : graphics::Point{};
        if (selected && map->highlightedAnnotations().empty() && selected->point() != zoomPoint)
            map->deselectAnnotationAnimated(true);
    }
    const auto* search = dynamic_cast<const OVDSheetSearchContainerViewController*>(child.get());
    // A search that was not showing when removed does not bring up a new search sheet, and its
    // highlights stay.
    const bool searchWasShowing = search && search->isShowing();
    if (searchWasShowing) clearHighlightsListedBy(*search);
    // A details sheet that ends its selection does so unless the sheet now
    // on screen shows the same annotation.
    const auto* details = detailsOf(child.get());
    if (details && details->deselectsAnnotationWhenRemoved()) {
        const OVAnnotationPtr selected = map->selectedAnnotation();
        const auto current = bottomSheetViewController();
        // With no sheet on screen this is null, which matches nothing, so the selection of the
        // removed details sheet is ended.
        const OVAnnotationPtr onScreen = current ? detailedAnnotationOf(current->subViewController().get()) : nullptr;
        if (sameAnnotation(details->detailedAnnotation(), selected) && !sameAnnotation(onScreen, selected))
            map->deselectAnnotationAnimated(true);
    }
    // In directions mode the assistant takes precedence and the search sheet does not return.
    if (directionsModeOn()) directionsMode_->keepAssistantUp();
    else returnToSearchSheet(!search || searchWasShowing);
}

// Clears the map's highlights only if they are exactly the results this search listed; highlights
// that came from elsewhere stay.
void OVMapViewController::clearHighlightsListedBy(const OVDSheetSearchContainerViewController& search) {
    const auto& map = mapView();
    const auto highlighted = map->highlightedAnnotations();
    const auto listed = search.displayedResults().value_or(std::vector<OVDSearchResultDisplayablePtr>{});
    // Equal counts are needed because the test below only asks whether each highlight is listed: 3
    // highlights out of 4 listed results would pass it. The order of the two lists does not
    // matter.
    if (highlighted.empty() || highlighted.size() != listed.size()) return;
    const bool same = std::all_of(highlighted.begin(), highlighted.end(), [&](const OVAnnotationPtr& annotation) {
        return std::any_of(listed.begin(), listed.end(), [&](const OVDSearchResultDisplayablePtr& result) {
            return sameAnnotation(annotation, annotationOfSearchResult(result));
        });
    });
    if (same) map->highlightAnnotations({}, true);
}

// Puts up a new search sheet unless something else has a claim: another sheet is on screen, a
// directions request is pending, or the removed sheet does not allow it. Without an app key there
// is nothing to search, so that is tested here too.
void OVMapViewController::returnToSearchSheet(bool childAllows) {
    const auto mapKey = mapView()->mapKey();
    if (!displaysSearchSheet_ || !childAllows || !mapKey || !mapKey->parent() || pendingDirectionsRequest() ||
        bottomSheetViewController())
        return;
    // The new sheet lists what is still highlighted, so list and map agree. Annotations with no
    // search result form are left out.
    std::vector<OVDSearchResultDisplayablePtr> highlighted;
    for (const auto& annotation : mapView()->highlightedAnnotations())
        if (auto result = searchResultOfAnnotation(annotation)) highlighted.push_back(std::move(result));
    addSheetWithDetailController(makeNewSheetSearch(highlighted), true, true);
}

// MARK: - Search sheet

std::shared_ptr<OVDSheetSearchContainerViewController>
OVMapViewController::makeNewSheetSearch(const std::vector<OVDSearchResultDisplayablePtr>& annotations) {
    // The map key's parent is the app key the search is made for. nullptr is a possible answer,
    // which addSheetWithDetailController logs and ignores.
    const auto mapKey = mapView()->mapKey();
    const auto appKey = mapKey ? mapKey->parent() : nullptr;
    if (!appKey) {
        OVLogError("app key should never be nil");
        return nullptr;
    }
    auto sheet = OVDSheetSearchContainerViewController::create(appKey, mapKey);
    prepareSheetSearch(*sheet, annotations);
    return sheet;
}

void OVMapViewController::prepareSheetSearch(OVDSheetSearchContainerViewController& sheet,
                                             const std::vector<OVDSearchResultDisplayablePtr>& annotations) {
    sheet.setDelegate(weakSelf<OVMapViewController>());
    sheet.resultsTableViewController()->setSelectedMapKey(mapView()->mapKey(), mapView()->placemarks());
    // An empty list is not passed on, so the sheet starts as a plain search and not with an empty
    // list of results.
    if (!annotations.empty()) sheet.showResults(annotations, true);
}

void OVMapViewController::showAnnotationsInBottomSheet(const std::vector<OVAnnotationPtr>& annotations) {
    std::vector<OVDSearchResultDisplayablePtr> results;
    for (const auto& annotation : annotations)
        if (auto result = searchResultOfAnnotation(annotation)) results.push_back(std::move(result));
    // If none of the annotations can be listed, the sheet on screen is not replaced.
    if (results.empty()) return;
    addSheetWithDetailController(makeNewSheetSearch(results), true, true);
}

// MARK: - Search result hand-off

bool OVMapViewController::searchResultIsSupportedBySDK(const OVDSearchResultDisplayablePtr& result) {
    return !std::holds_alternative<OVOtherSearchResult>(searchResultKind(result));
}

// One result is handed off by itself, none clears the highlights, and several are highlighted
// together once the sheet has moved out of the way. The answer is false only for a single result
// of an unsupported kind.
bool OVMapViewController::sheetSearchDidSelectResults(OVDSheetSearchContainerViewController& sheet,
                                                      const std::vector<OVDSearchResultDisplayablePtr>& results,
                                                      OVDSheetSearchResultType type) {
    if (results.size() == 1) return handleSingularSearchResultSelected(results.front(), type, sheet);
    const auto& map = mapView();
    if (results.empty()) {
        map->highlightAnnotations({}, true);
        return true;
    }
    std::vector<OVAnnotationPtr> shown;
    for (const auto& result : results) {
        if (!searchResultIsSupportedBySDK(result)) {
            OVLogWarn("search result isn't supported by sdk: %@", descriptionOf(result));
            // One unsupported result does not spoil the rest: it is logged and the others are
            // still highlighted.
            continue;
        }
        const auto placemark = placemarkOfSearchResult(result);
        shown.push_back(placemark ? OVAnnotationPtr(placemark) : annotationOfSearchResult(result));
    }
    const auto container = bottomSheetViewController();
    // Nothing on this floor to point at, so the sheet opens fully and the highlights are not
    // changed.
    if (sheet.shouldShowNoResultsOnCurrentFloor() && type == OVDSheetSearchResultTypeAmenity) {
        if (container) container->showAtState(kSheetMaximum, true, nullptr);
        return true;
    }
    const auto weakMap = std::weak_ptr<OVMapView>(map);
    // Runs when the sheet has reached its new height, so it owns a copy of the list and holds the
    // map view weakly.
    const auto highlight = [weakMap, shown] {
        if (const auto view = weakMap.lock()) view->highlightAnnotations(shown, true);
    };
    // Without a sheet to wait for, the highlight is done at once.
    if (!container) highlight();
    else container->showAtState(container->isFloatingSheet() ? kSheetMiddle : kSheetPeek, true, highlight);
    return true;
}

bool OVMapViewController::handleSingularSearchResultSelected(const OVDSearchResultDisplayablePtr& result,
                                                             OVDSheetSearchResultType type,
                                                             OVDSheetSearchContainerViewController& sheet) {
    if (!searchResultIsSupportedBySDK(result)) {
        OVLogWarn("unsupported search result: %@", descriptionOf(result));
        return false;
    }
    const auto container = bottomSheetViewController();
    if (sheet.shouldShowNoResultsOnCurrentFloor() && type == OVDSheetSearchResultTypeAmenity) {
        if (container) container->showAtState(kSheetMaximum, true, nullptr);
        return true;
    }
    // An amenity or category is a list the user may go on browsing, so its sheet stays at the peek
    // height; for a single place the sheet is hidden.
    const bool list = type == OVDSheetSearchResultTypeAmenity || type == OVDSheetSearchResultTypeCategory;
    const auto weak = weakSelf<OVMapViewController>();
    // Captures by value, as it may run after this method has returned, when the sheet's move has
    // ended.
    const auto handOff = [weak, result, type] {
        if (const auto self = weak.lock()) self->handOffSearchResult(result, type);
    };
    if (!container) handOff();
    else container->showAtState(list ? kSheetPeek : kSheetHidden, true, handOff);
    return true;
}

// Carries the chosen result to the map. A tag is subscribed to and awaited with a timer; a
// placemark is navigated to, on another floor if need be, or highlighted when it came from an
// amenity or category list. A result without a placemark key is dropped.
void OVMapViewController::handOffSearchResult(const OVDSearchResultDisplayablePtr& result,
                                              OVDSheetSearchResultType type) {
    const auto& map = mapView();
    const auto kind = searchResultKind(result);
    if (const auto* found = std::get_if<OVTagPtr>(&kind)) {
        const OVTagPtr& tag = *found;
        setTagIDToView(tag->mac());
        map->setShowsTags(false);
        map->setShowsTags(true);
        map->setTagSubscriptions({OVDTagIdentifierSubscription::subscriptionWithIdentifier(tag->mac().value_or(""))});
        // The tag may turn out to be on another floor than the one shown, and the map is then
        // allowed to change to it.
        map->setAllowMapChangeOnTagMapKeyMismatch(true);
        map->setLoadingMessage(ErrorHelpers::localizedString("Loading Tag..."));
        startTagTimeoutTimer();
        return;
    }
    const auto placemark = placemarkOfSearchResult(result);
    if (!placemark || !placemark->key()) return;
    // Recorded before the floor changes, because a navigation to another floor is finished later,
    // when only this identifier tells which placemark was meant.
    setPlacemarkIDToView(placemark->key()->identifier());
    // A placemark's key has its map's key as parent. With floor M1 shown, a result whose parent is
    // M2 changes the map to M2; one whose parent is M1 goes to the next branch.
    const auto placemarkMap = placemark->key()->parent();
    if (type == OVDSheetSearchResultTypeResult && placemarkMap && !placemarkMap->isEqualToKey(map->mapKey())) {
        // The navigation ends when that floor's placemarks have loaded.
        map->setMapKey(placemarkMap);
    } else if (type == OVDSheetSearchResultTypeResult) {
        // The floor is already shown, so there is no load to wait for and the navigation is tried
        // at once with this placemark alone.
        checkForSelectedPlacemarksAndNavigateIn({placemark}, *map);
    } else {
        map->highlightAnnotations({placemark}, true);
    }
}

// MARK: - Map picker

bool OVMapViewController::mapPickerDidPickMap(OVDBottomSheetAbstractController& /*picker*/, const OVMapPtr& map) {
    // Picking the map already shown, or one without a key, changes nothing: the picker stays and
    // nothing is loaded again.
    if (!map || !map->key() || map->key()->isEqualToKey(mapView()->mapKey())) return true;
    if (const auto sheet = bottomSheetViewController()) sheet->closeAndRemove(false);
    mapView()->setMapKey(map->key());
    return true;
}

bool OVMapViewController::mapViewDidRequestMapPickerForMapKey(OVMapView& /*mapView*/, const OVEditorKeyPtr& mapKey) {
    addMapPickerSheetWithKey(mapKey);
    // No sheet is recorded when the picker could not be made, hence the checks. The map view joins
    // the sheet's delegates so that it hears of the picker's events as well.
    if (const auto sheet = bottomSheetViewController(); sheet && sheet->mediator())
        sheet->mediator()->addBottomSheetDelegate(mapView());
    if (const auto analytics = OVAnalyticsController::sharedController())
        analytics->send(
            OVAnalyticsMessage::createWithSDKEvent("didRequestMapPickerForMapKey:", std::nullopt, std::nullopt));
    return true;
}

// Picks reach this screen through the overload that also names the picker; this one only logs that
// it was called.
void OVMapViewController::mapPickerDidPickMap(const OVMapPtr& /*map*/) {
    OVLogError("Should not get called inside instance of %@", foundation::bareClassName(typeid(*this)));
}

std::optional<std::string> OVMapViewController::mapPickerDetailStringForMap(const OVMapPtr& /*map*/) {
    return std::string();
}

// MARK: - Location

void OVMapViewController::locationControllerDidUpdateLocation(OVLocationController& /*controller*/,
                                                              const OVLocationPtr& location) {
    // Passes each location on to the sheet's content if that adopts OVDCurrentLocationable; other
    // content, or no sheet, lets it drop.
    const auto sheet = bottomSheetViewController();
    if (auto* content = sheet ? dynamic_cast<OVDCurrentLocationable*>(sheet->subViewController().get()) : nullptr)
        content->setCurrentLocation(location);
}

// MARK: - Map view

void OVMapViewController::mapViewDidFailLoadingMap(OVMapView& /*mapView*/, const foundation::ErrorPtr& error) {
    handleLoadingError(error);
}

void OVMapViewController::mapViewDidSelectAnnotationView(OVMapView& mapView, const OVAnnotationViewPtr& view) {
    if (!view) {
        OVLogWarn("mapView:didSelectAnnotationView: called with nil view");
        return;
    }
    // A selection takes the place of the highlights. They are cleared before the details sheet is
    // requested, so a later search sheet does not list them again.
    if (!mapView.highlightedAnnotations().empty()) mapView.highlightAnnotations({}, true);
    showBottomSheetForAnnotationView(view);
}

void OVMapViewController::mapViewDidSelectAnnotationViews(OVMapView& /*mapView*/,
                                                          const std::vector<OVAnnotationViewPtr>& views) {
    OVLogDebug("Selected %@ annotations", views.size());
}

// Ending the selection closes its sheet; the removal notice then reaches
// bottomSheetDidRemoveChild, which may bring the search sheet back.
void OVMapViewController::mapViewDidDeselectAnnotationView(OVMapView& mapView, const OVAnnotationViewPtr& /*view*/) {
    if (const auto sheet = bottomSheetViewController()) sheet->closeAndRemove(true);
    zoomOutUnlessHighlightsAreVisible(mapView);
}

void OVMapViewController::mapViewDidDeselectAnnotationViews(OVMapView& /*mapView*/,
                                                            const std::vector<OVAnnotationViewPtr>& /*views*/) {
    if (const auto sheet = bottomSheetViewController()) sheet->closeAndRemove(true);
}

void OVMapViewController::mapViewDidHighlightAnnotations(OVMapView& mapView,
                                                         const std::vector<OVAnnotationPtr>& annotations) {
    // A screen without the standing search sheet gets one here to list what was highlighted.
    if (!displaysSearchSheet_) showAnnotationsInBottomSheet(annotations);
    zoomOutUnlessHighlightsAreVisible(mapView);
}

void OVMapViewController::mapViewDidAddAnnotationViews(OVMapView& /*mapView*/,
                                                       const std::vector<OVAnnotationViewPtr>& views) {
    // Views without an annotation, and annotations without a search item, are skipped below; the
    // rest go to the index in one call.
    if (!shouldIndexAnnotations_) return;
    std::vector<std::shared_ptr<searchindex::SearchableItem>> items;
    for (const auto& view : views)
        if (const auto item = view && view->annotation() ? view->annotation()->searchItem() : nullptr)
            items.push_back(item);
    indexSearchItems(items, "Failed to index added annotations views");
}

// MARK: - Moving the map

void OVMapViewController::zoomToRect(const graphics::Rect& rect, graphics::Point target, bool animated,
                                     std::function<void()> completion) {
    // A new object for each zoom, compared by identity: two zooms to the same point still count as
    // two. It is stored before the map moves, since bottomSheetDidRemoveChild reads it to keep a
    // selection the zoom is heading for.
    const auto ownTarget = std::make_shared<OVPointAnnotation>(target);
    zoomTarget_ = ownTarget;
    const auto weak = weakSelf<OVMapViewController>();
    mapView()->setVisibleMapRect(rect, animated, [weak, ownTarget, completion = std::move(completion)] {
        const auto self = weak.lock();
        if (!self) return;
        // Called while zoomTarget_ is still set, so a sheet removed by the completion still sees
        // the zoom as running. If the screen is gone, the completion is not called.
        if (completion) completion();
        // A later zoom has its own target, which its own end clears.
        if (self->zoomTarget_ == ownTarget) self->zoomTarget_ = nullptr;
    });
}

void OVMapViewController::zoomToAnnotation(const OVAnnotationPtr& annotation) {
    if (!annotation) return;
    const auto rect = mapView()->rectWithCenter(annotation->point(), AnnotationZoomLevel);
    // There may be no rectangle for this level; the map then stays where it is.
    if (!rect) return;
    zoomToRect(*rect, annotation->point(), true, nullptr);
}

// Fits the placemarks of the floor shown into view. Other annotations, and placemarks whose key
// has another parent, are passed over, so the list may end up empty though the input was not; the
// map then does not move.
void OVMapViewController::zoomToAnnotations(const std::vector<OVAnnotationPtr>& annotations) {
    if (annotations.empty()) {
        OVLogWarn("tried to zoom to nil or empty annotations collection");
        return;
    }
    const auto& view = mapView();
    const auto mapKey = view->mapKey();
    const auto map = view->map();
    std::vector<graphics::Point> points;
    for (const auto& annotation : annotations) {
        const auto placemark = std::dynamic_pointer_cast<OVPlacemark>(annotation);
        const auto key = placemark ? placemark->key() : nullptr;
        if (key && key->parent() && mapKey && key->parent()->isEqualToKey(mapKey)) points.push_back(placemark->point());
    }
    if (points.empty() || !map) return;

    // Needs at least one point, which the check above ensures: the iterators are dereferenced
    // below.
    const auto [minX, maxX] =
        std::minmax_element(points.begin(), points.end(), [](auto a, auto b) { return a.x < b.x; });
    const auto [minY, maxY] =
        std::minmax_element(points.begin(), points.end(), [](auto a, auto b) { return a.y < b.y; });
    // The middle of the bounding box, not the mean of the points. For (10, 20), (50, 60) and (30,
    // 100) the box runs from 10 to 50 and from 20 to 100, so the centre is (30, 60).
    const graphics::Point centre{minX->x + (maxX->x - minX->x) / 2.0, minY->y + (maxY->y - minY->y) / 2.0};
    double farthest = 0;
    // The radius of a circle around the centre that holds every point. In the same example (10,
    // 20) is farthest, at about 44.7, so the level is asked for a distance of about 89.4.
    for (const auto& point : points) farthest = std::max(farthest, std::hypot(point.x - centre.x, point.y - centre.y));
    double level = map->minimumZoomLevelForDistance(2.0 * farthest);
    // One level further out leaves room around the points for the search sheet: a level of 4
    // becomes 3.
    if (displaysSearchSheet_) level -= 1.0;

    const auto rect = view->rectWithCenter(centre, level);
    if (!rect) return;
    const auto weakView = std::weak_ptr<OVMapView>(view);
    zoomToRect(*rect, centre, false, [weakView] {
        const auto shown = weakView.lock();
        const auto manager = shown ? shown->annotationManager() : nullptr;
        if (!manager) return;
        // layoutIfNeeded acts only on a layout marked as needed, so the mark comes first; the
        // annotations are then placed at once for the new rectangle.
        manager->setNeedsLayout();
        manager->layoutIfNeeded();
    });
}

void OVMapViewController::zoomOutAndCenterMap() {
    const auto map = mapView()->map();
    if (!map) return;
    // The rectangle from the origin to the map's size is the whole map. This does not go through
    // zoomToRect, so no zoom target is set.
    mapView()->setVisibleMapRect({{0, 0}, map->size()}, true, nullptr);
}

// The map moves only if some highlighted annotation is out of view; without an annotation manager
// it stays.
void OVMapViewController::zoomOutUnlessHighlightsAreVisible(OVMapView& mapView) {
    const auto& manager = mapView.annotationManager();
    if (manager && !allHighlightedAnnotationsVisible(*manager)) zoomOutAndCenterMap();
}

// MARK: - System search

// The floor's names come with its map, which may load after its
// placemarks: then they wait for it, keeping the names the search sheet
// gave them.
void OVMapViewController::indexPlacemarks(const std::vector<OVPlacemarkPtr>& placemarks, OVMapView& mapView) {
    // Adds a floor's placemarks to the system search index under the names of their map. Without a
    // map the list is kept for indexPlacemarksAwaitingTheirMap, in place of any list kept before.
    if (!shouldIndexAnnotations_) return;
    const auto map = mapView.map();
    if (!map) {
        placemarksAwaitingTheirMap_ = placemarks;
        return;
    }
    std::vector<std::shared_ptr<searchindex::SearchableItem>> items;
    for (const auto& placemark : placemarks) {
        if (!placemark || !placemark->searchItem()) continue;
        // Both names are set before the item is fetched for the index.
        placemark->setMapName(map->name());
        placemark->setMapGroupName(map->groupName());
        items.push_back(placemark->searchItem());
    }
    indexSearchItems(items, "Failed to index Placemarks for CoreSpotlight");
}

// Those of another floor (the map changed before theirs loaded) are left.
void OVMapViewController::indexPlacemarksAwaitingTheirMap(OVMapView& mapView) {
    // The member is emptied first, because indexPlacemarks stores the list in it again if the map
    // is still not there.
    auto waiting = std::exchange(placemarksAwaitingTheirMap_, {});
    const auto& mapKey = mapView.mapKey();
    // Drops placemarks without a key or parent, and those whose parent is not the current map key:
    // with floor M2 shown, placemarks waiting for M1 go. Without a map key all of them go.
    std::erase_if(waiting, [&mapKey](const OVPlacemarkPtr& placemark) {
        const auto key = placemark ? placemark->key() : nullptr;
        return !key || !key->parent() || !mapKey || !key->parent()->isEqualToKey(mapKey);
    });
    if (!waiting.empty()) indexPlacemarks(waiting, mapView);
}

// MARK: - Directions mode

const OVPlacemarkPtr& OVMapViewController::pendingDestination() const { return directionsMode_->pendingDestination(); }

// This and the directions methods below keep nothing on the screen itself: directionsMode_ holds
// the state and was made in the constructor.
void OVMapViewController::setPendingDestination(OVPlacemarkPtr placemark) {
    directionsMode_->setPendingDestination(std::move(placemark));
}

const std::shared_ptr<OVDirectionsRequest>& OVMapViewController::pendingDirectionsRequest() const {
    return directionsMode_->pendingDirectionsRequest();
}

void OVMapViewController::setPendingDirectionsRequest(std::shared_ptr<OVDirectionsRequest> request) {
    directionsMode_->setPendingDirectionsRequest(std::move(request));
}

bool OVMapViewController::directionsModeOn() const { return directionsMode_->isOn(); }

bool OVMapViewController::isModal() const { return directionsMode_->isModal(); }

void OVMapViewController::setIsModal(bool modal) { directionsMode_->setIsModal(modal); }

const OVDirectionsPtr& OVMapViewController::directions() const { return directionsMode_->directions(); }

void OVMapViewController::setDirections(OVDirectionsPtr directions) {
    directionsMode_->setDirections(std::move(directions));
}

const OVDirectionsRequestPtr& OVMapViewController::directionsRequest() const {
    return directionsMode_->directionsRequest();
}

void OVMapViewController::setDirectionsRequest(OVDirectionsRequestPtr request) {
    directionsMode_->setDirectionsRequest(std::move(request));
}

bool OVMapViewController::savedLeftItemsSupplementBackButton() const {
    return directionsMode_->savedLeftItemsSupplementBackButton();
}

const std::optional<std::string>& OVMapViewController::previousTitle() const {
    return directionsMode_->previousTitle();
}

// Both placemarks are taken by value and moved on, so the directions mode gets them without a
// further copy of the pointers.
void OVMapViewController::startDirectionsToPlacemark(OVPlacemarkPtr destination, OVPlacemarkPtr start) {
    directionsMode_->startDirectionsToPlacemark(std::move(destination), std::move(start));
}

void OVMapViewController::startDirectionsToFriend(const OVFriendPtr& person) {
    directionsMode_->startDirectionsToFriend(person);
}

void OVMapViewController::startDirectionsToTag(const OVTagPtr& tag) { directionsMode_->startDirectionsToTag(tag); }

void OVMapViewController::directionsButtonTapped() { directionsMode_->directionsButtonTapped(); }

void OVMapViewController::loadDirectionsRequest(bool reload) { directionsMode_->loadDirectionsRequest(reload); }

void OVMapViewController::directionsRequestFailedWithReload(bool reload) {
    directionsMode_->directionsRequestFailedWithReload(reload);
}

foundation::ErrorPtr OVMapViewController::errorForNoRouteFound() const {
    return MapScreenDirectionsMode::errorForNoRouteFound();
}

void OVMapViewController::setDirectionsModeOn(bool on) { directionsMode_->setOn(on); }

void OVMapViewController::updateTitleWithStepIndex(long n) { directionsMode_->updateTitleWithStepIndex(n); }

void OVMapViewController::setNavbarDefaults() { directionsMode_->setNavbarDefaults(); }

void OVMapViewController::clearDirections() { directionsMode_->clearDirections(); }

void OVMapViewController::dismissAndCleanUp() { directionsMode_->dismissAndCleanUp(); }

void OVMapViewController::doneTapped() { directionsMode_->doneTapped(); }

void OVMapViewController::endTapped() { directionsMode_->endTapped(); }

void OVMapViewController::overviewTapped() { directionsMode_->overviewTapped(); }

void OVMapViewController::resumeTapped() { directionsMode_->resumeTapped(); }

void OVMapViewController::cancelTapped() { directionsMode_->cancelTapped(); }

void OVMapViewController::addDirectionsSheet() { directionsMode_->addDirectionsSheet(); }

// The buttons of the directions sheet arrive here as one action value, which the directions mode
// acts on.
void OVMapViewController::didRequestDirectionsAction(OVDDirectionsAction action) { directionsMode_->perform(action); }

void OVMapViewController::placemarkControllerDidTapGetDirectionsForPlacemark(
    OVDMapPlacemarkViewController& /*controller*/, const OVPlacemarkPtr& /*placemark*/) {
    // The sheet's placemark is not passed on: the tap takes the same path as the directions
    // button.
    directionsButtonTapped();
}

void OVMapViewController::directionsStartedForFriend(const OVFriendPtr& person) { startDirectionsToFriend(person); }

void OVMapViewController::directionsStartedForTag(const OVTagPtr& tag) { startDirectionsToTag(tag); }

void OVMapViewController::mapViewDidChangeUseAccessiblePaths(OVMapView& /*mapView*/) {
    directionsMode_->useAccessiblePathsDidChange();
}

void OVMapViewController::mapViewRouteDidChange(OVMapView& mapView, const OVRoutePtr& /*route*/) {
    // The step comes from the map view and not from the route given, so the directions mode
    // follows the index the map is using.
    directionsMode_->stepDidChange(mapView.routeStepIndex());
}

void OVMapViewController::mapViewWillScrollToStepAtIndex(OVMapView& /*mapView*/, std::size_t index) {
    // The scroll is still ahead, so the index is taken from the notice and not read from the map
    // view.
    directionsMode_->stepDidChange(index);
}

void OVMapViewController::mapViewVisibleMapRectDidChange(OVMapView& /*mapView*/, bool /*animated*/) {
    // Called for animated and immediate moves alike; the directions mode decides whether a move
    // matters to it.
    directionsMode_->mapDidMove();
}
