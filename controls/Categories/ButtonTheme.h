#pragma once

// The kit's two filled button looks (the button category "Theme").

#include "Platform/UI/Controls/Button.h"

// Bold 20-point title, white for the normal state, centred; background the
// shared theme's secondary colour; corners rounded by 10.
void ov_themeAsRoundedRectButton(ui::Button& button);

// The rounded look with the kit's localized "Directions" as the normal
// title (none when the kit's resource bundle is missing) and, before it,
// the host's own "IconDirections" image (main bundle) tinted white, 11
// points apart. Without that image the button shows its title only.
void ov_themeAsBottomSheetDirectionsButton(ui::Button& button);
