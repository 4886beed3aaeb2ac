/*
 * Tells a run of frames drawn for no visible reason from one that has a cause, and names the
 * layers that animate. frameDrawn moves the start of the run up to each frame that has a reason or
 * follows a gap, and reports once the start lies ReportAfter seconds back. Two recursive walks
 * over the layer tree serve it and its caller: one stops at the first visible animation, the other
 * collects them all.
 */
#include "Samples/DesktopHost/RestlessFramesProbe.h"

#include "Platform/Foundation/ClassName.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/LayerDelegate.h"

#include <algorithm>
#include <typeinfo>

namespace desktop {

namespace {

// Whether the layer, and so its sublayers, can show at all.
bool mayShow(const ui::Layer& layer) {
    return !layer.isHidden() && (layer.opacity() > 0 || layer.hasRunningAnimations());
}

bool liesOnWindow(const ui::Layer& layer, const ui::Layer& root) {
    const graphics::Rect frame = layer.convertRectToLayer(layer.bounds(), &root);
    return !frame.isNull() && !frame.isEmpty() && frame.intersects(root.bounds());
}

bool seenAnimatingIn(const ui::Layer& layer, const ui::Layer& root) {
    if (!mayShow(layer)) return false;
    // A moving mask changes what shows of a still layer, so it counts as the layer's own
    // animation.
    const bool animates = layer.hasRunningAnimations() || (layer.mask() && layer.mask()->hasRunningAnimations());
    if (animates && liesOnWindow(layer, root)) return true;
    // Sublayers are searched even when this layer lies off the window, since their frames may
    // reach beyond its bounds.
    return std::ranges::any_of(layer.sublayers(),
                               [&root](const ui::LayerPtr& sublayer) { return seenAnimatingIn(*sublayer, root); });
}

// Visibility is not checked here, so the list can name hidden layers that seenAnimating passes
// over.
void listAnimating(const ui::Layer& layer, const ui::Layer& root, std::string& list) {
    if (layer.hasRunningAnimations()) {
        const auto delegate = layer.delegate().lock();
        const auto* owner = delegate.get();
        // The null check comes first because typeid of a dereferenced null pointer throws.
        const auto& kind = owner ? typeid(*owner) : typeid(layer);
        list += "\n  " + foundation::bareClassName(kind) + " " +
                layer.convertRectToLayer(layer.bounds(), &root).description() + ":";
        for (const auto& key : layer.animationKeys()) list += " " + key;
    }
    if (const auto& mask = layer.mask()) listAnimating(*mask, root, list);
    for (const auto& sublayer : layer.sublayers()) listAnimating(*sublayer, root, list);
}

} // namespace

bool RestlessFramesProbe::frameDrawn(double uptime, bool underWay, double lastInput,
                                     const std::vector<const ui::Layer*>& windows) {
    // Compared before lastFrame_ is overwritten, or the gap would always be zero.
    const bool runGoesOn = uptime - lastFrame_ < stillAfter_;
    lastFrame_ = uptime;
    const bool reason = underWay || uptime - lastInput < stillAfter_ ||
                        std::ranges::any_of(windows, [](const ui::Layer* root) { return seenAnimating(*root); });
    if (reason || !runGoesOn) {
        runSince_ = uptime;
        told_ = false;
        return false;
    }
    // If the last reason was at 10 s, a frame at 14.9 s is too early, the first from 15 s on
    // returns true, and later ones return false until a reason or a gap clears told_.
    if (told_ || uptime - runSince_ < ReportAfter) return false;
    told_ = true;
    return true;
}

bool RestlessFramesProbe::seenAnimating(const ui::Layer& root) { return seenAnimatingIn(root, root); }

std::string RestlessFramesProbe::describeAnimating(const ui::Layer& root) {
    std::string list;
    listAnimating(root, root, list);
    return list;
}

} // namespace desktop
