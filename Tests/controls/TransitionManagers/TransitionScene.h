#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/RecordingViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace transitiontests {

// Hands out one animation controller (and interaction controller, if set)
// for both directions, as a host's transitioning delegate does.
class FixedTransitioningDelegate : public ui::ViewControllerTransitioningDelegate {
public:
    explicit FixedTransitioningDelegate(Animator animator) : animator_(std::move(animator)) {}

    Animator animationControllerForPresentedController(const ui::ViewControllerPtr&, const ui::ViewControllerPtr&,
                                                       const ui::ViewControllerPtr&) override {
        return animator_;
    }
    Animator animationControllerForDismissedController(const ui::ViewControllerPtr&) override { return animator_; }

private:
    Animator animator_;
};

// A visible key window of 375 × 667 points on a manual clock with a fresh
// animation engine, whose root controller `root` (a blue view) presents
// `presented` (an orange view); both log their appearance callbacks.
class TransitionScene : public ::testing::Test {
protected:
    TransitionScene() {
        foundation::RunLoop::main().runPendingTasks();
        root->view()->setBackgroundColor(graphics::Color::rgba(0.2, 0.4, 0.8, 1));
        presented->view()->setBackgroundColor(graphics::Color::rgba(1, 0.6, 0.1, 1));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        log.clear();
    }
    ~TransitionScene() override { foundation::RunLoop::main().runPendingTasks(); }

    void advance(double seconds) { clock->advance(seconds); }
    graphics::ImagePtr render() { return ui::Renderer(2).renderView(*window); }
    // What the layer of `view` shows now.
    static graphics::Rect shownFrame(const ui::View& view) { return view.layer()->presentationLayer()->frame(); }
    static double shownAlpha(const ui::View& view) { return view.layer()->presentationLayer()->opacity(); }

    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::DefaultAnimationEngine> engine = std::make_shared<ui::DefaultAnimationEngine>();
    ui::Layer::EngineScope installed{engine};
    uitest::Log log;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 375, 667});
    std::shared_ptr<uitest::RecordingViewController> root =
        std::make_shared<uitest::RecordingViewController>("root", log);
    std::shared_ptr<uitest::RecordingViewController> presented =
        std::make_shared<uitest::RecordingViewController>("presented", log);
};

} // namespace transitiontests
