/*
 * Shows one route step as a card: an arrow, the distance and the instruction text. The step,
 * percentage and inset setters store their value and ask for a new layout, and the first two also
 * refill the views. layoutSubviews then places everything from the safe area, the insets and the
 * icon's size, and customSizeThatFits runs that same layout to learn the height a card needs.
 */
#include "Classes/Directions/OVDirectionsSlide.h"

#include "Classes/Core/Resources/OVResources.h"
#include "controls/Categories/ViewRightToLeft.h"
#include "controls/Categories/ViewSafeAreaInsets.h"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace {

constexpr std::array<std::string_view, 8> kArrowNames{
    "DirectionArrowRightSoft", "DirectionArrowRight",    "DirectionArrowRightHard", "DirectionArrowLeftHard",
    "DirectionArrowLeft",      "DirectionArrowLeftSoft", "DirectionsArrived",       "DirectionArrowStraight",
};

// The instruction texts that name an arrow, compared exactly.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kArrowsByInstruction{{
    {"Slight Right", "DirectionArrowRightSoft"},
    {"Turn Right", "DirectionArrowRight"},
    {"Sharp Right", "DirectionArrowRightHard"},
    {"Sharp Left", "DirectionArrowLeftHard"},
    {"Turn Left", "DirectionArrowLeft"},
    {"Slight Left", "DirectionArrowLeftSoft"},
    {"Arrive at Your Destination", "DirectionsArrived"},
}};

constexpr double kDistanceHeight = 35;
constexpr double kInstructionGap = 10;
constexpr double kBottomMargin = 35;

// The step's icon wins if it is one of the known names; otherwise the instruction text is looked
// up, and a straight arrow is the fallback. An unknown icon with the text "Turn Left" therefore
// gives "DirectionArrowLeft", while "turn left" in lower case gives the straight arrow.
std::string_view arrowName(const OVRouteStep* step) {
    if (!step) return "DirectionArrowStraight";
    if (const auto& icon = step->icon())
        for (std::string_view name : kArrowNames)
            if (*icon == name) return name;
    if (const auto& text = step->instructions())
        for (const auto& [instruction, name] : kArrowsByInstruction)
            if (*text == instruction) return name;
    return "DirectionArrowStraight";
}

} // namespace

OVDirectionsSlide::OVDirectionsSlide() : OVDirectionsSlide(graphics::Rect{}) {}

OVDirectionsSlide::OVDirectionsSlide(const graphics::Rect& frame) : ui::CollectionViewCell(frame) { addContent(); }

void OVDirectionsSlide::addContent() {
    setBackgroundColor(graphics::Color::clear());
    stepIcon_ = std::make_shared<ui::ImageView>();
    distanceLabel_ = std::make_shared<ui::Label>();
    distanceLabel_->setBackgroundColor(graphics::Color::clear());
    distanceLabel_->setTextColor(graphics::Color::white());
    instructionsLabel_ = std::make_shared<ui::Label>();
    instructionsLabel_->setBackgroundColor(graphics::Color::clear());
    instructionsLabel_->setTextColor(graphics::Color::white().withAlpha(0.5));
    instructionsLabel_->setFont(graphics::Font::fontWithName("HelveticaNeue-Medium", 16)
                                    .value_or(graphics::Font::systemFont(16, graphics::FontWeight::Medium)));
    // Zero means no limit on lines, so long instructions wrap and the card grows in height.
    instructionsLabel_->setNumberOfLines(0);
    contentView()->addSubview(stepIcon_);
    contentView()->addSubview(distanceLabel_);
    contentView()->addSubview(instructionsLabel_);
}

void OVDirectionsSlide::setStep(const OVRouteStepPtr& step) { setStep(step, stepPercentage_); }

void OVDirectionsSlide::setStepPercentage(double percentage) { setStep(step_, percentage); }

// Both single-value setters end here with the other value unchanged, so the distance text is
// rebuilt whichever of the two changes.
void OVDirectionsSlide::setStep(const OVRouteStepPtr& step, double percentage) {
    step_ = step;
    stepPercentage_ = percentage;
    stepIcon_->setImage(stepImage());
    // layoutSubviews takes the icon's size from its frame, so the frame must follow the new image
    // before the next layout.
    stepIcon_->sizeToFit();
    if (step_) {
        distanceLabel_->setAttributedText(step_->attributedDistanceString(percentage));
        // The card's colour, over the whole text.
        distanceLabel_->setTextColor(distanceLabel_->textColor());
        instructionsLabel_->setText(step_->instructions());
    } else {
        distanceLabel_->setAttributedText(std::nullopt);
        instructionsLabel_->setText(std::nullopt);
    }
    setNeedsLayout();
}

void OVDirectionsSlide::setItemInsets(const graphics::EdgeInsets& insets) {
    itemInsets_ = insets;
    setNeedsLayout();
}

graphics::ImagePtr OVDirectionsSlide::stepImage() const {
    return OVResources::imageNamed(std::string(arrowName(step_.get())));
}

// Measures by really laying out the cell, which keeps the frame set here, origin (0, 0) included.
// Without a safe area inset at the top, the instructions start at 20 + 35 + 10 = 65, so a text 40
// high gives 65 + 40 + 35 = 140.
graphics::Size OVDirectionsSlide::customSizeThatFits(graphics::Size size) {
    setFrame({0, 0, size.width, size.height});
    layoutSubviews();
    return {size.width, instructionsLabel_->frame().maxY() + kBottomMargin};
}

void OVDirectionsSlide::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    graphics::Rect safe = safeBounds(*this);
    // Only the left and right item insets count; top and bottom have no effect on the layout.
    safe.origin.x += itemInsets_.left;
    safe.size.width -= itemInsets_.left + itemInsets_.right;
    const graphics::Rect inner{safe.origin.x + 12, safe.origin.y + 20, safe.size.width - 24, safe.size.height - 40};

    const graphics::Size icon = stepIcon_->frame().size;
    stepIcon_->setFrame({inner.origin.x + 11, safe.size.height / 2 - icon.height / 2 - 20, icon.width, icon.height});
    // The icon starts 11 in, so 30 leaves a gap of 19 after it. With a safe width of 320, no
    // insets and an icon 40 wide, the icon spans 23 to 63 and the text column runs from 82 to 308,
    // 12 short of the edge.
    const double textX = inner.origin.x + icon.width + 30;
    const double textWidth = inner.size.width - (icon.width + 30);
    distanceLabel_->setFrame({textX, inner.origin.y, textWidth, kDistanceHeight});
    // The unbounded height lets the text report its full wrapped height at this width. It is
    // rounded up below so that a fraction of a point does not cut the last line.
    const graphics::Rect text =
        instructionsLabel_->textRectForBounds({0, 0, textWidth, std::numeric_limits<double>::infinity()}, 0);
    instructionsLabel_->setFrame(
        {textX + 1, inner.origin.y + kDistanceHeight + kInstructionGap, textWidth, std::ceil(text.size.height)});

    // The content view fills the cell, so its coordinates are the cell's.
    if (OVIsRightToLeft(*this)) OVFlipSubviewsRightToLeft(*contentView());
}
