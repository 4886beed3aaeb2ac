#pragma once

#include "Platform/Foundation/Timer.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <vector>

namespace ui {

// Shows an image in its bounds, placed by the view's content mode (the
// backing layer's contents and gravity). A template image (rendering mode
// AlwaysTemplate) is painted in the view's tint colour. While highlighted
// it shows the highlighted image when it has one. While animating it
// cycles through the animation images on the run loop's clock. An image
// that flips for right-to-left layouts shows mirrored in a view laid out
// right to left.
//
// Takes no touches unless enabled (as the platform's image views).
class ImageView : public View {
public:
    explicit ImageView(graphics::ImagePtr image = nullptr, graphics::ImagePtr highlightedImage = nullptr);
    ~ImageView() override;

    const graphics::ImagePtr& image() const { return image_; }
    void setImage(graphics::ImagePtr image);
    const graphics::ImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(graphics::ImagePtr image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    void setHighlightedByCell(bool highlighted) override { setHighlighted(highlighted); }

    // ---- Animation
    const std::vector<graphics::ImagePtr>& animationImages() const { return animationImages_; }
    // Setting the images stops a running animation.
    void setAnimationImages(std::vector<graphics::ImagePtr> images);
    // Seconds for one cycle through the images; 0 (the default) means
    // 1/30 s per image.
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    // Cycles to run; 0 (the default) repeats forever.
    int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int count) { animationRepeatCount_ = count; }
    // Nothing without animation images. While animating the view shows the
    // frames instead of its image; when the cycles run out it stops.
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != nullptr; }

    // The image the view shows now: the animation frame while animating,
    // else the highlighted image while highlighted (when set), else the image.
    graphics::ImagePtr displayedImage() const;

    // The image's size in points; NoIntrinsicMetric on both axes without one.
    graphics::Size intrinsicContentSize() const override;
    // The image's size (the current bounds size without an image).
    graphics::Size sizeThatFits(graphics::Size size) const override;
    void didMoveToSuperview() override;
    void tintColorDidChange() override;
    bool displayLayer(Layer& layer) override;

private:
    void imageDidChange();
    void advanceFrame();
    double frameInterval() const;

    graphics::ImagePtr image_;
    graphics::ImagePtr highlightedImage_;
    bool highlighted_ = false;
    std::vector<graphics::ImagePtr> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    foundation::TimerPtr timer_;
    std::size_t frameIndex_ = 0;
    int completedCycles_ = 0;
};

using ImageViewPtr = std::shared_ptr<ImageView>;

} // namespace ui
