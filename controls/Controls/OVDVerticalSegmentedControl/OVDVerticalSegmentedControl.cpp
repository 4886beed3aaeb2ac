/*
 * Builds a column of buttons on a blurred or plain white background and turns taps into a
 * selection change and a per-button action. create lays down the background first and the stack
 * after it, so the buttons draw on top; a usable segment then passes through addSegment, a method
 * for its kind and placeButton. Three things must stay in step: the stack's arranged views
 * (buttons and separators alternating), segmentButtons_ and the actions_ map keyed by button
 * address. placeButton and removeSegmentAtIndex maintain the first two together, and
 * segmentButtonTapped derives the index from the alternation.
 */
#include "controls/Controls/OVDVerticalSegmentedControl/OVDVerticalSegmentedControl.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/FontTextStyle.h"
#include "Platform/UI/Text/FontMetrics.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/AccessibilitySettings.h"
#include "Platform/UI/Views/ImageView.h"
#include "controls/Categories/ImageOVDColorSize.h"
#include "controls/Helpers/OVDResources.h"
#include "controls/Helpers/OVDTheme.h"

#include <algorithm>
#include <functional>

const double OVDVerticalSegmentedControlWidth = 48.0;
const double OVDVerticalSegmentedControlRadius = 11.0;
const double OVDVerticalSegmentedDropShadow = 5.5;

namespace {

// Heights add up to 49n + 1 for the whole strip: three segments take 120 for buttons, 2 for
// separators, 16 for the four gaps of kStackSpacing and 10 for the margins, 148 in all.
constexpr double kButtonHeight = 40;
constexpr graphics::EdgeInsets kButtonContentInsets{6, 8, 6, 8};
constexpr double kStackSpacing = 4;
constexpr graphics::EdgeInsets kStackMargins{5, 0, 5, 0};
constexpr double kSeparatorHeight = 1;
const graphics::Color kSeparatorColor = graphics::Color::white(0.85f);
constexpr int kSeparatorBaseTag = 1000;
// The outer 18 points of the shadow image stay unstretched at the corners, so these keep their
// shape at any strip height.
constexpr double kShadowCapInset = 18;
constexpr const char* kShadowImageName = "ExpandableDropShadow";

void pinEdges(ui::View& view, ui::View& container, double outset = 0) {
    ui::LayoutConstraint::activateConstraints({
        view.topAnchor()->constraintEqualToAnchor(container.topAnchor(), -outset),
        view.leftAnchor()->constraintEqualToAnchor(container.leftAnchor(), -outset),
        view.bottomAnchor()->constraintEqualToAnchor(container.bottomAnchor(), outset),
        view.rightAnchor()->constraintEqualToAnchor(container.rightAnchor(), outset),
    });
}

// Ends the caller by throwing, so no return follows the calls: without the throw addItemSegment
// would go on to dereference a null image.
void fail(const std::string& message) {
    throw foundation::Exception(foundation::InternalInconsistencyException, message);
}

// The image in one colour, at its own size.
graphics::ImagePtr recoloured(const graphics::Image& image, const graphics::Color& color) {
    return ovd_imageWithWidthPadding(image, image.size().width, color);
}

std::string localizedControlsString(const std::string& key) {
    const auto bundle = OVDResources::bundle();
    return bundle ? bundle->localizedStringForKey(key, "", "") : key;
}

} // namespace

std::shared_ptr<OVDVerticalSegmentedControl>
OVDVerticalSegmentedControl::create(const std::vector<OVDVerticalSegment>& segments) {
    foundation::assertMainThread();
    std::shared_ptr<OVDVerticalSegmentedControl> control(new OVDVerticalSegmentedControl());
    control->selectedSegmentIndex_ = -1;
    control->buildBackground();
    control->setBlurEnabled(true);
    control->buildLayout(segments);
    return control;
}

void OVDVerticalSegmentedControl::buildBackground() {
    if (ui::AccessibilitySettings::isReduceMotionEnabled()) {
        setBackgroundColor(graphics::Color::white());
        return;
    }
    setBackgroundColor(graphics::Color::clear());
    blurryView_ = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::ExtraLight);
    blurryView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(blurryView_);
    pinEdges(*blurryView_, *this);
    blurryView_->layer()->setCornerRadius(OVDVerticalSegmentedControlRadius);
    blurryView_->setClipsToBounds(true);
    // The shadow reaches beyond the strip.
    setClipsToBounds(false);

    const auto shadow = OVDResources::imageNamed(kShadowImageName);
    auto shadowView = std::make_shared<ui::ImageView>(
        shadow
            ? shadow->resizableImageWithCapInsets({kShadowCapInset, kShadowCapInset, kShadowCapInset, kShadowCapInset})
            : nullptr);
    shadowView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(shadowView);
    pinEdges(*shadowView, *this, OVDVerticalSegmentedDropShadow);
}

void OVDVerticalSegmentedControl::buildLayout(const std::vector<OVDVerticalSegment>& segments) {
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setContentHuggingPriority(ui::LayoutPriorityDefaultLow, ui::LayoutConstraintAxis::Vertical);
    widthAnchor()->constraintEqualToConstant(OVDVerticalSegmentedControlWidth)->setActive(true);

    if (segments.empty()) fail("Must provide segments for this control to work");

    stackView_ = std::make_shared<ui::StackView>();
    stackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(stackView_);
    pinEdges(*stackView_, *this);
    stackView_->setAxis(ui::LayoutConstraintAxis::Vertical);
    stackView_->setAlignment(ui::StackViewAlignment::Center);
    stackView_->setDistribution(ui::StackViewDistribution::Fill);
    stackView_->setSpacing(kStackSpacing);
    // A fixed-width column: the safe area never widens its margins.
    stackView_->setInsetsLayoutMarginsFromSafeArea(false);
    stackView_->setLayoutMargins(kStackMargins);
    // The margins have no effect on the arranged views unless this is on.
    stackView_->setLayoutMarginsRelativeArrangement(true);

    addSegments(segments);
}

void OVDVerticalSegmentedControl::addSegments(const std::vector<OVDVerticalSegment>& segments) {
    for (const auto& segment : segments) addSegment(segment);
}

// Acts on the kind the variant holds; std::monostate matches no branch and adds nothing. A null
// plain image is skipped quietly, whereas an item with a null image throws in addItemSegment.
void OVDVerticalSegmentedControl::addSegment(const OVDVerticalSegment& segment) {
    if (const auto* title = std::get_if<std::string>(&segment)) {
        addTitleSegment(*title);
    } else if (const auto* image = std::get_if<graphics::ImagePtr>(&segment)) {
        if (*image) addImageSegment(*image);
    } else if (const auto* item = std::get_if<OVDVerticalSegmentItem>(&segment)) {
        addItemSegment(*item);
    }
}

std::shared_ptr<OVDVerticalButton> OVDVerticalSegmentedControl::makeButton() {
    auto button = OVDVerticalButton::create();
    button->setTag(int(segmentCount() / 2));
    button->setContentEdgeInsets(kButtonContentInsets);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::LayoutConstraint::activateConstraints({
        button->widthAnchor()->constraintEqualToConstant(OVDVerticalSegmentedControlWidth),
        button->heightAnchor()->constraintEqualToConstant(kButtonHeight),
    });
    button->addTarget(sharedSelf<OVDVerticalSegmentedControl>(),
                      ui::Selector(&OVDVerticalSegmentedControl::segmentButtonTapped), ui::ControlEventTouchUpInside);
    return button;
}

std::shared_ptr<OVDVerticalButton> OVDVerticalSegmentedControl::addTitleSegment(const std::string& title) {
    auto button = makeButton();
    button->setTitle(title, ui::ControlStateNormal);
    button->titleLabel()->setFont(ui::preferredFontForTextStyle(graphics::FontTextStyle::Caption1));
    button->setTitleColor(themeColor(), ui::ControlStateNormal);
    button->setTitleColor(graphics::Color::darkGray(), ui::ControlStateHighlighted);
    button->setTag(button->tag() + int(std::hash<std::string>{}(title)));
    placeButton(button);
    return button;
}

std::shared_ptr<OVDVerticalButton> OVDVerticalSegmentedControl::addImageSegment(const graphics::ImagePtr& image) {
    auto button = makeButton();
    button->setTag(button->tag() + int(std::hash<const graphics::Image*>{}(image.get())));
    // The colour is baked into the pixels here, so a later theme change does not reach buttons
    // already made.
    button->setImage(recoloured(*image, themeColor()), ui::ControlStateNormal);
    button->setImage(recoloured(*image, graphics::Color::darkGray()), ui::ControlStateHighlighted);
    placeButton(button);
    return button;
}

void OVDVerticalSegmentedControl::addItemSegment(const OVDVerticalSegmentItem& item) {
    // Tested before the button is made, so the throw leaves no half-built segment in the stack.
    if (!item.image) fail("Must have at least an image key");
    const auto button = addImageSegment(item.image);
    if (item.action) addAction(item.action, button);
    if (item.accessibilityLabel) button->setAccessibilityLabel(localizedControlsString(*item.accessibilityLabel));
}

// Keeps the alternation that the index arithmetic depends on: with n buttons the stack holds 2n −
// 1 views. The separator goes in first and is numbered while segmentCount still excludes the new
// button, so on a fresh strip the one before the second button is tagged 1002 and the next 1004.
void OVDVerticalSegmentedControl::placeButton(const std::shared_ptr<OVDVerticalButton>& button) {
    if (segmentCount() > 0) {
        auto separator = std::make_shared<ui::View>();
        separator->setBackgroundColor(kSeparatorColor);
        separator->setTranslatesAutoresizingMaskIntoConstraints(false);
        ui::LayoutConstraint::activateConstraints({
            separator->widthAnchor()->constraintEqualToConstant(OVDVerticalSegmentedControlWidth),
            separator->heightAnchor()->constraintEqualToConstant(kSeparatorHeight),
        });
        separator->setTag(kSeparatorBaseTag + 2 * int(segmentCount()));
        stackView_->addArrangedSubview(separator);
    }
    stackView_->addArrangedSubview(button);
    segmentButtons_.push_back(button);
    segmentButtonsMade_ = true;
}

// Tells never filled from emptied: a strip whose elements were all skipped answers -1, one that
// had buttons and lost them answers 0.
long OVDVerticalSegmentedControl::numberOfSegments() const {
    return segmentButtonsMade_ ? long(segmentButtons_.size()) : -1;
}

// The old buttons go one by one from the front, so their separators and actions leave with them.
// If an item without an image throws, the old segments are already gone and the new ones before it
// stay in place.
void OVDVerticalSegmentedControl::updateSegments(const std::vector<OVDVerticalSegment>& segments) {
    foundation::assertMainThread();
    while (numberOfSegments() > 0) removeSegmentAtIndex(0);
    addSegments(segments);
}

void OVDVerticalSegmentedControl::removeSegmentAtIndex(std::size_t index) {
    foundation::assertMainThread();
    if (index >= segmentCount()) fail("Out of bounds segment request");
    const auto button = segmentButtons_[index];
    const auto& arranged = stackView_->arrangedSubviews();
    // The separator taken is the one before the button, or for the first button the one after it;
    // a lone button has none. From B0 S B1 S B2, removing index 1 finds position 2, drops
    // positions 1 and 2 and leaves B0 S B2.
    const auto position = std::size_t(std::find(arranged.begin(), arranged.end(), button) - arranged.begin());
    ui::ViewPtr separator;
    if (position > 0) separator = arranged[position - 1];
    else if (arranged.size() > 1) separator = arranged[1];
    if (separator) separator->removeFromSuperview();

    button->removeFromSuperview();
    segmentButtons_.erase(segmentButtons_.begin() + std::ptrdiff_t(index));
    // The map is keyed by raw address, so a leftover entry would pass to a later button allocated
    // at the same place. `button` is a copy that keeps the object alive up to here.
    actions_.erase(button.get());
    // Later segments have moved down by one, so a kept index could mean another segment; -1 also
    // makes the next tap send the event.
    selectedSegmentIndex_ = -1;
}

void OVDVerticalSegmentedControl::animateLoading(bool loading, long index) {
    foundation::assertMainThread();
    // Lets a caller pass selectedSegmentIndex() as it is, including its -1.
    if (index < 0 || std::size_t(index) >= segmentCount()) return;
    const auto& button = segmentButtons_[std::size_t(index)];
    if (loading) button->startAnimation();
    else button->stopAnimation();
}

void OVDVerticalSegmentedControl::addAction(Action action, const std::shared_ptr<OVDVerticalButton>& button) {
    foundation::assertMainThread();
    if (button) actions_[button.get()] = std::move(action);
}

OVDVerticalSegmentedControl::Action
OVDVerticalSegmentedControl::actionForButton(const OVDVerticalButton& button) const {
    const auto found = actions_.find(&button);
    return found == actions_.end() ? Action() : found->second;
}

void OVDVerticalSegmentedControl::setBlurEnabled(bool enabled) {
    foundation::assertMainThread();
    blurEnabled_ = enabled && !ui::AccessibilitySettings::isReduceTransparencyEnabled();
}

graphics::Color OVDVerticalSegmentedControl::themeColor() const {
    return OVDTheme::sharedTheme()->secondaryColor().value_or(graphics::Color::darkGray());
}

void OVDVerticalSegmentedControl::segmentButtonTapped(const std::shared_ptr<OVDVerticalButton>& button) {
    if (!button) return;
    const auto& arranged = stackView_->arrangedSubviews();
    const auto found = std::find(arranged.begin(), arranged.end(), button);
    if (found == arranged.end()) return;
    // Buttons sit at even positions, so 0, 2 and 4 halve to 0, 1 and 2.
    const long index = long(found - arranged.begin()) / 2;
    if (index != selectedSegmentIndex_) {
        // Stored before the event goes out, so a listener reads the new index.
        selectedSegmentIndex_ = index;
        sendActionsForControlEvents(ui::ControlEventValueChanged);
    }
    // Looked up after the event, so a segment removed by a listener no longer runs its action. The
    // copy lets the action remove its own segment without destroying the function being run.
    if (const Action action = actionForButton(*button)) action();
}
