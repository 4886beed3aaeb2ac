/*
 * Checks that a placemark's key leads up through two parents, then presents a new map screen with
 * that placemark as its pending destination.
 */
#include "Classes/MapScreen/ViewControllerDirections.h"

#include "Classes/MapScreen/OVMapViewController.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Controllers/NavigationController.h"

void presentDirectionsToPlacemark(ui::ViewController& presenter, const OVPlacemarkPtr& placemark) {
    foundation::assertMainThread();
    const OVEditorKeyPtr key = placemark ? placemark->key() : nullptr;
    // A null placemark, key, parent or grandparent ends in the same exception, before a screen is
    // created.
    const auto& map = key ? key->parent() : nullptr;
    if (!map || !map->parent())
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "The given placemark contained an incomplete key.");
    const auto screen = std::make_shared<OVMapViewController>();
    screen->setPendingDestination(placemark);
    presenter.presentViewController(ui::NavigationController::create(screen), true, {});
}
