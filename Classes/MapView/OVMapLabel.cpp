/*
 * Shows one line of text on a background panel, either the map's caption or a loading message
 * beside a spinner. The two share the same space and swap by alpha. A new message takes over at
 * once, while going back to the caption waits for a delayed block on the main queue. The caption
 * is kept in its own string, so it survives being blanked during loading and can be put back
 * afterwards.
 */
#include "Classes/MapView/OVMapLabel.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "controls/Helpers/OVDTheme.h"

namespace {

// Trailing constraints use these insets negated. In a 200-point panel the caption gets 200 - 2 *
// 16 = 168 points, and the spinner row 200 - 2 * 8 = 184, out of which come the spinner and the
// 8-point gap.
constexpr double kCaptionInset = 16;
constexpr double kRowInset = 8;
constexpr double kRowSpacing = 8;

// Treats an absent string and an empty one alike, so an empty message ends loading just as nullopt
// does.
bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

} // namespace

// The object must be owned by a shared_ptr, because setLoadingMessage calls shared_from_this. The
// subviews are added here, once that ownership exists, and the other methods use them without null
// checks.
std::shared_ptr<OVMapLabel> OVMapLabel::create(const graphics::Rect& frame, bool darkStyle) {
    std::shared_ptr<OVMapLabel> label(new OVMapLabel(frame, darkStyle));
    label->addContent();
    return label;
}

OVMapLabel::OVMapLabel(const graphics::Rect& frame, bool darkStyle) : ui::View(frame), darkStyle_(darkStyle) {}

// Builds a new label on each call rather than returning a stored one. The caption keeps this
// styling; the loading label then overrides the alignment and font.
std::shared_ptr<ui::Label> OVMapLabel::label() const {
    auto label = std::make_shared<ui::Label>();
    label->setFont(graphics::Font::systemFont(14));
    label->setTextAlignment(graphics::TextAlignment::Center);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setTextColor(darkStyle_ ? graphics::Color::white() : graphics::Color::rgba(0.039, 0.039, 0.039));
    return label;
}

void OVMapLabel::addContent() {
    panel_ = OVMapControlBackgroundView::create(bounds(), darkStyle_);
    panel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    buildingLabel_ = label();
    loadingLabel_ = label();
    loadingLabel_->setTextAlignment(graphics::TextAlignment::Natural);
    loadingLabel_->setFont(graphics::Font::systemFont(13));
    // A message too long for the row's fixed width is drawn smaller.
    loadingLabel_->setAdjustsFontSizeToFitWidth(true);
    const auto theme = OVDTheme::sharedTheme();
    spinner_ = OVDLoadingIndicator::create(0, theme ? theme->primaryColor() : std::nullopt);
    // The indicator keeps its own width; the message takes the rest of the
    // row and starts right after it.
    spinner_->setContentHuggingPriority(ui::LayoutPriorityRequired, ui::LayoutConstraintAxis::Horizontal);
    spinnerContainerView_ = std::make_shared<ui::StackView>(std::vector<ui::ViewPtr>{spinner_, loadingLabel_});
    spinnerContainerView_->setAxis(ui::LayoutConstraintAxis::Horizontal);
    spinnerContainerView_->setAlignment(ui::StackViewAlignment::Center);
    spinnerContainerView_->setSpacing(kRowSpacing);
    spinnerContainerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    spinnerContainerView_->setAlpha(0);
    // The views must be in one hierarchy before the constraints between them are activated.
    addSubview(panel_);
    panel_->addSubview(buildingLabel_);
    panel_->addSubview(spinnerContainerView_);
    ui::LayoutConstraint::activateConstraints({
        panel_->topAnchor()->constraintEqualToAnchor(topAnchor()),
        panel_->leadingAnchor()->constraintEqualToAnchor(leadingAnchor()),
        panel_->trailingAnchor()->constraintEqualToAnchor(trailingAnchor()),
        panel_->bottomAnchor()->constraintEqualToAnchor(bottomAnchor()),
        buildingLabel_->topAnchor()->constraintEqualToAnchor(panel_->topAnchor(), 1),
        buildingLabel_->leadingAnchor()->constraintEqualToAnchor(panel_->leadingAnchor(), kCaptionInset),
        buildingLabel_->trailingAnchor()->constraintEqualToAnchor(panel_->trailingAnchor(), -kCaptionInset),
        buildingLabel_->bottomAnchor()->constraintEqualToAnchor(panel_->bottomAnchor(), -1),
        // The row sits one point lower than the caption.
        spinnerContainerView_->topAnchor()->constraintEqualToAnchor(panel_->topAnchor(), 1),
        spinnerContainerView_->bottomAnchor()->constraintEqualToAnchor(panel_->bottomAnchor(), 1),
        spinnerContainerView_->leadingAnchor()->constraintEqualToAnchor(panel_->leadingAnchor(), kRowInset),
        spinnerContainerView_->trailingAnchor()->constraintEqualToAnchor(panel_->trailingAnchor(), -kRowInset),
    });
}

// Joins group and name: "North" and "Level 2" give "North - Level 2", and if only one has text it
// stands alone. A null map or one without either leaves no caption.
void OVMapLabel::setMap(const OVMapPtr& map) {
    buildingLabelText_.reset();
    const std::optional<std::string> group = map ? map->groupName() : std::nullopt;
    const std::optional<std::string> name = map ? map->name() : std::nullopt;
    if (hasText(group) && hasText(name)) buildingLabelText_ = *group + " - " + *name;
    else if (hasText(group)) buildingLabelText_ = group;
    else if (hasText(name)) buildingLabelText_ = name;
    // Only a map with a caption ends loading; otherwise a running message stays up.
    if (hasText(buildingLabelText_)) setLoadingMessage(std::nullopt);
    buildingLabel_->setText(buildingLabelText_);
}

void OVMapLabel::setLoadingMessage(std::optional<std::string> message) {
    loadingMessage_ = std::move(message);
    if (hasText(loadingMessage_)) {
        buildingLabel_->setText(std::nullopt);
        spinner_->startAnimating();
        buildingLabel_->setAlpha(0);
        spinnerContainerView_->setAlpha(1);
    } else {
        // The weak pointer keeps a pending clear from prolonging the label's life; if the label is
        // gone by then, the block does nothing.
        const std::weak_ptr<OVMapLabel> weak = std::static_pointer_cast<OVMapLabel>(shared_from_this());
        foundation::DispatchQueue::main()->asyncAfter(ClearDelay, [weak] {
            if (const auto self = weak.lock()) self->clearLoadingMessage();
        });
    }
    loadingLabel_->setText(loadingMessage_);
}

void OVMapLabel::clearLoadingMessage() {
    // A new message may have arrived during the delay, and this stale clear must not hide it.
    // Several pending clears are harmless, since each sets the same final state.
    if (hasText(loadingMessage_)) return;
    spinner_->stopAnimating();
    buildingLabel_->setAlpha(1);
    spinnerContainerView_->setAlpha(0);
    buildingLabel_->setText(buildingLabelText_);
}
