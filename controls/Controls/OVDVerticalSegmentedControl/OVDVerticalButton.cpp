/*
 * Puts a button into and out of a busy state by swapping its normal-state title colour and image
 * for invisible ones and running a spinner. There is no separate busy flag: isSpinning asks the
 * spinner itself, so both methods test it before they start or stop the spinner. The saved colour
 * and image are filled on the way in and emptied on the way out.
 */
#include "controls/Controls/OVDVerticalSegmentedControl/OVDVerticalButton.h"

#include "Platform/Foundation/MainThread.h"

#include <cstdint>
#include <vector>

OVDVerticalButton::OVDVerticalButton(const graphics::Rect& frame)
    : ui::Button(ui::ButtonType::Custom, frame),
      spinnerView_(std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray)) {}

std::shared_ptr<OVDVerticalButton> OVDVerticalButton::create(const graphics::Rect& frame) {
    foundation::assertMainThread();
    // The constructor is private, which std::make_shared cannot reach, hence the plain new.
    std::shared_ptr<OVDVerticalButton> button(new OVDVerticalButton(frame));
    button->addSubview(button->spinnerView_);
    return button;
}

void OVDVerticalButton::startAnimation() {
    foundation::assertMainThread();
    const graphics::Size size = bounds().size, spinnerSize = spinnerView_->bounds().size;
    // Worked out at each start because layout may have resized the button since: a 20-point
    // spinner in a 48 × 40 button lands at (14, 10).
    spinnerView_->setFrame({(size.width - spinnerSize.width) / 2, (size.height - spinnerSize.height) / 2,
                            spinnerSize.width, spinnerSize.height});
    // A second start keeps what the first one saved: the content now is the hidden one.
    if (!isSpinning()) {
        titleColorReference_ = titleColorForState(ui::ControlStateNormal);
        imageReference_ = imageForState(ui::ControlStateNormal);
    }
    setTitleColor(graphics::Color::clear(), ui::ControlStateNormal);
    setImage(transparentImage(), ui::ControlStateNormal);
    spinnerView_->startAnimating();
}

void OVDVerticalButton::stopAnimation() {
    foundation::assertMainThread();
    // Must come before stopAnimating, which would make isSpinning false and leave the hidden
    // content in place.
    if (isSpinning()) {
        setTitleColor(titleColorReference_, ui::ControlStateNormal);
        setImage(imageReference_, ui::ControlStateNormal);
        titleColorReference_.reset();
        imageReference_.reset();
    }
    spinnerView_->stopAnimating();
}

graphics::ImagePtr OVDVerticalButton::transparentImage() const {
    const auto image = imageForState(ui::ControlStateNormal);
    if (!image) return nullptr;
    return std::make_shared<graphics::Image>(
        image->pixelWidth(), image->pixelHeight(),
        std::vector<std::uint32_t>(std::size_t(image->pixelWidth()) * std::size_t(image->pixelHeight()), 0),
        image->scale());
}
