#pragma once

#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Controls/Control.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class ImageView;
class Label;

enum class ButtonType { Custom = 0, System = 1, DetailDisclosure, InfoLight, InfoDark, ContactAdd, Close };

// The platform's push button: a title (a Label subview) and an image (an
// ImageView subview) side by side, centred in the content rectangle, over
// an optional background image stretched across the bounds.
//
// Titles, attributed titles, title colours, images and background images
// are kept per control state. A state without its own value uses the
// normal state's, combined states included (a selected button being
// pressed shows the normal image unless selected|highlighted has one).
// An attributed title wins over a plain one.
//
// A system button draws its title in the tint colour (unless a title
// colour was set) and dims it to 20 % alpha while highlighted; a custom
// button's title is white by default and darkens its image while
// highlighted (adjustsImageWhenHighlighted). Both draw a disabled image
// dimmed (adjustsImageWhenDisabled).
//
// Make one with buttonWithType, or std::make_shared<Button>() (custom) or
// std::make_shared<Button>(type); subclasses are custom unless they pass a type.
class Button : public Control {
public:
    static std::shared_ptr<Button> buttonWithType(ButtonType type);

    Button();
    explicit Button(ButtonType type, const graphics::Rect& frame = {});
    explicit Button(const graphics::Rect& frame);
    ~Button() override;

    ButtonType buttonType() const { return buttonType_; }

    // ---- Per-state content (state: a ControlState combination)
    void setTitle(std::optional<std::string> title, unsigned state);
    std::optional<std::string> titleForState(unsigned state) const;
    void setTitleColor(std::optional<graphics::Color> color, unsigned state);
    std::optional<graphics::Color> titleColorForState(unsigned state) const;
    void setAttributedTitle(std::optional<graphics::AttributedText> title, unsigned state);
    std::optional<graphics::AttributedText> attributedTitleForState(unsigned state) const;
    void setImage(graphics::ImagePtr image, unsigned state);
    graphics::ImagePtr imageForState(unsigned state) const;
    void setBackgroundImage(graphics::ImagePtr image, unsigned state);
    graphics::ImagePtr backgroundImageForState(unsigned state) const;

    // ---- For the current state
    // The attributed title's string when there is one, else the title.
    std::optional<std::string> currentTitle() const;
    std::optional<graphics::AttributedText> currentAttributedTitle() const;
    graphics::Color currentTitleColor() const;
    graphics::ImagePtr currentImage() const;
    graphics::ImagePtr currentBackgroundImage() const;

    // The label showing the title, made on first use (a subview from then on).
    std::shared_ptr<Label> titleLabel() const;
    // The view showing the image, made on first use (a subview from then on).
    std::shared_ptr<ImageView> imageView() const;

    // ---- Geometry
    graphics::EdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(const graphics::EdgeInsets& insets);
    // Applied to the image's and the title's rectangles after they are
    // placed; they do not change the intrinsic size.
    graphics::EdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(const graphics::EdgeInsets& insets);
    graphics::EdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
    void setTitleEdgeInsets(const graphics::EdgeInsets& insets);

    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts);
    bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool adjusts);

    // The bounds; where the background image goes.
    virtual graphics::Rect backgroundRectForBounds(const graphics::Rect& bounds) const;
    // The bounds inset by the content edge insets.
    virtual graphics::Rect contentRectForBounds(const graphics::Rect& bounds) const;
    // Where the title and the image go in `contentRect`: side by side
    // (image first, mirrored right to left), aligned by the content
    // alignments, each then inset by its own edge insets. Empty rectangles
    // at the content's anchor when there is no title or image.
    virtual graphics::Rect titleRectForContentRect(const graphics::Rect& contentRect) const;
    virtual graphics::Rect imageRectForContentRect(const graphics::Rect& contentRect) const;

    // The image and title side by side plus the content edge insets. An
    // empty button is 30 × 34; a system button with a title is at least 30 high.
    graphics::Size intrinsicContentSize() const override;
    graphics::Size sizeThatFits(graphics::Size size) const override;
    void layoutSubviews() override;

    void willMoveToSuperview(const ViewPtr& newSuperview) override;
    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void tintColorDidChange() override;

protected:
    // The title label's or image view's size changed (a new font, say):
    // the button measures and places them again.
    void subviewIntrinsicContentSizeDidChange(View& subview) override;

private:
    struct StateContent {
        std::optional<std::string> title;
        std::optional<graphics::Color> titleColor;
        std::optional<graphics::AttributedText> attributedTitle;
        graphics::ImagePtr image;
        graphics::ImagePtr backgroundImage;
    };

    template <class T>
    T valueForState(unsigned state, T StateContent::*field) const;
    StateContent& contentForState(unsigned state);
    // The title and image sizes the layout places.
    graphics::Size titleSize() const;
    graphics::Size imageSize() const;
    graphics::Size contentSize() const;
    // Where the image and the title go before their own edge insets.
    void placeContent(const graphics::Rect& contentRect, graphics::Rect& imageRect, graphics::Rect& titleRect) const;
    graphics::Color defaultTitleColor() const;
    // Refreshes the subviews for the current state.
    void updateContent();
    void updateTitle();
    void updateImages();
    void updateAccessibilityLabel();
    graphics::ImagePtr adjustedImage(graphics::ImagePtr image) const;
    // Subviews made during construction (a subclass's constructor setting a
    // title) join once a shared pointer owns the button.
    void attachSubviewsIfNeeded() const;

    ButtonType buttonType_;
    std::map<unsigned, StateContent> contents_;
    graphics::EdgeInsets contentEdgeInsets_;
    graphics::EdgeInsets imageEdgeInsets_;
    graphics::EdgeInsets titleEdgeInsets_;
    bool adjustsImageWhenHighlighted_ = true;
    bool adjustsImageWhenDisabled_ = true;
    // Made on first use, hence mutable.
    mutable std::shared_ptr<Label> titleLabel_;
    mutable std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<ImageView> backgroundView_;
    // The accessibility label the button set last: replaced by the next
    // title as long as nobody set another.
    std::string automaticAccessibilityLabel_;
};

using ButtonPtr = std::shared_ptr<Button>;

} // namespace ui
