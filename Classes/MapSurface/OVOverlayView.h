#pragma once

#include "Classes/MapSurface/OVOverlayViewDelegate.h"
#include "Classes/MapSurface/OVPathOverlay.h"
#include "Classes/MapSurface/OVPathRenderer.h"
#include "Platform/UI/Views/View.h"

#include <cstdint>
#include <memory>
#include <vector>

// The transparent view that holds the vector overlays of one map above the
// floor plan; its coordinates are map points. It keeps two ordered lists,
// public overlays (the host's, renderers from `delegate`) and internal ones
// (the kit's own, renderers from `internalDelegate`), with one renderer per
// overlay whose layer it shows, in the order the overlays were added. It
// passes the map's zoom scale to every renderer, sizes the renderer layers
// to itself, lets every touch through, and answers which public overlay
// lies under a tap. Main thread only.
class OVOverlayView : public ui::View {
public:
    OVOverlayView();
    explicit OVOverlayView(const graphics::Rect& frame);

    std::weak_ptr<OVOverlayViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVOverlayViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::weak_ptr<OVOverlayViewDelegate> internalDelegate() const { return internalDelegate_; }
    void setInternalDelegate(std::weak_ptr<OVOverlayViewDelegate> delegate) { internalDelegate_ = std::move(delegate); }

    // At the end of the chosen list.
    void addOverlay(const OVPathOverlayPtr& overlay, bool internal);
    // At `index` of the chosen list (an index beyond the end appends). An
    // overlay already in that list is left where it is, and no one is asked
    // or told. The renderer's layer goes on top of the others whatever the index.
    void insertOverlay(const OVPathOverlayPtr& overlay, std::int64_t index, bool internal);
    // Takes the overlay and its renderer's layer away; nothing when it is not in the list.
    void removeOverlay(const OVPathOverlayPtr& overlay, bool internal);
    // nullptr when the overlay is not in the chosen list.
    OVPathRendererPtr rendererForOverlay(const OVPathOverlayPtr& overlay, bool internal) const;
    // Copies of the lists, in list order.
    std::vector<OVPathOverlayPtr> overlays() const { return overlays_; }
    std::vector<OVPathOverlayPtr> internalOverlays() const { return internalOverlays_; }

    // The first public overlay, in list order, that a tap at `point` (map
    // points) within `tolerance` hits; internal overlays are not searched.
    OVPathOverlayPtr overlayAtPoint(graphics::Point point, float tolerance) const;

    double mapZoomScale() const { return mapZoomScale_; }
    // Passes a new scale to the public renderers, then to the internal ones.
    void setMapZoomScale(double scale);

    // Every sublayer takes the view's bounds, and a sublayer's mask its bounds.
    void layoutSubviews() override;
    // Always none: touches reach what lies below.
    ui::ViewPtr hitTest(graphics::Point point, const ui::Event* event) override;

private:
    struct List {
        std::vector<OVPathOverlayPtr>& overlays;
        std::vector<OVPathRendererPtr>& renderers;
        std::shared_ptr<OVOverlayViewDelegate> delegate;
    };
    List list(bool internal);
    static std::ptrdiff_t indexOf(const std::vector<OVPathOverlayPtr>& overlays, const OVPathOverlayPtr& overlay);

    std::weak_ptr<OVOverlayViewDelegate> delegate_;
    std::weak_ptr<OVOverlayViewDelegate> internalDelegate_;
    double mapZoomScale_ = 0;
    std::vector<OVPathOverlayPtr> overlays_;
    std::vector<OVPathRendererPtr> renderers_;
    std::vector<OVPathOverlayPtr> internalOverlays_;
    std::vector<OVPathRendererPtr> internalRenderers_;
};
