#pragma once

#include "Tests/Platform/UI/AnimationTestFixture.h"

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <memory>
#include <string>

namespace uitests {

// A key window of 320 × 480 on a manual clock with an animation engine,
// for controls that are tapped, dragged and rendered.
class ControlsTestFixture : public AnimationTestFixture {
protected:
    ControlsTestFixture() { window->makeKeyAndVisible(); }

    // How many times `control` sent `events` from now on.
    std::shared_ptr<int> countEvents(ui::Control& control, unsigned events = ui::ControlEventValueChanged) {
        auto count = std::make_shared<int>(0);
        control.addTarget(nullptr, ui::Selector::block([count](const auto&, const auto&) { ++*count; }), events);
        return count;
    }

    // The sublayer of `view`'s layer named `name`, or nullptr.
    static ui::LayerPtr sublayerNamed(const ui::View& view, const std::string& name) {
        for (const auto& layer : view.layer()->sublayers())
            if (layer->name() == name) return layer;
        return nullptr;
    }

    // The window's pixel under `point` (window coordinates), at scale 1.
    graphics::Image::Pixel pixelAt(graphics::Point point) {
        const auto image = ui::Renderer(1).renderView(*window);
        return image->pixelAt(int(point.x), int(point.y));
    }

    ui::Application::Scope application;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 320, 480});
    ui::TouchSynthesis touches{window};
};

} // namespace uitests
