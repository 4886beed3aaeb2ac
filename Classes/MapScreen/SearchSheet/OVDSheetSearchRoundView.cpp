/*
 * Paints a circle in drawRect() and keeps a tinted icon in a subview centred on it. A new fill
 * colour reaches the screen through a redraw, while a new tint or icon goes straight to the image
 * view, which the view tree keeps alive and imageView_ only observes. The highlight disc is held
 * by the view itself and joins the tree only while highlighted; create() makes it, so
 * setHighlighted() depends on the view having been built there.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRoundView.h"

#include "Platform/Graphics/Context.h"
#include "Platform/UI/Layout/LayoutConstraint.h"

namespace {

constexpr double kOverlayAlpha = 0.5;

// A template image supplies only its shape and takes its colour from the tint; a null image stays
// null.
graphics::ImagePtr asTemplate(const graphics::ImagePtr& image) {
    return image ? image->withRenderingMode(graphics::ImageRenderingMode::AlwaysTemplate) : nullptr;
}

} // namespace

OVDSheetSearchRoundView::OVDSheetSearchRoundView(double radius)
    : ui::View(graphics::Rect{0, 0, 2 * radius, 2 * radius}), radius_(radius) {}

std::shared_ptr<OVDSheetSearchRoundView>
OVDSheetSearchRoundView::create(double radius, std::optional<graphics::Color> color, graphics::ImagePtr icon) {
    auto view = std::make_shared<OVDSheetSearchRoundView>(radius);
    view->fillColor_ = color;
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto height = view->heightAnchor()->constraintEqualToConstant(2 * radius);
    // At low priority the height yields when other constraints ask for a different one; the circle
    // keeps its diameter, since drawRect() works from radius_.
    height->setPriority(ui::LayoutPriorityDefaultLow);
    ui::LayoutConstraint::activateConstraints({height, view->widthAnchor()->constraintEqualToConstant(2 * radius)});
    view->setBackgroundColor(graphics::Color::clear());
    view->setupImageViewWithImage(std::move(icon));

    view->overlay_ = std::make_shared<ui::View>();
    view->overlay_->setAlpha(kOverlayAlpha);
    view->overlay_->setBackgroundColor(graphics::Color::lightGray());
    view->overlay_->layer()->setCornerRadius(radius);
    view->overlay_->setClipsToBounds(true);
    return view;
}

void OVDSheetSearchRoundView::setupImageViewWithImage(graphics::ImagePtr image) {
    auto imageView = std::make_shared<ui::ImageView>(asTemplate(image));
    imageView->setTintColor(graphics::Color::white());
    imageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(imageView);
    // The weak reference stays valid after this method because the view tree now holds the image
    // view.
    imageView_ = imageView;
    ui::LayoutConstraint::activateConstraints({
        imageView->centerXAnchor()->constraintEqualToAnchor(centerXAnchor()),
        imageView->centerYAnchor()->constraintEqualToAnchor(centerYAnchor()),
    });
}

void OVDSheetSearchRoundView::setFillColor(std::optional<graphics::Color> color) {
    if (!color) return;
    fillColor_ = color;
    setNeedsDisplay();
}

void OVDSheetSearchRoundView::setTintColor(std::optional<graphics::Color> color) {
    if (!color) return;
    ui::View::setTintColor(color);
    // The icon view was given a white tint of its own at setup, so the new tint has to be set on
    // it directly.
    if (const auto view = imageView()) view->setTintColor(color);
}

graphics::ImagePtr OVDSheetSearchRoundView::icon() const {
    const auto view = imageView();
    return view ? view->image() : nullptr;
}

void OVDSheetSearchRoundView::setIcon(graphics::ImagePtr icon) {
    if (const auto view = imageView()) view->setImage(asTemplate(icon));
}

// A result without a tint or fill colour leaves the colours already shown in place, whereas one
// without an icon clears the icon.
void OVDSheetSearchRoundView::configureWithResult(const OVDSearchResultDisplayable& result) {
    setTintColor(result.searchIconTintColor());
    setFillColor(result.searchIconFillColor());
    setIcon(result.searchIcon());
}

void OVDSheetSearchRoundView::setHighlighted(bool highlighted) {
    // Ignoring an unchanged state keeps a repeated true from adding the disc and its constraints a
    // second time.
    if (!customHighlightBehavior_ || highlighted == highlighted_) return;
    highlighted_ = highlighted;
    if (highlighted) showHighlight();
    else overlay_->removeFromSuperview();
}

void OVDSheetSearchRoundView::showHighlight() {
    overlay_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(overlay_);
    ui::LayoutConstraint::activateConstraints({
        overlay_->leadingAnchor()->constraintEqualToAnchor(leadingAnchor()),
        overlay_->trailingAnchor()->constraintEqualToAnchor(trailingAnchor()),
        overlay_->topAnchor()->constraintEqualToAnchor(topAnchor()),
        overlay_->bottomAnchor()->constraintEqualToAnchor(bottomAnchor()),
    });
}

graphics::Size OVDSheetSearchRoundView::intrinsicContentSize() const { return {2 * radius_, 2 * radius_}; }

// Centred on the bounds rather than on the rectangle asked for, which may be
// only the part that needs redrawing.
void OVDSheetSearchRoundView::drawRect(const graphics::Rect& /*rect*/) {
    const auto context = graphics::Context::current();
    if (!context) return;
    const graphics::Rect area = bounds();
    context->setFillColor(fillColor_.value_or(graphics::Color::black()));
    // With a radius of 27.5 and bounds 70 wide and 55 high, the circle starts at x = 35 - 27.5 =
    // 7.5 and y = 0 and measures 55 each way.
    context->fillEllipse({area.midX() - radius_, area.midY() - radius_, 2 * radius_, 2 * radius_});
}
