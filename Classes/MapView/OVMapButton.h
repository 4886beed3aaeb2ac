#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Controls/ActivityIndicatorView.h"
#include "Platform/UI/Controls/Button.h"

#include <memory>
#include <optional>

// The floating map button: an icon on a rounded control background with a
// soft drop shadow, recoloured per state from the tint (normal: the tint;
// highlighted: the tint at 0.3; selected: white; selected and highlighted:
// white at 0.5), a grey spinner in place of the icon while loading, and an
// optional fill behind the icon while selected. Under Reduce Motion it is
// a plain white square without shadow or spinner. It takes touches up to
// 20 points outside its edge, and none while nearly transparent. Make it
// with buttonWithImage(); main thread only.
class OVMapButton : public ui::Button {
public:
    static constexpr double TouchMargin = 20;
    static constexpr double SelectedBackgroundRadius = 5;

    static std::shared_ptr<OVMapButton> buttonWithImage(graphics::ImagePtr image);

    const graphics::ImagePtr& image() const { return image_; }
    void setImage(graphics::ImagePtr image);
    bool isLoading() const { return loading_; }
    void setLoading(bool loading);
    const std::optional<graphics::Color>& selectedBackgroundColor() const { return selectedBackgroundColor_; }
    void setSelectedBackgroundColor(std::optional<graphics::Color> color);
    void setSelected(bool selected) override;

    const ui::ViewPtr& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const { return spinner_; }
    // The drop shadow round the button; nullptr under Reduce Motion.
    const ui::ViewPtr& shadowView() const { return shadowView_; }
    // Created on first use.
    const ui::ViewPtr& selectedBackgroundView();

    void tintColorDidChange() override;
    bool pointInside(graphics::Point point, const ui::Event* event) const override;

private:
    OVMapButton();
    void addContent();
    void reloadColors();

    graphics::ImagePtr image_;
    bool loading_ = false;
    std::optional<graphics::Color> selectedBackgroundColor_;
    ui::ViewPtr backgroundView_;
    ui::ViewPtr selectedBackgroundView_;
    ui::ViewPtr shadowView_;
    std::shared_ptr<ui::ActivityIndicatorView> spinner_;
};

using OVMapButtonPtr = std::shared_ptr<OVMapButton>;
