/*
 * Checks the two-button directions sheet by showing it over a host screen and tapping it with
 * synthesised touches. A recorder set as the delegate collects the actions the buttons send. The
 * state of the left button decides both its title and its action, so the tests follow the two
 * together. show() has to come before a tap, since it puts the buttons on screen, and settle()
 * moves the manual clock so that animations end without real waiting.
 */
#include "Classes/Directions/OVDDirectionsAssistantViewController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/ScopedValue.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Helpers/OVDTheme.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct ActionRecorder : OVDDirectionsAssistantDelegate {
    // Actions are kept as plain numbers; in these tests Overview sends 0, End Route 1 and Resume
    // 2.
    void didRequestDirectionsAction(OVDDirectionsAction action) override { actions.push_back(action); }
    std::vector<long> actions;
};

// A phone-sized host screen (375 × 800) on the manual clock, showing the
// assistant as the map screen does: a bottom sheet that cannot expand.
class AssistantSheet : public ::testing::Test {
protected:
    AssistantSheet() {
        testsupport::useKitResources();
        mainScreen->setBounds({0, 0, 375, 800});
        window->setWindowTraitCollection({ui::UserInterfaceSizeClass::Compact, ui::UserInterfaceSizeClass::Regular, 1});
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        host->view()->setBackgroundColor(graphics::Color::rgba(0.85, 0.88, 0.9, 1));
    }
    // Work still queued runs here, while the window, clock and engine it may use still exist; the
    // members are destroyed after this body.
    ~AssistantSheet() override { settle(); }

    void show() {
        sheet = OVDBottomSheetViewController::addSheetController(assistant, host, host->view(), false, false);
        sheet->showAtState(1, true, nullptr);
        settle();
    }
    // Queued tasks run first, as they may start animations; the clock then moves on one second to
    // end those, and the second run takes what their ends have queued. Layout comes last, so
    // frames read afterwards are up to date.
    void settle() {
        foundation::RunLoop::main().runPendingTasks();
        clock->advance(1);
        foundation::RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
    }
    void tap(const ui::ViewPtr& button) {
        // Converting to a null view gives window coordinates, which is what touches sent to the
        // window need.
        touches.tap(button->convertPointToView(button->bounds().center(), nullptr));
        settle();
    }
    std::string leftTitle() const {
        return assistant->overviewButton()->titleForState(ui::ControlStateNormal).value_or("(none)");
    }

    // The order of these members matters: screen, application, clock and animation engine are in
    // place before the window and controllers are made, and outlast them on the way down.
    graphics::Screen::Scope mainScreen;
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::DefaultAnimationEngine> engine = std::make_shared<ui::DefaultAnimationEngine>();
    ui::Layer::EngineScope installed{engine};
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 375, 800});
    ui::ViewControllerPtr host = std::make_shared<ui::ViewController>();
    OVDDirectionsAssistantViewControllerPtr assistant = std::make_shared<OVDDirectionsAssistantViewController>();
    std::shared_ptr<ActionRecorder> recorder = std::make_shared<ActionRecorder>();
    std::shared_ptr<OVDBottomSheetViewController> sheet;
    // Made from the window, so it has to be declared after it.
    ui::TouchSynthesis touches{window};
};

TEST_F(AssistantSheet, ShowsTwoEqualButtonsInAFixedSheetAboveTheTabBar) {
    show();
    // The sheet stands on the bottom edge of the 800-point screen, so its top is at 800 - 100.
    EXPECT_EQ(sheet->view()->frame().minY(), 700) << "100 points high";
    EXPECT_FALSE(sheet->expandable());
    EXPECT_TRUE(assistant->isFixedSize());
    EXPECT_FALSE(assistant->shouldShowBehindTabBar());
    EXPECT_FALSE(assistant->closeEnabled());

    const auto& overview = assistant->overviewButton();
    const auto& endRoute = assistant->endRouteButton();
    // The 49 points are a margin of 17 at each side and a gap of 15, which leaves 163 for each
    // button; the second one starts at 17 + 163 + 15 = 195.
    const double width = (375 - 49) / 2.0;
    EXPECT_EQ(overview->frame(), (graphics::Rect{17, 20, width, 54}));
    EXPECT_EQ(endRoute->frame(), (graphics::Rect{17 + width + 15, 20, width, 54}));
    EXPECT_EQ(overview->superview(), assistant->contentView());
    EXPECT_EQ(leftTitle(), "Overview");
    EXPECT_EQ(endRoute->titleForState(ui::ControlStateNormal), "End Route");
    EXPECT_EQ(overview->titleColorForState(ui::ControlStateNormal), OVDTheme::sharedTheme()->primaryColor());
    EXPECT_EQ(endRoute->titleColorForState(ui::ControlStateNormal), graphics::Color::white());
    EXPECT_EQ(overview->backgroundColor(), OVDTheme::directionsOverviewLightGray());
    EXPECT_EQ(endRoute->backgroundColor(), graphics::Color::rgba(0.92, 0.27, 0.21, 1));
    EXPECT_EQ(overview->accessibilityIdentifier(), "Overview");
    EXPECT_EQ(endRoute->accessibilityIdentifier(), "End Route");
    EXPECT_EQ(overview->layer()->cornerRadius(), 10);
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*window), "directions_assistant_sheet", 8);
}

TEST_F(AssistantSheet, TheLeftButtonTogglesBetweenOverviewAndResume) {
    assistant->setDelegate(recorder);
    show();
    std::vector<std::string> titles{leftTitle()};
    // The tap sends the overview action and turns the button into Resume, so the next tap on the
    // same button sends something else.
    tap(assistant->overviewButton());
    titles.push_back(leftTitle());
    EXPECT_TRUE(assistant->resumeEnabled());
    tap(assistant->endRouteButton());
    EXPECT_TRUE(assistant->resumeEnabled()) << "ending leaves the left button as it is";
    tap(assistant->overviewButton());
    titles.push_back(leftTitle());
    // The first and last entries come from the same button, in its two states.
    EXPECT_EQ(recorder->actions, (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Overview", "Resume", "Overview"}));
    EXPECT_EQ(assistant->overviewButton()->accessibilityIdentifier(), "Overview");
    EXPECT_EQ(assistant->overviewButton()->transform(), graphics::AffineTransform{}) << "press feedback undone";
}

// A tap that nobody handles must not flip the left button either, or it would offer to resume from
// an overview that was not shown.
TEST_F(AssistantSheet, WithoutADelegateTheButtonsDoNothing) {
    show();
    tap(assistant->overviewButton());
    tap(assistant->endRouteButton());
    EXPECT_EQ(leftTitle(), "Overview");
    EXPECT_FALSE(assistant->resumeEnabled());
}

TEST_F(AssistantSheet, TheHostSetsResumeAndTheSheetUpdates) {
    show();
    assistant->setResumeEnabled(true);
    // Setting the same value again must leave it as it is: the setter stores a state and does not
    // toggle.
    assistant->setResumeEnabled(true);
    EXPECT_EQ(leftTitle(), "Resume");
    assistant->setDelegate(recorder);
    tap(assistant->overviewButton());
    // The button acts on the state set by the host just as on one reached by a tap: it sends
    // Resume and goes back to Overview.
    EXPECT_EQ(recorder->actions, (std::vector<long>{2}));
    EXPECT_EQ(leftTitle(), "Overview");

    // Set before the sheet is loaded, the state shows once it is.
    auto early = std::make_shared<OVDDirectionsAssistantViewController>();
    early->setResumeEnabled(true);
    early->loadViewIfNeeded();
    EXPECT_EQ(early->overviewButton()->titleForState(ui::ControlStateNormal), "Resume");
}

TEST_F(AssistantSheet, StaysWhenSheetsCloseUnlessForcedAway) {
    show();
    std::vector<bool> answers;
    // The second argument is what forces the sheet away. Without it the sheet stays, yet the
    // completion still runs and reports false, so a caller waiting for it is not left hanging.
    sheet->closeAndRemoveAnimated(true, false, [&](bool removed) { answers.push_back(removed); });
    settle();
    EXPECT_EQ(sheet->view()->superview(), host->view()) << "sticky";
    sheet->closeAndRemoveAnimated(true, true, [&](bool removed) { answers.push_back(removed); });
    settle();
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_EQ(sheet->view()->superview(), nullptr);
}

TEST_F(AssistantSheet, TheHeightIsReadWhenASheetIsMade) {
    std::shared_ptr<OVDDirectionsAssistantViewController> taller;
    {
        // The changed height lasts only for this block. The controller made inside keeps 140 after
        // the value is restored, and the fixture's own, made earlier, keeps 100, so the height is
        // copied at construction.
        testsupport::ScopedValue height(OVDDirectionsAssistantViewControllerHeight, 140.0);
        taller = std::make_shared<OVDDirectionsAssistantViewController>();
    }
    EXPECT_EQ(taller->fixedHeight(), 140);
    EXPECT_EQ(assistant->fixedHeight(), 100);
}

} // namespace
