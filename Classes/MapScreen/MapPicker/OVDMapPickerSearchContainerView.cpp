/*
 * Lays the search bar across the whole container and slides a back button in and out on its left.
 * Both moves work by swapping constraints: one leading constraint for the bar and a leading and
 * trailing pair for the button, kept as members because a change has to switch off what is in
 * force. showBackButton() and removeBackButton() replace the leading constraint that build() made,
 * so they need a view that came from create().
 */
#include "Classes/MapScreen/MapPicker/OVDMapPickerSearchContainerView.h"

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "controls/Helpers/OVDResources.h"
#include "controls/Helpers/OVDTheme.h"

OVDMapPickerSearchContainerView::OVDMapPickerSearchContainerView() {
    setBackgroundColor(graphics::Color::white());
    setTranslatesAutoresizingMaskIntoConstraints(false);
    searchBar_ = ui::SearchBar::create();
    searchBar_->setTranslatesAutoresizingMaskIntoConstraints(false);
    searchBar_->setSearchBarStyle(ui::SearchBarStyle::Minimal);
    searchBar_->setTranslucent(false);
    searchBar_->setAlpha(1);
}

std::shared_ptr<OVDMapPickerSearchContainerView> OVDMapPickerSearchContainerView::create() {
    auto view = std::make_shared<OVDMapPickerSearchContainerView>();
    view->build();
    return view;
}

void OVDMapPickerSearchContainerView::build() {
    addSubview(searchBar_);
    searchBarLeading_ = searchBar_->leadingAnchor()->constraintEqualToAnchor(leadingAnchor(), Inset);
    ui::LayoutConstraint::activateConstraints({
        searchBarLeading_,
        searchBar_->topAnchor()->constraintEqualToAnchor(topAnchor()),
        searchBar_->trailingAnchor()->constraintEqualToAnchor(trailingAnchor()),
        searchBar_->bottomAnchor()->constraintEqualToAnchor(bottomAnchor()),
    });
}

void OVDMapPickerSearchContainerView::showBackButton(bool animated) {
    // A second button would lie over the first, and the members holding the first one's
    // constraints would be overwritten below.
    if (backButton()) return;
    const auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto image = OVDResources::imageNamed("IconBack");
    // Template rendering lets the tint colour replace the image's own colours; a missing image
    // leaves the button without one.
    button->setImage(image ? image->withRenderingMode(graphics::ImageRenderingMode::AlwaysTemplate) : nullptr,
                     ui::ControlStateNormal);
    if (const auto theme = OVDTheme::sharedTheme()) button->setTintColor(theme->primaryColor());
    if (animated) button->setAlpha(0);
    addSubview(button);
    backButton_ = button;
    backButtonLeading_ = button->leadingAnchor()->constraintEqualToAnchor(leadingAnchor(), Inset);
    backButtonTrailing_ = button->trailingAnchor()->constraintEqualToAnchor(leadingAnchor());
    // The old constraint goes first, since the bar cannot start both 8 from the edge and 8 after
    // the button.
    searchBarLeading_->setActive(false);
    searchBarLeading_ = searchBar_->leadingAnchor()->constraintEqualToAnchor(button->trailingAnchor(), Inset);
    ui::LayoutConstraint::activateConstraints({
        button->topAnchor()->constraintEqualToAnchor(topAnchor()),
        button->bottomAnchor()->constraintEqualToAnchor(bottomAnchor()),
        searchBarLeading_,
    });
    if (!animated) {
        // The trailing constraint stays inactive here, ready for removeBackButton() to use.
        backButtonLeading_->setActive(true);
        return;
    }
    // From just off the left edge, sliding in and pushing the bar along.
    backButtonTrailing_->setActive(true);
    // Lays out the start position now, so that the animation has a place to move from.
    layoutIfNeeded();
    // The two are not active together: a trailing edge at 0 with a leading edge at 8 would ask for
    // a width of -8.
    backButtonTrailing_->setActive(false);
    backButtonLeading_->setActive(true);
    const std::weak_ptr<OVDMapPickerSearchContainerView> weak = weakSelf<OVDMapPickerSearchContainerView>();
    ui::ViewAnimation::animateWithDuration(BackButtonAnimationDuration, [weak, button] {
        button->setAlpha(1);
        if (const auto self = weak.lock()) self->layoutIfNeeded();
    });
}

void OVDMapPickerSearchContainerView::removeBackButton(bool animated) {
    const auto button = backButton();
    if (!button) return;
    // Gone for the picker at once, even while it fades out.
    backButton_.reset();
    searchBarLeading_->setActive(false);
    searchBarLeading_ = searchBar_->leadingAnchor()->constraintEqualToAnchor(leadingAnchor(), Inset);
    searchBarLeading_->setActive(true);
    backButtonLeading_->setActive(false);
    backButtonTrailing_->setActive(true);
    if (!animated) {
        button->removeFromSuperview();
        return;
    }
    const std::weak_ptr<OVDMapPickerSearchContainerView> weak = weakSelf<OVDMapPickerSearchContainerView>();
    ui::ViewAnimation::animateWithDuration(
        BackButtonAnimationDuration,
        [weak, button] {
            button->setAlpha(0);
            if (const auto self = weak.lock()) self->layoutIfNeeded();
        },
        [button](bool) { button->removeFromSuperview(); });
}
