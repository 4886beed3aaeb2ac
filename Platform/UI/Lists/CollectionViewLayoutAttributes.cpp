/*
 * Builds and compares the records that say where one element of a collection view goes. The three
 * factories differ in the category and kind they pass to the shared constructor. Centre and size
 * are the stored geometry: setFrame splits a rectangle into them and frame joins them again, so a
 * later change to either one shows up in the frame.
 */
#include "Platform/UI/Lists/CollectionViewLayoutAttributes.h"

#include <typeinfo>

namespace ui {

CollectionViewLayoutAttributesPtr
CollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(const IndexPath& indexPath) {
    return std::make_shared<CollectionViewLayoutAttributes>(CollectionElementCategory::Cell, std::string(), indexPath);
}

CollectionViewLayoutAttributesPtr
CollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(const std::string& kind,
                                                                           const IndexPath& indexPath) {
    return std::make_shared<CollectionViewLayoutAttributes>(CollectionElementCategory::SupplementaryView, kind,
                                                            indexPath);
}

CollectionViewLayoutAttributesPtr
CollectionViewLayoutAttributes::layoutAttributesForDecorationViewOfKind(const std::string& kind,
                                                                        const IndexPath& indexPath) {
    return std::make_shared<CollectionViewLayoutAttributes>(CollectionElementCategory::DecorationView, kind, indexPath);
}

CollectionViewLayoutAttributes::CollectionViewLayoutAttributes(CollectionElementCategory category, std::string kind,
                                                               const IndexPath& indexPath)
    : category_(category), kind_(std::move(kind)), indexPath_(indexPath) {}

graphics::Rect CollectionViewLayoutAttributes::frame() const {
    // Half the size is taken off the centre on each axis: centre (50, 40) with size 20 by 10 gives
    // origin (40, 35).
    return {{center_.x - size_.width / 2, center_.y - size_.height / 2}, size_};
}

void CollectionViewLayoutAttributes::setFrame(const graphics::Rect& frame) {
    // Size and centre are both read from the standardized rectangle, so the two agree with each
    // other.
    const graphics::Rect standard = frame.standardized();
    size_ = standard.size;
    center_ = standard.center();
}

void CollectionViewLayoutAttributes::setTransform(const graphics::AffineTransform& transform) {
    transform3D_ = Transform3D::makeAffineTransform(transform);
}

CollectionViewLayoutAttributesPtr CollectionViewLayoutAttributes::copy() const {
    // Plain new is used because the copy constructor is protected, out of reach of make_shared. A
    // subclass that doesn't override this gets a copy cut down to the base class.
    return CollectionViewLayoutAttributesPtr(new CollectionViewLayoutAttributes(*this));
}

bool CollectionViewLayoutAttributes::isEqual(const foundation::Object& other) const {
    // The exact type is compared first, which makes the cast below valid and keeps a subclass
    // instance from equalling a base one.
    if (typeid(other) != typeid(*this)) return false;
    const auto& o = static_cast<const CollectionViewLayoutAttributes&>(other);
    return category_ == o.category_ && kind_ == o.kind_ && indexPath_ == o.indexPath_ && center_ == o.center_ &&
           size_ == o.size_ && transform3D_ == o.transform3D_ && alpha_ == o.alpha_ && zIndex_ == o.zIndex_ &&
           hidden_ == o.hidden_;
}

std::string CollectionViewLayoutAttributes::description() const {
    // Indexed by the enum's value, so the order must follow CollectionElementCategory.
    static const char* const categories[] = {"cell", "supplementary view", "decoration view"};
    std::string text = std::string("<") + categories[int(category_)];
    if (!kind_.empty()) text += " " + kind_;
    text += " " + indexPath_.description() + " frame " + frame().description();
    if (alpha_ != 1) text += " alpha " + graphics::formatCoordinate(alpha_);
    if (zIndex_ != 0) text += " z " + std::to_string(zIndex_);
    if (hidden_) text += " hidden";
    return text + ">";
}

} // namespace ui
