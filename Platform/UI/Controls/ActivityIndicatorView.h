#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>

namespace ui {

// In the platform's values: the older styles, then the newer medium (20 ×
// 20) and large (37 × 37).
enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2, Medium = 100, Large = 101 };

// The spinning wheel: twelve spokes fading around the circle, turning
// (a rotation animation on the layer) while animating. Hidden while
// stopped unless hidesWhenStopped is off.
class ActivityIndicatorView : public View {
public:
    using ActivityIndicatorViewStyle = ui::ActivityIndicatorViewStyle;

    // The key of the rotation animation on the layer while animating.
    static constexpr const char* RotationAnimationKey = "rotation";
    // Seconds per turn.
    static constexpr double RotationDuration = 1;

    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
    ~ActivityIndicatorView() override;

    ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    // Resizes the view to the style's size and takes its colour unless one was set.
    void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style);

    // The colour set, else the style's: white for the white styles, grey for the others.
    graphics::Color color() const;
    // nullopt: the style's colour again.
    void setColor(std::optional<graphics::Color> color);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // True by default.
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    // 20 × 20, or 37 × 37 for the large styles.
    graphics::Size intrinsicContentSize() const override;
    graphics::Size sizeThatFits(graphics::Size size) const override;
    void drawRect(const graphics::Rect& rect) override;
    void didMoveToWindow() override;

    static graphics::Size sizeForStyle(ActivityIndicatorViewStyle style);

private:
    void addRotationAnimation();

    ActivityIndicatorViewStyle style_;
    std::optional<graphics::Color> color_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

using ActivityIndicatorViewPtr = std::shared_ptr<ActivityIndicatorView>;

} // namespace ui
