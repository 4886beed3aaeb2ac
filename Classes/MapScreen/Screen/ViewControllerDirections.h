#pragma once

#include "Classes/Core/Model/OVPlacemark.h"
#include "Platform/UI/Controllers/ViewController.h"

// Presents from `presenter`, animated, a new map screen in a navigation
// controller that routes from the user's position to `placemark` once it
// has appeared (a directions screen with a Done button). Throws
// InvalidArgumentException, presenting nothing, when the placemark's key
// has no map or no application above it. Main thread.
void presentDirectionsToPlacemark(ui::ViewController& presenter, const OVPlacemarkPtr& placemark);
