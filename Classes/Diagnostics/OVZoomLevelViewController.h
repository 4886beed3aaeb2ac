#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/MapView/OVMapView.h"
#include "Classes/MapView/OVMapViewDelegate.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Text/Label.h"

#include <memory>
#include <optional>

// The debug menu's zoom tool: a map of its own over the whole screen, with
// a red label in the top-left corner that states the zoom level as the user
// zooms, which goes up to level 25. The map view's floor picker switches
// this screen's map.
//
// Create with create(). Main thread only.
class OVZoomLevelViewController : public ui::ViewController, public OVMapViewDelegate {
public:
    static constexpr double MaximumZoomLevel = 25;
    static constexpr double LabelInset = 10;

    static std::shared_ptr<OVZoomLevelViewController> create(const OVEditorKeyPtr& mapKey);
    OVZoomLevelViewController();

    const OVMapViewPtr& mapView() const { return mapView_; }
    const std::shared_ptr<ui::Label>& debugLabel() const { return debugLabel_; }

    void viewDidLayoutSubviews() override;

    void mapPickerDidPickMap(const OVMapPtr& map) override;
    void mapViewVisibleMapRectDidChange(OVMapView& mapView, bool animated) override;
    void mapViewDidFinishLoadingMap(OVMapView& mapView) override;
    std::optional<std::shared_ptr<ui::ViewController>>
    viewControllerToAddSheetToForMapView(OVMapView& mapView) override;

private:
    void build(const OVEditorKeyPtr& mapKey);
    double zoomScale() const;

    OVMapViewPtr mapView_;
    std::shared_ptr<ui::Label> debugLabel_;
};
