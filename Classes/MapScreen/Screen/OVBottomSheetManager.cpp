/*
 * Decides which bottom sheet answers a tap on a map annotation and puts it up on the host's
 * controller, and puts up the map picker in the same kind of sheet. Content for an annotation is
 * settled in a fixed order: a sheet from the map view's delegate, then a details sheet for a
 * placemark, friend or tag, then the default sheet. Details sheets are also connected to the host
 * before they are shown. The functions keep nothing between calls; a null result from either show
 * function means no sheet went up.
 */
#include "Classes/MapScreen/Screen/OVBottomSheetManager.h"

#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsController.h"
#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsMessage.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/MapScreen/Details/OVDDefaultMapAnnotationViewController.h"
#include "Classes/MapScreen/Details/OVDMapFriendViewController.h"
#include "Classes/MapScreen/Details/OVDMapPlacemarkViewController.h"
#include "Classes/MapScreen/Details/OVDMapTagViewController.h"
#include "Classes/MapScreen/MapPicker/OVMapPickerViewController.h"
#include "Classes/MapScreen/Screen/OVDMapViewControllerDelegate.h"
#include "Classes/MapView/OVAnnotationKind.h"
#include "Classes/MapView/OVMapViewDelegate.h"
#include "Platform/Foundation/MainThread.h"

namespace {

// A use of a host hook, for the kit's usage reports.
void reportHookUse(const std::string& event) {
    // With no shared controller the event is dropped, and the sheet still comes up.
    if (const auto controller = OVAnalyticsController::sharedController())
        controller->send(OVAnalyticsMessage::createWithSDKEvent(event, std::nullopt, std::nullopt));
}

// A detail sheet of `Sheet` for the annotation, without a delegate until
// connectDetailsSheet finds one.
template <class Sheet, class Annotation>
std::shared_ptr<OVDBottomSheetAbstractController> detailsSheet(Annotation annotation) {
    auto sheet = std::make_shared<Sheet>(std::move(annotation));
    sheet->setDelegate({});
    return sheet;
}

} // namespace

std::shared_ptr<OVDBottomSheetViewController>
OVBottomSheetManager::showBottomSheetForAnnotationView(const OVAnnotationViewPtr& view,
                                                       const std::shared_ptr<OVMapView>& mapView,
                                                       const ui::ViewControllerPtr& hostController) {
    foundation::assertMainThread();
    if (!view || !mapView || !hostController || leadsToAnotherMap(view)) return nullptr;
    const auto content = bottomSheetForMapView(*mapView, view, hostController);
    // bottomSheetForMapView ends in a default sheet, so content is never null here and needs no
    // check before isExpandable().
    const auto sheet = OVDBottomSheetViewController::addSheetController(content, hostController, mapView,
                                                                        content->isExpandable(), true);
    // The map view can join as a delegate only after the sheet exists, since the mediator is
    // reached through it.
    if (sheet && sheet->mediator()) sheet->mediator()->addBottomSheetDelegate(mapView);
    return sheet;
}

// The order decides who wins: a sheet from the map view's delegate is returned as it stands, even
// for a placemark, and never passes through connectDetailsSheet.
std::shared_ptr<OVDBottomSheetAbstractController>
OVBottomSheetManager::bottomSheetForMapView(OVMapView& mapView, const OVAnnotationViewPtr& view,
                                            const ui::ViewControllerPtr& hostController) {
    if (auto supplied = hostSheetForMapView(mapView, view)) {
        reportHookUse("viewControllerForMapView:selectedAnnotationView:");
        return supplied;
    }
    if (auto content = placemarkDetailsSheetControllerForAnnotation(view ? view->annotation() : nullptr)) {
        // The result only decides whether a hook use is reported; the content is returned either
        // way.
        if (connectDetailsSheet(content, hostController)) reportHookUse("dataSourceForTableView:withPlacemark:");
        return content;
    }
    return defaultDetailsSheetControllerForAnnotationView(view);
}

std::shared_ptr<OVDBottomSheetAbstractController>
OVBottomSheetManager::placemarkDetailsSheetControllerForAnnotation(const OVAnnotationPtr& annotation) {
    using Sheet = std::shared_ptr<OVDBottomSheetAbstractController>;
    // Any other kind lands in the generic branch, and its null sends bottomSheetForMapView on to
    // the default sheet.
    return std::visit(
        OVKindVisitor{
            [](OVPlacemarkPtr placemark) -> Sheet {
                return detailsSheet<OVDMapPlacemarkViewController>(std::move(placemark));
            },
            [](OVFriendPtr person) -> Sheet { return detailsSheet<OVDMapFriendViewController>(std::move(person)); },
            [](OVTagPtr tag) -> Sheet { return detailsSheet<OVDMapTagViewController>(std::move(tag)); },
            [](const auto&) -> Sheet { return nullptr; },
        },
        annotationKind(annotation));
}

bool OVBottomSheetManager::connectDetailsSheet(const std::shared_ptr<OVDBottomSheetAbstractController>& content,
                                               const ui::ViewControllerPtr& hostController) {
    // Sheets come typed by the controls' sheet base, which knows no details sheets.
    auto* details = dynamic_cast<OVDAnnotationDetailsController*>(content.get());
    // Content of another type is left unconnected, and the false keeps the caller from reporting a
    // hook use.
    if (!details) return false;
    // The host's controller supplies placemark tables at its choice.
    const auto supplier = std::dynamic_pointer_cast<OVDMapViewControllerDelegate>(hostController);
    // Stays empty when the host's controller does not implement the delegate; connectToHost is
    // called all the same.
    OVDAnnotationDetailsController::TableDataSourceSupplier supply;
    if (supplier)
        supply = [supplier](const std::shared_ptr<ui::TableView>& table, const OVPlacemarkPtr& placemark) {
            return supplier->dataSourceForTableView(table, placemark);
        };
    return details->connectToHost(hostController, supply);
}

std::shared_ptr<OVDBottomSheetViewController>
OVBottomSheetManager::showMapPickerBottomSheetForKey(const OVEditorKeyPtr& mapKey,
                                                     const std::shared_ptr<OVMapPickerDelegate>& delegate,
                                                     const ui::ViewControllerPtr& hostController) {
    foundation::assertMainThread();
    const auto mapView = hostController ? findMapViewIn(hostController->view()) : nullptr;
    // A key passed in wins over the one of the map on screen. The map view is required even then,
    // because the picker's height is taken from it.
    const auto key = mapKey ? mapKey : (mapView ? mapView->mapKey() : nullptr);
    if (!mapView || !key) return nullptr;
    // Half the map view's height: 800 gives 400.
    const auto picker = OVMapPickerViewController::create(key, mapView->bounds().height() / 2);
    picker->setDelegate(delegate);
    return OVDBottomSheetViewController::addSheetController(picker, hostController, picker->isExpandable(), true);
}

// Searches depth first, testing a view before its subviews, so the first match in subview order
// wins: with subviews A and B, a map nested deep in A is found before B itself.
std::shared_ptr<OVMapView> OVBottomSheetManager::findMapViewIn(const ui::ViewPtr& view) {
    if (!view) return nullptr;
    if (auto mapView = std::dynamic_pointer_cast<OVMapView>(view)) return mapView;
    for (const auto& subview : view->subviews())
        if (auto mapView = findMapViewIn(subview)) return mapView;
    return nullptr;
}

std::shared_ptr<OVDBottomSheetAbstractController>
OVBottomSheetManager::defaultDetailsSheetControllerForAnnotationView(const OVAnnotationViewPtr& view) {
    return std::make_shared<OVDDefaultMapAnnotationViewController>(view);
}

// Null both when the delegate is gone and when it supplies no sheet, so the caller falls back to
// its own sheets alike.
std::shared_ptr<OVDBottomSheetAbstractController>
OVBottomSheetManager::hostSheetForMapView(OVMapView& mapView, const OVAnnotationViewPtr& view) {
    const auto delegate = mapView.delegate().lock();
    return delegate ? delegate->viewControllerForMapViewSelectedAnnotationView(mapView, view) : nullptr;
}

// Having a related key is enough; it is not compared with the map on screen. A null view or an
// annotation that is no placemark gives false.
bool OVBottomSheetManager::leadsToAnotherMap(const OVAnnotationViewPtr& view) {
    const auto placemark = std::dynamic_pointer_cast<OVPlacemark>(view ? view->annotation() : nullptr);
    return placemark && placemark->relatedMapKey();
}
