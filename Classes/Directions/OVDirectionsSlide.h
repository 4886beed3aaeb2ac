#pragma once

#include "Classes/Directions/OVRouteStep.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Lists/CollectionViewCell.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/ImageView.h"

#include <memory>

// The card of one route step in the step-card strip: the turn arrow on the
// left, the distance still to walk on the step in large type, and the
// instruction below it. In a right-to-left layout the whole card is
// mirrored, so the arrow stands on the right.
//
// Main thread only.
class OVDirectionsSlide : public ui::CollectionViewCell {
public:
    OVDirectionsSlide();
    explicit OVDirectionsSlide(const graphics::Rect& frame);

    const OVRouteStepPtr& step() const { return step_; }
    // Keeps the current percentage.
    void setStep(const OVRouteStepPtr& step);
    double stepPercentage() const { return stepPercentage_; }
    // Keeps the current step.
    void setStepPercentage(double percentage);
    // Shows the step's arrow, the distance left at `percentage` (0 to 1)
    // and the instruction.
    void setStep(const OVRouteStepPtr& step, double percentage);

    const std::shared_ptr<ui::ImageView>& stepIcon() const { return stepIcon_; }
    const std::shared_ptr<ui::Label>& distanceLabel() const { return distanceLabel_; }
    const std::shared_ptr<ui::Label>& instructionsLabel() const { return instructionsLabel_; }
    // Only the left and right insets are used: the margins the strip gives.
    graphics::EdgeInsets itemInsets() const { return itemInsets_; }
    void setItemInsets(const graphics::EdgeInsets& insets);

    // The turn arrow of the step: its icon when that names one of the
    // arrows, else the one its instruction names, else straight ahead.
    graphics::ImagePtr stepImage() const;
    // The width given and the height the card needs for it.
    graphics::Size customSizeThatFits(graphics::Size size);

    void layoutSubviews() override;

private:
    void addContent();

    OVRouteStepPtr step_;
    double stepPercentage_ = 0;
    std::shared_ptr<ui::ImageView> stepIcon_;
    std::shared_ptr<ui::Label> distanceLabel_;
    std::shared_ptr<ui::Label> instructionsLabel_;
    graphics::EdgeInsets itemInsets_;
};

using OVDirectionsSlidePtr = std::shared_ptr<OVDirectionsSlide>;
