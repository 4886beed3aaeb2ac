#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Controllers/ViewControllerAnimatedTransitioning.h"
#include "Platform/UI/Views/ImageView.h"

#include <memory>

// The animation controller of a full-screen image viewer: the manager's
// own image view travels between `initialFrame` (where a thumbnail sits)
// and `finalFrame` on a white container while the outgoing screen fades
// out; the incoming one shows at the end, or fades in over the last
// quarter with fadeToViewControllerIn. The host's transitioning delegate
// hands out one manager and sets `presenting`, the image and the frames
// before each transition. Create with create. Main thread only.
class OVDImageGalleryTransitionManager : public foundation::Object, public ui::ViewControllerAnimatedTransitioning {
public:
    // The length of every transition.
    static constexpr double kTransitionDuration = 0.3;

    static std::shared_ptr<OVDImageGalleryTransitionManager> create();

    bool presenting() const { return presenting_; }
    void setPresenting(bool presenting) { presenting_ = presenting; }
    bool fadeToViewControllerIn() const { return fadeToViewControllerIn_; }
    void setFadeToViewControllerIn(bool fade) { fadeToViewControllerIn_ = fade; }
    const graphics::ImagePtr& image() const { return image_; }
    // Also sets it on the current image view.
    void setImage(graphics::ImagePtr image);
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    void setImageView(std::shared_ptr<ui::ImageView> view) { imageView_ = std::move(view); }
    // The stored frame, or defaultFinalFrame while that is the zero rectangle.
    graphics::Rect finalFrame() const;
    void setFinalFrame(const graphics::Rect& frame) { finalFrame_ = frame; }
    const graphics::Rect& initialFrame() const { return initialFrame_; }
    void setInitialFrame(const graphics::Rect& frame) { initialFrame_ = frame; }
    // A square as wide as the shorter side of the key window (the main
    // screen without one), at its left edge, centred vertically.
    graphics::Rect defaultFinalFrame() const;

    double transitionDuration(const std::shared_ptr<ui::TransitionContext>& context) override;
    void animateTransition(const std::shared_ptr<ui::TransitionContext>& context) override;

private:
    OVDImageGalleryTransitionManager() = default;

    bool presenting_ = true;
    bool fadeToViewControllerIn_ = false;
    graphics::ImagePtr image_;
    std::shared_ptr<ui::ImageView> imageView_;
    graphics::Rect finalFrame_;
    graphics::Rect initialFrame_;
};
