#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Image.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

// What a controller shows in a tab bar: a title, an image and a badge.
// Every controller has one (ViewController::tabBarItem). Main thread only.
class TabBarItem : public foundation::Object {
public:
    TabBarItem() = default;
    TabBarItem(std::optional<std::string> title, graphics::ImagePtr image, long tag)
        : title_(std::move(title)), image_(std::move(image)), tag_(tag) {}

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const graphics::ImagePtr& image() const { return image_; }
    void setImage(graphics::ImagePtr image) { image_ = std::move(image); }
    const std::optional<std::string>& badgeValue() const { return badgeValue_; }
    void setBadgeValue(std::optional<std::string> badge) { badgeValue_ = std::move(badge); }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }

private:
    std::optional<std::string> title_;
    graphics::ImagePtr image_;
    std::optional<std::string> badgeValue_;
    long tag_ = 0;
};

using TabBarItemPtr = std::shared_ptr<TabBarItem>;

} // namespace ui
