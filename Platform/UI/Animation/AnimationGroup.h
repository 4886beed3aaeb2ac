#pragma once

#include "Platform/UI/Animation/Animation.h"

#include <vector>

namespace ui {

// Animations run together on one layer under one key. The children's begin
// times are offsets into the group's simple run, and the group's timing
// (repeats, reversal, its timing function) drives theirs; a child with no
// duration lasts as long as the group. Children's delegates and removal
// settings are not used: the group's are.
class AnimationGroup : public Animation {
public:
    AnimationGroup() = default;

    const std::vector<AnimationPtr>& animations() const { return animations_; }
    void setAnimations(std::vector<AnimationPtr> animations) { animations_ = std::move(animations); }

    // Copies the children too.
    std::shared_ptr<Animation> copy() const override;
    void applyAt(Layer& layer, double time, double duration) const override;
    std::vector<std::string> animatedKeys() const override;

protected:
    AnimationGroup(const AnimationGroup& other) = default;

private:
    std::vector<AnimationPtr> animations_;
};

} // namespace ui
