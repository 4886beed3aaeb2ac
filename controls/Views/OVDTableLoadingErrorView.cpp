/*
 * Stacks a wrapping message above a retry button. Creation takes two steps: the first makes both
 * views and hands them to the stack, the second constrains them and relies on both being there.
 * The button's width depends on the superview, so that one constraint is kept in a member and made
 * again on each move to another superview.
 */
#include "controls/Views/OVDTableLoadingErrorView.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "controls/Helpers/FontOVDFormView.h"
#include "controls/Helpers/OVDResources.h"
#include "controls/Helpers/OVDTheme.h"

namespace {

std::string localizedControlsString(const std::string& key) {
    const auto bundle = OVDResources::bundle();
    // Without a resource bundle the key itself is shown, so keys have to be readable English.
    return bundle ? bundle->localizedStringForKey(key, "", "") : key;
}

graphics::Font scaled(const std::optional<graphics::Font>& font, graphics::FontTextStyle style) {
    // The fallback is chosen before scaling, so the 16-point system font also follows the text
    // style it stands in for.
    return ovd_dynamicFont(font ? *font : graphics::Font::systemFont(16), style);
}

} // namespace

OVDTableLoadingErrorView::OVDTableLoadingErrorView() {
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setAxis(ui::LayoutConstraintAxis::Vertical);
    setSpacing(24);
    // Centre alignment lets the button keep its own width instead of being stretched; the label
    // gets its full width from positionViews().
    setAlignment(ui::StackViewAlignment::Center);
}

std::shared_ptr<OVDTableLoadingErrorView> OVDTableLoadingErrorView::create() {
    auto view = std::make_shared<OVDTableLoadingErrorView>();
    // The order matters: positionViews() uses the label and button without a null check, and they
    // exist only after setupArrangedViews().
    view->setupArrangedViews();
    view->positionViews();
    return view;
}

std::shared_ptr<OVDTableLoadingErrorView> OVDTableLoadingErrorView::create(const std::string& message) {
    auto view = create();
    view->messageLabel()->setText(message);
    return view;
}

void OVDTableLoadingErrorView::setupArrangedViews() {
    auto label = std::make_shared<ui::Label>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(scaled(ovd_openSans(), graphics::FontTextStyle::Title2));
    label->setTextAlignment(graphics::TextAlignment::Center);
    label->setNumberOfLines(0);
    // The light grey (0.76, 0.77, 0.78) read 1.7:1 on the sheet's white; this
    // is the same grey darkened to the nearest shade that reads 4.5:1.
    label->setTextColor(graphics::Color::rgba(0.456, 0.462, 0.468, 1.0));
    addArrangedSubview(label);
    // Only a weak reference is kept, as the stack owns the label from here on. The button below is
    // held the same way, so both accessors can return null once a view is gone.
    messageLabel_ = label;

    auto button = OVDButton::buttonWithType(ui::ButtonType::System);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto theme = OVDTheme::sharedTheme();
    // With no theme the title colour is passed as none rather than replaced by a fixed colour.
    button->setTitleColor(theme ? theme->primaryColor() : std::nullopt, ui::ControlStateNormal);
    button->setTitle(localizedControlsString("Retry"), ui::ControlStateNormal);
    button->titleLabel()->setFont(scaled(ovd_openSansSemiBold(), graphics::FontTextStyle::Subheadline));
    button->setBackgroundColor(graphics::Color::rgba(0.92, 0.93, 0.95, 1.0));
    button->layer()->setCornerRadius(10);
    addArrangedSubview(button);
    retryButton_ = button;
}

void OVDTableLoadingErrorView::positionViews() {
    const auto label = messageLabel();
    const auto button = retryButton();
    // The label spans the readable width, which gives long messages a definite width to wrap at.
    // The button's 44 points are a minimum, so a larger text size can still make it taller.
    ui::LayoutConstraint::activateConstraints({
        label->leadingAnchor()->constraintEqualToAnchor(readableContentGuide()->leadingAnchor()),
        label->trailingAnchor()->constraintEqualToAnchor(readableContentGuide()->trailingAnchor()),
        button->centerXAnchor()->constraintEqualToAnchor(centerXAnchor()),
        button->heightAnchor()->constraintGreaterThanOrEqualToConstant(44),
    });
}

void OVDTableLoadingErrorView::didMoveToSuperview() {
    ui::StackView::didMoveToSuperview();
    // The old ratio refers to the previous superview's width. It is switched off and dropped
    // first, so that it cannot compete with the new one. On the first move there is none yet.
    if (retryWidthRatioConstraint_) retryWidthRatioConstraint_->setActive(false);
    retryWidthRatioConstraint_ = nullptr;
    const auto parent = superview();
    const auto button = retryButton();
    if (!parent || !button) return;
    // In a superview 375 points wide the button becomes 375 * 0.344 = 129 points wide.
    retryWidthRatioConstraint_ = button->widthAnchor()->constraintEqualToAnchor(parent->widthAnchor(), 0.344, 0);
    retryWidthRatioConstraint_->setActive(true);
}
