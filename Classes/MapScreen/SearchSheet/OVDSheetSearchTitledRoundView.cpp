/*
 * Stacks a round icon view over a title label and turns touches into a highlight and taps into
 * delegate calls. create() adds the subviews first and then the tap recogniser, which needs the
 * finished shared view as its target. The view tree keeps the circle and label alive, so the weak
 * references are locked at each use and a missing subview is passed over. Raw touches drive only
 * the circle's highlight; the delegate hears from the recogniser alone.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchTitledRoundView.h"

#include "Platform/UI/Layout/LayoutConstraint.h"
#include "controls/Helpers/FontOVDFormView.h"

#include <algorithm>

namespace {

constexpr double kTitleFontSize = 12;

// Falls back to the system font at the same size when ovd_openSans() gives none.
graphics::Font titleFont() {
    const auto font = ovd_openSans();
    return font ? font->withSize(kTitleFontSize) : graphics::Font::systemFont(kTitleFontSize);
}

} // namespace

OVDSheetSearchTitledRoundView::OVDSheetSearchTitledRoundView() : ui::View(graphics::Rect{}) {}

std::shared_ptr<OVDSheetSearchTitledRoundView>
OVDSheetSearchTitledRoundView::create(const OVDSheetSearchAmenityItem& item) {
    auto view = std::make_shared<OVDSheetSearchTitledRoundView>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setupViewsWithItem(item);
    view->tapRecognizer_ =
        std::make_shared<ui::TapGestureRecognizer>(view, ui::Selector(&OVDSheetSearchTitledRoundView::tapped));
    view->addGestureRecognizer(view->tapRecognizer_);
    return view;
}

void OVDSheetSearchTitledRoundView::setupViewsWithItem(const OVDSheetSearchAmenityItem& item) {
    const auto circle = OVDSheetSearchRoundView::create(CircleRadius, item.color(), item.icon());
    // Without this the circle's setHighlighted() returns early and touches would show nothing.
    circle->setCustomHighlightBehavior(true);
    addSubview(circle);
    roundedView_ = circle;
    ui::LayoutConstraint::activateConstraints({
        circle->topAnchor()->constraintEqualToAnchor(topAnchor()),
        circle->centerXAnchor()->constraintEqualToAnchor(centerXAnchor()),
    });
    // A padding item still gets its circle and title, so it is measured like a real shortcut; only
    // its icon is held at zero size, and zero alpha hides the whole view.
    if (item.isPadding()) {
        setAlpha(0);
        setUserInteractionEnabled(false);
        const auto icon = circle->imageView();
        ui::LayoutConstraint::activateConstraints({
            icon->widthAnchor()->constraintEqualToConstant(0),
            icon->heightAnchor()->constraintEqualToConstant(0),
        });
    }
    addTitle(item, circle);
}

void OVDSheetSearchTitledRoundView::addTitle(const OVDSheetSearchAmenityItem& item, const ui::ViewPtr& circle) {
    auto label = std::make_shared<ui::Label>(graphics::Rect{});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setText(item.title());
    label->setTextAlignment(graphics::TextAlignment::Center);
    label->setNumberOfLines(TitleMaximumLines);
    // No constraint limits the label's width, so this is what makes a long title wrap at 70
    // points.
    label->setPreferredMaxLayoutWidth(TitleMaximumWidth);
    label->setFont(titleFont());
    addSubview(label);
    titleLabel_ = label;
    // Together with the circle's top constraint these form an unbroken chain from the view's top
    // to its bottom, which lets layout derive the view's height.
    ui::LayoutConstraint::activateConstraints({
        label->bottomAnchor()->constraintEqualToAnchor(bottomAnchor()),
        label->topAnchor()->constraintEqualToAnchor(circle->bottomAnchor(), TitleSpacing),
        label->centerXAnchor()->constraintEqualToAnchor(circle->centerXAnchor()),
    });
}

graphics::Size OVDSheetSearchTitledRoundView::intrinsicContentSize() const {
    const auto circle = roundedView();
    const auto label = titleLabel();
    const graphics::Size round = circle ? circle->intrinsicContentSize() : graphics::Size{};
    const graphics::Size title = label ? label->intrinsicContentSize() : graphics::Size{};
    // A 55-point circle over a title 70 wide and 30 high gives 70 by 95 (55 + 30 + 10); a title 40
    // wide would leave the width at 55.
    return {std::max(round.width, title.width), round.height + title.height + TitleSpacing};
}

ui::ViewPtr OVDSheetSearchTitledRoundView::viewForFirstBaselineLayout() {
    if (auto label = titleLabel()) return label;
    return ui::View::viewForFirstBaselineLayout();
}

ui::ViewPtr OVDSheetSearchTitledRoundView::viewForLastBaselineLayout() {
    if (auto label = titleLabel()) return label;
    return ui::View::viewForLastBaselineLayout();
}

void OVDSheetSearchTitledRoundView::touchesBegan(const ui::TouchList& touches,
                                                 const std::shared_ptr<ui::Event>& event) {
    ui::View::touchesBegan(touches, event);
    setCircleHighlighted(true);
}

void OVDSheetSearchTitledRoundView::touchesEnded(const ui::TouchList& touches,
                                                 const std::shared_ptr<ui::Event>& event) {
    ui::View::touchesEnded(touches, event);
    setCircleHighlighted(false);
}

// A touch that is cancelled does not arrive in touchesEnded(), so the highlight has to be removed
// here as well.
void OVDSheetSearchTitledRoundView::touchesCancelled(const ui::TouchList& touches,
                                                     const std::shared_ptr<ui::Event>& event) {
    ui::View::touchesCancelled(touches, event);
    setCircleHighlighted(false);
}

void OVDSheetSearchTitledRoundView::setCircleHighlighted(bool highlighted) {
    if (const auto circle = roundedView()) circle->setHighlighted(highlighted);
}

void OVDSheetSearchTitledRoundView::tapped(const std::shared_ptr<ui::TapGestureRecognizer>& recognizer) {
    // Acts only on the recogniser's Ended state, so other states do not reach the delegate; if the
    // delegate is gone, the tap is dropped.
    if (!recognizer || recognizer->state() != ui::GestureRecognizerState::Ended) return;
    if (const auto delegate = delegate_.lock()) delegate->roundViewTapped(*this);
}
