#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Animation/AnimationDelegate.h"
#include "Platform/UI/Layers/ShapeLayer.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>
#include <vector>

// The kit's activity indicator: three filled squares on a 2 × 2 grid turned
// by 45° into a diamond. One cell is always empty and one square at a time
// slides into it (0.15 s per step), so the squares chase one another
// clockwise; after 12 steps the first layout returns. Size 0 is the small
// indicator (7-point squares, 1-point gaps, 15 × 15), any other the large
// one (12 and 2, 26 × 26). The diamond's corners reach beyond the bounds.
class OVDLoadingIndicator : public ui::View, public ui::AnimationDelegate {
public:
    // Stopped until startAnimating. Gradations are on unless `color` is white.
    static std::shared_ptr<OVDLoadingIndicator> create(long size, std::optional<graphics::Color> color);

    // Starts the step chain with a first step at once (at the end of the
    // step still in flight after a stop); nothing when running.
    void startAnimating();
    // No step starts after the one in flight, which runs to its end.
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    // Only the intrinsic content size follows a later change: the squares
    // keep the geometry they were made with.
    long size() const { return size_; }
    void setSize(long size);

    std::optional<graphics::Color> color() const { return color_; }
    // Recolours the squares unless the colour equals the stored one (no
    // stored colour never equals).
    void setColor(std::optional<graphics::Color> color);
    // Squares 1 and 2 at alpha 0.7 and 0.4 of the colour when on.
    bool applyGradations() const { return applyGradations_; }
    void setApplyGradations(bool applyGradations);

    // The grid's four cells, as a square's top-left corner in the rotated
    // container: top right, top left, bottom left, bottom right.
    const std::vector<graphics::Point>& positions() const { return positions_; }
    // The squares in colouring order; their layer positions are their cells.
    const std::vector<std::shared_ptr<ui::ShapeLayer>>& squares() const { return squares_; }

    graphics::Size intrinsicContentSize() const override;
    // Leaving the window stops the chain; coming back does not restart it.
    void willMoveToWindow(const std::shared_ptr<ui::Window>& newWindow) override;
    // The end of a step, finished or cut short: on to the next one.
    void animationDidStop(ui::Animation& animation, bool finished) override;

private:
    explicit OVDLoadingIndicator(long size);
    void buildGrid(std::optional<graphics::Color> color);
    void updateSquares();
    void shuffle();

    long size_;
    std::optional<graphics::Color> color_;
    bool applyGradations_ = false;
    std::vector<graphics::Point> positions_;
    std::vector<std::shared_ptr<ui::ShapeLayer>> squares_;
    bool animating_ = false;
    bool stepInFlight_ = false;
    unsigned nextSquare_ = 0;
    unsigned nextPos_ = 0;
};
