/*
 * Draws one beacon on a map that takes no input: a dot coloured by the beacon's region state, and
 * around it a disc whose size follows the signal strength. Setting a beacon, a notice from the
 * campaign manager and the end of a map load all lead to reloadOverlays(), which reads state and
 * signal afresh from the active manager. Sizes are given in metres and converted with the scale of
 * the loaded map, so the beacon is framed and drawn again once that map is there. The two overlay
 * objects live as long as the view and only their renderers' paths and colours change.
 */
#include "Classes/Diagnostics/OVCampaignStatusMapView.h"

#include "Classes/Campaigns/OVCampaignManager.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/MapSurface/OVPathRenderer.h"
#include "EmbeddedLibs/DuzadoveZev/LKRSSIModel.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/Path.h"
#include "Platform/UI/Animation/TimingFunction.h"
#include "Platform/UI/Animation/Transaction.h"
#include "controls/Categories/ViewSafeAreaInsets.h"

#include <algorithm>

namespace {

constexpr double kRedrawDuration = 1.0;
constexpr graphics::Color kRSSIColor = graphics::Color::rgba(0, 0.478, 1.0, 0.2);
constexpr double kStrongestDrawnRSSI = -20;

// Region states of the campaign manager.
constexpr std::int64_t kInside = 1;
constexpr std::int64_t kOutside = 2;

// The ellipse is given by its bounding square: centre (50, 40) with radius 10 becomes origin (40,
// 30) and size 20 by 20.
graphics::Path circle(graphics::Point centre, double radius) {
    return graphics::Path::withEllipseInRect({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius});
}

} // namespace

// build() hands out weak pointers to the view, as map delegate and to the observers, so it has to
// wait until a shared_ptr owns the view.
std::shared_ptr<OVCampaignStatusMapView> OVCampaignStatusMapView::create(const graphics::Rect& frame) {
    auto view = std::make_shared<OVCampaignStatusMapView>(frame);
    view->build();
    return view;
}

OVCampaignStatusMapView::OVCampaignStatusMapView(const graphics::Rect& frame)
    : ui::View(frame), beaconOverlay_(std::make_shared<OVPathOverlay>()),
      rssiOverlay_(std::make_shared<OVPathOverlay>()) {}

OVCampaignStatusMapView::~OVCampaignStatusMapView() {
    // Removes the same two names that build() registers.
    const auto center = foundation::NotificationCenter::defaultCenter();
    center->removeObserver(this, OVCampaignManagerDidUpdateRSSI, nullptr);
    center->removeObserver(this, OVCampaignManagerDidUpdateRegionStates, nullptr);
}

void OVCampaignStatusMapView::build() {
    mapView_ = OVMapView::create(safeBounds(*this));
    mapView_->setDelegate(weakSelf<OVCampaignStatusMapView>());
    // Only to look at: no touches, no controls.
    mapView_->setUserInteractionEnabled(false);
    mapView_->setShowsMapLabel(false);
    mapView_->setShowsOverviewButton(false);
    mapView_->setShowsLocationButton(false);
    mapView_->setShowsMapPicker(false);
    mapView_->setFrame(safeBounds(*this));
    mapView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    addSubview(mapView_);
    const auto center = foundation::NotificationCenter::defaultCenter();
    const std::weak_ptr<OVCampaignStatusMapView> weak = weakSelf<OVCampaignStatusMapView>();
    for (const char* name : {OVCampaignManagerDidUpdateRSSI, OVCampaignManagerDidUpdateRegionStates})
        center->addObserver(weak, name, nullptr, [weak](const foundation::Notification&) {
            if (const auto self = weak.lock()) self->reloadOverlays();
        });
}

// Setting the same beacon object again does nothing. A null beacon leaves the map as it is and
// takes the overlays off, through reloadOverlays().
void OVCampaignStatusMapView::setBeacon(OVBeaconPtr beacon) {
    foundation::assertMainThread();
    if (beacon == beacon_) return;
    beacon_ = std::move(beacon);
    // The map view refuses a key without its location; the map then stays.
    const OVEditorKeyPtr mapKey = beacon_ ? beacon_->mapKey() : nullptr;
    if (mapKey && mapKey->parent()) mapView_->setMapKey(mapKey);
    else if (beacon_) OVLogWarn("The beacon %@ has no map of a location to show", beacon_->description());
    reloadOverlays();
}

// Every state other than inside or outside is yellow, including the 0 used when no manager is
// active.
graphics::Color OVCampaignStatusMapView::colourForState(std::int64_t state) {
    if (state == kInside) return graphics::Color::green();
    if (state == kOutside) return graphics::Color::red();
    return graphics::Color::yellow();
}

// Zero means no visible disc. At -20 or above the result is 0, which also covers the 0 that stands
// in when no manager is active; at -21 it is twice the distance LKDistanceForRSSI() gives for -21.
double OVCampaignStatusMapView::discRadiusMetres(double rssi) {
    return rssi < kStrongestDrawnRSSI ? 2 * LKDistanceForRSSI(rssi) : 0;
}

// Nothing to do, as build() hides the picker and turns touches off.
void OVCampaignStatusMapView::mapPickerDidPickMap(const OVMapPtr& /*map*/) {}

void OVCampaignStatusMapView::mapViewDidFinishLoadingMap(OVMapView& /*mapView*/) {
    // Framing waits for this call because unitsPerMeter() needs the loaded map.
    frameBeacon();
    reloadOverlays();
}

// Gives 0 while there is no map, which shrinks every size derived from it to 0.
double OVCampaignStatusMapView::unitsPerMeter() const {
    const auto map = mapView_->map();
    return map ? map->unitsPerMeter() : 0;
}

void OVCampaignStatusMapView::frameBeacon() {
    if (!beacon_) return;
    // The visible square is centred on the beacon: with a side of 200 units and the beacon at
    // (300, 300), its origin is (200, 200).
    const double side = FramedMetres * unitsPerMeter();
    const graphics::Point centre = beacon_->point();
    mapView_->setVisibleMapRect({centre.x - side / 2, centre.y - side / 2, side, side}, false, {});
}

void OVCampaignStatusMapView::reloadOverlays() {
    foundation::assertMainThread();
    const auto manager = OVCampaignManager::activeManager();
    const auto majorMinor = beacon_ ? beacon_->majorMinorNumber().value_or(0) : 0;
    const std::int64_t state = manager ? manager->stateForMajorMinor(majorMinor) : 0;
    const auto rssi = static_cast<double>(manager ? manager->rssiForMajorMinor(majorMinor) : 0);
    if (!beacon_) return mapView_->removeOverlays(mapView_->overlays());
    for (const auto& overlay : {rssiOverlay_, beaconOverlay_}) {
        const auto shown = mapView_->overlays();
        // This runs on every notice, so an overlay is added only if the map does not show it yet.
        // That also puts both back after they were removed for a null beacon.
        if (std::find(shown.begin(), shown.end(), overlay) == shown.end()) mapView_->addOverlay(overlay);
    }
    const double units = unitsPerMeter();
    const graphics::Point centre = beacon_->point();
    // From metres to map units: a radius of 3 m at 5 units per metre is drawn with radius 15.
    const double rssiRadius = discRadiusMetres(rssi) * units;
    // The changes up to commit() share one duration and easing curve, so dot and disc change
    // together.
    ui::Transaction::begin();
    ui::Transaction::setAnimationDuration(kRedrawDuration);
    ui::Transaction::setAnimationTimingFunction(
        ui::TimingFunction::functionWithName(ui::TimingFunctionName::EaseInEaseOut));
    // A renderer may be missing, and then its overlay is skipped in this pass. The lookup follows
    // the adding above, so that overlays just added are covered too.
    if (const auto dot = mapView_->rendererForOverlay(beaconOverlay_)) {
        dot->setFillColor(colourForState(state));
        dot->setPath(circle(centre, DotRadiusMetres * units));
    }
    if (const auto disc = mapView_->rendererForOverlay(rssiOverlay_)) {
        disc->setFillColor(kRSSIColor);
        disc->setPath(circle(centre, rssiRadius));
    }
    ui::Transaction::commit();
}
