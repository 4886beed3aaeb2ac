#pragma once

#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Image.h"

#include <memory>
#include <optional>
#include <string>

// One page of an introduction: a picture, a text below it and, when it has
// an attributed button title, a button.
class OVDIntroPage {
public:
    static std::shared_ptr<OVDIntroPage> introPageWithImage(graphics::ImagePtr image, std::optional<std::string> title);
    // A plain button title gets the default style.
    static std::shared_ptr<OVDIntroPage> introViewWithImage(graphics::ImagePtr image, std::optional<std::string> title,
                                                            std::optional<std::string> buttonTitle);
    static std::shared_ptr<OVDIntroPage>
    introViewWithImage(graphics::ImagePtr image, std::optional<std::string> title,
                       std::optional<graphics::AttributedText> attributedButtonTitle);
    // White text in the user's body font.
    static graphics::AttributedText defaultAttributedStringWithTitle(const std::string& title);

    const graphics::ImagePtr& image() const { return image_; }
    void setImage(graphics::ImagePtr image) { image_ = std::move(image); }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::optional<std::string>& buttonTitle() const { return buttonTitle_; }
    // Also replaces the attributed title: the title in the default style,
    // or none.
    void setButtonTitle(std::optional<std::string> title);
    const std::optional<graphics::AttributedText>& attributedButtonTitle() const { return attributedButtonTitle_; }
    void setAttributedButtonTitle(std::optional<graphics::AttributedText> title) {
        attributedButtonTitle_ = std::move(title);
    }

    // A page with the same image, title and attributed button title (the
    // plain button title is not carried over).
    std::shared_ptr<OVDIntroPage> copy() const;

private:
    graphics::ImagePtr image_;
    std::optional<std::string> title_;
    std::optional<std::string> buttonTitle_;
    std::optional<graphics::AttributedText> attributedButtonTitle_;
};
