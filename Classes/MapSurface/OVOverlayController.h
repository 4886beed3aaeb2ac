#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Directions/OVRouteController.h"
#include "Classes/Directions/OVRouteControllerObserver.h"
#include "Classes/MapSurface/OVOverlayView.h"
#include "Classes/MapSurface/OVOverlayViewDelegate.h"
#include "Classes/MapSurface/OVPathOverlay.h"
#include "Platform/Foundation/Notification.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Point.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

// The route colour as 0xRRGGBB, read whenever a route renderer is made, so a
// host may change it before routes are drawn.
extern std::int64_t kOVRouteViewColor;

// The kit's own overlays on the shown map, all internal overlays of the
// overlay view (never answered to taps): the route path (every step of the
// followed route on this map), the current step over it with an arrow head
// at its end, and one circle per beacon of the map sized by the distance its
// latest signal suggests. It follows the route controller as an observer and
// the beacon location provider through its beacons notification, which it
// hears for its whole life; while it shows beacon signals it holds one count
// of the provider's shared notification counter. Main thread only.
class OVOverlayController : public foundation::Object, public OVOverlayViewDelegate, public OVRouteControllerObserver {
public:
    // Shows route paths, not beacon signals; observes the beacons notification.
    static std::shared_ptr<OVOverlayController> create();
    // Gives back its count of the shared counter; leaves its overlays in place.
    ~OVOverlayController() override;
    OVOverlayController(const OVOverlayController&) = delete;
    OVOverlayController& operator=(const OVOverlayController&) = delete;

    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    // Clears everything drawn for the old map and draws for the new one, also for an equal key.
    void setMapKey(const std::shared_ptr<const OVEditorKey>& key);
    const std::shared_ptr<OVOverlayView>& overlayView() const { return overlayView_; }
    // Takes this controller's overlays off the old view and draws on the new one.
    void setOverlayView(const std::shared_ptr<OVOverlayView>& view);
    const OVRouteControllerPtr& routeController() const { return routeController_; }
    void setRouteController(const OVRouteControllerPtr& controller);

    bool showsRoutePath() const { return showsRoutePath_; }
    void setShowsRoutePath(bool shows);
    bool showsBeaconSignals() const { return showsBeaconSignals_; }
    void setShowsBeaconSignals(bool shows);
    // The packed major/minor number of the one beacon whose signal is shown; none: all.
    const std::optional<std::uint32_t>& beaconSignalMajorMinor() const { return beaconSignalMajorMinor_; }
    void setBeaconSignalMajorMinor(std::optional<std::uint32_t> number);

    const OVPathOverlayPtr& pathOverlay() const { return pathOverlay_; }
    const OVPathOverlayPtr& stepOverlay() const { return stepOverlay_; }
    const OVPathOverlayPtr& arrowOverlay() const { return arrowOverlay_; }
    const std::map<std::uint32_t, OVPathOverlayPtr>& beaconOverlays() const { return beaconOverlays_; }
    const std::optional<foundation::Notification>& lastBeaconNotification() const { return lastBeaconNotification_; }

    // Takes every overlay of this controller off the overlay view.
    void reset();
    void reloadRouteOverlay();
    void reloadBeaconOverlay();
    // A beacons notification: kept and drawn when it is for the shown map's application.
    void didUpdateBeacons(const foundation::Notification& notification);

    // The arrow head at `tip`, the end of a segment coming from `from`.
    static graphics::Path arrowPath(graphics::Point from, graphics::Point tip);
    // The route colour of kOVRouteViewColor at `alpha`.
    static graphics::Color routeColor(double alpha);

    // OVOverlayViewDelegate
    std::shared_ptr<OVPathRenderer>
    overlayViewRendererForOverlay(OVOverlayView& view, const std::shared_ptr<OVPathOverlay>& overlay) override;
    // OVRouteControllerObserver
    void routeControllerRouteDidChange(OVRouteController& controller, bool animated) override;
    void routeControllerRouteStepIndexDidChange(OVRouteController& controller, bool animated) override;

private:
    OVOverlayController() = default;
    void replaceRouteOverlay(OVPathOverlayPtr& field, const std::optional<graphics::Path>& shape);
    void removeBeaconOverlays();

    bool showsRoutePath_ = true;
    bool showsBeaconSignals_ = false;
    OVEditorKeyPtr mapKey_;
    std::shared_ptr<OVOverlayView> overlayView_;
    std::optional<std::uint32_t> beaconSignalMajorMinor_;
    OVRouteControllerPtr routeController_;
    OVPathOverlayPtr pathOverlay_;
    OVPathOverlayPtr stepOverlay_;
    OVPathOverlayPtr arrowOverlay_;
    std::map<std::uint32_t, OVPathOverlayPtr> beaconOverlays_;
    std::optional<foundation::Notification> lastBeaconNotification_;
};

using OVOverlayControllerPtr = std::shared_ptr<OVOverlayController>;
