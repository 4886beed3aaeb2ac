#pragma once

#include "Classes/MapView/OVMapViewDebugMenuPresenter.h"

// Opens the debug menu of a map view: its debug page in a page view
// controller inside a navigation controller tinted with the kit's colour,
// shown in the debug window above the host.
class OVDebugMenuPresenter : public OVMapViewDebugMenuPresenter {
public:
    void presentDebugMenu(const std::shared_ptr<OVMapView>& mapView,
                          const std::vector<OVMapViewDebugItemPtr>& debugItems) override;
};
