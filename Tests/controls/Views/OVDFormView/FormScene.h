/*
 * Base fixture that gives form tests a visible key window, a clock advanced by hand and
 * synthesised touches. A test adds views to the window, acts on them, and calls settle() before
 * reading results or render() for an image.
 */
#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Support/KitResources.h"
#include "controls/Helpers/FontOVDFormView.h"

#include <gtest/gtest.h>

#include <memory>

namespace formtests {

// A key window 375 × 800 (or another height; also the screen) on a manual
// clock, with the kit's fonts.
class FormScene : public ::testing::Test {
protected:
    explicit FormScene(double height = 800) : window(std::make_shared<ui::Window>(graphics::Rect{0, 0, 375, height})) {
        testsupport::useKitResources();
        foundation::RunLoop::main().runPendingTasks();
        mainScreen->setBounds({0, 0, 375, height});
        window->setBackgroundColor(graphics::Color::white());
        window->makeKeyAndVisible();
    }
    ~FormScene() override { foundation::RunLoop::main().runPendingTasks(); }

    // Lets every running animation end.
    void settle() {
        // Pending tasks run first because they may start animations, and again afterwards for work
        // queued when those end. An animation longer than a second would still be running.
        foundation::RunLoop::main().runPendingTasks();
        clock->advance(1);
        foundation::RunLoop::main().runPendingTasks();
    }
    graphics::ImagePtr render() {
        window->layoutIfNeeded();
        return ui::Renderer(2).renderView(*window);
    }
    // The centre of `view` in the window's coordinates.
    static graphics::Point centerOf(const ui::View& view) {
        const graphics::Rect frame = view.convertRectToView(view.bounds(), nullptr);
        return {frame.midX(), frame.midY()};
    }

    // Declaration order matters: the scopes are in place before the window is built and outlast
    // it, and `touches` needs a finished window.
    graphics::Screen::Scope mainScreen;
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::DefaultAnimationEngine> engine = std::make_shared<ui::DefaultAnimationEngine>();
    ui::Layer::EngineScope installed{engine};
    std::shared_ptr<ui::Window> window;
    ui::TouchSynthesis touches{window};
};

} // namespace formtests
