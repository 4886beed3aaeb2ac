#pragma once

#include "Platform/UI/Lists/CollectionViewLayoutAttributes.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

class CollectionReusableView;

// Makes a view of a registered class with the frame given (the platform's
// initWithFrame:).
using CollectionReusableViewFactory = std::function<std::shared_ptr<CollectionReusableView>(const graphics::Rect&)>;

// A view a collection view shows for a supplementary or decoration element,
// and the base of its cells. The collection view makes it from the class
// registered under its reuse identifier, and takes it back for reuse when
// its element leaves the visible area.
class CollectionReusableView : public View {
public:
    CollectionReusableView();
    explicit CollectionReusableView(const graphics::Rect& frame);

    // The identifier it was dequeued with; empty for a view not made by a
    // collection view.
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    // Runs when the collection view hands the view out again, before the
    // data source configures it: reset what the last element left. The
    // base does nothing.
    virtual void prepareForReuse();
    // After the collection view gave the view the attributes' geometry,
    // alpha and hidden state; for the fields of attribute subclasses. The
    // base does nothing.
    virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes);
    // Asked of the views of a layout that estimates sizes, once the view is
    // configured: the attributes as the view would have them. The base
    // answers a copy whose size is what the constraints of sizingView()
    // give, as near the layout's size as they allow.
    virtual CollectionViewLayoutAttributesPtr
    preferredLayoutAttributesFittingAttributes(const CollectionViewLayoutAttributesPtr& attributes);

protected:
    // The view whose constraints give the size: the view itself.
    virtual View& sizingView() { return *this; }

private:
    friend class CollectionView;
    std::string reuseIdentifier_;
};

using CollectionReusableViewPtr = std::shared_ptr<CollectionReusableView>;

} // namespace ui
