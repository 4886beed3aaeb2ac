/*
 * Keeps the route and beacon overlays of the shown map in step with their sources. Changes to the
 * map, view, route controller or display options, and incoming beacon updates, all end in
 * reloadRouteOverlay or reloadBeaconOverlay, which work from the current fields. Route overlays
 * are thrown away and rebuilt each time, while beacon overlays stay and have their renderers
 * changed in an animated transaction. The overlay view asks back through
 * overlayViewRendererForOverlay for the look of each overlay, so the fields must be set before an
 * overlay is added.
 */
#include "Classes/MapSurface/OVOverlayController.h"

#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVClientLocationData.h"
#include "EmbeddedLibs/DuzadoveZev/LKRSSIModel.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Animation/TimingFunction.h"
#include "Platform/UI/Animation/Transaction.h"

#include <any>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <vector>

std::int64_t kOVRouteViewColor = 0x2E7CBE;

namespace {

// Arrow head size in the units of the map's paths: distance from tip to base, and half the width
// of the base.
constexpr float kArrowLength = 1.05f;
constexpr float kArrowHalfWidth = 0.7f;
constexpr double kRouteLineWidth = 8;
constexpr double kArrowLineWidth = 12;
// Small but not zero, so a beacon without a shown signal shrinks to a dot and its path stays an
// ellipse that can grow again.
constexpr double kHiddenSignalRadius = 0.1;
constexpr double kBeaconAnimationDuration = 1.0;
// Readings at the first three places of an update are the ones the engine
// weighs most; they get the first fill.
constexpr std::size_t kLeadingReadings = 3;
constexpr graphics::Color kLeadingBeaconFill = graphics::Color::rgba(0, 131.0 / 255, 117.0 / 255, 0.25);
constexpr graphics::Color kOtherBeaconFill = graphics::Color::rgba(135.0 / 255, 101.0 / 255, 153.0 / 255, 0.125);

// Two null keys don't count as equal, so a missing key matches no map.
bool keysEqual(const std::shared_ptr<const OVEditorKey>& a, const std::shared_ptr<const OVEditorKey>& b) {
    return a && b && a->isEqualToKey(b);
}

// Gives null when the key is absent or holds another type. The pointer leads into the
// notification's own data and is valid only as long as that notification is.
template <class T>
const T* userInfoValue(const foundation::Notification& notification, const char* key) {
    const auto found = notification.userInfo.find(key);
    return found == notification.userInfo.end() ? nullptr : std::any_cast<T>(&found->second);
}

} // namespace

std::shared_ptr<OVOverlayController> OVOverlayController::create() {
    foundation::assertMainThread();
    auto controller = std::shared_ptr<OVOverlayController>(new OVOverlayController());
    // The handler holds the controller weakly; a strong pointer here would keep it alive for as
    // long as it is registered.
    const std::weak_ptr<OVOverlayController> weak = controller;
    foundation::NotificationCenter::defaultCenter()->addObserver(
        weak, kOVBeaconLocationProviderDidUpdateBeacons, nullptr, [weak](const foundation::Notification& notification) {
            if (const auto self = weak.lock()) self->didUpdateBeacons(notification);
        });
    return controller;
}

OVOverlayController::~OVOverlayController() {
    // Removed by address, because weak pointers to this object have already expired when its
    // destructor runs.
    foundation::NotificationCenter::defaultCenter()->removeObserver(static_cast<const void*>(this));
    if (showsBeaconSignals_) --OVBeaconLocationProviderShouldPostNotification;
}

void OVOverlayController::setMapKey(const std::shared_ptr<const OVEditorKey>& key) {
    foundation::assertMainThread();
    reset();
    mapKey_ = key ? key->copy() : nullptr;
    // The last beacon notification outlives the change of map, so beacons can be drawn from it
    // without waiting for an update; reloadBeaconOverlay picks those that belong to the new map.
    reloadRouteOverlay();
    reloadBeaconOverlay();
}

void OVOverlayController::setOverlayView(const std::shared_ptr<OVOverlayView>& view) {
    foundation::assertMainThread();
    // Must run while overlayView_ is still the old view, since the overlays are removed from
    // there.
    reset();
    if (overlayView_) overlayView_->setInternalDelegate({});
    overlayView_ = view;
    // The delegate is in place before the reloads add overlays, as it supplies their renderers.
    if (overlayView_) overlayView_->setInternalDelegate(weakSelf<OVOverlayController>());
    reloadRouteOverlay();
    reloadBeaconOverlay();
}

void OVOverlayController::setRouteController(const OVRouteControllerPtr& controller) {
    foundation::assertMainThread();
    // Done before the field changes, so that the old controller's route changes no longer trigger
    // reloads here.
    if (routeController_) routeController_->removeObserver(this);
    routeController_ = controller;
    if (routeController_) routeController_->addObserver(sharedSelf<OVOverlayController>());
    reloadRouteOverlay();
}

void OVOverlayController::setShowsRoutePath(bool shows) {
    foundation::assertMainThread();
    if (shows == showsRoutePath_) return;
    showsRoutePath_ = shows;
    reloadRouteOverlay();
}

void OVOverlayController::setShowsBeaconSignals(bool shows) {
    foundation::assertMainThread();
    // This check also keeps the shared counter right: turning signals on twice must add only one,
    // because turning them off or destroying the controller gives back only one.
    if (shows == showsBeaconSignals_) return;
    showsBeaconSignals_ = shows;
    OVBeaconLocationProviderShouldPostNotification += shows ? 1 : -1;
    reloadBeaconOverlay();
}

void OVOverlayController::setBeaconSignalMajorMinor(std::optional<std::uint32_t> number) {
    foundation::assertMainThread();
    if (number == beaconSignalMajorMinor_) return;
    beaconSignalMajorMinor_ = number;
    reloadBeaconOverlay();
}

void OVOverlayController::reset() {
    foundation::assertMainThread();
    // Walks the fields by address, so each one is emptied as well as taken off the view; without a
    // view they are just emptied.
    for (auto* field : {&pathOverlay_, &stepOverlay_, &arrowOverlay_}) {
        if (*field && overlayView_) overlayView_->removeOverlay(*field, true);
        field->reset();
    }
    removeBeaconOverlays();
}

void OVOverlayController::removeBeaconOverlays() {
    if (overlayView_)
        for (const auto& [number, overlay] : beaconOverlays_) overlayView_->removeOverlay(overlay, true);
    beaconOverlays_.clear();
}

graphics::Path OVOverlayController::arrowPath(graphics::Point from, graphics::Point tip) {
    const auto tipX = static_cast<float>(tip.x);
    const auto tipY = static_cast<float>(tip.y);
    float angle = std::atan2(tipY - static_cast<float>(from.y), tipX - static_cast<float>(from.x));
    // Half a turn makes the angle point back from the tip along the segment; the quarter turn
    // further down points it sideways. From (0, 0) to a tip at (10, 0), the base centre is (8.95,
    // 0) and the corners are (8.95, -0.7) and (8.95, 0.7). If both points coincide, atan2 gives 0
    // and the arrow points along positive x.
    angle += std::numbers::pi_v<float>;
    const float baseX = tipX + kArrowLength * std::cos(angle);
    const float baseY = tipY + kArrowLength * std::sin(angle);
    angle += std::numbers::pi_v<float> / 2;
    const float sideX = kArrowHalfWidth * std::cos(angle);
    const float sideY = kArrowHalfWidth * std::sin(angle);
    graphics::Path path;
    path.moveTo({baseX + sideX, baseY + sideY});
    path.lineTo({tipX, tipY});
    path.lineTo({baseX - sideX, baseY - sideY});
    path.closeSubpath();
    return path;
}

graphics::Color OVOverlayController::routeColor(double alpha) {
    // Cuts one byte out of the colour and scales it to 0 to 1; for 0x2E7CBE the shifts 16, 8 and 0
    // give 46, 124 and 190, or about 0.18, 0.49 and 0.75. Bits above the lowest 24 are ignored.
    const auto channel = [](int shift) {
        return static_cast<double>(static_cast<float>((kOVRouteViewColor >> shift) & 0xFF) / 255.0f);
    };
    return graphics::Color::rgba(channel(16), channel(8), channel(0), alpha);
}

void OVOverlayController::reloadRouteOverlay() {
    foundation::assertMainThread();
    // Shapes left empty make replaceRouteOverlay remove the old overlay, so a missing route or
    // hidden paths clear the map without a branch of their own.
    std::optional<graphics::Path> routeShape;
    std::optional<graphics::Path> stepShape;
    std::optional<graphics::Path> arrowShape;
    const OVRoutePtr route = routeController_ ? routeController_->route() : nullptr;
    if (route && showsRoutePath_) {
        routeShape = route->pathForStepsWithMap(mapKey_);
        // A step index outside the route's steps draws no step and no arrow.
        const auto& steps = route->steps();
        const long index = routeController_->routeStepIndex();
        const OVRouteStepPtr step =
            steps && index >= 0 && static_cast<std::size_t>(index) < steps->size() ? (*steps)[index] : nullptr;
        // A route can cross several maps; a current step on another map is not drawn here.
        if (step && keysEqual(step->mapKey(), mapKey_)) {
            stepShape = step->path();
            const auto points = pointsArray(step->path());
            // The last two points give the direction of the arrow, so a path with a single point
            // gets none.
            if (points.size() > 1) arrowShape = arrowPath(points[points.size() - 2], points.back());
        }
    }
    // The order matters: path, step, arrow are added one after another, which puts the step above
    // the whole route.
    replaceRouteOverlay(pathOverlay_, routeShape);
    replaceRouteOverlay(stepOverlay_, stepShape);
    replaceRouteOverlay(arrowOverlay_, arrowShape);
}

// With no shape this only removes. Without a view the overlay is still made and kept in the field;
// setOverlayView later discards it and builds a new one.
void OVOverlayController::replaceRouteOverlay(OVPathOverlayPtr& field, const std::optional<graphics::Path>& shape) {
    if (field && overlayView_) overlayView_->removeOverlay(field, true);
    field.reset();
    if (!shape) return;
    // The field is set first: the renderer factory tells the roles apart by it.
    field = std::make_shared<OVPathOverlay>(shape);
    if (overlayView_) overlayView_->addOverlay(field, true);
}

std::shared_ptr<OVPathRenderer>
OVOverlayController::overlayViewRendererForOverlay(OVOverlayView&, const std::shared_ptr<OVPathOverlay>& overlay) {
    auto renderer = std::make_shared<OVPathRenderer>(overlay);
    if (!overlay) return renderer;
    if (overlay == pathOverlay_ || overlay == stepOverlay_) {
        // The whole route is half transparent, so the opaque current step stands out on top of it.
        renderer->setStrokeColor(routeColor(overlay == pathOverlay_ ? 0.5 : 1.0));
        renderer->setLineCap(1);
        renderer->setLineJoin(1);
        renderer->setLineWidth(kRouteLineWidth);
    } else if (overlay == arrowOverlay_) {
        renderer->setStrokeColor(routeColor(1.0));
        renderer->setFillColor(routeColor(1.0));
        renderer->setLineWidth(kArrowLineWidth);
    }
    return renderer;
}

void OVOverlayController::routeControllerRouteDidChange(OVRouteController&, bool) { reloadRouteOverlay(); }

void OVOverlayController::routeControllerRouteStepIndexDidChange(OVRouteController&, bool) { reloadRouteOverlay(); }

void OVOverlayController::didUpdateBeacons(const foundation::Notification& notification) {
    foundation::assertMainThread();
    const auto* appKey = userInfoValue<OVEditorKeyPtr>(notification, "appkey");
    // The update names an application, and the parent of the map key is compared with it; updates
    // for other applications don't replace the stored one.
    if (!appKey || !mapKey_ || !keysEqual(*appKey, mapKey_->parent())) return;
    // Stored even while signals are hidden, so that switching them on can draw at once.
    lastBeaconNotification_ = notification;
    reloadBeaconOverlay();
}

void OVOverlayController::reloadBeaconOverlay() {
    foundation::assertMainThread();
    if (!showsBeaconSignals_) {
        removeBeaconOverlays();
        return;
    }
    // Returns without touching overlays already shown; only switching signals off or reset removes
    // them.
    if (!lastBeaconNotification_ || !mapKey_) return;
    const auto* dataValue = userInfoValue<OVClientLocationDataPtr>(*lastBeaconNotification_, "clientLocationData");
    const auto* readingsValue = userInfoValue<std::vector<OVBeaconReadingPtr>>(*lastBeaconNotification_, "beacons");
    if (!dataValue || !*dataValue || !readingsValue) return;
    const OVClientLocationData& data = **dataValue;
    const std::vector<OVBeaconReadingPtr>& readings = *readingsValue;
    const auto units = data.unitsPerMeter().find(mapKey_);
    // A map without an entry gets scale 0, which makes the circles of shown beacons radius 0.
    const float unitsPerMeter = units == data.unitsPerMeter().end() ? 0.0f : static_cast<float>(units->second);

    // The latest reading of each beacon and its place in the update.
    std::unordered_map<std::uint32_t, std::size_t> latest;
    // Later readings overwrite earlier ones: for beacons A, B, A the places are A = 2 and B = 1.
    for (std::size_t i = 0; i < readings.size(); ++i)
        if (readings[i]) latest[readings[i]->majorMinorNumber()] = i;

    // Finds the beacon's placemark only if it is known and its key lies directly under the shown
    // map's key.
    const auto beaconOnMap = [&](std::uint32_t number) -> OVPlacemarkPtr {
        const auto found = data.locationBeacons().find(number);
        if (found == data.locationBeacons().end() || !found->second) return nullptr;
        const auto& key = found->second->key();
        return key && keysEqual(key->parent(), mapKey_) ? found->second : nullptr;
    };
    for (const auto& reading : readings) {
        if (!reading) continue;
        const std::uint32_t number = reading->majorMinorNumber();
        // Each beacon gets one overlay, reused by later updates, which lets its circle move from
        // the old size to the new one.
        if (beaconOverlays_.count(number) || !beaconOnMap(number)) continue;
        auto overlay = std::make_shared<OVPathOverlay>();
        beaconOverlays_[number] = overlay;
        if (overlayView_) overlayView_->addOverlay(overlay, true);
    }

    // Opened after the new overlays were added, so the duration and timing set here apply to the
    // renderer changes below.
    ui::Transaction::begin();
    ui::Transaction::setAnimationDuration(kBeaconAnimationDuration);
    ui::Transaction::setAnimationTimingFunction(
        ui::TimingFunction::functionWithName(ui::TimingFunctionName::EaseInEaseOut));
    for (const auto& [number, overlay] : beaconOverlays_) {
        const auto renderer = overlayView_ ? overlayView_->rendererForOverlay(overlay, true) : nullptr;
        const auto beacon = data.locationBeacons().find(number);
        // Skips this beacon for now and keeps its overlay; without an overlay view this happens to
        // all of them.
        if (!renderer || beacon == data.locationBeacons().end() || !beacon->second) continue;
        const graphics::Point center = beacon->second->point();
        const auto reading = latest.find(number);
        // Beacons missing from this update, or excluded by the chosen number, shrink to the hidden
        // radius instead of being removed.
        const bool shown = reading != latest.end() && (!beaconSignalMajorMinor_ || *beaconSignalMajorMinor_ == number);
        // The radius is twice the estimated distance in map units: 3 metres at 20 units per metre
        // gives 3 × 2 × 20 = 120, an ellipse 240 wide.
        const double radius =
            shown ? static_cast<double>(
                        static_cast<float>(LKDistanceForRSSI(static_cast<double>(readings[reading->second]->rssi()))) *
                        2.0f * unitsPerMeter)
                  : kHiddenSignalRadius;
        // A beacon without a reading keeps its last fill while it shrinks. Places 0, 1 and 2 get
        // the leading fill.
        if (reading != latest.end())
            renderer->setFillColor(reading->second < kLeadingReadings ? kLeadingBeaconFill : kOtherBeaconFill);
        renderer->setPath(
            graphics::Path::withEllipseInRect({center.x - radius, center.y - radius, 2 * radius, 2 * radius}));
    }
    ui::Transaction::commit();
}
