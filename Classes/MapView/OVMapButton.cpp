/*
 * Builds a map button from layers stacked around the icon and recolours the icon for each control
 * state. The factory adds the layers first and then the image. A new image, a change of loading
 * state and a change of tint all end in reloadColors(), which derives the four state images from
 * the stored original. The selection fill is handled apart from that: it is made on first use,
 * painted by its colour setter, and put in or taken out by setSelected().
 */
#include "Classes/MapView/OVMapButton.h"

#include "Classes/Core/Resources/OVResources.h"
#include "Classes/MapView/OVMapControlBackgroundView.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Views/AccessibilitySettings.h"
#include "Platform/UI/Views/ImageView.h"
#include "controls/Categories/ImageTinting.h"
#include "controls/Categories/ViewSafeAreaInsets.h"

namespace {

// Width in points of the shadow image's border that keeps its size. The shadow frame is 59 points
// wide, so 23 points in the middle stretch.
constexpr double kShadowCaps = 18;

} // namespace

std::shared_ptr<OVMapButton> OVMapButton::buttonWithImage(graphics::ImagePtr image) {
    std::shared_ptr<OVMapButton> button(new OVMapButton());
    button->addContent();
    button->setImage(std::move(image));
    return button;
}

OVMapButton::OVMapButton() : ui::Button(ui::ButtonType::Custom, {0, 0, OVDMapButtonSize, OVDMapButtonSize}) {}

void OVMapButton::addContent() {
    // The highlighted states get images of their own in reloadColors(), so the button's built-in
    // highlight adjustment is turned off.
    setAdjustsImageWhenHighlighted(false);
    const auto icon = imageView();
    if (ui::AccessibilitySettings::isReduceMotionEnabled()) {
        // One device pixel in points: 0.5 at scale 2, which makes the white square 47 points wide.
        const double pixel = 1 / graphics::Screen::main()->scale();
        backgroundView_ = std::make_shared<ui::View>(bounds().insetBy(pixel, pixel));
        backgroundView_->setBackgroundColor(graphics::Color::white());
        backgroundView_->setUserInteractionEnabled(false);
        insertSubviewBelow(backgroundView_, icon);
        // On this path spinner_ and shadowView_ stay null, hence the test in setLoading(); loading
        // then shows as an empty button.
        return;
    }
    backgroundView_ = OVMapControlBackgroundView::create(bounds());
    backgroundView_->layer()->setCornerRadius(OVDMapButtonRadius);
    backgroundView_->setUserInteractionEnabled(false);
    insertSubviewBelow(backgroundView_, icon);
    spinner_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
    // The spinner keeps its own size, centred on the background.
    spinner_->setFrame({{0, 0}, spinner_->intrinsicContentSize()});
    spinner_->setCenter(backgroundView_->center());
    spinner_->setHidesWhenStopped(true);
    addSubview(spinner_);
    if (const auto shadowImage = OVResources::imageNamed("ExpandableDropShadow")) {
        const double reach = OVDMapButtonDropShadow;
        shadowView_ = std::make_shared<ui::ImageView>(
            shadowImage->resizableImageWithCapInsets({kShadowCaps, kShadowCaps, kShadowCaps, kShadowCaps}));
        // A negative inset grows the frame: 48 points plus 5.5 on both sides gives 59.
        shadowView_->setFrame(bounds().insetBy(-reach, -reach));
        shadowView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        shadowView_->setUserInteractionEnabled(false);
        // Placed directly under the icon, the shadow lies above the background added earlier.
        insertSubviewBelow(shadowView_, icon);
    }
}

void OVMapButton::setImage(graphics::ImagePtr image) {
    // The untinted original is kept, so it can be tinted again later and brought back after
    // loading.
    image_ = std::move(image);
    reloadColors();
}

void OVMapButton::setLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    if (spinner_) {
        if (loading) spinner_->startAnimating();
        else spinner_->stopAnimating();
    }
    reloadColors();
}

void OVMapButton::tintColorDidChange() {
    // The tint is drawn into the state images, so they must be made anew when it changes.
    ui::Button::tintColorDidChange();
    reloadColors();
}

void OVMapButton::reloadColors() {
    // While loading, or with no image set, all four states are given a null image.
    const graphics::ImagePtr icon = loading_ ? nullptr : image_;
    auto tinted = [&](const graphics::Color& color) { return icon ? tintWithColor(*icon, color) : nullptr; };
    const graphics::Color tint = tintColor();
    ui::Button::setImage(tinted(tint), ui::ControlStateNormal);
    ui::Button::setImage(tinted(tint.withAlpha(0.3)), ui::ControlStateHighlighted);
    ui::Button::setImage(tinted(graphics::Color::white()), ui::ControlStateSelected);
    ui::Button::setImage(tinted(graphics::Color::white().withAlpha(0.5)),
                         ui::ControlStateSelected | ui::ControlStateHighlighted);
}

const ui::ViewPtr& OVMapButton::selectedBackgroundView() {
    if (!selectedBackgroundView_) {
        // The frame is copied from the background once, when the fill is created.
        selectedBackgroundView_ =
            std::make_shared<ui::View>(backgroundView_ ? backgroundView_->frame() : graphics::Rect{});
        selectedBackgroundView_->setUserInteractionEnabled(false);
        selectedBackgroundView_->layer()->setCornerRadius(SelectedBackgroundRadius);
        if (selectedBackgroundColor_) selectedBackgroundView_->setBackgroundColor(*selectedBackgroundColor_);
    }
    return selectedBackgroundView_;
}

void OVMapButton::setSelected(bool selected) {
    ui::Button::setSelected(selected);
    if (!selectedBackgroundColor_) return;
    const auto& fill = selectedBackgroundView();
    // Directly above the background means below the shadow and the icon. On deselection the view
    // leaves the hierarchy but stays in its member for reuse.
    if (selected && backgroundView_) insertSubviewAbove(fill, backgroundView_);
    else if (!selected) fill->removeFromSuperview();
}

void OVMapButton::setSelectedBackgroundColor(std::optional<graphics::Color> color) {
    selectedBackgroundColor_ = color;
    if (!color) {
        if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
        return;
    }
    // This paints the fill; setSelected() is what inserts it.
    selectedBackgroundView()->setBackgroundColor(*color);
}

bool OVMapButton::pointInside(graphics::Point point, const ui::Event* /*event*/) const {
    if (alpha() < 0.01) return false;
    // With safe bounds of the full 48 points, the touch area is 88 points square.
    return safeBounds(*this).insetBy(-TouchMargin, -TouchMargin).containsPoint(point);
}
