/*
 * Hands the map view's requests for a map picker or a details sheet straight to the static
 * functions of OVBottomSheetManager. It holds no state of its own, so the arguments and the
 * returned sheet, nullptr included, pass through unchanged.
 */
#include "Classes/MapScreen/Screen/OVBottomSheetManagerPresenter.h"

#include "Classes/MapScreen/Screen/OVBottomSheetManager.h"

// Answers nullptr when OVBottomSheetManager finds no map view or key.
std::shared_ptr<OVDBottomSheetViewController>
OVBottomSheetManagerPresenter::showMapPickerBottomSheetForKey(const OVEditorKeyPtr& mapKey,
                                                              const std::shared_ptr<OVMapPickerDelegate>& delegate,
                                                              const ui::ViewControllerPtr& viewController) {
    return OVBottomSheetManager::showMapPickerBottomSheetForKey(mapKey, delegate, viewController);
}

// Answers nullptr for an annotation that leads to another map.
std::shared_ptr<OVDBottomSheetViewController>
OVBottomSheetManagerPresenter::showBottomSheetForAnnotationView(const OVAnnotationViewPtr& view,
                                                                const std::shared_ptr<OVMapView>& mapView,
                                                                const ui::ViewControllerPtr& viewController) {
    return OVBottomSheetManager::showBottomSheetForAnnotationView(view, mapView, viewController);
}
