#include "Samples/DesktopHost/DesktopMapHost.h"

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Diagnostics/OVDebugWindow.h"
#include "Classes/Directions/OVDDirectionsAssistantViewController.h"
#include "Classes/Directions/OVDirectionsDestination.h"
#include "Classes/Directions/OVDirectionsRequest.h"
#include "Classes/Directions/OVDirectionsResponse.h"
#include "Classes/Directions/OVDirectionsSource.h"
#include "Classes/Kit/OVKitServices.h"
#include "Classes/Live/OVDTagLabelSubscription.h"
#include "Classes/Live/OVTagManager.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/Location/OVLocationController.h"
#include "Classes/MapScreen/OVDMapPlacemarkViewController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/Location/Environment.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/TiledLayer.h"
#include "Platform/UI/Lists/IndexPath.h"
#include "Platform/UI/Views/Application.h"

#include <SDL.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace desktop {

namespace {

// The map comes to rest when it has not moved for this long.
constexpr double kRestingAfter = 0.3;
// The picture is still when no frame was drawn for this long.
constexpr double kStillAfter = 0.25;
// How often the frame-time overlay is drawn again.
constexpr double kOverlayInterval = 0.5;
constexpr graphics::Size kOverlaySize{330, 22};

double uptime() { return foundation::Clock::current()->uptime(); }

std::string describe(graphics::Point point) {
    char text[48];
    std::snprintf(text, sizeof text, "%.0f %.0f", point.x, point.y);
    return text;
}

} // namespace

DesktopMapHost::Container::Container() {
    std::string made = (std::filesystem::temp_directory_path() / "orvane-desktop-XXXXXX").string();
    if (!mkdtemp(made.data())) throw std::runtime_error("cannot make a directory for the kit's files");
    path = made;
}

DesktopMapHost::Container::~Container() {
    foundation::Container::setRootPath("");
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

DesktopMapHost::DesktopMapHost(HostOptions options)
    : options_(std::move(options)), desktopWindow_("Orvane", options_.size, options_.scale),
      scale_(desktopWindow_.scale()) {
    if (!options_.eventLog.empty()) eventLog_.open(options_.eventLog, std::ios::trunc);

    // The kit: its files in the container, the device's location services
    // granted, its services installed before it is configured, and the
    // shared REST client on the sample editor service.
    foundation::Container::setRootPath(container_.path.string());
    location::Environment::shared()->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
    OVKitServices::install();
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

    const graphics::Size size = desktopWindow_.size();
    graphics::Screen::main().setScale(scale_);
    graphics::Screen::main().setBounds({{0, 0}, size});
    window_ = std::make_shared<ui::Window>(graphics::Rect{{0, 0}, size});
    window_->setBackgroundColor(graphics::Color::white());
    screen_ =
        std::make_shared<DesktopMapScreen>([this](const std::string& line) { log(line); }, service_.appIdentifier());
    mapView_ = screen_->mapView();
    mapView_->setShowsLocationAlerts(false);
    window_->setRootViewController(screen_);
    window_->makeKeyAndVisible();

    // The floor control on the left (the map's own controls keep the right),
    // below where the route's step cards come, its list opening downwards;
    // a touch anywhere else closes it. It lies in the window over the
    // screen, so that touches on it do not reach the map's recognizers.
    const double margin = 20, top = 140, height = OVLevelsControl::ControlSize + 6 * OVLevelsControl::RowHeight;
    levelsControl_ = OVLevelsControl::create({margin, top, OVLevelsControl::ControlSize, height});
    levelsControl_->setAutoresizingMask(ui::FlexibleRightMargin | ui::FlexibleBottomMargin);
    levelsControl_->setDelegate(screen_);
    window_->addSubview(levelsControl_);
    mapView_->addGestureRecognizer(levelsControl_->cancelRecognizer());
    screen_->setLevelsControl(levelsControl_);

    mapView_->setMapKey(OVEditorKey::keyForMap(service_.mapIdentifier(), service_.appIdentifier()));
    // Two fingers held on the map for 2 s (the right button, held still)
    // open the kit's debug menu.
    mapView_->setDisableDebugMenu(false);

    input_ = std::make_unique<DesktopInput>(
        window_, [this](double x, double y) { return desktopWindow_.pointFromWindow(x, y); });
    walk_->setPaused(options_.paused, uptime());
    if (options_.tags) showTags();
    compositor_ = std::make_unique<ui::Compositor>(scale_);
    frontCompositor_ = std::make_unique<ui::Compositor>(scale_);
}

DesktopMapHost::~DesktopMapHost() {
    levelsControl_->removeFromSuperview();
    window_->setRootViewController(nullptr);
    window_->setHidden(true);
    ui::TiledLayer::drainTileQueue();
    foundation::RunLoop::main().runPendingTasks();
    OVEditorRequestManager::setManager(nullptr);
}

void DesktopMapHost::log(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (eventLog_.is_open()) eventLog_ << line << std::endl;
}

int DesktopMapHost::run() {
    SDL_StartTextInput();
    char ready[96];
    std::snprintf(ready, sizeof ready, "ready %.0fx%.0f scale %g", desktopWindow_.size().width,
                  desktopWindow_.size().height, scale_);
    log(ready);
    for (bool quit = false; !quit;) {
        // Waits for input briefly while the picture is still, not at all
        // while it changes (presenting waits for the display then).
        SDL_Event event;
        const int wait = frameTimes_.lastSecond(uptime()).frames > 0 ? 1 : 10;
        if (SDL_WaitEventTimeout(&event, wait)) {
            do quit = handle(event) || quit;
            while (SDL_PollEvent(&event));
        }
        const double now = uptime();
        input_->liftIdlePinch(now);
        walk_->update(now);
        if (tags_) tags_->update(now);
        foundation::RunLoop::main().runPendingTasks();
        drawIfNeeded(now);
        noteRestingView();
        noteSheet();
        noteDebugMenu();
    }
    log("frames: " + FrameTimes::describe(frameTimes_.all()));
    return 0;
}

bool DesktopMapHost::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: return true;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) layout();
        return false;
    case SDL_KEYDOWN:
        if (!input_->isTyping() && handleKey(event)) return false;
        input_->handle(event);
        return false;
    default: input_->handle(event); return false;
    }
}

bool DesktopMapHost::handleKey(const SDL_Event& event) {
    const double now = uptime();
    switch (event.key.keysym.sym) {
    case SDLK_SPACE:
        walk_->setPaused(!walk_->isPaused(), now);
        log(walk_->isPaused() ? "walk paused" : "walk going");
        return true;
    case SDLK_f:
        walk_->toggleFast(now);
        log(walk_->speed() == 1 ? "walk at normal speed" : "walk four times faster");
        return true;
    case SDLK_r:
        walk_->restart(now);
        log("walk started again");
        return true;
    case SDLK_F2:
        overlayDrawnAt_ = overlay_ ? -1 : now - kOverlayInterval;
        if (overlay_) overlay_.reset();
        else overlay_ = std::make_unique<graphics::Context>(kOverlaySize, scale_, true);
        return true;
    case SDLK_F3: noteWhere(); return true;
    case SDLK_d: askForDirectionsToTheKitchen(); return true;
    case SDLK_ESCAPE: goBack(); return true;
    default: return false;
    }
}

// The walk of a walkthrough file (the kit's recording of a test walk).
// Throws std::runtime_error when it cannot be read or holds no readings.
std::unique_ptr<WalkPlayback> DesktopMapHost::recordedWalk(const std::filesystem::path& file) {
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

// Directions from where the user is (the ground floor's entrance while the
// kit has no position yet) to the kitchen.
void DesktopMapHost::askForDirectionsToTheKitchen() {
    const std::string& app = service_.appIdentifier();
    constexpr double unitsPerMeter = samples::SampleBuilding::UnitsPerMeter;
    for (const auto& placemark : service_.building().placemarks()) {
        if (placemark.value("name", "") != "Kitchen") continue;
        const auto mapKey = OVEditorKey::keyForMap(placemark.value("map", ""), app);
        askForDirections(mapKey, {placemark.value("x", 0.0) * unitsPerMeter, placemark.value("y", 0.0) * unitsPerMeter},
                         "the kitchen");
    }
}

// Directions from where the user is to `point` of `mapKey`, shown on the
// map and followed as the user walks.
void DesktopMapHost::askForDirections(const OVEditorKeyPtr& mapKey, graphics::Point point, const std::string& name) {
    const std::string& app = service_.appIdentifier();
    const samples::BuildingMap& ground = service_.building().maps().front();
    constexpr double unitsPerMeter = samples::SampleBuilding::UnitsPerMeter;
    OVLocationPtr here = mapView_->locationController()->location();
    if (!here) {
        here = std::make_shared<OVLocation>();
        here->setMapKey(OVEditorKey::keyForMap(ground.identifier, app));
        const LKPoint entrance = ground.floor.route().front().point;
        here->setPoint({entrance.x * unitsPerMeter, entrance.y * unitsPerMeter});
    }
    auto request = std::make_shared<OVDirectionsRequest>();
    request->setApp(OVEditorKey::keyWithIdentifier(app));
    request->setSource(OVDirectionsSource::sourceWithCurrentLocation());
    request->setDestination(OVDirectionsDestination::destinationWithMapKey(mapKey, point));
    // The answer may come after the host is gone.
    const std::weak_ptr<int> alive = lifetime_;
    directions_ = request->buildRequest(
        here,
        [this, alive, request, name](const foundation::JSON& reply) {
            if (alive.expired()) return;
            const auto response = OVDirectionsResponse::directionsResponseWithJSON(reply, request);
            if (!response || !response->routes() || response->routes()->empty()) {
                log("no route to " + name);
                return;
            }
            const OVRoutePtr& route = response->routes()->front();
            mapView_->setRoute(route, true);
            char line[160];
            std::snprintf(line, sizeof line, "route to %s: %zu steps, %.1f m", name.c_str(), route->stepCount(),
                          route->distance());
            log(line);
        },
        [this, alive, name](const foundation::ErrorPtr& error) {
            if (!alive.expired())
                log("no route to " + name + ": " + (error ? error->localizedDescription() : std::string()));
        });
}

// The sample tag server's tags of every label, moving.
void DesktopMapHost::showTags() {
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
void DesktopMapHost::goBack() {
    const auto sheet = screen_->bottomSheetViewController();
    if (levelsControl_->isExpanded()) {
        levelsControl_->setExpanded(false, true);
    } else if (screen_->presentedViewController()) {
        screen_->dismissViewControllerAnimated(true, nullptr);
    } else if (sheet && sheet->parentViewController()) {
        sheet->closeAndRemove(true);
    } else if (mapView_->selectedAnnotation()) {
        mapView_->deselectAnnotationAnimated(true);
    }
}

void DesktopMapHost::layout() {
    const graphics::Size size = desktopWindow_.size();
    if (desktopWindow_.scale() != scale_) {
        scale_ = desktopWindow_.scale();
        graphics::Screen::main().setScale(scale_);
        compositor_ = std::make_unique<ui::Compositor>(scale_);
        frontCompositor_ = std::make_unique<ui::Compositor>(scale_);
        if (overlay_) overlay_ = std::make_unique<graphics::Context>(kOverlaySize, scale_, true);
    }
    graphics::Screen::main().setBounds({{0, 0}, size});
    window_->transitionToSize(size, std::nullopt, false);
    // The debug menu's window covers the screen as the host's does.
    if (const auto debugWindow = OVDebugWindow::existingWindow())
        debugWindow->transitionToSize(size, std::nullopt, false);
    char line[64];
    std::snprintf(line, sizeof line, "resized %.0fx%.0f scale %g", size.width, size.height, scale_);
    log(line);
}

// Where things are on the screen, in window points: the placemarks shown,
// the floor control's button, and its rows while the list is open.
void DesktopMapHost::noteWhere() {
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
    const auto placemarkSheet =
        std::dynamic_pointer_cast<OVDMapPlacemarkViewController>(sheet ? sheet->subViewController() : nullptr);
    if (placemarkSheet && !placemarkSheet->directionsButton()->isHidden())
        log("where directions " + centre(*placemarkSheet->directionsButton()));
    const auto assistant =
        std::dynamic_pointer_cast<OVDDirectionsAssistantViewController>(sheet ? sheet->subViewController() : nullptr);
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
bool DesktopMapHost::atRest(const ui::ViewPtr& view) {
    for (ui::ViewPtr around = view; around; around = around->superview())
        if (around->layer()->hasAnimations()) return false;
    return true;
}

// "visible ..." once the map has been still for kRestingAfter seconds
// after it moved.
void DesktopMapHost::noteRestingView() {
    const double now = uptime();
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
// "sheet closed" when it has gone.
void DesktopMapHost::noteSheet() {
    const std::string shown = screen_->sheetDescription();
    if (shown == sheetNoted_) return;
    log(shown.empty() ? "sheet closed" : "sheet " + shown);
    sheetNoted_ = shown;
}

// "debug menu open" and "debug menu closed" as the debug window comes and goes.
void DesktopMapHost::noteDebugMenu() {
    const bool open = OVDebugWindow::isPresenting();
    if (open == debugMenuNoted_) return;
    debugMenuNoted_ = open;
    log(open ? "debug menu open" : "debug menu closed");
}

std::shared_ptr<ui::Window> DesktopMapHost::windowInFront() const {
    const auto windows = ui::Application::shared()->windows();
    return !windows.empty() && windows.back() != window_ ? windows.back() : nullptr;
}

bool DesktopMapHost::drawWindowInFront() {
    const auto front = windowInFront();
    const bool wasShown = std::exchange(windowInFrontShown_, front != nullptr);
    if (!front) return wasShown;
    const std::size_t drawn = frontCompositor_->framesDrawn();
    frontCompositor_->renderView(*front);
    return !wasShown || frontCompositor_->framesDrawn() > drawn;
}

void DesktopMapHost::drawIfNeeded(double now) {
    const auto began = std::chrono::steady_clock::now();
    const std::size_t drawn = compositor_->framesDrawn();
    compositor_->renderView(*window_);
    const bool newFrontFrame = drawWindowInFront();
    const bool newFrame = newFrontFrame || compositor_->framesDrawn() > drawn;
    if (newFrame) {
        frameTimes_.add(now,
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        lastFrameAt_ = now;
        drawnSinceStill_ = true;
    } else if (drawnSinceStill_ && now - lastFrameAt_ >= kStillAfter) {
        drawnSinceStill_ = false;
        log("still");
    }
    const bool newOverlay = overlay_ && now - overlayDrawnAt_ >= kOverlayInterval;
    if (newOverlay) drawOverlay(now);
    const graphics::Context* cover = windowInFrontShown_ ? frontCompositor_->frame() : nullptr;
    if ((newFrame || newOverlay) && compositor_->frame())
        desktopWindow_.present(*compositor_->frame(), cover, overlay_.get());
}

void DesktopMapHost::drawOverlay(double now) {
    overlayDrawnAt_ = now;
    const FrameTimes::Figures figures = frameTimes_.lastSecond(now);
    char text[128];
    std::snprintf(text, sizeof text, "%zu frames/s  median %.2f ms  95th percentile %.2f ms", figures.frames,
                  figures.median, figures.p95);
    overlay_->setFillColor(graphics::Color{0.1, 0.1, 0.12, 1});
    overlay_->fill({{0, 0}, kOverlaySize});
    graphics::TextAttributes attributes;
    attributes.font = graphics::Font::monospacedFont(12);
    attributes.color = graphics::Color::white();
    overlay_->drawText(graphics::AttributedText(text, attributes), {8, 4});
}

} // namespace desktop
