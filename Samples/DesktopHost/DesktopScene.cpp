#include "Samples/DesktopHost/DesktopScene.h"
#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/MapView/OVAnnotationController.h"

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Model/OVPointAnnotation.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Diagnostics/OVDebugWindow.h"
#include "Classes/Diagnostics/OVDebugWindowViewController.h"
#include "Classes/Diagnostics/OVLocationDebugPage.h"
#include "Classes/Diagnostics/OVLogViewerTableViewController.h"
#include "Classes/Directions/OVDDirectionsAssistantViewController.h"
#include "Classes/Kit/OVKitServices.h"
#include "Classes/Live/OVDTagLabelSubscription.h"
#include "Classes/Live/OVFriend.h"
#include "Classes/Live/OVSharingSession.h"
#include "Classes/Live/OVTag.h"
#include "Classes/Live/OVTagManager.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/Location/OVLocationController.h"
#include "Classes/MapScreen/Details/OVDMapPlacemarkViewController.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchContainerViewController.h"
#include "Classes/MapView/OVMapControlsView.h"
#include "Classes/MapView/OVMapViewDebugItem.h"
#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"
#include "Platform/Foundation/ClassName.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/Location/Environment.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Layers/TiledLayer.h"
#include "Platform/UI/Lists/IndexPath.h"
#include "Platform/UI/Text/Keyboard.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Text/TextField.h"
#include "Platform/UI/Views/Application.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <typeinfo>
#include <utility>

namespace desktop {

namespace {

// The map comes to rest when it has not moved for this long.
constexpr double kRestingAfter = 0.3;

double uptime() { return foundation::Clock::current()->uptime(); }

std::string describe(graphics::Point point) {
    char text[48];
    std::snprintf(text, sizeof text, "%.0f %.0f", point.x, point.y);
    return text;
}

graphics::Point centreInWindow(const ui::View& view) {
    const graphics::Rect bounds = view.bounds();
    return view.convertPointToView({bounds.midX(), bounds.midY()}, nullptr);
}

// Whether the view and every view around it are shown.
bool isShown(const ui::View& view) {
    for (const ui::View* around = &view; around; around = around->superview().get())
        if (around->isHidden() || around->alpha() < 0.01) return false;
    return true;
}

// Whether the view is a label showing `text`, or a text field showing it
// or, empty, showing it as its placeholder.
bool shows(const ui::View& view, const std::string& text) {
    if (const auto* label = dynamic_cast<const ui::Label*>(&view)) return label->text() == text;
    const auto* field = dynamic_cast<const ui::TextField*>(&view);
    if (!field) return false;
    return field->text() == text || (field->text().empty() && field->placeholder() == text);
}

// The topmost view of the tree showing `text` whose centre lies inside
// `window`, looked for from the front.
const ui::View* viewShowing(const ui::View& view, const std::string& text, const graphics::Rect& window) {
    if (view.isHidden() || view.alpha() < 0.01) return nullptr;
    const auto& subviews = view.subviews();
    for (auto subview = subviews.rbegin(); subview != subviews.rend(); ++subview)
        if (const ui::View* shown = viewShowing(**subview, text, window)) return shown;
    return shows(view, text) && window.containsPoint(centreInWindow(view)) ? &view : nullptr;
}

// The debug menu: the navigation controller the debug window's root presents.
std::shared_ptr<ui::NavigationController> debugMenu() {
    const auto window = OVDebugWindow::existingWindow();
    return window ? std::dynamic_pointer_cast<ui::NavigationController>(
                        window->rootController()->presentedViewController())
                  : nullptr;
}

} // namespace

DesktopScene::Container::Container() {
    std::string made = (std::filesystem::temp_directory_path() / "orvane-desktop-XXXXXX").string();
    if (!mkdtemp(made.data())) throw std::runtime_error("cannot make a directory for the kit's files");
    path = made;
}

DesktopScene::Container::~Container() {
    foundation::Container::setRootPath("");
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

DesktopScene::DesktopScene(const HostOptions& options, graphics::Size size) : options_(options) {
    if (!options_.eventLog.empty()) eventLog_.open(options_.eventLog, std::ios::trunc);

    // The kit: its files in the container, the device's location services
    // granted, its services installed before it is configured, and the
    // shared REST client on the sample editor service.
    foundation::Container::setRootPath(container_.path.string());
    // Typing comes from the desktop's own keyboard: no keyboard comes up on
    // the screen, and sheets keep no room for one.
    ui::Keyboard::setHeight(0);
    location::Environment::shared()->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
    OVKitServices::install();
    // The kit's messages kept in memory too, for the log viewer.
    OVLog::addLogger(logger_);
    auto config = std::make_shared<OVConfig>();
    config->setDisableOrvaneAnalytics(true);
    // The sample location's token, which its tag stream asks for.
    config->setApplicationToken(std::string("sample-token"));
    Orvane::configure(config);
    OVEditorRequestManager::setManager(OVEditorRequestManager::create(service_.baseURL()));
    // The walk first: a walkthrough that cannot be replayed ends the host
    // before anything else starts.
    walk_ = options_.walkthrough.empty()
                ? std::make_unique<WalkPlayback>(WalkPlayback::sampleWalk(service_.building(), options_.seed),
                                                 service_.beaconUUID(), uptime())
                : recordedWalk(options_.walkthrough);
    // Paused at its start: not at whatever the rest of the set-up took,
    // whose readings (seconds of them on a busy machine) would place the
    // user and keep the dot pulsing.
    walk_->setPaused(options_.paused, uptime());

    graphics::Screen::main()->setBounds({{0, 0}, size});
    window_ = std::make_shared<ui::Window>(graphics::Rect{{0, 0}, size});
    window_->setBackgroundColor(graphics::Color::white());
    screen_ =
        std::make_shared<DesktopMapScreen>([this](const std::string& line) { log(line); }, service_.appIdentifier());
    // The search sheet at the bottom, as a phone's map screen has it.
    screen_->setDisplaysSearchSheet(true);
    mapView_ = screen_->mapView();
    // The map before the screen loads: its sheets search the map's application.
    mapView_->setMapKey(OVEditorKey::keyForMap(service_.mapIdentifier(), service_.appIdentifier()));
    window_->setRootViewController(screen_);
    window_->makeKeyAndVisible();

    // The floor control on the left (the map's own controls keep the right),
    // clear of the kit's step cards and notices, its list opening downwards;
    // a touch anywhere else closes it. Closed, it lies on the map beneath
    // the sheets, which come up over it; its open list lies above them.
    levelsControl_ = OVLevelsControl::create({});
    levelsControl_->setDelegate(screen_);
    screen_->setLevelsControl(levelsControl_);

    // Two fingers held on the map for 2 s (the right button, held still)
    // open the kit's debug menu, where the host adds the location settings.
    mapView_->setDisableDebugMenu(false);
    addLocationSettings();
    addLogViewer();
    addSampleAnnotations(*screen_, service_);

    if (options_.tags) showTags();
}

// The friend and the tag stand in place of a sharing session's friends and
// the tag stream's tags, which need a signed-in user and node.
void DesktopScene::addSampleAnnotations(DesktopMapScreen& screen, const samples::SampleEditorService& service) {
    constexpr double unitsPerMeter = samples::SampleBuilding::UnitsPerMeter;
    const auto at = [&](const std::string& name, double dx) -> std::optional<graphics::Point> {
        for (const auto& placemark : service.building().placemarks())
            if (placemark.value("name", "") == name && placemark.value("map", "") == service.mapIdentifier())
                return graphics::Point{(placemark.value("x", 0.0) + dx) * unitsPerMeter,
                                       placemark.value("y", 0.0) * unitsPerMeter};
        return std::nullopt;
    };
    const foundation::Date now = foundation::Clock::current()->now();
    if (const auto point = at("Open space", 3)) {
        const auto ada = OVFriend::friendWithJSON({{"id", "ada"},
                                                   {"full_name", "Ada Park"},
                                                   {"map_id", service.mapIdentifier()},
                                                   {"app_id", service.appIdentifier()},
                                                   {"x", point->x},
                                                   {"y", point->y},
                                                   {"timestamp", OVSharingSession::dateFormatter().stringFromDate(now)},
                                                   {"sharing", false}});
        screen.mapView()->setFriends({ada});
        screen.addHostAnnotation(service.mapIdentifier(), ada, DesktopMapScreen::Marker::Kit);
    }
    auto lockers = std::make_shared<OVPointAnnotation>(
        graphics::Point{LockersPlace.x * unitsPerMeter, LockersPlace.y * unitsPerMeter});
    lockers->setTitle(std::string("Parcel lockers"));
    lockers->setSubtitle(std::string("Open from 7:00 to 20:00"));
    screen.addHostAnnotation(service.mapIdentifier(), lockers);
    if (const auto point = at("Lab", 2)) {
        const foundation::JSON location = {{"x", point->x},
                                           {"y", point->y},
                                           {"map_id", service.mapIdentifier()},
                                           {"location_id", service.appIdentifier()}};
        screen.addHostAnnotation(
            service.mapIdentifier(),
            OVTag::tagWithJSON({{"mac", "C0:FF:EE:10:00:07"},
                                {"name", "Microscope"},
                                {"external_id", "LAB-7"},
                                {"tags", {{{"id", "label-lab"}, {"name", "Lab equipment"}}}},
                                {"calculations",
                                 {{"default", {{"location", location}, {"timestamp", now.timeIntervalSince1970()}}}}}}),
            DesktopMapScreen::Marker::Kit);
    }
}

// The debug menu's "Location Settings": the kit's location diagnostics page
// of the shown map, pushed in the menu.
void DesktopScene::addLocationSettings() {
    const std::weak_ptr<OVMapView> weakMap = mapView_;
    mapView_->addDebugItem(
        OVMapViewDebugItem::debugItemWithEnabledTitle("Location Settings", "Location Settings", nullptr, [weakMap] {
            const auto mapView = weakMap.lock();
            const auto navigation = debugMenu();
            if (!mapView || !navigation) return;
            navigation->pushViewController(LYPageViewController::create(OVLocationDebugPage::create(mapView->mapKey())),
                                           true);
        }));
}

// The debug menu's "Logs": the kit's log viewer, which the kit leaves to
// its host to open, presented over the menu.
void DesktopScene::addLogViewer() {
    mapView_->addDebugItem(OVMapViewDebugItem::debugItemWithEnabledTitle("Logs", "Logs", nullptr, [] {
        if (const auto navigation = debugMenu())
            OVLogViewerTableViewController::logViewerPresentedInController(
                *navigation, {OVDefaultLoggerDomain, OVCampaignLoggerDomain});
    }));
}

DesktopScene::~DesktopScene() {
    OVLog::removeLogger(logger_);
    levelsControl_->removeFromSuperview();
    window_->setRootViewController(nullptr);
    window_->setHidden(true);
    ui::TiledLayer::drainTileQueue();
    foundation::RunLoop::main().runPendingTasks();
    OVEditorRequestManager::setManager(nullptr);
}

void DesktopScene::log(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (eventLog_.is_open()) eventLog_ << line << std::endl;
}

void DesktopScene::update(double now) {
    walk_->update(now);
    if (tags_) tags_->update(now);
}

void DesktopScene::resize(graphics::Size size) {
    graphics::Screen::main()->setBounds({{0, 0}, size});
    window_->transitionToSize(size, std::nullopt, false);
    // The debug menu's window covers the screen as the scene's does.
    if (const auto debugWindow = OVDebugWindow::existingWindow())
        debugWindow->transitionToSize(size, std::nullopt, false);
}

// The walk of a walkthrough file (the kit's recording of a test walk).
// Throws std::runtime_error when it cannot be read or holds no readings.
std::unique_ptr<WalkPlayback> DesktopScene::recordedWalk(const std::filesystem::path& file) {
    const std::string failure = "cannot replay the walkthrough " + file.string() + ": ";
    foundation::ErrorPtr error;
    const auto data = foundation::Data::contentsOfFile(file.string(), &error);
    if (!data) throw std::runtime_error(failure + (error ? error->localizedDescription() : "it cannot be read"));
    const auto json = foundation::parseJSON(*data, &error);
    if (!json) throw std::runtime_error(failure + (error ? error->localizedDescription() : "it is not JSON"));
    std::string why;
    auto recorded = WalkPlayback::recordedWalk(OVWalkthrough(*json), &why);
    if (!recorded) throw std::runtime_error(failure + why);
    return std::make_unique<WalkPlayback>(std::move(recorded->walk), recorded->beaconUUID, uptime());
}

// Directions to the kitchen through the map screen's directions mode (its
// step cards and assistant, so that the route can be ended), from where the
// user is, or from the main entrance while the kit has no position yet.
void DesktopScene::askForDirectionsToTheKitchen() {
    const auto app = OVEditorKey::keyWithIdentifier(service_.appIdentifier());
    const auto placemarkNamed = [&](const std::string& name) -> OVPlacemarkPtr {
        for (const auto& record : service_.placemarks())
            if (record.value("name", "") == name) return OVPlacemark::placemarkWithJSONApp<OVPlacemark>(record, app);
        return nullptr;
    };
    const OVPlacemarkPtr kitchen = placemarkNamed("Kitchen");
    if (!kitchen) return;
    const bool located = mapView_->locationController()->location() != nullptr;
    screen_->startDirectionsToPlacemark(kitchen, located ? nullptr : placemarkNamed("Main entrance"));
}

// The sample tag server's tags of every label, moving.
void DesktopScene::showTags() {
    tags_ = std::make_unique<TagFeed>(ORVANE_TAG_SERVER_DIR, service_.building().tags(),
                                      samples::SampleBuilding::UnitsPerMeter);
    if (!tags_->available()) {
        log("no tags: " + tags_->why());
        tags_.reset();
        return;
    }
    mapView_->setShowsTags(true);
    mapView_->annotationController()->tagManager()->setStreamURL(tags_->streamURL());
    OVTagManager::Subscriptions labels;
    for (const char* label : {"label-wheelchairs", "label-pumps", "label-projectors", "label-safety"})
        labels.push_back(OVDTagLabelSubscription::subscriptionWithIdentifier(label));
    mapView_->setTagSubscriptions(labels);
}

// Back, as a phone's back gesture goes: the floor list closes, else the
// screen presented on top, else the sheet, else the selection.
void DesktopScene::goBack() {
    if (levelsControl_->isExpanded()) {
        screen_->closeLevelsList();
        return;
    }
    if (screen_->presentedViewController()) {
        screen_->dismissViewControllerAnimated(true, nullptr);
        return;
    }
    const auto sheet = screen_->bottomSheetViewController();
    const auto search =
        std::dynamic_pointer_cast<OVDSheetSearchContainerViewController>(sheet ? sheet->subViewController() : nullptr);
    if (search && search->closePushedList()) return;
    if (sheet && sheet->parentViewController()) sheet->closeAndRemove(true);
    else if (mapView_->selectedAnnotation()) mapView_->deselectAnnotationAnimated(true);
}

// Where things are on the screen, in window points: the placemarks shown,
// the floor control's button, and its rows while the list is open.
void DesktopScene::noteWhere() {
    for (const OVAnnotationPtr& annotation : mapView_->visibleAnnotations()) {
        const auto view = mapView_->viewForAnnotation(annotation);
        if (!view || view->isHidden()) continue;
        const graphics::Rect bounds = view->bounds();
        log("where placemark " + DesktopMapScreen::titleOf(annotation) + " " +
            describe(view->convertPointToView({bounds.midX(), bounds.midY()}, nullptr)));
    }
    const auto centre = [](const ui::View& view) {
        const graphics::Rect bounds = view.bounds();
        return describe(view.convertPointToView({bounds.midX(), bounds.midY()}, nullptr));
    };
    log("where levels " + centre(*levelsControl_->button()));
    const auto sheet = screen_->bottomSheetViewController();
    const auto content = sheet ? sheet->subViewController() : nullptr;
    const auto placemarkSheet = std::dynamic_pointer_cast<OVDMapPlacemarkViewController>(content);
    if (placemarkSheet && !placemarkSheet->directionsButton()->isHidden())
        log("where directions " + centre(*placemarkSheet->directionsButton()));
    const auto assistant = std::dynamic_pointer_cast<OVDDirectionsAssistantViewController>(content);
    // The assistant's buttons once they have come to rest: a tap while they
    // (or their sheet) still move in does not reach them.
    if (assistant && assistant->isViewLoaded() && atRest(assistant->endRouteButton())) {
        log("where overview " + centre(*assistant->overviewButton()));
        log("where end route " + centre(*assistant->endRouteButton()));
    }
    if (!levelsControl_->isExpanded()) return;
    const auto& table = levelsControl_->tableView();
    const auto& maps = levelsControl_->maps();
    for (int row = 0; row < int(maps.size()); ++row) {
        const graphics::Rect rect = table->convertRectToView(table->rectForRowAtIndexPath({0, row}), nullptr);
        log("where level " + maps[std::size_t(row)]->key()->identifier() + " " + describe({rect.midX(), rect.midY()}));
    }
}

// Whether neither the view nor a view around it is animating.
bool DesktopScene::atRest(const ui::ViewPtr& view) {
    for (ui::ViewPtr around = view; around; around = around->superview())
        if (around->layer()->hasAnimations()) return false;
    return true;
}

// "visible ..." once the map has been still for kRestingAfter seconds
// after it moved.
void DesktopScene::noteRestingView(double now) {
    if (screen_->takeVisibleRectChange()) {
        restingViewNoted_ = false;
        lastViewChange_ = now;
    }
    if (restingViewNoted_ || now - lastViewChange_ < kRestingAfter) return;
    restingViewNoted_ = true;
    const graphics::Rect visible = mapView_->visibleMapRect();
    char line[160];
    std::snprintf(line, sizeof line, "visible %.1f %.1f %.1f %.1f zoom %.4f angle %.4f", visible.minX(), visible.minY(),
                  visible.size.width, visible.size.height, mapView_->zoomScale(), mapView_->rotationAngle());
    log(line);
}

// "sheet <what it shows>" when the screen's sheet comes or changes,
// "sheet closed" when it has gone; "expandable <what it shows>" when the
// sheet may be pulled up (its drag handle shows).
void DesktopScene::noteSheet() {
    feedSearchSheet();
    const std::string shown = sheetDescription();
    if (shown != sheetNoted_) {
        log(shown.empty() ? "sheet closed" : "sheet " + shown);
        sheetNoted_ = shown;
        sheetExpandableNoted_ = false;
    }
    const auto sheet = screen_->bottomSheetViewController();
    const bool expandable = !shown.empty() && sheet && sheet->expandable();
    if (expandable && !sheetExpandableNoted_) log("expandable " + shown);
    sheetExpandableNoted_ = expandable;
}

std::string DesktopScene::sheetDescription() const { return screen_->sheetDescription(); }

// The kit leaves a search sheet's amenity shortcuts to its host: each new
// search sheet gets the location's facility placemarks, as a host that
// knows them would give them.
void DesktopScene::feedSearchSheet() {
    const auto sheet = screen_->bottomSheetViewController();
    const auto search =
        std::dynamic_pointer_cast<OVDSheetSearchContainerViewController>(sheet ? sheet->subViewController() : nullptr);
    if (!search || search == fedSearchSheet_.lock()) return;
    fedSearchSheet_ = search;
    const auto app = OVEditorKey::keyWithIdentifier(service_.appIdentifier());
    std::vector<OVPlacemarkPtr> facilities;
    std::vector<std::string> types;
    for (const auto& record : service_.placemarks()) {
        if (record.value("is_facility", 0) != 1) continue;
        facilities.push_back(OVPlacemark::placemarkWithJSONApp<OVPlacemark>(record, app));
        const std::string type = record.value("type", "");
        if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    }
    search->setFacilityPlacemarks(facilities, types);
}

// "debug menu open" and "debug menu closed" as the debug window comes and goes.
void DesktopScene::noteDebugMenu() {
    const bool open = OVDebugWindow::isPresenting();
    if (open == debugMenuNoted_) return;
    debugMenuNoted_ = open;
    log(open ? "debug menu open" : "debug menu closed");
}

std::shared_ptr<ui::Window> DesktopScene::windowInFront() const {
    const auto windows = ui::Application::shared()->windows();
    return !windows.empty() && windows.back() != window_ ? windows.back() : nullptr;
}

std::optional<graphics::Point> DesktopScene::placemarkPoint(const std::string& title) const {
    for (const OVAnnotationPtr& annotation : mapView_->visibleAnnotations()) {
        if (DesktopMapScreen::titleOf(annotation) != title) continue;
        const auto view = mapView_->viewForAnnotation(annotation);
        if (view && isShown(*view)) return centreInWindow(*view);
    }
    return std::nullopt;
}

std::optional<graphics::Point> DesktopScene::textPoint(const std::string& text) const {
    for (const auto& window : {windowInFront(), window_}) {
        if (!window) continue;
        if (const ui::View* shown = viewShowing(*window, text, window->bounds())) return centreInWindow(*shown);
    }
    return std::nullopt;
}

std::optional<graphics::Point> DesktopScene::levelPoint(const std::string& name) const {
    if (!levelsControl_->isExpanded()) return std::nullopt;
    const auto& table = levelsControl_->tableView();
    const auto& maps = levelsControl_->maps();
    for (int row = 0; row < int(maps.size()); ++row) {
        if (maps[std::size_t(row)]->name().value_or("") != name) continue;
        const graphics::Rect rect = table->convertRectToView(table->rectForRowAtIndexPath({0, row}), nullptr);
        return graphics::Point{rect.midX(), rect.midY()};
    }
    return std::nullopt;
}

graphics::Point DesktopScene::levelsButtonPoint() const { return centreInWindow(*levelsControl_->button()); }

bool DesktopScene::isBusy() const {
    const auto manager = OVEditorRequestManager::manager();
    return manager && manager->isPerformingOperations();
}

bool DesktopScene::isLoading() const {
    return isBusy() || mapView_->controlsView()->showsLoadingIndicator() || !ui::TiledLayer::isTileQueueIdle();
}

graphics::ImagePtr DesktopScene::picture(double scale) const {
    const ui::Renderer renderer(scale);
    renderer.renderView(*window_);
    ui::TiledLayer::drainTileQueue();
    graphics::Context canvas(window_->bounds().size, scale, true);
    canvas.setFillColor(graphics::Color::white());
    canvas.fill(window_->bounds());
    if (const auto image = renderer.renderView(*window_)) canvas.drawImage(*image, window_->bounds());
    if (const auto front = windowInFront())
        if (const auto image = renderer.renderView(*front)) canvas.drawImage(*image, front->frame());
    return canvas.makeImage();
}

void DesktopScene::noteChanges(double now) {
    noteRestingView(now);
    noteSheet();
    noteDebugMenu();
    noteKeyHolder();
}

// "keys <kind>" when a responder takes the keyboard (a text field, the
// kit's screen waiting for a route), "keys none" when none holds it: the
// host's own keys act only then.
void DesktopScene::noteKeyHolder() {
    const auto key = ui::Application::shared()->keyWindow();
    const auto holder = (key ? key : window_)->firstResponder();
    const auto* responder = holder.get();
    const std::string kind = responder ? foundation::bareClassName(typeid(*responder)) : "none";
    if (kind == keyHolderNoted_) return;
    keyHolderNoted_ = kind;
    log("keys " + kind);
}

} // namespace desktop
