/*
 * Fills a control's panel with a body chosen from the accessibility settings, plus an optional
 * darkening layer, and keeps both one device pixel inside the bounds at each layout pass.
 */
#include "Classes/MapView/OVMapControlBackgroundView.h"

#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Views/AccessibilitySettings.h"
#include "Platform/UI/Views/VisualEffectView.h"

double OVDMapButtonSize = 48.0;
double OVDMapButtonRadius = 11.0;
double OVDMapButtonDropShadow = 5.5;
double OVDMapLabelSize = 30.0;

namespace {

const graphics::Color kDimmed = graphics::Color::black().withAlpha(0.35);

// Clipping makes the rounded corners cut the view's content too, and with interaction off the
// layers take no touches from the control that they back.
void roundAndPin(ui::View& view) {
    view.layer()->setCornerRadius(OVDMapButtonRadius);
    view.setClipsToBounds(true);
    view.setUserInteractionEnabled(false);
    view.setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
}

} // namespace

std::shared_ptr<OVMapControlBackgroundView> OVMapControlBackgroundView::create(const graphics::Rect& frame,
                                                                               bool darkStyle) {
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<OVMapControlBackgroundView> view(new OVMapControlBackgroundView(frame));
    view->addContent(darkStyle);
    return view;
}

OVMapControlBackgroundView::OVMapControlBackgroundView(const graphics::Rect& frame) : ui::View(frame) {}

graphics::Rect OVMapControlBackgroundView::insetBounds() const {
    // At scale 2 the inset is 0.5 points, so a 48-point panel gets a 47-point body.
    const double pixel = 1 / graphics::Screen::main()->scale();
    return bounds().insetBy(pixel, pixel);
}

void OVMapControlBackgroundView::addContent(bool darkStyle) {
    if (ui::AccessibilitySettings::isReduceTransparencyEnabled()) {
        backgroundView_ = std::make_shared<ui::View>(insetBounds());
        backgroundView_->setBackgroundColor(kDimmed);
    } else {
        setBackgroundColor(graphics::Color::clear());
        backgroundView_ = std::make_shared<ui::VisualEffectView>(darkStyle ? ui::BlurEffectStyle::Dark
                                                                           : ui::BlurEffectStyle::ExtraLight);
        backgroundView_->setFrame(insetBounds());
    }
    roundAndPin(*backgroundView_);
    addSubview(backgroundView_);
    // This test is separate from the transparency one. With both settings on in dark style, two
    // layers of black at 0.35 lie on each other and cover about 0.58 together.
    if (darkStyle && ui::AccessibilitySettings::isReduceMotionEnabled()) {
        backgroundTopView_ = std::make_shared<ui::View>(insetBounds());
        backgroundTopView_->setBackgroundColor(kDimmed);
        roundAndPin(*backgroundTopView_);
        addSubview(backgroundTopView_);
    }
}

void OVMapControlBackgroundView::layoutSubviews() {
    ui::View::layoutSubviews();
    // Set again in each pass, since the inset depends on the screen's scale and not on the panel's
    // size.
    backgroundView_->setFrame(insetBounds());
    if (backgroundTopView_) backgroundTopView_->setFrame(insetBounds());
}
