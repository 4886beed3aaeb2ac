/*
 * Wraps the debug page from the inside out, in a page view controller and then a navigation
 * controller, and hands the result to the debug window, which shows it.
 */
#include "Classes/Diagnostics/OVDebugMenuPresenter.h"

#include "Classes/Core/Resources/OVResources.h"
#include "Classes/Diagnostics/OVDebugPage.h"
#include "Classes/Diagnostics/OVDebugWindow.h"
#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationController.h"

void OVDebugMenuPresenter::presentDebugMenu(const std::shared_ptr<OVMapView>& mapView,
                                            const std::vector<OVMapViewDebugItemPtr>& debugItems) {
    const auto menu = LYPageViewController::create(OVDebugPage::create(mapView, debugItems));
    // The page opens its tools by pushing onto this controller; without it a tap on a tool would
    // do nothing.
    const auto navigation = ui::NavigationController::create(menu);
    navigation->navigationBar()->setTintColor(OVResources::brannoxColor());
    OVDebugWindow::presentViewController(navigation);
}
