#include "Platform/UI/Layers/Compositor.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/LayerPainter.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace ui {

Compositor::Compositor() : Compositor(0) {}

Compositor::Compositor(double scale) : scale_(scale > 0 ? scale : graphics::Screen::main()->scale()) {}

Compositor::~Compositor() = default;

namespace {

bool animates(const Layer& layer) {
    if (layer.hasRunningAnimations()) return true;
    if (const auto& mask = layer.mask(); mask && animates(*mask)) return true;
    for (const auto& sublayer : layer.sublayers())
        if (animates(*sublayer)) return true;
    return false;
}

// Where a layer that stands where it stood draws differently since `stamp`:
// the part of its content that says it changed, else all of it.
graphics::Rect changedExtent(const LayerPainter::Footprint& footprint, std::uint64_t stamp) {
    const Layer& layer = *footprint.layer;
    // A mask's change, or a shadow cast by the content's own outline, may
    // lie anywhere.
    const bool castsOutline = layer.shadowOpacity() > 0 && !layer.shadowPath();
    if (layer.mask() || castsOutline) return footprint.extent;
    const auto changed = layer.contentChangeSince(stamp);
    return changed ? footprint.toCanvas.apply(*changed) : footprint.extent;
}

// Whether the root's own background paints every pixel of a frame of
// `pixels` opaquely before anything else is drawn: then what the frame
// showed before needs no clearing.
bool paintsEveryPixel(const Layer& root, graphics::Size pixels, double scale) {
    const LayerPtr presented = root.presentationLayer();
    const auto background = presented->backgroundColor();
    if (!background || background->a < 1 || presented->isHidden() || presented->opacity() < 1) return false;
    if (presented->mask() || presented->shadowOpacity() > 0 || presented->cornerRadius() > 0) return false;
    const graphics::Size size = presented->bounds().standardized().size;
    return size.width * scale == pixels.width && size.height * scale == pixels.height;
}

} // namespace

bool Compositor::renderLayer(Layer& layer) {
    foundation::assertMainThread();
    LayerPainter::prepare(layer);
    const graphics::Rect bounds = layer.presentationLayer()->bounds().standardized();
    if (bounds.isEmpty()) return false;
    const double time = foundation::Clock::current()->uptime();
    if (frame_ && size_ == bounds.size && isCurrent(layer, time)) {
        lastDamage_ = {};
        ++framesSkipped_;
        return true;
    }
    const bool whole = !frame_ || size_ != bounds.size || &layer != root_;
    if (!frame_ || size_ != bounds.size) {
        frame_ = std::make_unique<graphics::Context>(bounds.size, scale_);
        frame_->setFavorsSpeedInMotion(true);
        size_ = bounds.size;
    }
    // Counted before drawing: a tile that lands meanwhile makes the next frame draw.
    changeCount_ = Layer::changeCount();
    root_ = &layer;
    time_ = time;
    const std::vector<LayerPainter::Footprint> footprints = LayerPainter::footprints(layer, scale_);
    lastDamage_ = damage(footprints, whole);
    if (lastDamage_.isEmpty()) {
        ++framesSkipped_;
        return true;
    }
    frame_->saveGState();
    frame_->clipToRect(lastDamage_);
    if (!paintsEveryPixel(layer, frame_->pixelSize(), scale_)) frame_->clearRect(lastDamage_);
    LayerPainter::paint(layer, *frame_, scale_);
    frame_->restoreGState();
    ++framesDrawn_;
    return true;
}

graphics::Rect Compositor::damage(const std::vector<LayerPainter::Footprint>& footprints, bool whole) {
    std::unordered_map<const Layer*, LayerPainter::Footprint> shown;
    shown.reserve(footprints.size());
    graphics::Rect pixels = graphics::Rect::null();
    const auto add = [&](const graphics::Rect& extent) { pixels = pixels.unionWith(extent); };
    for (const auto& footprint : footprints) {
        const auto before = shown_.find(footprint.layer);
        if (before == shown_.end()) {
            add(footprint.extent);
        } else {
            const LayerPainter::Footprint& was = before->second;
            if (was.animated || footprint.animated || was.extent != footprint.extent ||
                was.toCanvas != footprint.toCanvas) {
                add(was.extent);
                add(footprint.extent);
            } else if (was.stamp != footprint.stamp) {
                add(changedExtent(footprint, was.stamp));
            }
            shown_.erase(before);
        }
        shown.emplace(footprint.layer, footprint);
    }
    for (const auto& [layer, gone] : shown_) add(gone.extent);
    shown_ = std::move(shown);
    // A backdrop blurs the pixels around it: where one of them is drawn
    // again, all are, so that the blur reads none left from the last frame,
    // and the backdrop shows the change.
    for (bool grown = !pixels.isNull(); grown;) {
        grown = false;
        for (const auto& footprint : footprints) {
            if (footprint.reads <= 0) continue;
            const graphics::Rect read = footprint.extent.insetBy(-footprint.reads, -footprint.reads);
            if (!read.intersects(pixels) || pixels.containsRect(read)) continue;
            add(read);
            grown = true;
        }
    }

    const graphics::Rect frame{{0, 0}, size_};
    if (whole) return frame;
    if (pixels.isNull() || pixels.isEmpty()) return {};
    for (const double edge : {pixels.minX(), pixels.minY(), pixels.maxX(), pixels.maxY()})
        if (!std::isfinite(edge)) return frame;
    // Whole pixels, so that no edge of the redrawn part is blended.
    const double minX = std::floor(pixels.minX()), minY = std::floor(pixels.minY());
    const graphics::Rect rounded{minX / scale_, minY / scale_, (std::ceil(pixels.maxX()) - minX) / scale_,
                                 (std::ceil(pixels.maxY()) - minY) / scale_};
    return rounded.intersection(frame);
}

bool Compositor::isCurrent(const Layer& layer, double time) const {
    if (&layer != root_ || Layer::changeCount() != changeCount_) return false;
    return time == time_ || !animates(layer);
}

graphics::ImagePtr Compositor::image() const { return frame_ ? frame_->makeImage() : nullptr; }

} // namespace ui
