/*
 * Adds a laid-out position to the platform's cell attributes and carries it through copying,
 * comparison and description, so that it is not lost or overlooked where attributes are handled
 * through the base type.
 */
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutAttributes.h"

#include <typeinfo>

LYCollectionViewLayoutAttributesPtr
LYCollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(const ui::IndexPath& indexPath) {
    return std::make_shared<LYCollectionViewLayoutAttributes>(indexPath);
}

LYCollectionViewLayoutAttributes::LYCollectionViewLayoutAttributes(const ui::IndexPath& indexPath)
    : ui::CollectionViewLayoutAttributes(ui::CollectionElementCategory::Cell, std::string(), indexPath) {}

ui::CollectionViewLayoutAttributesPtr LYCollectionViewLayoutAttributes::copy() const {
    // The copy constructor is protected, so std::make_shared could not call it.
    return LYCollectionViewLayoutAttributesPtr(new LYCollectionViewLayoutAttributes(*this));
}

bool LYCollectionViewLayoutAttributes::isEqual(const foundation::Object& other) const {
    if (!ui::CollectionViewLayoutAttributes::isEqual(other)) return false;
    // The cast is valid only for an object of this class, so it depends on the base comparison
    // having rejected others first.
    return offset_ == static_cast<const LYCollectionViewLayoutAttributes&>(other).offset_;
}

std::string LYCollectionViewLayoutAttributes::description() const {
    std::string text = ui::CollectionViewLayoutAttributes::description();
    if (offset_ == graphics::Point{}) return text;
    // Drops the base text's closing character so the offset goes inside it; the base text must not
    // be empty.
    text.pop_back();
    return text + " offset " + offset_.description() + ">";
}
