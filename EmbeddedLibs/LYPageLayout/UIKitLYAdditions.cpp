/*
 * Offers a symbol to refer to; calling it has no effect.
 */
#include "EmbeddedLibs/LYPageLayout/UIKitLYAdditions.h"

void UIKitLYAdditionsCategoriesInclude() {}
