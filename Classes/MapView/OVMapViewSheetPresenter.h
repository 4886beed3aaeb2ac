#pragma once

#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/UI/Controllers/ViewController.h"

#include <memory>

class OVMapView;
class OVMapPickerDelegate;
class OVDBottomSheetViewController;

// Builds the sheets a map view shows in its host's view controller: the map
// picker and the detail sheet of a selected annotation. The sheets belong
// to the map screen library, which builds on the map view, so the map view
// declares what it needs here and the map screen library's sheet manager
// implements it; the kit's wiring call installs that one. Until something
// is installed the map view shows no sheet and logs. Main thread only.
class OVMapViewSheetPresenter {
public:
    // The process-wide slot of the installed presenter (empty until
    // installed). Tests install their own with Slot::Scope.
    using Slot = foundation::InstallableSlot<OVMapViewSheetPresenter>;

    virtual ~OVMapViewSheetPresenter() = default;

    // Adds to `viewController` a picker sheet for the maps of `mapKey`'s
    // location, half as high as the map view in that controller's view, that
    // reports to `delegate` (held weakly); answers the sheet.
    virtual std::shared_ptr<OVDBottomSheetViewController>
    showMapPickerBottomSheetForKey(const OVEditorKeyPtr& mapKey, const std::shared_ptr<OVMapPickerDelegate>& delegate,
                                   const ui::ViewControllerPtr& viewController) = 0;
    // Adds to `viewController` (none when the host answered none) the detail
    // sheet of `view`'s annotation, makes `mapView` a listener of the sheet's
    // mediator and answers the sheet; nullptr when the annotation leads to
    // another map and gets no sheet.
    virtual std::shared_ptr<OVDBottomSheetViewController>
    showBottomSheetForAnnotationView(const OVAnnotationViewPtr& view, const std::shared_ptr<OVMapView>& mapView,
                                     const ui::ViewControllerPtr& viewController) = 0;

    // The installed presenter, or nullptr.
    static std::shared_ptr<OVMapViewSheetPresenter> installed() { return Slot::shared(); }
    // Installs `presenter` (nullptr: none).
    static void install(std::shared_ptr<OVMapViewSheetPresenter> presenter) { Slot::install(std::move(presenter)); }
};
