/*
 * Keeps a button's titles, colours and images per control state and shows the set that fits the
 * current state through a label and up to two image views, each made only when first needed.
 * Content setters and changes of state end in updateContent, which refreshes the subviews and the
 * accessibility label, then asks for a new size and layout. layoutSubviews later places the
 * subviews from the same measurements that intrinsicContentSize uses. Custom buttons and the other
 * types part ways in their default title colour and in how they show highlighting and disabling.
 */
#include "Platform/UI/Controls/Button.h"

#include "Platform/Graphics/Font.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/ImageView.h"

#include <algorithm>
#include <utility>

namespace ui {

namespace {

using graphics::Rect;
using graphics::Size;

constexpr double kTitleFontSize = 15;
// A system button's title and image while highlighted, as a fraction of their alpha.
constexpr double kSystemHighlightedAlpha = 0.2;
// A system button's title and template image while disabled.
constexpr graphics::Color kSystemDisabledColor = graphics::Color::rgba(0.56, 0.56, 0.58);
// A custom button's image while highlighted: under black at 30 %.
constexpr double kHighlightedImageBrightness = 0.7;
// A custom button's image while disabled: at half its alpha.
constexpr double kDisabledImageAlpha = 0.5;
// The platform's size of a button with neither title nor image, and the
// least height of a system button with a title.
constexpr Size kEmptyButtonSize{30, 34};
constexpr double kSystemButtonMinimumHeight = 30;

// Every pixel's premultiplied channels scaled: the colour (and the alpha too when asked).
graphics::ImagePtr scaledPixels(const graphics::Image& image, double factor, bool alphaToo) {
    // Works on a copy, so the image stored for the state stays as it was and can be shown
    // unadjusted again.
    std::vector<std::uint32_t> pixels = image.pixels();
    for (auto& pixel : pixels) {
        // Adding 0.5 rounds to the nearest value: 255 × 0.5 = 127.5 becomes 128. The factor must
        // not exceed 1, or a channel could spill into the bits of the next one; both callers pass
        // less.
        auto scale = [&](int shift) { return std::uint32_t(((pixel >> shift) & 0xFF) * factor + 0.5) << shift; };
        // Premultiplied colour has to shrink along with the alpha for a fade. With the alpha kept,
        // the smaller colour channels darken the pixel instead.
        const std::uint32_t alpha = alphaToo ? scale(24) : pixel & 0xFF000000u;
        pixel = alpha | scale(16) | scale(8) | scale(0);
    }
    return std::make_shared<graphics::Image>(image.pixelWidth(), image.pixelHeight(), std::move(pixels), image.scale(),
                                             image.renderingMode());
}

// Where a length goes along an axis of `available` starting at `origin`:
// 0 = start, 0.5 = middle, 1 = end.
double place(double origin, double available, double length, double where) {
    // With 100 available and a length of 40, the middle starts 30 in. A length larger than the
    // space gives a negative offset, so a centred item sticks out equally on both sides.
    return origin + (available - length) * where;
}

} // namespace

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) { return std::make_shared<Button>(type); }

Button::Button() : Button(ButtonType::Custom) {}

Button::Button(const graphics::Rect& frame) : Button(ButtonType::Custom, frame) {}

// No subview is made here. An empty button has none until a title or image is set or an accessor
// asks for one.
Button::Button(ButtonType type, const graphics::Rect& frame) : Control(frame), buttonType_(type) {
    setOpaque(false);
    setIsAccessibilityElement(true);
    setAccessibilityTraits(AccessibilityTraitButton);
}

Button::~Button() = default;

// ---- Per-state content

Button::StateContent& Button::contentForState(unsigned state) { return contents_[state]; }

// The state's own value, else the normal state's.
template <class T>
T Button::valueForState(unsigned state, T StateContent::*field) const {
    // The fallback works field by field: a highlighted entry with only a title still takes its
    // image from the normal state. States match exactly, so a combination such as selected and
    // highlighted goes straight to normal when it has no entry, not to selected. A field set to
    // nullopt or null counts as not set, while an empty title string counts as set.
    if (const auto it = contents_.find(state); it != contents_.end() && it->second.*field) return it->second.*field;
    if (const auto it = contents_.find(ControlStateNormal); it != contents_.end()) return it->second.*field;
    return T{};
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
    contentForState(state).title = std::move(title);
    // The refresh runs whichever state was written, since a change to the normal state can show
    // through in the current one.
    updateContent();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
    return valueForState(state, &StateContent::title);
}

void Button::setTitleColor(std::optional<graphics::Color> color, unsigned state) {
    contentForState(state).titleColor = color;
    updateContent();
}

std::optional<graphics::Color> Button::titleColorForState(unsigned state) const {
    return valueForState(state, &StateContent::titleColor);
}

void Button::setAttributedTitle(std::optional<graphics::AttributedText> title, unsigned state) {
    contentForState(state).attributedTitle = std::move(title);
    updateContent();
}

std::optional<graphics::AttributedText> Button::attributedTitleForState(unsigned state) const {
    return valueForState(state, &StateContent::attributedTitle);
}

void Button::setImage(graphics::ImagePtr image, unsigned state) {
    contentForState(state).image = std::move(image);
    updateContent();
}

graphics::ImagePtr Button::imageForState(unsigned state) const { return valueForState(state, &StateContent::image); }

void Button::setBackgroundImage(graphics::ImagePtr image, unsigned state) {
    contentForState(state).backgroundImage = std::move(image);
    updateContent();
}

graphics::ImagePtr Button::backgroundImageForState(unsigned state) const {
    return valueForState(state, &StateContent::backgroundImage);
}

// ---- Current state

std::optional<std::string> Button::currentTitle() const {
    // An attributed title wins over a plain one, even when it comes from the normal state and the
    // plain one was set for the current state itself.
    if (const auto attributed = currentAttributedTitle()) return attributed->string();
    return titleForState(state());
}

std::optional<graphics::AttributedText> Button::currentAttributedTitle() const {
    return attributedTitleForState(state());
}

graphics::Color Button::defaultTitleColor() const {
    return buttonType_ == ButtonType::Custom ? graphics::Color::white() : tintColor();
}

graphics::Color Button::currentTitleColor() const {
    const unsigned current = state();
    // A colour set for exactly this state is used untouched. The dimming and the disabled grey
    // below apply only to a colour that falls back to the normal state's or the default.
    if (const auto it = contents_.find(current); it != contents_.end() && it->second.titleColor)
        return *it->second.titleColor;
    const graphics::Color normal = titleColorForState(ControlStateNormal).value_or(defaultTitleColor());
    if (buttonType_ == ButtonType::Custom) return normal;
    // Disabled is tested before highlighted, so a system button that is both shows the disabled
    // colour.
    if (!isEnabled()) return kSystemDisabledColor;
    // The fraction multiplies the colour's own alpha: a normal colour at 0.5 is shown at 0.1.
    if (isHighlighted()) return normal.withAlpha(normal.a * kSystemHighlightedAlpha);
    return normal;
}

graphics::ImagePtr Button::currentImage() const { return imageForState(state()); }

graphics::ImagePtr Button::currentBackgroundImage() const { return backgroundImageForState(state()); }

// ---- Subviews

std::shared_ptr<Label> Button::titleLabel() const {
    // Asking for the label makes it, even on a button without a title. updateTitle and titleSize
    // therefore test titleLabel_ itself to find out whether there is one.
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setFont(graphics::Font::systemFont(kTitleFontSize));
        titleLabel_->setLineBreakMode(graphics::LineBreakMode::TruncateMiddle);
        // The button speaks for its title.
        titleLabel_->setIsAccessibilityElement(false);
    }
    attachSubviewsIfNeeded();
    return titleLabel_;
}

std::shared_ptr<ImageView> Button::imageView() const {
    if (!imageView_) imageView_ = std::make_shared<ImageView>();
    attachSubviewsIfNeeded();
    return imageView_;
}

// Made subviews go in back to front: background, image, title. Adding
// them changes the button's subviews, not its content, so this is
// reachable from the const accessors.
void Button::attachSubviewsIfNeeded() const {
    // Until a shared_ptr owns the button, as during construction, the made views stay unattached.
    // willMoveToSuperview and layoutSubviews call this again to catch up.
    if (weak_from_this().expired()) return;
    auto& self = const_cast<Button&>(*this);
    // Checking the superview makes repeated calls harmless: a view already in place is not moved,
    // and one that was taken out or put elsewhere is brought back.
    const auto isMine = [&](const ViewPtr& view) { return view && view->superview().get() == this; };
    if (backgroundView_ && !isMine(backgroundView_)) self.insertSubviewAt(backgroundView_, 0);
    if (imageView_ && !isMine(imageView_)) {
        // The image may be made after the title, and adding it on top would then cover the text.
        if (isMine(titleLabel_)) {
            self.insertSubviewBelow(imageView_, titleLabel_);
        } else {
            self.addSubview(imageView_);
        }
    }
    if (titleLabel_ && !isMine(titleLabel_)) self.addSubview(titleLabel_);
}

void Button::willMoveToSuperview(const ViewPtr& newSuperview) {
    attachSubviewsIfNeeded();
    Control::willMoveToSuperview(newSuperview);
}

// ---- Insets and adjustments

void Button::setContentEdgeInsets(const graphics::EdgeInsets& insets) {
    contentEdgeInsets_ = insets;
    // These insets are part of the intrinsic size, so a new size is needed besides a new layout.
    // The image and title insets only move or narrow things inside the content rectangle and need
    // the layout alone.
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const graphics::EdgeInsets& insets) {
    imageEdgeInsets_ = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(const graphics::EdgeInsets& insets) {
    titleEdgeInsets_ = insets;
    setNeedsLayout();
}

void Button::setAdjustsImageWhenHighlighted(bool adjusts) {
    adjustsImageWhenHighlighted_ = adjusts;
    // Only pixels change here. Sizes are taken from the unadjusted image, so no layout is needed.
    updateImages();
}

void Button::setAdjustsImageWhenDisabled(bool adjusts) {
    adjustsImageWhenDisabled_ = adjusts;
    updateImages();
}

// ---- State changes

void Button::setEnabled(bool enabled) {
    // The base class comes first because updateContent reads the state back through state() and
    // isEnabled(). The selected and highlighted setters keep the same order.
    Control::setEnabled(enabled);
    updateContent();
}

void Button::setSelected(bool selected) {
    Control::setSelected(selected);
    updateContent();
}

void Button::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    updateContent();
}

void Button::tintColorDidChange() {
    Control::tintColorDidChange();
    // Only the other types take their default title colour from the tint; a custom button's
    // default is white.
    if (buttonType_ != ButtonType::Custom) updateTitle();
}

void Button::updateContent() {
    // Title and images are refreshed before the size is invalidated, because titleSize counts a
    // title only once its label exists and measures what that label holds.
    updateTitle();
    updateImages();
    updateAccessibilityLabel();
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void Button::updateTitle() {
    const auto attributed = currentAttributedTitle();
    // The plain title is looked up only when there is no attributed one, so the label is given one
    // kind or the other.
    const auto title = attributed ? std::nullopt : titleForState(state());
    // The label is made for the first title; before that there is nothing to show.
    if (!titleLabel_ && !attributed && !title) return;
    // Once made, the label stays. When the title goes away it is handed nullopt below rather than
    // being removed.
    const auto label = titleLabel();
    label->setTextColor(currentTitleColor());
    if (attributed) {
        label->setAttributedText(attributed);
    } else {
        label->setText(title);
    }
}

graphics::ImagePtr Button::adjustedImage(graphics::ImagePtr image) const {
    if (!image) return image;
    const unsigned current = state();
    // Tells whether the current state has an image of its own, as opposed to one borrowed from the
    // normal state.
    const bool ownImage = contents_.contains(current) && contents_.at(current).image;
    // A system button draws images of automatic rendering in its tint, as templates.
    if (buttonType_ != ButtonType::Custom && image->renderingMode() == graphics::ImageRenderingMode::Automatic)
        image = image->withRenderingMode(graphics::ImageRenderingMode::AlwaysTemplate);
    // Pixel adjustments are for custom buttons showing a borrowed image. With an image set only
    // for normal, pressing the button darkens it; with one set for highlighted as well, that one
    // is shown as given.
    if (buttonType_ != ButtonType::Custom || ownImage) return image;
    // Highlighted is tested first, so if both states hold and both adjustments are on, the image
    // is darkened and not faded.
    if (isHighlighted() && adjustsImageWhenHighlighted_)
        return scaledPixels(*image, kHighlightedImageBrightness, false);
    if (!isEnabled() && adjustsImageWhenDisabled_) return scaledPixels(*image, kDisabledImageAlpha, true);
    return image;
}

void Button::updateImages() {
    // An existing view is updated even when there is no image now, so the previous state's picture
    // does not linger.
    if (const auto image = currentImage(); image || imageView_) {
        const auto view = imageView();
        view->setImage(adjustedImage(image));
        const bool system = buttonType_ != ButtonType::Custom;
        const bool ownImage = contents_.contains(state()) && contents_.at(state()).image;
        // System buttons dim through the view's alpha instead of the pixels. It is written on each
        // update, so the view returns to full alpha when the highlight ends.
        view->setAlpha(system && isHighlighted() && !ownImage ? kSystemHighlightedAlpha : 1);
        view->setTintColor(system && !isEnabled() ? std::optional(kSystemDisabledColor) : std::nullopt);
    }
    if (const auto background = currentBackgroundImage(); background || backgroundView_) {
        // The background view has no accessor that makes it, so it is made and attached here, for
        // the first background image.
        if (!backgroundView_) {
            backgroundView_ = std::make_shared<ImageView>();
            attachSubviewsIfNeeded();
        }
        backgroundView_->setImage(adjustedImage(background));
    }
}

// The title stands for the button unless someone set another label.
void Button::updateAccessibilityLabel() {
    // A label that differs from the last one written here was set by someone else and is left
    // alone. One set by hand to the very same text cannot be told apart and keeps following the
    // title.
    if (accessibilityLabel() != automaticAccessibilityLabel_) return;
    automaticAccessibilityLabel_ = currentTitle().value_or("");
    setAccessibilityLabel(automaticAccessibilityLabel_);
}

// ---- Geometry

Size Button::titleSize() const {
    // A label left over from an earlier title takes up no room while the current state has none.
    if (!titleLabel_ || !currentTitle()) return {};
    return titleLabel_->sizeThatFits({0, 0});
}

Size Button::imageSize() const {
    const auto image = currentImage();
    return image ? image->size() : Size{};
}

Size Button::contentSize() const {
    const Size image = imageSize(), title = titleSize();
    // An image of 20 × 20 beside a title of 50 × 18 needs 70 × 20: widths add up, and the taller
    // one sets the height.
    return {image.width + title.width, std::max(image.height, title.height)};
}

Rect Button::backgroundRectForBounds(const Rect& bounds) const { return bounds; }

Rect Button::contentRectForBounds(const Rect& bounds) const {
    const Rect inset = contentEdgeInsets_.inset(bounds);
    // Insets can leave no rectangle at all. An empty one at the middle of the bounds gives
    // placeContent real coordinates to work from.
    return inset.isNull() ? Rect{bounds.midX(), bounds.midY(), 0, 0} : inset;
}

// Image and title as one row in the content rectangle (the title cut to
// the width left beside the image), each centred, at the top or bottom of
// the row's height by the vertical alignment; then each moved by its own
// insets: by the inset of the edge it is aligned to, or half the
// difference of both when centred.
void Button::placeContent(const Rect& contentRect, Rect& imageRect, Rect& titleRect) const {
    const Size image = imageSize();
    Size title = titleSize();
    // In a content width of 100 with an image 20 wide and title insets of 5 and 5, the title gets
    // at most 70. The outer max keeps the width from going negative when the image and insets
    // alone are too wide.
    title.width = std::max(0.0, std::min(title.width, contentRect.size.width - image.width - titleEdgeInsets_.left -
                                                          titleEdgeInsets_.right));
    const bool rightToLeft = effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::RightToLeft;

    // Leading and trailing are turned into left and right first, so the code below has only left,
    // right, centre and fill to deal with.
    auto horizontal = contentHorizontalAlignment();
    if (horizontal == ControlContentHorizontalAlignment::Leading)
        horizontal = rightToLeft ? ControlContentHorizontalAlignment::Right : ControlContentHorizontalAlignment::Left;
    if (horizontal == ControlContentHorizontalAlignment::Trailing)
        horizontal = rightToLeft ? ControlContentHorizontalAlignment::Left : ControlContentHorizontalAlignment::Right;
    double h = 0.5;
    if (horizontal == ControlContentHorizontalAlignment::Left) h = 0;
    if (horizontal == ControlContentHorizontalAlignment::Right) h = 1;
    const bool fillWidth = horizontal == ControlContentHorizontalAlignment::Fill;
    if (fillWidth) {
        h = 0;
        // The title takes all the width beside the image, replacing the cut made above. Its insets
        // are not subtracted here because shift does that when filling.
        title.width = std::max(0.0, contentRect.size.width - image.width);
    }

    const auto vertical = contentVerticalAlignment();
    double v = 0.5;
    if (vertical == ControlContentVerticalAlignment::Top) v = 0;
    if (vertical == ControlContentVerticalAlignment::Bottom) v = 1;
    const bool fillHeight = vertical == ControlContentVerticalAlignment::Fill;

    // Centring an image of 20 and a title of 50 in a width of 100 starts the row at 15: the image
    // is at 15 and the title at 35. Right to left, the title is at 15 and the image at 65.
    const double rowX = place(contentRect.minX(), contentRect.size.width, image.width + title.width, h);
    const double imageX = rightToLeft ? rowX + title.width : rowX;
    const double titleX = rightToLeft ? rowX : rowX + image.width;
    const auto row = [&](double x, Size size) {
        // Filling gives image and title the full content height each, and v then has no effect.
        if (fillHeight) return Rect{x, contentRect.minY(), size.width, contentRect.size.height};
        return Rect{x, place(contentRect.minY(), contentRect.size.height, size.height, v), size.width, size.height};
    };
    // Insets shrink a rectangle along a filled axis and only move it along the others. Centred
    // with 10 on the left and 0 on the right, it moves 5 to the right. Comparing h and v with 0
    // and 1 is exact, since they are assigned only 0, 0.5 or 1.
    const auto shift = [&](Rect rect, const graphics::EdgeInsets& insets) {
        if (fillWidth) {
            rect.origin.x += insets.left;
            rect.size.width = std::max(0.0, rect.size.width - insets.left - insets.right);
        } else {
            rect.origin.x += h == 0 ? insets.left : h == 1 ? -insets.right : (insets.left - insets.right) / 2;
        }
        if (fillHeight) {
            rect.origin.y += insets.top;
            rect.size.height = std::max(0.0, rect.size.height - insets.top - insets.bottom);
        } else {
            rect.origin.y += v == 0 ? insets.top : v == 1 ? -insets.bottom : (insets.top - insets.bottom) / 2;
        }
        return rect;
    };
    imageRect = shift(row(imageX, image), imageEdgeInsets_);
    titleRect = shift(row(titleX, title), titleEdgeInsets_);
}

Rect Button::titleRectForContentRect(const Rect& contentRect) const {
    Rect image, title;
    // Both rectangles are worked out together because each position depends on the other's width;
    // this method and imageRectForContentRect each keep one.
    placeContent(contentRect, image, title);
    return title;
}

Rect Button::imageRectForContentRect(const Rect& contentRect) const {
    Rect image, title;
    placeContent(contentRect, image, title);
    return image;
}

Size Button::intrinsicContentSize() const {
    // The size for an empty button is returned as it is, without the content insets.
    if (!currentTitle() && !currentImage()) return kEmptyButtonSize;
    const Size content = contentSize();
    Size size{content.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
              content.height + contentEdgeInsets_.top + contentEdgeInsets_.bottom};
    // The least height applies after the insets are added: a title 18 high with 4 above and below
    // makes 26, raised to 30. A system button with only an image is not raised.
    if (buttonType_ != ButtonType::Custom && currentTitle())
        size.height = std::max(size.height, kSystemButtonMinimumHeight);
    return size;
}

Size Button::sizeThatFits(Size /*size*/) const { return intrinsicContentSize(); }

void Button::subviewIntrinsicContentSizeDidChange(View& subview) {
    View::subviewIntrinsicContentSizeDidChange(subview);
    // The background follows the button's bounds and adds nothing to its size, so only the title
    // and image views lead to a new measurement.
    if (&subview != titleLabel_.get() && &subview != imageView_.get()) return;
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void Button::layoutSubviews() {
    Control::layoutSubviews();
    // Views made before the button could take subviews are attached now, before they get their
    // frames.
    attachSubviewsIfNeeded();
    const Rect area = bounds();
    if (backgroundView_) backgroundView_->setFrame(backgroundRectForBounds(area));
    // The content rectangle is worked out once and shared, so image and title are placed in the
    // same row.
    const Rect content = contentRectForBounds(area);
    if (imageView_) imageView_->setFrame(imageRectForContentRect(content));
    if (titleLabel_) titleLabel_->setFrame(titleRectForContentRect(content));
}

} // namespace ui
