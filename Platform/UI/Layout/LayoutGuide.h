#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutItem.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"

#include <memory>
#include <string>

namespace ui {

class View;

// A rectangle that takes part in constraints like a view but draws nothing
// and has no subviews. Custom guides are added to a view with
// View::addLayoutGuide; a view's safe-area, layout-margins and
// readable-content guides follow its insets. Create with std::make_shared.
class LayoutGuide : public foundation::Object, public LayoutItem {
public:
    LayoutGuide() = default;

    // The view the guide belongs to; nullptr when none.
    std::shared_ptr<View> owningView() const;

    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    // The guide's rectangle in the owning view's coordinates, as the last
    // layout solved it.
    graphics::Rect layoutFrame() const { return layoutFrame_; }

    LayoutXAxisAnchorPtr leadingAnchor();
    LayoutXAxisAnchorPtr trailingAnchor();
    LayoutXAxisAnchorPtr leftAnchor();
    LayoutXAxisAnchorPtr rightAnchor();
    LayoutYAxisAnchorPtr topAnchor();
    LayoutYAxisAnchorPtr bottomAnchor();
    LayoutDimensionPtr widthAnchor();
    LayoutDimensionPtr heightAnchor();
    LayoutXAxisAnchorPtr centerXAnchor();
    LayoutYAxisAnchorPtr centerYAnchor();

    View* layoutItemView() const override { return owningView_; }
    std::string layoutItemDescription() const override;
    std::string description() const override;

private:
    friend class View;
    friend class LayoutEngine;

    std::weak_ptr<LayoutItem> itemSelf();

    // Set by the view while the guide belongs to it.
    View* owningView_ = nullptr;
    std::string identifier_;
    graphics::Rect layoutFrame_;
};

using LayoutGuidePtr = std::shared_ptr<LayoutGuide>;

} // namespace ui
