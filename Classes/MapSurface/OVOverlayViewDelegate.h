#pragma once

#include <memory>
#include <vector>

class OVOverlayView;
class OVPathOverlay;
class OVPathRenderer;

// Supplies the renderers of an overlay view's overlays and hears of them.
class OVOverlayViewDelegate {
public:
    virtual ~OVOverlayViewDelegate() = default;

    // The renderer of `overlay`, asked once when it is added; nullptr: the
    // view makes a default one (clear colours, width 0). Give each overlay
    // a renderer of its own.
    virtual std::shared_ptr<OVPathRenderer>
    overlayViewRendererForOverlay(OVOverlayView& /*view*/, const std::shared_ptr<OVPathOverlay>& /*overlay*/) {
        return nullptr;
    }
    // The renderer's layer is in the view; `renderers` holds that one renderer.
    virtual void overlayViewDidAddOverlayRenderers(OVOverlayView& /*view*/,
                                                   const std::vector<std::shared_ptr<OVPathRenderer>>& /*renderers*/) {}
};
