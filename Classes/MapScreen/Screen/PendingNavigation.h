#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class OVMapView;
class OVMapViewController;
class OVPlacemark;
class OVTag;
namespace foundation {
class Timer;
}

// The map screen's pending navigation: a placemark or asset tag the user
// picked before it was on the map waits here until the map view reports it;
// then it is shown, zoomed to and selected, and the map's loading message
// goes. A tag has OVMapViewController::TagTimeout seconds to be reported.
// The screen owns it and hands it the map view's reports of loaded maps,
// placemarks and tags. Main thread only.
class PendingNavigation {
public:
    explicit PendingNavigation(OVMapViewController& screen);
    // Stops a running tag timeout.
    ~PendingNavigation();
    PendingNavigation(const PendingNavigation&) = delete;
    PendingNavigation& operator=(const PendingNavigation&) = delete;

    // ---- The targets; none when nothing is pending
    const std::shared_ptr<OVPlacemark>& placemarkToView() const { return placemarkToView_; }
    void setPlacemarkToView(std::shared_ptr<OVPlacemark> placemark) { placemarkToView_ = std::move(placemark); }
    const std::shared_ptr<OVPlacemark>& placemarkToSelect() const { return placemarkToSelect_; }
    void setPlacemarkToSelect(std::shared_ptr<OVPlacemark> placemark) { placemarkToSelect_ = std::move(placemark); }
    const std::optional<std::string>& placemarkIDToView() const { return placemarkIDToView_; }
    void setPlacemarkIDToView(std::optional<std::string> identifier) { placemarkIDToView_ = std::move(identifier); }
    const std::shared_ptr<OVTag>& tagToView() const { return tagToView_; }
    void setTagToView(std::shared_ptr<OVTag> tag) { tagToView_ = std::move(tag); }
    const std::shared_ptr<OVTag>& tagToSelect() const { return tagToSelect_; }
    void setTagToSelect(std::shared_ptr<OVTag> tag) { tagToSelect_ = std::move(tag); }
    const std::optional<std::string>& tagIDToView() const { return tagIDToView_; }
    void setTagIDToView(std::optional<std::string> mac) { tagIDToView_ = std::move(mac); }
    const std::shared_ptr<foundation::Timer>& tagTimeoutTimer() const { return tagTimeoutTimer_; }

    // ---- What the map view reports
    // A pending target: the loading message says what is awaited, and it is
    // zoomed to when it is known already. Nothing pending: no message.
    void mapDidFinishLoading(OVMapView& mapView);
    void checkForSelectedPlacemarksAndNavigateIn(const std::vector<std::shared_ptr<OVPlacemark>>& placemarks,
                                                 OVMapView& mapView);
    void checkForSelectedTagsAndNavigateIn(const std::vector<std::shared_ptr<OVTag>>& tags, OVMapView& mapView);

    // ---- The tag's time limit; the screen is the timer's target
    void startTagTimeoutTimer();
    void stopTagTimeoutTimer();
    void tagTimeoutTimerTicked(foundation::Timer& timer);

private:
    void zoomToPendingTarget();

    OVMapViewController& screen_;
    std::shared_ptr<OVPlacemark> placemarkToView_;
    std::shared_ptr<OVPlacemark> placemarkToSelect_;
    std::optional<std::string> placemarkIDToView_;
    std::shared_ptr<OVTag> tagToView_;
    std::shared_ptr<OVTag> tagToSelect_;
    std::optional<std::string> tagIDToView_;
    std::shared_ptr<foundation::Timer> tagTimeoutTimer_;
};
