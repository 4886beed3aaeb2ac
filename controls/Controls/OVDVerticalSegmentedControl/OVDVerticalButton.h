#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Controls/ActivityIndicatorView.h"
#include "Platform/UI/Controls/Button.h"

#include <memory>
#include <optional>

// A custom button of the vertical control strip that can swap its content
// for a grey spinner while its action is in progress: the title turns
// clear and the image transparent, so the button keeps its size and shows
// only the spinner; stopping brings back the title colour and image it had.
//
// Main thread only.
class OVDVerticalButton : public ui::Button {
public:
    // A custom button with its spinner (stopped and hidden) as a subview.
    static std::shared_ptr<OVDVerticalButton> create(const graphics::Rect& frame = {});

    const ui::ActivityIndicatorViewPtr& spinnerView() const { return spinnerView_; }
    // The normal-state image and title colour saved while spinning.
    const graphics::ImagePtr& imageReference() const { return imageReference_; }
    const std::optional<graphics::Color>& titleColorReference() const { return titleColorReference_; }
    bool isSpinning() const { return spinnerView_->isAnimating(); }

    // Centres the spinner, saves the normal-state title colour and image
    // (on the first start only), hides them and starts the spinner.
    void startAnimation();
    // Restores what startAnimation saved and stops the spinner; on a button
    // that does not spin it only stops the spinner.
    void stopAnimation();
    // The normal-state image at the same size and scale, fully transparent;
    // nullptr without one.
    graphics::ImagePtr transparentImage() const;

private:
    explicit OVDVerticalButton(const graphics::Rect& frame);

    ui::ActivityIndicatorViewPtr spinnerView_;
    graphics::ImagePtr imageReference_;
    std::optional<graphics::Color> titleColorReference_;
};
