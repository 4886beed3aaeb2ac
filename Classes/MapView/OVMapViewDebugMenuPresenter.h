#pragma once

#include "Classes/MapView/OVMapViewDebugItem.h"
#include "Platform/Foundation/Installable.h"

#include <memory>
#include <vector>

class OVMapView;

// Opens the hidden debug menu of a map view in its own window above the
// host. The menu belongs to the diagnostics library, which builds on the map
// view, so the map view declares what it needs here and the diagnostics
// library implements it; the kit's wiring call installs that one. Until
// something is installed a long double press only logs. Main thread only.
class OVMapViewDebugMenuPresenter {
public:
    // The process-wide slot of the installed presenter (empty until
    // installed). Tests install their own with Slot::Scope.
    using Slot = foundation::InstallableSlot<OVMapViewDebugMenuPresenter>;

    virtual ~OVMapViewDebugMenuPresenter() = default;

    // Shows the menu for `mapView` with one row per host item, in order.
    virtual void presentDebugMenu(const std::shared_ptr<OVMapView>& mapView,
                                  const std::vector<OVMapViewDebugItemPtr>& debugItems) = 0;

    // The installed presenter, or nullptr.
    static std::shared_ptr<OVMapViewDebugMenuPresenter> installed() { return Slot::shared(); }
    // Installs `presenter` (nullptr: none).
    static void install(std::shared_ptr<OVMapViewDebugMenuPresenter> presenter) { Slot::install(std::move(presenter)); }
};
