#pragma once

namespace ui {
class CollectionView;
} // namespace ui

// Deselects every selected item, animated.
void LYDeselectAllItems(ui::CollectionView& collectionView);
