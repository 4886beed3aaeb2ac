/*
 * Shows an intro page in a vertical stack and reports taps on its button. The constructor makes
 * and styles the parts; setUp() then connects and constrains them, which needs a view already held
 * by a shared pointer, so the factories call it after construction. Setting a page copies its
 * contents into the parts and decides whether the button or a placeholder takes part in the stack.
 * Taps go to a weakly held delegate.
 */
#include "controls/Views/OVIntroPageView/OVDIntroPageView.h"

#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "Platform/UI/Text/FontMetrics.h"

namespace {

// Hands back the same pointer with its concrete type, so a part can be made and prepared in one
// expression.
template <class T>
std::shared_ptr<T> constrained(std::shared_ptr<T> view) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

// An empty view of the stack that would rather have no height. Equal
// centring leaves the heights of empty views open; collapsed, they put the
// picture, the text and the button at a quarter, a half and three quarters
// of the page, and a page without a button keeps its picture and text there
// too, with the button's place left empty, so nothing jumps between pages.
ui::ViewPtr collapsingSpacer() {
    auto view = constrained(std::make_shared<ui::View>());
    const auto height = view->heightAnchor()->constraintEqualToConstant(0);
    // At low priority the zero height gives way when the stack's other constraints need the room.
    height->setPriority(ui::LayoutPriorityDefaultLow);
    height->setActive(true);
    return view;
}

} // namespace

OVDIntroPageView::OVDIntroPageView(const graphics::Rect& frame) : ui::View(frame) {
    imageView_ = constrained(std::make_shared<ui::ImageView>());
    label_ = constrained(std::make_shared<ui::Label>());
    label_->setFont(ui::preferredFontForTextStyle(graphics::FontTextStyle::Body));
    label_->setTextColor(graphics::Color::black());
    label_->setTextAlignment(graphics::TextAlignment::Center);
    label_->setNumberOfLines(0);
    label_->setLineBreakMode(graphics::LineBreakMode::WordWrap);
    button_ = constrained(std::make_shared<ui::Button>());
    button_->layer()->setCornerRadius(ButtonCornerRadius);
    button_->setBackgroundColor(graphics::Color::rgba(0, 0, 1, 1));
    // Not in the stack yet: it joins only when setIntroPage() receives a page without a button.
    placeholderView_ = collapsingSpacer();
    stackView_ = constrained(std::make_shared<ui::StackView>(
        std::vector<ui::ViewPtr>{collapsingSpacer(), imageView_, label_, button_, collapsingSpacer()}));
    stackView_->setAxis(ui::LayoutConstraintAxis::Vertical);
    stackView_->setDistribution(ui::StackViewDistribution::EqualCentering);
    stackView_->setAlignment(ui::StackViewAlignment::Center);
    stackView_->setSpacing(Spacing);
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setBackgroundColor(graphics::Color::white());
}

std::shared_ptr<OVDIntroPageView> OVDIntroPageView::introPageViewWithPage(std::shared_ptr<OVDIntroPage> page) {
    return introPageViewWithPage(std::move(page), {});
}

std::shared_ptr<OVDIntroPageView>
OVDIntroPageView::introPageViewWithPage(std::shared_ptr<OVDIntroPage> page,
                                        std::weak_ptr<OVDIntroPageViewDelegate> delegate) {
    auto view = create(graphics::Rect{});
    // Called for a null page too, which clears the picture and text, hides the button and adds the
    // placeholder.
    view->setIntroPage(std::move(page));
    view->setDelegate(std::move(delegate));
    return view;
}

std::shared_ptr<OVDIntroPageView> OVDIntroPageView::create(const graphics::Rect& frame) {
    auto view = std::make_shared<OVDIntroPageView>(frame);
    view->setUp();
    return view;
}

void OVDIntroPageView::setUp() {
    button_->addTarget(sharedSelf<OVDIntroPageView>(), &OVDIntroPageView::buttonTapped, ui::ControlEventTouchUpInside);
    addSubview(stackView_);
    // The accessor returns new constraints on every call, so calling it later gives copies that
    // are not the ones installed here.
    for (const auto& constraint : stackViewConstraints()) addConstraint(constraint);
    // Button and label already share the stack as an ancestor, which a constraint between two
    // views needs to become active.
    buttonWidthConstraint()->setActive(true);
}

std::vector<ui::LayoutConstraintPtr> OVDIntroPageView::stackViewConstraints() {
    const auto& margins = layoutMarginsGuide();
    return {
        stackView_->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
        stackView_->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
        stackView_->topAnchor()->constraintEqualToAnchor(margins->topAnchor()),
        stackView_->bottomAnchor()->constraintEqualToAnchor(margins->bottomAnchor()),
    };
}

ui::LayoutConstraintPtr OVDIntroPageView::buttonWidthConstraint() {
    return button_->widthAnchor()->constraintEqualToAnchor(label_->widthAnchor());
}

void OVDIntroPageView::setIntroPage(std::shared_ptr<OVDIntroPage> page) {
    // The page's values are read once, here. Changing the page object later has no effect on
    // screen until it is set again.
    introPage_ = std::move(page);
    imageView_->setImage(introPage_ ? introPage_->image() : nullptr);
    label_->setText(introPage_ ? introPage_->title() : std::nullopt);
    // The attributed title alone decides whether there is a button; the plain title is not looked
    // at.
    if (introPage_ && introPage_->attributedButtonTitle()) {
        stackView_->removeArrangedSubview(placeholderView_);
        // Taking a view out of the arrangement does not by itself remove it as a subview, so both
        // calls are needed. The member keeps the placeholder alive for the next page without a
        // button.
        placeholderView_->removeFromSuperview();
        button_->setHidden(false);
        button_->setAttributedTitle(introPage_->attributedButtonTitle(), ui::ControlStateNormal);
    } else {
        button_->setHidden(true);
        // A hidden view drops out of the stack's arrangement, which would leave four views with
        // centres at 0, 1/3, 2/3 and 1 of the height. The placeholder makes five again, at 0, 1/4,
        // 1/2, 3/4 and 1: the picture and text keep their places and the last spacer sits where
        // the button was.
        stackView_->addArrangedSubview(placeholderView_);
    }
}

void OVDIntroPageView::buttonTapped() {
    // The tap is dropped when no delegate was set or it no longer exists.
    if (const auto delegate = delegate_.lock()) delegate->introPageViewDidTapButton(*this);
}
