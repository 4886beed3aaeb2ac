#pragma once

#include "EmbeddedLibs/LYPageLayout/LYListCell.h"
#include "EmbeddedLibs/LYPageLayout/LYPage.h"
#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"
#include "EmbeddedLibs/LYPageLayout/LYSection.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lypagetests {

// A page whose every answer a test sets, counting its appearance events.
class ScriptedPage : public LYPage {
public:
    std::vector<LYSectionPtr> rows;
    std::optional<std::string> pageTitle;
    std::optional<std::vector<ui::BarButtonItemPtr>> rightItems;
    std::optional<std::shared_ptr<ui::RefreshControl>> refresh;
    std::optional<bool> hidesBar;
    std::optional<bool> scrolls;
    std::optional<LYSectionPtr> focus;
    std::vector<std::string> events;

    std::vector<LYSectionPtr> sections() override { return rows; }
    void pageWillAppear() override { events.push_back("will appear"); }
    void pageDidAppear() override { events.push_back("did appear"); }
    void pageWillDisappear() override { events.push_back("will disappear"); }
    void pageDidDisappear() override { events.push_back("did disappear"); }
    std::optional<std::string> title() const override { return pageTitle; }
    std::optional<std::vector<ui::BarButtonItemPtr>> rightBarButtonItems() const override { return rightItems; }
    std::optional<std::shared_ptr<ui::RefreshControl>> refreshControl() const override { return refresh; }
    std::optional<bool> hidesNavigationBar() const override { return hidesBar; }
    std::optional<bool> scrollEnabled() const override { return scrolls; }
    std::optional<LYSectionPtr> initialAccessibilityItem() const override { return focus; }

    // Tells the controller, as a page does when it changed.
    void update() { delegate()->pageDidUpdate(*this); }
};

// A row drawn by a list cell that keeps its place when the page offers a
// row of its class it accepts (by name), and records what happened to it.
class Row : public LYSection {
public:
    explicit Row(std::string name, double height = 44) : name(std::move(name)), height(height) {}

    std::string name;
    double height;
    // The names of newer rows this one takes over.
    std::vector<std::string> accepts;
    std::vector<foundation::OperationPtr> work;
    std::function<void()> tapped;
    int setups = 0;
    int selections = 0;
    std::optional<graphics::Size> offered;

    void configureCell(ui::CollectionViewCell& cell) override {
        if (auto* list = dynamic_cast<LYListCell*>(&cell)) list->setTitle(name);
    }
    graphics::Size sizeThatFits(graphics::Size size, ui::CollectionViewCell&) override {
        offered = size;
        return {size.width, height};
    }
    CellClass cellClass() const override { return CellClass::of<LYListCell>(); }
    bool updateWithSection(LYSection& newer) override {
        const auto& other = static_cast<Row&>(newer);
        if (std::find(accepts.begin(), accepts.end(), other.name) == accepts.end()) return false;
        name = other.name;
        return true;
    }
    void setup() override { ++setups; }
    void select() override {
        ++selections;
        if (tapped) tapped();
    }
    std::vector<foundation::OperationPtr> operations() const override { return work; }
};

// A row of a subclass: never reused for a plain row.
class SpecialRow : public Row {
public:
    using Row::Row;
};

// A page view controller at the root of a navigation controller in a
// 320 × 480 window with a notched phone's safe area, on a manual clock.
class PageScene : public ::testing::Test {
protected:
    PageScene() { window->setDeviceSafeAreaInsets({44, 0, 34, 0}); }
    ~PageScene() override { foundation::RunLoop::main().runPendingTasks(); }

    // Shows `controller` as the navigation controller's root.
    std::shared_ptr<ui::NavigationController> show(const std::shared_ptr<LYPageViewController>& controller) {
        auto navigation = ui::NavigationController::create(controller);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        settle();
        return navigation;
    }
    // Runs the main queue and lays the window out.
    void settle() {
        foundation::RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
    }
    // The window point at the middle of section `index`'s cell.
    graphics::Point middleOfSection(LYPageViewController& controller, int index) {
        const auto cell = controller.collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(0, index));
        EXPECT_TRUE(cell) << "section " << index << " is not visible";
        if (!cell) return {};
        return cell->convertPointToView(cell->bounds().center(), nullptr);
    }

    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::DefaultAnimationEngine> engine = std::make_shared<ui::DefaultAnimationEngine>();
    ui::Layer::EngineScope animations{engine};
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 320, 480});
    ui::TouchSynthesis touches{window};
};

} // namespace lypagetests
