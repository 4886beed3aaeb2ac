#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Layers/Layer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {

// A layer that shows what lies beneath it blurred, as the backdrop of the
// platform's blur effects: the pixels already drawn under its rounded
// bounds, at the scale they were drawn, blurred by about a Gaussian of
// standard deviation `blurRadius` points, beneath its background,
// contents and sublayers. The blur reads the pixels up to reach() beyond
// the bounds; beyond the edge of the picture, the edge goes on. In a group
// (a layer that fades, casts a shadow or is masked, this one or an
// ancestor), what lies beneath is the group's drawing so far over what the
// group is drawn on.
//
// The last blur is kept, and shown again while the same pixels lie
// beneath: a frame that changes only what is drawn over the backdrop does
// not blur again. Presentation copies share it with their model layer.
class BackdropLayer : public Layer {
public:
    BackdropLayer();
    LayerPtr copyLayer() const override;

    // 0 (the default): no backdrop is drawn.
    double blurRadius() const { return blurRadius_; }
    void setBlurRadius(double radius);

    // How far beyond the bounds the blur reads at `pixelsPerPoint`, in pixels.
    int reach(double pixelsPerPoint) const;

    // The blur of `pixels` (`width` × `height` premultiplied 0xAARRGGBB
    // values, the part shown with reach(pixelsPerPoint) pixels around it):
    // the part shown, one image pixel for each; nullptr when nothing is
    // left of it.
    graphics::ImagePtr blurredBackdrop(std::vector<std::uint32_t> pixels, int width, int height,
                                       double pixelsPerPoint) const;

protected:
    BackdropLayer(const BackdropLayer& other) = default;

private:
    struct Blur {
        std::vector<std::uint32_t> backdrop;
        int width = 0, height = 0;
        double pixelsPerPoint = 0, radius = 0;
        graphics::ImagePtr image;
    };

    double blurRadius_ = 0;
    std::shared_ptr<Blur> last_;
};

} // namespace ui
