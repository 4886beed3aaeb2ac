/*
 * Runs child animations inside one simple run of the group: the group's time is paced first, then
 * turned into a local time for each child, whose simpleTime decides whether it shows anything.
 */
#include "Platform/UI/Animation/AnimationGroup.h"

namespace ui {

std::shared_ptr<Animation> AnimationGroup::copy() const {
    auto group = std::shared_ptr<AnimationGroup>(new AnimationGroup(*this));
    // The copy constructor copied only the pointers; without this step both groups would share
    // their children.
    for (auto& animation : group->animations_)
        if (animation) animation = animation->copy();
    return group;
}

void AnimationGroup::applyAt(Layer& layer, double time, double duration) const {
    const double groupTime = duration > 0 ? pacedProgress(time / duration) * duration : 0;
    for (const auto& animation : animations_) {
        if (!animation) continue;
        const double childDuration = animation->duration() > 0 ? animation->duration() : duration;
        // At group time 3, a child with begin time 1 and speed 2 is at local time 4.
        const double local = (groupTime - animation->beginTime()) * animation->speed();
        if (const auto childTime = animation->simpleTime(local, childDuration))
            animation->applyAt(layer, *childTime, childDuration);
    }
}

std::vector<std::string> AnimationGroup::animatedKeys() const {
    std::vector<std::string> keys;
    for (const auto& animation : animations_)
        if (animation)
            for (auto& key : animation->animatedKeys()) keys.push_back(std::move(key));
    return keys;
}

} // namespace ui
