/*
 * Builds a row of title buttons with an indicator under the selected one and a thin line below it.
 * The titles in segmentTitles_ and the buttons in the stack view's arrangement are matched by
 * index. Taps and selections made in code meet in segmentButtonTapped, which pins the indicator to
 * the new title, animates the layout and stores the index on completion. As the indicator is
 * constrained to a title label, it follows that label whenever the row is laid out again.
 */
#include "controls/Controls/OVDSegmentedControl/OVDSegmentedControl.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Text/Label.h"
#include "controls/Helpers/OVDTheme.h"

#include <algorithm>

namespace {

constexpr double kStackSpacing = 10;
constexpr graphics::EdgeInsets kStackMargins{0, 16, 0, 16};
constexpr graphics::EdgeInsets kButtonContentInsets{33, 0, 6, 0};
constexpr double kTitleFontSize = 12;
constexpr double kIndicatorHeight = 2;
// The indicator's width while there is no title to measure.
constexpr double kIndicatorWidthWithoutSegments = 100;
constexpr double kSeparatorHeight = 1;
const graphics::Color kSeparatorColor = graphics::Color::white(0.86f);

void pinEdges(ui::View& view, ui::View& container) {
    ui::LayoutConstraint::activateConstraints({
        view.topAnchor()->constraintEqualToAnchor(container.topAnchor()),
        view.bottomAnchor()->constraintEqualToAnchor(container.bottomAnchor()),
        view.leftAnchor()->constraintEqualToAnchor(container.leftAnchor()),
        view.rightAnchor()->constraintEqualToAnchor(container.rightAnchor()),
    });
}

// The cast is unchecked, so the arrangement must hold nothing but buttons, which is what
// insertSegmentWithTitle puts there.
std::shared_ptr<ui::Label> titleLabelOf(const ui::ViewPtr& button) {
    return std::static_pointer_cast<ui::Button>(button)->titleLabel();
}

} // namespace

std::shared_ptr<OVDSegmentedControl> OVDSegmentedControl::create() { return create({}); }

std::shared_ptr<OVDSegmentedControl> OVDSegmentedControl::create(const std::vector<std::string>& items) {
    // Made in two steps because buildViews adds segments, and each of them registers a shared
    // pointer to the control as its button's target. A shared_ptr must own the control before
    // that.
    std::shared_ptr<OVDSegmentedControl> control(new OVDSegmentedControl());
    control->buildViews(items);
    return control;
}

void OVDSegmentedControl::buildViews(const std::vector<std::string>& items) {
    const auto theme = OVDTheme::sharedTheme();

    buttonStackView_ = std::make_shared<ui::StackView>();
    buttonStackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Added before pinEdges runs: constraints between two views can be activated only when both
    // are in one view hierarchy.
    addSubview(buttonStackView_);
    pinEdges(*buttonStackView_, *this);
    buttonStackView_->setAxis(ui::LayoutConstraintAxis::Horizontal);
    buttonStackView_->setAlignment(ui::StackViewAlignment::Center);
    buttonStackView_->setDistribution(ui::StackViewDistribution::FillEqually);
    buttonStackView_->setSpacing(kStackSpacing);
    buttonStackView_->setLayoutMargins(kStackMargins);
    buttonStackView_->setLayoutMarginsRelativeArrangement(true);

    lowerIndicator_ = std::make_shared<ui::View>();
    lowerIndicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
    lowerIndicator_->setBackgroundColor(theme->primaryColor().value_or(tintColor()));
    // Hidden until there is a segment to mark; insertSegmentWithTitle shows it again.
    lowerIndicator_->setHidden(true);
    addSubview(lowerIndicator_);
    ui::LayoutConstraint::activateConstraints({
        lowerIndicator_->heightAnchor()->constraintEqualToConstant(kIndicatorHeight),
        lowerIndicator_->topAnchor()->constraintEqualToAnchor(buttonStackView_->bottomAnchor()),
    });

    // The stack view and the indicator must exist by now, since the insertion uses both. The
    // selected index is still 0, so inserting the first title asks for index 1, which has no
    // button yet and is ignored. No selection runs here, and the indicator's constraints may still
    // be null.
    for (std::size_t i = 0; i < items.size(); ++i) insertSegmentWithTitle(items[i], i, false);
    // Stored directly, without an event. With no items the index becomes NoSegment, which makes
    // the first later insertion select its segment.
    selectedSegmentIndex_ = items.empty() ? NoSegment : 0;

    const auto& buttons = buttonStackView_->arrangedSubviews();
    if (!buttons.empty()) {
        const auto label = titleLabelOf(buttons.front());
        leadingConstraint_ = lowerIndicator_->leadingAnchor()->constraintEqualToAnchor(label->leadingAnchor());
        widthConstraint_ = lowerIndicator_->widthAnchor()->constraintEqualToAnchor(label->widthAnchor());
    } else {
        // Without a title the indicator still gets both constraints, because segmentButtonTapped
        // deactivates the previous pair without testing for null.
        leadingConstraint_ =
            lowerIndicator_->leadingAnchor()->constraintEqualToAnchor(buttonStackView_->leadingAnchor());
        widthConstraint_ = lowerIndicator_->widthAnchor()->constraintEqualToConstant(kIndicatorWidthWithoutSegments);
    }
    ui::LayoutConstraint::activateConstraints({leadingConstraint_, widthConstraint_});

    auto separator = std::make_shared<ui::View>();
    separator->setTranslatesAutoresizingMaskIntoConstraints(false);
    separator->setBackgroundColor(kSeparatorColor);
    addSubview(separator);
    ui::LayoutConstraint::activateConstraints({
        separator->widthAnchor()->constraintEqualToAnchor(widthAnchor()),
        separator->heightAnchor()->constraintEqualToConstant(kSeparatorHeight),
        separator->topAnchor()->constraintEqualToAnchor(lowerIndicator_->bottomAnchor()),
        separator->leadingAnchor()->constraintEqualToAnchor(leadingAnchor()),
    });
}

// Leaves the tap action and the hidden start state to insertSegmentWithTitle.
std::shared_ptr<ui::Button> OVDSegmentedControl::semiConfiguredStackButtonWithTitle(const std::string& title) const {
    const auto theme = OVDTheme::sharedTheme();
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    button->setTitle(title, ui::ControlStateNormal);
    button->setTitleColor(theme->secondaryColor().value_or(tintColor()), ui::ControlStateNormal);
    button->titleLabel()->setFont(graphics::Font::boldSystemFont(kTitleFontSize));
    button->setContentEdgeInsets(kButtonContentInsets);
    return button;
}

std::optional<std::string> OVDSegmentedControl::titleForSegmentAtIndex(long index) const {
    // The negative test comes first, as the cast would turn a negative index into a huge one.
    if (index < 0 || std::size_t(index) >= segmentTitles_.size()) return std::nullopt;
    return segmentTitles_[std::size_t(index)];
}

void OVDSegmentedControl::insertSegmentWithTitle(const std::string& title, std::size_t index, bool animated) {
    // Tested before anything is changed, so a failed call leaves titles, buttons and selection as
    // they were. An index equal to the count is valid and appends.
    if (index > segmentTitles_.size())
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "Segment index " + std::to_string(index) + " is beyond the " +
                                        std::to_string(segmentTitles_.size()) + " segments");
    lowerIndicator_->setHidden(false);
    // The first segment appears at once even when animation is asked for.
    const double duration = animated && !segmentTitles_.empty() ? AnimationDuration : 0;
    segmentTitles_.insert(segmentTitles_.begin() + std::ptrdiff_t(index), title);

    auto button = semiConfiguredStackButtonWithTitle(title);
    button->addTarget(sharedSelf<OVDSegmentedControl>(), ui::Selector(&OVDSegmentedControl::segmentButtonTapped),
                      ui::ControlEventTouchUpInside);
    // Enters the row hidden, so that showing it inside the animation block makes the stack view
    // open the space for it gradually.
    button->setHidden(true);
    buttonStackView_->insertArrangedSubviewAt(button, index);
    ui::ViewAnimation::animateWithDuration(duration, 0, 0, [button] { button->setHidden(false); }, {});

    // No selection (-1) counts as the largest index: the first segment becomes selected.
    if (static_cast<std::size_t>(selectedSegmentIndex_) >= index) setSelectedSegmentIndex(selectedSegmentIndex_ + 1);
}

void OVDSegmentedControl::removeSegmentAtIndex(std::size_t index, bool animated) {
    if (index >= segmentTitles_.size()) return;
    const double duration = animated ? AnimationDuration : 0;
    // The title goes at once, while an animated removal leaves the button in the arrangement until
    // its completion.
    segmentTitles_.erase(segmentTitles_.begin() + std::ptrdiff_t(index));
    // A copy of the list, independent of later changes to the arrangement.
    const auto buttons = buttonStackView_->arrangedSubviews();
    if (index >= buttons.size()) return;
    const ui::ViewPtr button = buttons[index];

    // Read before the index is adjusted and handed on to finishRemoval. With segment 2 selected,
    // removing segment 0 changes the index to 1 with no event, as the same title stays selected;
    // removing segment 2 sets this flag and leaves the index at 2 for finishRemoval.
    const bool removedSelected = selectedSegmentIndex_ == long(index);
    // The selected segment keeps its selection when one before it goes, so
    // the index never points past the end.
    if (selectedSegmentIndex_ > long(index)) --selectedSegmentIndex_;

    // Finishes within the call. The loop in removeAllSegments depends on this: its next index is
    // taken from the titles and must name the matching button in the arrangement.
    if (!animated) {
        button->setHidden(true);
        finishRemoval(button, removedSelected);
        return;
    }
    // The control may be gone when the animation completes; the button is held by the completion
    // itself.
    std::weak_ptr<OVDSegmentedControl> weakSelf = sharedSelf<OVDSegmentedControl>();
    ui::ViewAnimation::animateWithDuration(
        duration, 0, 0, [button] { button->setHidden(true); },
        [weakSelf, button, removedSelected](bool) {
            if (const auto self = weakSelf.lock()) self->finishRemoval(button, removedSelected);
        });
}

void OVDSegmentedControl::finishRemoval(const ui::ViewPtr& button, bool removedSelected) {
    // Has to come before the selection below, whose index counts the buttons that remain.
    buttonStackView_->removeArrangedSubview(button);
    if (!removedSelected) return;
    if (!buttonStackView_->arrangedSubviews().empty()) {
        // Still the index of the removed segment: with 2 removed, segment 1 is selected next; with
        // 0 removed, the selection is 0 again.
        const long old = selectedSegmentIndex_;
        const long selection = old > 0 ? old - 1 : 0;
        // The first segment went: its successor, now at the same index, must count as a new selection.
        if (selection == old) selectedSegmentIndex_ = NoSegment;
        // Going from 2 to 1 slides the indicator and sends the event on completion. After the
        // reset to NoSegment the move is immediate and sends none.
        setSelectedSegmentIndex(selection);
    } else {
        lowerIndicator_->setHidden(true);
        selectedSegmentIndex_ = NoSegment;
    }
}

void OVDSegmentedControl::removeAllSegments() {
    while (!segmentTitles_.empty()) removeSegmentAtIndex(segmentTitles_.size() - 1, false);
    lowerIndicator_->setHidden(true);
}

void OVDSegmentedControl::setSelectedSegmentIndex(long index) {
    if (index == selectedSegmentIndex_) return;
    // Tested before the range check, where −1 cast to an unsigned type would be rejected as too
    // large.
    if (index == NoSegment) {
        selectedSegmentIndex_ = NoSegment;
        return;
    }
    const auto& buttons = buttonStackView_->arrangedSubviews();
    // The cast also rejects other negative indexes, −2 for example, because they become huge.
    if (static_cast<std::size_t>(index) >= buttons.size()) return;
    segmentButtonTapped(std::static_pointer_cast<ui::Button>(buttons[std::size_t(index)]));
}

void OVDSegmentedControl::segmentButtonTapped(const std::shared_ptr<ui::Button>& button) {
    const auto& buttons = buttonStackView_->arrangedSubviews();
    const auto found = std::find(buttons.begin(), buttons.end(), button);
    // A button that has already left the arrangement selects nothing.
    if (found == buttons.end()) return;
    const long index = long(found - buttons.begin());
    if (index == selectedSegmentIndex_) return;

    const auto label = button->titleLabel();
    // Each old constraint is switched off before its successor is switched on, since the indicator
    // cannot be tied to two titles at once. The centre replaces the leading edge that buildViews
    // used at first.
    leadingConstraint_->setActive(false);
    leadingConstraint_ = lowerIndicator_->centerXAnchor()->constraintEqualToAnchor(label->centerXAnchor());
    leadingConstraint_->setActive(true);
    widthConstraint_->setActive(false);
    widthConstraint_ = lowerIndicator_->widthAnchor()->constraintEqualToAnchor(label->widthAnchor());
    widthConstraint_->setActive(true);

    // Moving the indicator from no selection is no change of value: at once and silent.
    const bool hadSelection = selectedSegmentIndex_ >= 0;
    const double duration = hadSelection ? AnimationDuration : 0;
    std::weak_ptr<OVDSegmentedControl> weakSelf = sharedSelf<OVDSegmentedControl>();
    // The new constraints take visible effect only with a layout pass; running it inside the
    // animation makes the indicator slide and resize.
    ui::ViewAnimation::animateWithDuration(
        duration, 0, 0, [this] { layoutIfNeeded(); },
        [weakSelf, index, hadSelection](bool) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // Stored before the event is sent, so a handler that reads selectedSegmentIndex gets
            // the new value. Until then the property returns the old one.
            self->selectedSegmentIndex_ = index;
            if (hadSelection) self->sendActionsForControlEvents(ui::ControlEventValueChanged);
        });
}
