#pragma once

#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/MapView/OVMapPickerDelegate.h"
#include "Classes/MapView/OVMapView.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <memory>

// Puts the details sheet of a selected annotation, and the map picker, on a
// host's own view controller for a map view that the host placed in a screen
// of its own (the ready-made map screen hosts its sheets itself). The sheets
// are added on the map view; earlier sheets are the host's business. Main
// thread only.
class OVBottomSheetManager {
public:
    OVBottomSheetManager() = delete;

    // A new sheet on `mapView` in `hostController` with the details of
    // `view`'s annotation, expandable as its content says and floating at
    // the side on a regular-width screen; the map view hears of the sheet's
    // events. nullptr for an annotation that leads to another map.
    static std::shared_ptr<OVDBottomSheetViewController>
    showBottomSheetForAnnotationView(const OVAnnotationViewPtr& view, const std::shared_ptr<OVMapView>& mapView,
                                     const ui::ViewControllerPtr& hostController);
    // The content for `view`: the sheet the map view's delegate supplies,
    // else the kit's details sheet of the annotation; never nullptr.
    static std::shared_ptr<OVDBottomSheetAbstractController>
    bottomSheetForMapView(OVMapView& mapView, const OVAnnotationViewPtr& view,
                          const ui::ViewControllerPtr& hostController);
    // A picker sheet of the maps of `mapKey`'s location (the map view's key
    // when none), half as high as the map view in `hostController`'s view,
    // that reports to `delegate`. nullptr without a map view or a key.
    static std::shared_ptr<OVDBottomSheetViewController>
    showMapPickerBottomSheetForKey(const OVEditorKeyPtr& mapKey, const std::shared_ptr<OVMapPickerDelegate>& delegate,
                                   const ui::ViewControllerPtr& hostController);
    // The first map view in `view`'s tree, depth first; nullptr when none.
    static std::shared_ptr<OVMapView> findMapViewIn(const ui::ViewPtr& view);
    // The kit's details sheet of a placemark, a friend or an asset tag, its
    // delegate none; nullptr for any other annotation.
    static std::shared_ptr<OVDBottomSheetAbstractController>
    placemarkDetailsSheetControllerForAnnotation(const OVAnnotationPtr& annotation);
    static std::shared_ptr<OVDBottomSheetAbstractController>
    defaultDetailsSheetControllerForAnnotationView(const OVAnnotationViewPtr& view);
    // Gives `content`, a sheet of the kit's, `hostController` as its
    // delegate where that controller is one, and for a placemark sheet the
    // data source the controller supplies; answers whether a data source
    // was set.
    static bool connectDetailsSheet(const std::shared_ptr<OVDBottomSheetAbstractController>& content,
                                    const ui::ViewControllerPtr& hostController);
    // The sheet the map view's delegate supplies for `view`, or nullptr.
    static std::shared_ptr<OVDBottomSheetAbstractController> hostSheetForMapView(OVMapView& mapView,
                                                                                 const OVAnnotationViewPtr& view);
    // Whether `view`'s annotation is a placemark that leads to another map.
    static bool leadsToAnotherMap(const OVAnnotationViewPtr& view);
};
