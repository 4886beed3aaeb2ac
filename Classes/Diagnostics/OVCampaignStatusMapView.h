#pragma once

#include "Classes/Location/OVBeacon.h"
#include "Classes/MapSurface/OVPathOverlay.h"
#include "Classes/MapView/OVMapView.h"
#include "Classes/MapView/OVMapViewDelegate.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Views/View.h"

#include <cstdint>
#include <memory>

// A small map that cannot be touched, showing one campaign beacon on its
// floor: a dot coloured by the beacon's region state (green inside, red
// outside, yellow unknown) over a translucent blue disc that grows with the
// distance its signal strength suggests. It redraws whenever a campaign
// manager reports new signal strengths or region states.
//
// Create with create(). Main thread only.
class OVCampaignStatusMapView : public ui::View, public OVMapViewDelegate {
public:
    // The side of the square of floor shown around the beacon, in metres.
    static constexpr double FramedMetres = 20;
    static constexpr double DotRadiusMetres = 0.7;

    static std::shared_ptr<OVCampaignStatusMapView> create(const graphics::Rect& frame = {});
    explicit OVCampaignStatusMapView(const graphics::Rect& frame);
    ~OVCampaignStatusMapView() override;

    const OVBeaconPtr& beacon() const { return beacon_; }
    // Another beacon shows its map and redraws; nullptr shows nothing.
    void setBeacon(OVBeaconPtr beacon);
    const OVMapViewPtr& mapView() const { return mapView_; }
    const OVPathOverlayPtr& beaconOverlay() const { return beaconOverlay_; }
    const OVPathOverlayPtr& rssiOverlay() const { return rssiOverlay_; }

    // The dot's colour for a region state (0 unknown, 1 inside, 2 outside).
    static graphics::Color colourForState(std::int64_t state);
    // The disc's radius in metres for a mean RSSI: twice the distance the
    // signal suggests, so that it reads well; 0 for -20 dBm or stronger
    // and for no reading (0).
    static double discRadiusMetres(double rssi);

    // Redraws the dot and the disc from the active campaign manager.
    void reloadOverlays();

    void mapPickerDidPickMap(const OVMapPtr& map) override;
    void mapViewDidFinishLoadingMap(OVMapView& mapView) override;

private:
    void build();
    void frameBeacon();
    double unitsPerMeter() const;

    OVBeaconPtr beacon_;
    OVMapViewPtr mapView_;
    OVPathOverlayPtr beaconOverlay_;
    OVPathOverlayPtr rssiOverlay_;
};
