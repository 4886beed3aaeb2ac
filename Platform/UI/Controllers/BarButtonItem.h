#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Views/Selector.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

enum class BarButtonItemStyle { Plain = 0, Done = 2 };
// The platform's standard buttons, in its numbering.
enum class BarButtonSystemItem { Done = 0, Cancel = 1, Action = 9 };

// A button of a navigation bar: a title or an image (or a custom view) and
// the action sent when it is tapped. Create with std::make_shared. Main
// thread only.
class BarButtonItem : public foundation::Object {
public:
    BarButtonItem() = default;
    BarButtonItem(std::optional<std::string> title, BarButtonItemStyle style, const foundation::ObjectPtr& target,
                  std::optional<Selector> action);
    BarButtonItem(graphics::ImagePtr image, BarButtonItemStyle style, const foundation::ObjectPtr& target,
                  std::optional<Selector> action);
    explicit BarButtonItem(ViewPtr customView);
    // The standard button: "Done" in the Done style, "Cancel", or the share
    // symbol (a box with an arrow out of its top) drawn as a template.
    BarButtonItem(BarButtonSystemItem systemItem, const foundation::ObjectPtr& target, std::optional<Selector> action);

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const graphics::ImagePtr& image() const { return image_; }
    void setImage(graphics::ImagePtr image) { image_ = std::move(image); }
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle style) { style_ = style; }
    const ViewPtr& customView() const { return customView_; }
    void setCustomView(ViewPtr view) { customView_ = std::move(view); }
    // The colour of the button's title and image; none: the bar's tint.
    const std::optional<graphics::Color>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<graphics::Color> color) { tintColor_ = color; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    std::shared_ptr<foundation::Object> target() const { return target_.lock(); }
    const std::optional<Selector>& action() const { return action_; }
    void setTarget(const foundation::ObjectPtr& target) { target_ = target; }
    void setAction(std::optional<Selector> action) { action_ = std::move(action); }
    // Given to the button a bar shows for the item.
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }

    // What a tap does: sends the action to the target, with the item as the
    // sender; nothing while disabled or without an action. False when
    // nothing was sent.
    bool sendAction();

private:
    std::optional<std::string> title_;
    graphics::ImagePtr image_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    ViewPtr customView_;
    std::optional<graphics::Color> tintColor_;
    bool enabled_ = true;
    std::weak_ptr<foundation::Object> target_;
    std::optional<Selector> action_;
    std::string accessibilityIdentifier_;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

} // namespace ui
