#pragma once

// Does nothing. The page view controller calls it so that the additions
// of this library (scroll-indicator insets, deselecting all items, object
// equality) are named by the program that uses the page framework.
void UIKitLYAdditionsCategoriesInclude();
