/*
 * Checks the placemark's key, then builds a map screen that carries the placemark as its pending
 * destination, wraps it in a navigation controller and presents that. The check comes first, so a
 * throw leaves nothing built or shown.
 */
#include "Classes/MapScreen/Screen/ViewControllerDirections.h"

#include "Classes/MapScreen/Screen/OVMapViewController.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "controls/Helpers/OVDTheme.h"

void presentDirectionsToPlacemark(ui::ViewController& presenter, const OVPlacemarkPtr& placemark) {
    foundation::assertMainThread();
    const OVEditorKeyPtr key = placemark ? placemark->key() : nullptr;
    // Keys nest as placemark, map, application. A null placemark or key ends up as a null map here
    // and throws as well.
    const auto& map = key ? key->parent() : nullptr;
    if (!map || !map->parent())
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "The given placemark contained an incomplete key.");
    const auto screen = std::make_shared<OVMapViewController>();
    screen->setPendingDestination(placemark);
    const auto navigation = ui::NavigationController::create(screen);
    // Its Done takes the theme's colour, as the screen's own buttons and
    // route do, rather than the host window's tint.
    if (const auto theme = OVDTheme::sharedTheme()) navigation->navigationBar()->setTintColor(theme->primaryColor());
    presenter.presentViewController(navigation, true, {});
}
