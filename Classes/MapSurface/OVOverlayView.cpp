/*
 * Keeps two sets of paired lists, overlays and their renderers, and mirrors each renderer's layer
 * under the view's own layer. Adding goes through insertOverlay, which asks the list's delegate
 * for a renderer or makes a default one, brings it to the current zoom scale and then shows it.
 * Scale changes and layout reach the renderers and layers already in place. Since hitTest returns
 * no view, a tap is matched to a shape by asking overlayAtPoint.
 */
#include "Classes/MapSurface/OVOverlayView.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Layers/Layer.h"

#include <algorithm>

OVOverlayView::OVOverlayView() : OVOverlayView(graphics::Rect{}) {}

OVOverlayView::OVOverlayView(const graphics::Rect& frame) : ui::View(frame) {
    setBackgroundColor(graphics::Color::clear());
}

// The result refers to the member vectors, so edits through it change the view itself. The locked
// delegate is a strong pointer and stays alive as long as the result does.
OVOverlayView::List OVOverlayView::list(bool internal) {
    if (internal) return {internalOverlays_, internalRenderers_, internalDelegate_.lock()};
    return {overlays_, renderers_, delegate_.lock()};
}

std::ptrdiff_t OVOverlayView::indexOf(const std::vector<OVPathOverlayPtr>& overlays, const OVPathOverlayPtr& overlay) {
    // Compares pointers, so two overlays with equal points still count as different ones.
    const auto found = std::find(overlays.begin(), overlays.end(), overlay);
    return found == overlays.end() ? -1 : found - overlays.begin();
}

void OVOverlayView::addOverlay(const OVPathOverlayPtr& overlay, bool internal) {
    const auto count = internal ? internalOverlays_.size() : overlays_.size();
    insertOverlay(overlay, std::int64_t(count), internal);
}

void OVOverlayView::insertOverlay(const OVPathOverlayPtr& overlay, std::int64_t index, bool internal) {
    foundation::assertMainThread();
    if (!overlay) return;
    List chosen = list(internal);
    if (indexOf(chosen.overlays, overlay) >= 0) return;

    // The overlay is not yet in the list during this call, so rendererForOverlay gives nullptr for
    // it.
    OVPathRendererPtr renderer =
        chosen.delegate ? chosen.delegate->overlayViewRendererForOverlay(*this, overlay) : nullptr;
    if (!renderer) renderer = std::make_shared<OVPathRenderer>(overlay);
    // setMapZoomScale reaches only listed renderers and ignores an unchanged scale, so a new
    // renderer must get the current one here.
    renderer->setMapZoomScale(mapZoomScale_);

    // The delegate may have changed the list meanwhile; the index is kept within it.
    const auto position = std::clamp<std::int64_t>(index, 0, std::int64_t(chosen.overlays.size()));
    // Both lists take the same position, because a renderer is found by its overlay's index. With
    // 3 overlays, index 9 becomes 3 and index -2 becomes 0.
    chosen.overlays.insert(chosen.overlays.begin() + position, overlay);
    chosen.renderers.insert(chosen.renderers.begin() + position, renderer);
    layer()->addSublayer(renderer->layer());
    setNeedsLayout();
    if (chosen.delegate) chosen.delegate->overlayViewDidAddOverlayRenderers(*this, {renderer});
}

void OVOverlayView::removeOverlay(const OVPathOverlayPtr& overlay, bool internal) {
    foundation::assertMainThread();
    List chosen = list(internal);
    const auto index = indexOf(chosen.overlays, overlay);
    if (index < 0) return;
    const OVPathRendererPtr renderer = chosen.renderers[std::size_t(index)];
    // layer() gives the gradient layer when there is one, so the layer actually shown is the one
    // taken out.
    renderer->layer()->removeFromSuperlayer();
    chosen.renderers.erase(chosen.renderers.begin() + index);
    chosen.overlays.erase(chosen.overlays.begin() + index);
}

OVPathRendererPtr OVOverlayView::rendererForOverlay(const OVPathOverlayPtr& overlay, bool internal) const {
    const auto& overlays = internal ? internalOverlays_ : overlays_;
    const auto& renderers = internal ? internalRenderers_ : renderers_;
    const auto index = indexOf(overlays, overlay);
    return index < 0 ? nullptr : renderers[std::size_t(index)];
}

OVPathOverlayPtr OVOverlayView::overlayAtPoint(graphics::Point point, float tolerance) const {
    // Overlays with interaction turned off answer false and are passed over, so one further down
    // the list can still be hit.
    for (const auto& overlay : overlays_)
        if (overlay->pointInOverlay(point, tolerance)) return overlay;
    return nullptr;
}

void OVOverlayView::setMapZoomScale(double scale) {
    foundation::assertMainThread();
    if (scale == mapZoomScale_) return;
    mapZoomScale_ = scale;
    for (const auto& renderer : renderers_) renderer->setMapZoomScale(scale);
    for (const auto& renderer : internalRenderers_) renderer->setMapZoomScale(scale);
}

void OVOverlayView::layoutSubviews() {
    ui::View::layoutSubviews();
    const graphics::Rect bounds = layer()->bounds();
    for (const auto& sublayer : layer()->sublayers()) {
        // The frame comes first because the mask is then sized from the sublayer's new bounds. For
        // a renderer with a gradient, that mask is its shape layer.
        sublayer->setFrame(bounds);
        if (const auto& mask = sublayer->mask()) mask->setFrame(sublayer->bounds());
    }
}

ui::ViewPtr OVOverlayView::hitTest(graphics::Point /*point*/, const ui::Event* /*event*/) { return nullptr; }
