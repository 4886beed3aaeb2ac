/*
 * Runs the screen's own handling of two map loading callbacks, then passes the same arguments to a
 * recorder shared with the test, which can wait on what it records.
 */
#pragma once

#include "Samples/DesktopHost/DesktopMapScreen.h"
#include "Tests/Classes/MapView/MapViewFixture.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace desktoptests {

// The desktop host's map screen, its map view's loading also reaching a
// recording delegate of the test's.
class RecordingDesktopScreen : public desktop::DesktopMapScreen {
public:
    RecordingDesktopScreen(Log log, std::shared_ptr<mapviewtests::RecordingMapViewDelegate> host)
        : DesktopMapScreen(std::move(log), "venue-1"), host_(std::move(host)) {}
    void mapViewDidFinishLoadingMap(OVMapView& mapView) override {
        // The screen goes first, so its own handling has returned by the time the recorder hears
        // of the load.
        DesktopMapScreen::mapViewDidFinishLoadingMap(mapView);
        host_->mapViewDidFinishLoadingMap(mapView);
    }
    void mapViewDidLoadPlacemarks(OVMapView& mapView,
                                  const std::optional<std::vector<OVPlacemarkPtr>>& placemarks) override {
        // An empty optional goes on to both unchanged.
        DesktopMapScreen::mapViewDidLoadPlacemarks(mapView, placemarks);
        host_->mapViewDidLoadPlacemarks(mapView, placemarks);
    }

private:
    // Must not be null: both overrides call through it unchecked.
    std::shared_ptr<mapviewtests::RecordingMapViewDelegate> host_;
};

} // namespace desktoptests
