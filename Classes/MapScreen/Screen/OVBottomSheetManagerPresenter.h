#pragma once

#include "Classes/MapView/OVMapViewSheetPresenter.h"

#include <memory>

// The sheet presenter the map view uses for a host's own screens: the
// sheets of OVBottomSheetManager. The kit's wiring call installs it.
class OVBottomSheetManagerPresenter : public OVMapViewSheetPresenter {
public:
    std::shared_ptr<OVDBottomSheetViewController>
    showMapPickerBottomSheetForKey(const OVEditorKeyPtr& mapKey, const std::shared_ptr<OVMapPickerDelegate>& delegate,
                                   const ui::ViewControllerPtr& viewController) override;
    std::shared_ptr<OVDBottomSheetViewController>
    showBottomSheetForAnnotationView(const OVAnnotationViewPtr& view, const std::shared_ptr<OVMapView>& mapView,
                                     const ui::ViewControllerPtr& viewController) override;
};
