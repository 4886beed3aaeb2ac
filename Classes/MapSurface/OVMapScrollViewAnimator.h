#pragma once

#include "Classes/MapSurface/OVMapScrollViewAnimatorDelegate.h"
#include "Platform/Graphics/Point.h"
#include "Platform/UI/Animation/AnimationDelegate.h"
#include "Platform/UI/Layers/Layer.h"

#include <functional>
#include <memory>
#include <string>

// Animates one move of a map surface (rotation, zoom scale and content
// offset together) on the layer animation engine. Each move makes an
// invisible 1 × 1 animator layer under a container layer and animates up
// to three properties of its own ("mapRotation", "mapScale", "mapOffset");
// every redraw of its animated copy hands the current values to the
// delegate, which applies them to the surface.
//
// The model layer's values are the targets from the start; only the
// animated copy carries the values in between, and the last frame reported
// stands at the end. Main thread only: the layer tree checks it.
class OVMapScrollViewAnimator : public ui::Layer, public ui::AnimationDelegate {
public:
    static constexpr double kTwoPi = 6.283185307179586;

    OVMapScrollViewAnimator();

    // One move. With a delay of exactly 0 it first cancels the animators
    // still running in the container: they report nothing more, but their
    // completions still run. The rotation takes the shorter way round.
    // `completion` runs once the move's animations have ended or been
    // removed, after its layer left the container (also for a move in
    // which nothing changes).
    static void animateWithDuration(double duration, double delay,
                                    const std::weak_ptr<OVMapScrollViewAnimatorDelegate>& delegate, double fromRotation,
                                    double toRotation, double fromScale, double toScale, graphics::Point fromOffset,
                                    graphics::Point toOffset, const ui::LayerPtr& containerLayer,
                                    std::function<void()> completion);
    // Whether a direct sublayer of `layer` is an animator.
    static bool hasActiveAnimation(const ui::Layer& layer);

    bool animatingRotation() const { return animatingRotation_; }
    void setAnimatingRotation(bool animating) { animatingRotation_ = animating; }
    bool animatingScale() const { return animatingScale_; }
    void setAnimatingScale(bool animating) { animatingScale_ = animating; }
    bool animatingOffset() const { return animatingOffset_; }
    void setAnimatingOffset(bool animating) { animatingOffset_ = animating; }
    double mapRotation() const { return mapRotation_; }
    void setMapRotation(double rotation) { changeValue("mapRotation", mapRotation_, rotation); }
    double mapScale() const { return mapScale_; }
    void setMapScale(double scale) { changeValue("mapScale", mapScale_, scale); }
    graphics::Point mapOffset() const { return mapOffset_; }
    void setMapOffset(graphics::Point offset) { changeValue("mapOffset", mapOffset_, offset); }
    std::weak_ptr<OVMapScrollViewAnimatorDelegate> animatorDelegate() const { return animatorDelegate_; }
    void setAnimatorDelegate(std::weak_ptr<OVMapScrollViewAnimatorDelegate> delegate) {
        animatorDelegate_ = std::move(delegate);
    }

    ui::LayerPtr copyLayer() const override;
    // True for the three animated keys, so that the animated copy redraws at every step.
    bool needsDisplayForKey(const std::string& key) const override;
    // Draws nothing; the animated copy reports its values to the delegate.
    void drawInContext(graphics::Context& context) override;
    // The first animation of a move ran to its end: the delegate hears it.
    void animationDidStop(ui::Animation& animation, bool finished) override;

protected:
    OVMapScrollViewAnimator(const OVMapScrollViewAnimator& other) = default;
    std::optional<ui::AnimatableValue> propertyValue(const std::string& key) const override;
    bool setPropertyValue(const std::string& key, const ui::AnimatableValue& value) override;

private:
    // Adds the basic animation of `key`; the first of a move reports its end to this layer.
    void addMoveAnimation(const std::string& key, ui::AnimatableValue from, ui::AnimatableValue to, double duration,
                          double delay, bool& firstAdded);
    static void cancelAnimators(ui::Layer& container);

    bool animatingRotation_ = false;
    bool animatingScale_ = false;
    bool animatingOffset_ = false;
    double mapRotation_ = 0;
    double mapScale_ = 0;
    graphics::Point mapOffset_;
    std::weak_ptr<OVMapScrollViewAnimatorDelegate> animatorDelegate_;
};
