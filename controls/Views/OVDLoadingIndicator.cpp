/*
 * Draws three squares on a four-cell grid and moves them one at a time in a chain of short
 * animations. create builds and colours the grid, and startAnimating begins the chain. From then
 * on the end of each step advances the square and cell indexes and starts the next step while
 * animating_ is set. stepInFlight_ records that such an end is still due, so a stop and quick
 * restart continue the same chain.
 */
#include "controls/Views/OVDLoadingIndicator.h"

#include "Platform/UI/Animation/BasicAnimation.h"
#include "Platform/UI/Animation/TimingFunction.h"
#include "Platform/UI/Layers/Transform3D.h"

#include <numbers>

namespace {

constexpr double kStepDuration = 0.15;
constexpr const char* kStepKey = "shuffle";
constexpr double kSecondSquareAlpha = 0.7;
constexpr double kThirdSquareAlpha = 0.4;

struct Geometry {
    double side; // of a square
    double gap;  // between squares
    double overall() const { return 2 * side + gap; }
};

Geometry geometryForSize(long size) { return size == 0 ? Geometry{7, 1} : Geometry{12, 2}; }

std::optional<graphics::Color> withAlpha(const std::optional<graphics::Color>& color, double alpha) {
    if (!color) return std::nullopt;
    return color->withAlpha(alpha);
}

} // namespace

OVDLoadingIndicator::OVDLoadingIndicator(long size) : size_(size) {}

std::shared_ptr<OVDLoadingIndicator> OVDLoadingIndicator::create(long size, std::optional<graphics::Color> color) {
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<OVDLoadingIndicator> indicator(new OVDLoadingIndicator(size));
    indicator->buildGrid(color);
    return indicator;
}

void OVDLoadingIndicator::buildGrid(std::optional<graphics::Color> color) {
    setAccessibilityIdentifier("LoadingIndicator");
    const Geometry geometry = geometryForSize(size_);
    const double s = geometry.side, step = geometry.side + geometry.gap;
    setBounds({0, 0, geometry.overall(), geometry.overall()});

    // Neighbours in this list are neighbours on the grid, and so are the last and first entries;
    // shuffle relies on that to slide along one side at a time. For size 0 the step is 8, giving
    // (8, 0), (0, 0), (0, 8) and (8, 8).
    positions_ = {{step, 0}, {0, 0}, {0, step}, {step, step}};

    // Zero bounds: each square's path is drawn from its position, its top-left corner.
    const auto square = graphics::Path::withRect({0, 0, s, s});
    auto container = std::make_shared<ui::View>(bounds());
    // Starting at 1 leaves cell 0 empty, which matches nextPos_ starting at 0. Square 0 therefore
    // begins in cell 1.
    for (std::size_t cell = 1; cell < positions_.size(); ++cell) {
        auto layer = std::make_shared<ui::ShapeLayer>();
        layer->setPath(square);
        layer->setPosition(positions_[cell]);
        squares_.push_back(layer);
        container->layer()->addSublayer(layer);
    }
    // The rotation applies to the container, so the squares' positions stay in plain grid
    // coordinates.
    container->layer()->setTransform(ui::Transform3D::makeRotation(std::numbers::pi / 4, 0, 0, 1));
    addSubview(container);

    setColor(color);
    // For white, the flag already is false and the setter returns early; setColor has by then
    // filled all three squares at full strength.
    setApplyGradations(!(color && *color == graphics::Color::white()));
}

void OVDLoadingIndicator::startAnimating() {
    if (animating_) return;
    animating_ = true;
    // Restarted before the last step ended: that step's end goes on, so a
    // second chain does not start beside the first.
    if (!stepInFlight_) shuffle();
}

// The flag is read when a step ends, so the current slide is not interrupted.
void OVDLoadingIndicator::stopAnimating() { animating_ = false; }

void OVDLoadingIndicator::setSize(long size) {
    size_ = size;
    invalidateIntrinsicContentSize();
}

void OVDLoadingIndicator::setColor(std::optional<graphics::Color> color) {
    if (color_ && color_ == color) return;
    color_ = color;
    updateSquares();
}

void OVDLoadingIndicator::setApplyGradations(bool applyGradations) {
    if (applyGradations_ == applyGradations) return;
    applyGradations_ = applyGradations;
    updateSquares();
}

void OVDLoadingIndicator::updateSquares() {
    // The fills below index three squares, so nothing is coloured until the grid has them.
    if (squares_.size() < 3) return;
    squares_[0]->setFillColor(color_);
    squares_[1]->setFillColor(applyGradations_ ? withAlpha(color_, kSecondSquareAlpha) : color_);
    squares_[2]->setFillColor(applyGradations_ ? withAlpha(color_, kThirdSquareAlpha) : color_);
}

graphics::Size OVDLoadingIndicator::intrinsicContentSize() const {
    const double side = geometryForSize(size_).overall();
    return {side, side};
}

void OVDLoadingIndicator::willMoveToWindow(const std::shared_ptr<ui::Window>& newWindow) {
    ui::View::willMoveToWindow(newWindow);
    if (!newWindow) animating_ = false;
}

// Moves the next square into the empty cell.
void OVDLoadingIndicator::shuffle() {
    // The target is the cell that the previous step vacated. Square 0 moves from cell 1 to 0,
    // square 1 from 2 to 1, square 2 from 3 to 2, and then square 0 from 0 to 3.
    const auto& square = squares_[nextSquare_];
    const graphics::Point target = positions_[nextPos_];

    auto animation = ui::BasicAnimation::animationWithKeyPath("position");
    // Must read the position before setPosition below changes it. No end value is given, so the
    // slide runs from here to the layer's new position.
    animation->setFromValue(square->position());
    animation->setDuration(kStepDuration);
    animation->setTimingFunction(ui::TimingFunction::functionWithName(ui::TimingFunctionName::EaseInEaseOut));
    animation->setDelegate(weakSelf<OVDLoadingIndicator>());
    animation->setFillMode(ui::FillMode::Forwards);
    animation->setRemovedOnCompletion(false);

    stepInFlight_ = true;
    square->setPosition(target);
    // The finished animation stays on its layer, and reusing the key replaces it on the square's
    // next turn instead of piling up another.
    square->addAnimation(animation, kStepKey);
}

void OVDLoadingIndicator::animationDidStop(ui::Animation& /*animation*/, bool /*finished*/) {
    stepInFlight_ = false;
    // The indexes advance even after a stop, because the square's position already is its new
    // cell; a later start then continues with the right square and the empty cell.
    nextSquare_ = (nextSquare_ + 1) % squares_.size();
    nextPos_ = (nextPos_ + 1) % positions_.size();
    if (animating_) shuffle();
}
