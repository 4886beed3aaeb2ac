#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace sheettests {

using Log = std::vector<std::string>;

inline std::string fraction(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "height:%.2f", value);
    return text;
}

// Writes every sheet event it hears as "<name> <event>".
class EventRecorder {
public:
    EventRecorder(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    void note(const std::string& event) { log_.push_back(name_ + " " + event); }

private:
    std::string name_;
    Log& log_;
};

// A host screen that listens to the sheets it adds.
class HostController : public ui::ViewController, public OVDBottomSheetDelegate {
public:
    explicit HostController(Log& log) : recorder_("host", log) {}

    bool scrollStateDidChangeToEnabled(bool enabled) override {
        recorder_.note(enabled ? "scroll:yes" : "scroll:no");
        return true;
    }
    void sheetWillDismiss() override { recorder_.note("willDismiss"); }
    void sheetDidDismiss() override { recorder_.note("didDismiss"); }
    void sheetHeightDidChangeToCompletion(double completion) override { recorder_.note(fraction(completion)); }
    void bottomSheetDidRemoveChild(const std::shared_ptr<OVDBottomSheetViewController>&,
                                   const std::shared_ptr<OVDBottomSheetAbstractController>&) override {
        recorder_.note("removed");
    }

private:
    EventRecorder recorder_;
};

// A sheet content that notes the scroll permission it is given (through the
// mediator and directly) and its re-layouts after keyboard moves.
class RecordingContent : public OVDBottomSheetAbstractController {
public:
    RecordingContent(Log& log, double minimumHeight)
        : OVDBottomSheetAbstractController(false, minimumHeight), recorder_("content", log) {}

    bool scrollStateDidChangeToEnabled(bool enabled) override {
        recorder_.note(enabled ? "scroll:yes" : "scroll:no");
        return true;
    }
    bool shouldBeSticky() const override { return sticky; }

    bool sticky = false;

private:
    EventRecorder recorder_;
};

// A key window 375 × 800 (also the screen; or another size and regular) on a manual clock, whose root
// controller hosts sheets with a content of minimum height 100. With the
// default ratio the snap heights are 720, 410 and 100: tops 80, 390, 700.
class SheetScene : public ::testing::Test {
protected:
    explicit SheetScene(double width = 375, ui::UserInterfaceSizeClass sizeClass = ui::UserInterfaceSizeClass::Compact,
                        double height = 800)
        : window(std::make_shared<ui::Window>(graphics::Rect{0, 0, width, height})) {
        foundation::RunLoop::main().runPendingTasks();
        mainScreen->setBounds({0, 0, width, height});
        window->setWindowTraitCollection({sizeClass, ui::UserInterfaceSizeClass::Regular, 1});
        window->setRootViewController(host);
        window->makeKeyAndVisible();
    }
    ~SheetScene() override { foundation::RunLoop::main().runPendingTasks(); }

    // Adds the sheet (a bottom sheet unless the window is regular and it
    // floats) and forgets what was logged so far.
    std::shared_ptr<OVDBottomSheetViewController> add(bool expandable, bool floatOnTablet = false) {
        sheet =
            OVDBottomSheetViewController::addSheetController(content, host, host->view(), expandable, floatOnTablet);
        settle();
        log.clear();
        return sheet;
    }
    void advance(double seconds) { clock->advance(seconds); }
    // Lets every running spring end.
    void settle() {
        foundation::RunLoop::main().runPendingTasks();
        advance(1);
        foundation::RunLoop::main().runPendingTasks();
    }
    double top() const { return sheet->view()->frame().minY(); }
    graphics::ImagePtr render() {
        window->layoutIfNeeded();
        return ui::Renderer(2).renderView(*window);
    }

    graphics::Screen::Scope mainScreen;
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::DefaultAnimationEngine> engine = std::make_shared<ui::DefaultAnimationEngine>();
    ui::Layer::EngineScope installed{engine};
    Log log;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<HostController> host = std::make_shared<HostController>(log);
    std::shared_ptr<RecordingContent> content = std::make_shared<RecordingContent>(log, 100);
    std::shared_ptr<OVDBottomSheetViewController> sheet;
    ui::TouchSynthesis touches{window};
};

} // namespace sheettests
