#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>

// A filled circle with a template icon in its middle: the icon of a search
// row and of an amenity shortcut. The circle is drawn, so the corners show
// what lies behind. With custom highlight behaviour on, a highlighted view
// lays a translucent grey disc over itself. Use create(). Main thread only.
class OVDSheetSearchRoundView : public ui::View {
public:
    // A view of 2 × radius square, at that width (required) and height
    // (low priority), showing `icon` (none: an empty icon view) in white on
    // `color`.
    static std::shared_ptr<OVDSheetSearchRoundView> create(double radius, std::optional<graphics::Color> color,
                                                           graphics::ImagePtr icon);
    explicit OVDSheetSearchRoundView(double radius);

    double radius() const { return radius_; }
    // Unset, the circle fills black.
    const std::optional<graphics::Color>& fillColor() const { return fillColor_; }
    // Stores the colour and redraws; none keeps the current one.
    void setFillColor(std::optional<graphics::Color> color);
    // Tints the icon; none keeps the current tint.
    void setTintColor(std::optional<graphics::Color> color);
    graphics::ImagePtr icon() const;
    // Shows the image as a template; none clears the icon.
    void setIcon(graphics::ImagePtr icon);
    // The result's icon in its tint on its fill colour.
    void configureWithResult(const OVDSearchResultDisplayable& result);

    std::shared_ptr<ui::ImageView> imageView() const { return imageView_.lock(); }
    // The highlight disc; in the view tree only while shown.
    const ui::ViewPtr& overlay() const { return overlay_; }

    bool isHighlighted() const { return highlighted_; }
    // Shows or removes the highlight disc when custom highlight behaviour is
    // on and the state changes; otherwise changes nothing.
    void setHighlighted(bool highlighted);
    void setHighlightedByCell(bool highlighted) override { setHighlighted(highlighted); }
    bool customHighlightBehavior() const { return customHighlightBehavior_; }
    void setCustomHighlightBehavior(bool custom) { customHighlightBehavior_ = custom; }

    graphics::Size intrinsicContentSize() const override;
    void drawRect(const graphics::Rect& rect) override;

private:
    void setupImageViewWithImage(graphics::ImagePtr image);
    void showHighlight();

    double radius_;
    std::optional<graphics::Color> fillColor_;
    std::weak_ptr<ui::ImageView> imageView_;
    ui::ViewPtr overlay_;
    bool highlighted_ = false;
    bool customHighlightBehavior_ = false;
};
