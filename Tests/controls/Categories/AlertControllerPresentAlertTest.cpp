/*
 * Runs the ov_ and ovd_ alert functions through the same checks, against a window whose root is a
 * tab bar controller holding a navigation controller. A test asks a presenter for an alert, then
 * finds it again by searching the window for its visible controller. Time comes from a manual
 * clock, so a transition moves on when a test advances it. Warnings reach the fixture's logger
 * through OVLog, and reading them first waits for the log queue. Both presenters share one window,
 * so a round must take its alert down before the next one starts.
 */
#include "controls/Categories/AlertControllerPresentAlert.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/TabBarController.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "controls/Categories/AlertControllerOVDPresentAlert.h"
#include "controls/Categories/WindowVisibleViewController.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Keeps the text of every warning it receives.
class WarningLogger : public foundation::Object, public OVLoggerProtocol {
public:
    void logMessage(const OVLogMessagePtr& message) override {
        // Guards warnings_, which a test may read while records are still being delivered.
        std::lock_guard lock(mutex_);
        if (message->level() == OVLogLevelWarn) warnings_.push_back(message->message());
    }
    OVLogLevel logLevel() const override { return OVLogLevelVerbose; }
    void setLogLevel(OVLogLevel) override {}
    std::shared_ptr<OVLogFormatter> formatter() const override { return nullptr; }
    void setFormatter(std::shared_ptr<OVLogFormatter>) override {}

    std::vector<std::string> warnings() {
        // Called before the lock is taken: logMessage needs the same mutex, so waiting for the
        // queue with it held could keep the last records from arriving.
        OVLog::loggers(); // waits for the records queued so far
        std::lock_guard lock(mutex_);
        return warnings_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> warnings_;
};

// The two copies of the category, side by side.
struct Presenters {
    const char* name;
    void (*presentOK)(const std::string&, const std::string&);
    void (*present)(const std::shared_ptr<ui::ViewController>&);
};
// A loop over this table covers both copies. The name goes into the failure trace and, with
// _presentAlert added, gives the function name expected in the warning.
const Presenters kPresenters[] = {{"ov", ov_presentOKAlertWithTitle, ov_presentAlert},
                                  {"ovd", ovd_presentOKAlertWithTitle, ovd_presentAlert}};

class PresentAlert : public ::testing::Test {
protected:
    // The members are built before this body runs, so the log, application and clock scopes are in
    // place when the window becomes key. Window, tabs, navigation controller and top form the
    // chain that the search for the visible controller follows.
    PresentAlert() {
        OVLog::setLoggers({logger});
        nav->setTitle("top");
        tabs->setViewControllers({nav}, false);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
    }
    // Drains the main run loop while the members still exist, so a task queued by a test does not
    // run after the window and controllers are gone.
    ~PresentAlert() override { foundation::RunLoop::main().runPendingTasks(); }

    // Null when the controller on top is not an alert.
    std::shared_ptr<ui::AlertController> visibleAlert() const {
        return std::dynamic_pointer_cast<ui::AlertController>(ov_visibleViewController(*window));
    }

    // Declaration order matters: the logger, window and controllers come after the scopes they
    // work in, and so are destroyed before them.
    OVLog::Scope logFacility;
    std::shared_ptr<WarningLogger> logger = std::make_shared<WarningLogger>();
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 375, 667});
    std::shared_ptr<ui::ViewController> top = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::NavigationController> nav = ui::NavigationController::create(top);
    std::shared_ptr<ui::TabBarController> tabs = std::make_shared<ui::TabBarController>();
};

TEST_F(PresentAlert, OKAlertOnTheVisibleController) {
    for (const auto& presenters : kPresenters) {
        SCOPED_TRACE(presenters.name);
        presenters.presentOK("Title", "Message");
        const auto alert = visibleAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->presentingViewController(), tabs) << "presented over the full screen from the top";
        EXPECT_EQ(alert->alertTitle(), "Title");
        EXPECT_EQ(alert->message(), "Message");
        EXPECT_EQ(alert->preferredStyle(), ui::AlertControllerStyle::Alert);
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions()[0]->title(), "OK");
        EXPECT_EQ(alert->actions()[0]->style(), ui::AlertActionStyle::Default);
        EXPECT_FALSE(alert->actions()[0]->handler());

        // Its button dismisses it.
        clock->advance(0.3);
        alert->actionButtons()[0]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        clock->advance(0.3);
        // Top must be visible again, or the next presenter would find an alert in its way.
        EXPECT_EQ(ov_visibleViewController(*window), top);
    }
    EXPECT_TRUE(logger->warnings().empty());
    UIAlertControllerPresentAlertInclude();
}

// An alert asked for while another is on top is not shown, but the drop is
// logged.
TEST_F(PresentAlert, ASecondAlertIsDroppedWithAWarning) {
    for (const auto& presenters : kPresenters) {
        SCOPED_TRACE(presenters.name);
        presenters.presentOK("First", "");
        clock->advance(0.3);
        const auto first = visibleAlert();
        presenters.present(
            ui::AlertController::alertControllerWithTitle("Second", "", ui::AlertControllerStyle::Alert));
        EXPECT_EQ(visibleAlert(), first);
        const auto warnings = logger->warnings();
        // An ASSERT, because the checks below index the first element.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("\"Second\""), std::string::npos) << warnings[0];
        // The full name tells the copies apart: ovd_presentAlert does not contain ov_presentAlert.
        EXPECT_NE(warnings[0].find(std::string(presenters.name) + "_presentAlert"), std::string::npos);
        first->dismissViewControllerAnimated(false, nullptr);
        // A new logger starts the next round with no warnings, so the count of 1 holds there too.
        // The assignment also replaces the fixture's member, which is the one the test reads from.
        OVLog::setLoggers({logger = std::make_shared<WarningLogger>()});
    }
}

TEST_F(PresentAlert, WithoutKeyWindowNothingIsShown) {
    // Stands in for the fixture's application during this test, leaving no key window to present
    // in, while the fixture's window can still be asked directly what it shows.
    ui::Application::Scope noWindows;
    for (const auto& presenters : kPresenters) presenters.presentOK("Title", "Message");
    EXPECT_EQ(ov_visibleViewController(*window), top);
}

TEST_F(PresentAlert, TheHandlerRunsOnceTheAlertIsGone) {
    auto alert =
        ui::AlertController::alertControllerWithTitle("Delete?", std::nullopt, ui::AlertControllerStyle::ActionSheet);
    std::vector<std::string> picked;
    for (const auto& [title, style] :
         {std::pair{"Delete", ui::AlertActionStyle::Destructive}, std::pair{"Cancel", ui::AlertActionStyle::Cancel}})
        alert->addAction(ui::AlertAction::actionWithTitle(title, style, [&](const ui::AlertActionPtr& action) {
            picked.push_back(*action->title());
            // Checked inside the handler, since the order is the point: the alert must already be
            // off the screen when the handler runs.
            EXPECT_EQ(ov_visibleViewController(*window), top);
        }));
    ovd_presentAlert(alert);
    clock->advance(0.3);
    alert->actionButtons()[0]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The dismissal takes 0.3 seconds: after 0.29 the handler has not run, and the last 0.01
    // completes it.
    clock->advance(0.29);
    EXPECT_TRUE(picked.empty());
    clock->advance(0.01);
    EXPECT_EQ(picked, (std::vector<std::string>{"Delete"}));
}

} // namespace
