#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Controllers/SearchController.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using graphics::Rect;
using ui::AlertAction;
using ui::AlertActionStyle;
using ui::AlertController;
using ui::AlertControllerStyle;

namespace {

class AlertAndSearch : public ::testing::Test {
protected:
    AlertAndSearch() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    ~AlertAndSearch() override { foundation::RunLoop::main().runPendingTasks(); }

    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 390, 844});
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
};

TEST_F(AlertAndSearch, AlertsKeepTheirRules) {
    const auto sheet =
        AlertController::alertControllerWithTitle("Share", std::nullopt, AlertControllerStyle::ActionSheet);
    sheet->addAction(AlertAction::actionWithTitle("Cancel", AlertActionStyle::Cancel, nullptr));
    EXPECT_THROW(sheet->addAction(AlertAction::actionWithTitle("Close", AlertActionStyle::Cancel, nullptr)),
                 foundation::Exception);
    EXPECT_THROW(sheet->addTextFieldWithConfigurationHandler(nullptr), foundation::Exception);
    EXPECT_EQ(sheet->actions().size(), 1u);
    EXPECT_EQ(sheet->modalPresentationStyle(), ui::ModalPresentationStyle::OverFullScreen);

    const auto alert = AlertController::alertControllerWithTitle("Sign in", "Your name", AlertControllerStyle::Alert);
    alert->addTextFieldWithConfigurationHandler([](ui::TextField& field) { field.setPlaceholder("Name"); });
    const auto ok = AlertAction::actionWithTitle("OK", AlertActionStyle::Default, nullptr);
    alert->addAction(ok);
    alert->setPreferredAction(ok);
    EXPECT_THROW(alert->setPreferredAction(AlertAction::actionWithTitle("X", AlertActionStyle::Default, nullptr)),
                 foundation::Exception);
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields()[0]->placeholder(), "Name");
}

// An alert over the full screen leaves the controller beneath on screen; a
// disabled action does nothing.
TEST_F(AlertAndSearch, AlertActionsDismissThenRunTheirHandler) {
    std::vector<std::string> handled;
    const auto alert = AlertController::alertControllerWithTitle("Title", "Message", AlertControllerStyle::Alert);
    const auto later = AlertAction::actionWithTitle(
        "Later", AlertActionStyle::Default, [&](const ui::AlertActionPtr& a) { handled.push_back(*a->title()); });
    later->setEnabled(false);
    alert->addAction(later);
    alert->addAction(AlertAction::actionWithTitle(
        "Delete", AlertActionStyle::Destructive, [&](const ui::AlertActionPtr& a) { handled.push_back(*a->title()); }));
    root->presentViewController(alert, true, nullptr);
    clock->advance(0.3);
    EXPECT_EQ(root->view()->window(), window);
    window->layoutIfNeeded();
    const auto& buttons = alert->actionButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->frame().size.width, 135) << "two actions side by side";

    buttons[0]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(root->presentedViewController(), alert);
    later->setEnabled(true);
    buttons[1]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(handled.empty());
    clock->advance(0.3);
    EXPECT_EQ(handled, (std::vector<std::string>{"Delete"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

class SearchRecorder : public ui::SearchControllerDelegate, public ui::SearchResultsUpdating {
public:
    std::vector<std::string> events;

    void willPresentSearchController(ui::SearchController&) override { events.push_back("willPresent"); }
    void didPresentSearchController(ui::SearchController&) override { events.push_back("didPresent"); }
    void willDismissSearchController(ui::SearchController&) override { events.push_back("willDismiss"); }
    void didDismissSearchController(ui::SearchController&) override { events.push_back("didDismiss"); }
    void updateSearchResultsForSearchController(ui::SearchController& controller) override {
        events.push_back("update '" + controller.searchBar()->text() + "'");
    }
};

TEST_F(AlertAndSearch, SearchBecomesActiveWhileTheBarIsEdited) {
    const auto results = std::make_shared<ui::ViewController>();
    const auto search = ui::SearchController::create(results);
    const auto recorder = std::make_shared<SearchRecorder>();
    search->setDelegate(recorder);
    search->setSearchResultsUpdater(recorder);
    const auto& bar = search->searchBar();
    root->view()->addSubview(bar);
    window->layoutIfNeeded();

    EXPECT_TRUE(bar->becomeFirstResponder());
    EXPECT_TRUE(search->isActive());
    EXPECT_TRUE(bar->showsCancelButton());
    EXPECT_EQ(root->presentedViewController(), search);
    clock->advance(0.3);
    EXPECT_EQ(results->view()->superview(), search->view());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"willPresent", "update ''", "didPresent"}));

    recorder->events.clear();
    for (const char* letter : {"c", "a", "f"}) bar->searchTextField()->insertText(letter);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"update 'c'", "update 'ca'", "update 'caf'"}));

    recorder->events.clear();
    bar->cancelButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(search->isActive());
    EXPECT_EQ(bar->text(), "");
    EXPECT_FALSE(bar->searchTextField()->isFirstResponder());
    clock->advance(0.3);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"willDismiss", "didDismiss"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

} // namespace
