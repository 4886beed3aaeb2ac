#pragma once

#include "Platform/UI/Layers/Action.h"

#include <optional>
#include <string>

namespace graphics {
class Context;
}

namespace ui {

class Layer;

// The owner of a layer (a view owns its layer this way): it may draw the
// layer's content, lay out its sublayers and choose the action of a change.
// Every member is optional; the defaults tell the layer it is not
// implemented.
class LayerDelegate {
public:
    virtual ~LayerDelegate() = default;

    // Sets the layer's content itself; false = not implemented (the layer
    // then draws through drawLayer).
    virtual bool displayLayer(Layer& /*layer*/) { return false; }
    // Draws the layer's content into `context`, in the layer's bounds coordinates.
    virtual void drawLayer(Layer& /*layer*/, graphics::Context& /*context*/) {}
    // Runs during the layer's layout pass, in place of its own sublayer layout.
    virtual void layoutSublayersOfLayer(Layer& /*layer*/) {}
    // The action for a change of `key`: nullopt = not implemented (the layer
    // goes on searching), nullptr = no action, no further search.
    virtual std::optional<ActionPtr> actionForLayer(Layer& /*layer*/, const std::string& /*key*/) {
        return std::nullopt;
    }
    // Whether `layer`, the root of its tree, is the root of what a screen
    // shows (a window's layer); false by default.
    virtual bool isScreenRootLayer(const Layer& /*layer*/) const { return false; }
    // Runs before a renderer draws the tree whose root is `layer`: the
    // delegate brings what it lays out up to date, as it would be before
    // the screen is drawn.
    virtual void layerWillRender(Layer& /*layer*/) {}
};

} // namespace ui
