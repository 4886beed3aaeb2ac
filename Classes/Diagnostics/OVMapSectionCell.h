/*
 * Declares a collection view cell that owns one campaign status map view for its whole life and
 * passes beacons on to it.
 */
#pragma once

#include "Classes/Diagnostics/OVCampaignStatusMapView.h"
#include "Classes/Location/OVBeacon.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Lists/CollectionViewCell.h"

#include <memory>

// A 200-point band with the campaign status map of one beacon.
class OVMapSectionCell : public ui::CollectionViewCell {
public:
    explicit OVMapSectionCell(const graphics::Rect& frame);

    const std::shared_ptr<OVCampaignStatusMapView>& mapView() const { return mapView_; }
    // Reuse only swaps the beacon: the map view stays, so a new beacon simply replaces the earlier
    // one.
    void setBeacon(OVBeaconPtr beacon) { mapView_->setBeacon(std::move(beacon)); }

    void layoutSubviews() override;

private:
    std::shared_ptr<OVCampaignStatusMapView> mapView_;
};
