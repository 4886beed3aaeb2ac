#pragma once

#include "Classes/Core/Model/OVMap.h"
#include "Classes/Directions/OVRouteController.h"
#include "Classes/Location/OVLocationController.h"
#include "Classes/MapSurface/OVMapContentView.h"
#include "Classes/MapView/OVMapControlsViewDelegate.h"
#include "Platform/UI/Controls/ActivityIndicatorView.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>
#include <string>

// The floating controls of the map view, laid over the map content view it
// holds beneath them. It keeps what the map view tells it (the map, the
// location and route controllers, which controls show) and shows the
// loading indicator with its message while a map loads. Make it with
// create(); main thread only.
class OVMapControlsView : public ui::View {
public:
    static std::shared_ptr<OVMapControlsView> create(const graphics::Rect& frame = graphics::Rect{});
    ~OVMapControlsView() override;

    std::weak_ptr<OVMapControlsViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVMapControlsViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const OVLocationControllerPtr& locationController() const { return locationController_; }
    void setLocationController(OVLocationControllerPtr controller) { locationController_ = std::move(controller); }
    const OVRouteControllerPtr& routeController() const { return routeController_; }
    void setRouteController(OVRouteControllerPtr controller) { routeController_ = std::move(controller); }

    // The map content view, beneath the controls and as large as this view;
    // a new one takes the old one's place.
    const std::shared_ptr<OVMapContentView>& contentView() const { return contentView_; }
    void setContentView(const std::shared_ptr<OVMapContentView>& contentView);
    const OVMapPtr& map() const { return map_; }
    void setMap(OVMapPtr map) { map_ = std::move(map); }

    bool showsLoadingIndicator() const { return showsLoadingIndicator_; }
    void setShowsLoadingIndicator(bool shows);
    const std::optional<std::string>& loadingMessage() const { return loadingMessage_; }
    void setLoadingMessage(std::optional<std::string> message);

    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool shows) { showsUserLocation_ = shows; }
    bool showsWatermark() const { return showsWatermark_; }
    void setShowsWatermark(bool shows) { showsWatermark_ = shows; }
    bool showsMapPicker() const { return showsMapPicker_; }
    void setShowsMapPicker(bool shows) { showsMapPicker_ = shows; }
    bool showsDirectionsControl() const { return showsDirectionsControl_; }
    void setShowsDirectionsControl(bool shows) { showsDirectionsControl_ = shows; }
    bool showsMapLabel() const { return showsMapLabel_; }
    void setShowsMapLabel(bool shows) { showsMapLabel_ = shows; }
    bool showsOverviewButton() const { return showsOverviewButton_; }
    void setShowsOverviewButton(bool shows) { showsOverviewButton_ = shows; }
    bool showsLocationButton() const { return showsLocationButton_; }
    void setShowsLocationButton(bool shows) { showsLocationButton_ = shows; }
    bool showsAccessibilityButton() const { return showsAccessibilityButton_; }
    void setShowsAccessibilityButton(bool shows) { showsAccessibilityButton_ = shows; }
    bool showsBannerMessage() const { return showsBannerMessage_; }
    void setShowsBannerMessage(bool shows) { showsBannerMessage_ = shows; }

    // The notice shown over the map (the text), or none.
    const std::optional<std::string>& advisoryNotice() const { return advisoryNotice_; }
    void showAdvisoryNotice(std::string text) { advisoryNotice_ = std::move(text); }
    void hideAdvisoryNotice() { advisoryNotice_.reset(); }

    void layoutSubviews() override;

private:
    explicit OVMapControlsView(const graphics::Rect& frame);
    void addContent();

    std::weak_ptr<OVMapControlsViewDelegate> delegate_;
    OVLocationControllerPtr locationController_;
    OVRouteControllerPtr routeController_;
    std::shared_ptr<OVMapContentView> contentView_;
    OVMapPtr map_;
    std::shared_ptr<ui::ActivityIndicatorView> loadingIndicator_;
    std::shared_ptr<ui::Label> loadingLabel_;
    bool showsLoadingIndicator_ = false;
    std::optional<std::string> loadingMessage_;
    bool showsUserLocation_ = true;
    bool showsWatermark_ = true;
    bool showsMapPicker_ = true;
    bool showsDirectionsControl_ = true;
    bool showsMapLabel_ = true;
    bool showsOverviewButton_ = true;
    bool showsLocationButton_ = true;
    bool showsAccessibilityButton_ = true;
    bool showsBannerMessage_ = true;
    std::optional<std::string> advisoryNotice_;
};

using OVMapControlsViewPtr = std::shared_ptr<OVMapControlsView>;
