/*
 * Collects the index paths a layout is told to work out again; repeated calls add to the earlier
 * paths, and duplicates are kept.
 */
#include "Platform/UI/Lists/CollectionViewLayoutInvalidationContext.h"

namespace ui {

void CollectionViewLayoutInvalidationContext::invalidateItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
    items_.insert(items_.end(), indexPaths.begin(), indexPaths.end());
}

void CollectionViewLayoutInvalidationContext::invalidateSupplementaryElementsOfKind(
    const std::string& kind, const std::vector<IndexPath>& indexPaths) {
    // Looking up the kind creates its entry, so a kind passed with no index paths still appears in
    // the map.
    auto& paths = supplementaryViews_[kind];
    paths.insert(paths.end(), indexPaths.begin(), indexPaths.end());
}

void CollectionViewLayoutInvalidationContext::invalidateDecorationElementsOfKind(
    const std::string& kind, const std::vector<IndexPath>& indexPaths) {
    auto& paths = decorationViews_[kind];
    paths.insert(paths.end(), indexPaths.begin(), indexPaths.end());
}

std::string CollectionViewLayoutInvalidationContext::description() const {
    std::string text = "<invalidation";
    // Asked through the virtual accessors, so a subclass's own answers show in the text.
    if (invalidateEverything()) text += " everything";
    if (invalidateDataSourceCounts()) text += " counts";
    if (!items_.empty()) text += " " + std::to_string(items_.size()) + " items";
    return text + ">";
}

} // namespace ui
