#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Layers/Transform3D.h"
#include "Platform/UI/Lists/IndexPath.h"

#include <memory>
#include <string>

namespace ui {

// What an element of a collection view is, in the platform's numbering.
enum class CollectionElementCategory { Cell = 0, SupplementaryView = 1, DecorationView = 2 };

class CollectionViewLayoutAttributes;
using CollectionViewLayoutAttributesPtr = std::shared_ptr<CollectionViewLayoutAttributes>;

// Where and how a layout shows one element of a collection view: a cell
// (by index path), a supplementary view (by kind and index path, its
// content from the data source) or a decoration view (by kind and index
// path, owned by the layout). The collection view gives the element's view
// the centre, size, transform, alpha, z-index and hidden state, then calls
// its applyLayoutAttributes.
//
// The frame is derived from the centre and size, without the transform.
// Layouts that need more per element subclass this and override copy and
// isEqual.
class CollectionViewLayoutAttributes : public foundation::Object {
public:
    static CollectionViewLayoutAttributesPtr layoutAttributesForCellWithIndexPath(const IndexPath& indexPath);
    static CollectionViewLayoutAttributesPtr layoutAttributesForSupplementaryViewOfKind(const std::string& kind,
                                                                                        const IndexPath& indexPath);
    static CollectionViewLayoutAttributesPtr layoutAttributesForDecorationViewOfKind(const std::string& kind,
                                                                                     const IndexPath& indexPath);

    // For subclasses' factories; a cell's kind is empty.
    CollectionViewLayoutAttributes(CollectionElementCategory category, std::string kind, const IndexPath& indexPath);

    // ---- Geometry (collection view content coordinates)
    graphics::Rect frame() const;
    void setFrame(const graphics::Rect& frame);
    graphics::Point center() const { return center_; }
    void setCenter(graphics::Point center) { center_ = center; }
    graphics::Size size() const { return size_; }
    void setSize(graphics::Size size) { size_ = size; }
    // The size at the origin (0, 0); setting it sets the size.
    graphics::Rect bounds() const { return {{0, 0}, size_}; }
    void setBounds(const graphics::Rect& bounds) { size_ = bounds.size; }
    Transform3D transform3D() const { return transform3D_; }
    void setTransform3D(const Transform3D& transform) { transform3D_ = transform; }
    // The 2-D part of transform3D; setting it replaces transform3D.
    graphics::AffineTransform transform() const { return transform3D_.affineTransform(); }
    void setTransform(const graphics::AffineTransform& transform);

    // ---- Appearance
    double alpha() const { return alpha_; }
    void setAlpha(double alpha) { alpha_ = alpha; }
    // Elements of higher z-index are in front; the same z-index keeps no order.
    long zIndex() const { return zIndex_; }
    void setZIndex(long zIndex) { zIndex_ = zIndex; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }

    // ---- Identity
    const IndexPath& indexPath() const { return indexPath_; }
    void setIndexPath(const IndexPath& indexPath) { indexPath_ = indexPath; }
    CollectionElementCategory representedElementCategory() const { return category_; }
    // The kind of a supplementary or decoration view; empty for a cell.
    const std::string& representedElementKind() const { return kind_; }

    // An independent copy of the same class.
    virtual CollectionViewLayoutAttributesPtr copy() const;
    // Every field equal, and the same class.
    bool isEqual(const foundation::Object& other) const override;
    std::string description() const override;

protected:
    CollectionViewLayoutAttributes(const CollectionViewLayoutAttributes&) = default;

private:
    CollectionElementCategory category_;
    std::string kind_;
    IndexPath indexPath_;
    graphics::Point center_;
    graphics::Size size_;
    Transform3D transform3D_;
    double alpha_ = 1;
    long zIndex_ = 0;
    bool hidden_ = false;
};

} // namespace ui
