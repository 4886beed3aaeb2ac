#pragma once

#include "Platform/Graphics/Point.h"
#include "Platform/UI/Lists/CollectionViewLayoutAttributes.h"

#include <memory>

class LYCollectionViewLayoutAttributes;
using LYCollectionViewLayoutAttributesPtr = std::shared_ptr<LYCollectionViewLayoutAttributes>;

// The attributes of one section's cell, with the position the section was
// laid out at, for behaviours that move the cell while scrolling.
class LYCollectionViewLayoutAttributes : public ui::CollectionViewLayoutAttributes {
public:
    static LYCollectionViewLayoutAttributesPtr layoutAttributesForCellWithIndexPath(const ui::IndexPath& indexPath);

    explicit LYCollectionViewLayoutAttributes(const ui::IndexPath& indexPath);

    graphics::Point offset() const { return offset_; }
    void setOffset(graphics::Point offset) { offset_ = offset; }

    ui::CollectionViewLayoutAttributesPtr copy() const override;
    bool isEqual(const foundation::Object& other) const override;
    std::string description() const override;

protected:
    LYCollectionViewLayoutAttributes(const LYCollectionViewLayoutAttributes&) = default;

private:
    graphics::Point offset_;
};
