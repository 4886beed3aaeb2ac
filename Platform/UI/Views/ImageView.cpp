/*
 * Chooses one image to show and hands it to the backing layer as its contents. The setters, the
 * animation timer, tint changes and a move to a new superview end in imageDidChange, which asks
 * displayedImage for the current choice, mirrors or tints it as needed and has the size measured
 * again. The timer is both the clock of an animation and the mark that one is running, so it must
 * be set or cleared before imageDidChange is called.
 */
#include "Platform/UI/Views/ImageView.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ui {

namespace {

// The platform's frame time for animation images without a duration.
constexpr double kDefaultFrameInterval = 1.0 / 30;

bool isTemplate(const graphics::Image& image) {
    return image.renderingMode() == graphics::ImageRenderingMode::AlwaysTemplate;
}

// The image as seen in a mirror standing at its side.
graphics::ImagePtr mirrored(const graphics::Image& image) {
    // Works on a copy of the pixels, because the source image is shared and must stay as it is.
    std::vector<std::uint32_t> pixels = image.pixels();
    const auto width = std::size_t(image.pixelWidth());
    // Each row is reversed in place while the rows keep their order: 1 2 3 becomes 3 2 1. The loop
    // ends on equality, so the pixel count must be a whole multiple of the width.
    for (auto row = pixels.begin(); row != pixels.end(); row += std::ptrdiff_t(width))
        std::reverse(row, row + std::ptrdiff_t(width));
    // The rendering mode goes along, so a mirrored template is still recognised as one and tinted.
    return std::make_shared<graphics::Image>(image.pixelWidth(), image.pixelHeight(), std::move(pixels), image.scale(),
                                             image.renderingMode());
}

} // namespace

ImageView::ImageView(graphics::ImagePtr image, graphics::ImagePtr highlightedImage)
    : image_(std::move(image)), highlightedImage_(std::move(highlightedImage)) {
    setUserInteractionEnabled(false);
    if (image_) setFrame({{0, 0}, image_->size()});
    imageDidChange();
}

ImageView::~ImageView() {
    if (timer_) timer_->invalidate();
}

void ImageView::setImage(graphics::ImagePtr image) {
    if (image == image_) return;
    image_ = std::move(image);
    imageDidChange();
}

void ImageView::setHighlightedImage(graphics::ImagePtr image) {
    if (image == highlightedImage_) return;
    highlightedImage_ = std::move(image);
    imageDidChange();
}

void ImageView::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    imageDidChange();
}

void ImageView::setAnimationImages(std::vector<graphics::ImagePtr> images) {
    stopAnimating();
    animationImages_ = std::move(images);
}

double ImageView::frameInterval() const {
    // A duration of 2 s over 8 images gives 0.25 s a frame. startAnimating has already turned away
    // an empty list, so the divisor is not zero.
    if (animationDuration_ > 0) return animationDuration_ / double(animationImages_.size());
    return kDefaultFrameInterval;
}

void ImageView::startAnimating() {
    // A second start while running changes nothing: the animation goes on from its current frame.
    if (animationImages_.empty() || timer_) return;
    frameIndex_ = 0;
    completedCycles_ = 0;
    // The view holds the timer, so a strong capture here would close a cycle and keep the view
    // alive.
    std::weak_ptr<ImageView> weak = weakSelf<ImageView>();
    timer_ = foundation::Timer::scheduledTimer(frameInterval(), true, [weak](foundation::Timer& timer) {
        if (auto self = weak.lock()) {
            self->advanceFrame();
        } else {
            timer.invalidate();
        }
    });
    imageDidChange();
}

void ImageView::stopAnimating() {
    if (!timer_) return;
    timer_->invalidate();
    timer_ = nullptr;
    imageDidChange();
}

void ImageView::advanceFrame() {
    // With 3 images and a repeat count of 2 the index wraps on ticks 3 and 6, and the sixth tick
    // stops the animation.
    if (++frameIndex_ == animationImages_.size()) {
        frameIndex_ = 0;
        if (animationRepeatCount_ > 0 && ++completedCycles_ >= animationRepeatCount_) return stopAnimating();
    }
    imageDidChange();
}

graphics::ImagePtr ImageView::displayedImage() const {
    if (timer_ && frameIndex_ < animationImages_.size()) return animationImages_[frameIndex_];
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

graphics::Size ImageView::intrinsicContentSize() const {
    const auto shown = displayedImage();
    if (!shown) return {NoIntrinsicMetric, NoIntrinsicMetric};
    return shown->size();
}

graphics::Size ImageView::sizeThatFits(graphics::Size size) const {
    const auto shown = displayedImage();
    return shown ? shown->size() : View::sizeThatFits(size);
}

void ImageView::didMoveToSuperview() {
    View::didMoveToSuperview();
    // The layout direction may have turned with the new ancestors.
    if (const auto shown = displayedImage(); shown && shown->flipsForRightToLeftLayoutDirection()) imageDidChange();
}

void ImageView::tintColorDidChange() {
    View::tintColorDidChange();
    imageDidChange();
}

bool ImageView::displayLayer(Layer& /*layer*/) {
    // The image is the layer's contents; there is nothing else to draw.
    return true;
}

// The layer draws the image by the content mode (its contents gravity).
void ImageView::imageDidChange() {
    const auto shown = displayedImage();
    if (!shown) {
        layer()->setContents(nullptr);
    } else {
        const bool mirrors = shown->flipsForRightToLeftLayoutDirection() &&
                             effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::RightToLeft;
        const graphics::ImagePtr drawn = mirrors ? mirrored(*shown) : shown;
        layer()->setContentsScale(drawn->scale());
        // Tinting bakes the colour into the contents, which is why tintColorDidChange has to come
        // back here.
        layer()->setContents(isTemplate(*drawn) ? drawn->tinted(tintColor()) : drawn);
    }
    invalidateIntrinsicContentSize();
}

} // namespace ui
