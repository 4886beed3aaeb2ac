// The log settings screen in a navigation controller: each domain's row
// shows its level, a tap on a level segment gives the domain that level in
// the log facility, for good, and tells the delegate.

#include "Classes/Diagnostics/OVLoggingSettingsTableViewController.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Drives the log settings screen by synthesized taps and checks the outcome in three places: the
// selected segment, the log facility and the recorded delegate calls. The fixture puts the screen
// in a window, and its helpers look up rows and tap until the facility reports the wanted level.
// The listener keeps the delegate's updates in order of arrival. Rows are read only after
// settling, once pending tasks have run and the window is laid out.
struct LevelListener : OVLoggingSettingsTableViewControllerDelegate {
    void logLevelUpdate(const std::string& domain, OVLogLevel level) override { updates.emplace_back(domain, level); }
    std::vector<std::pair<std::string, OVLogLevel>> updates;
};

class LogSettingsScreen : public uitests::AnimationTestFixture {
protected:
    void show(std::vector<std::string> domains) {
        screen = OVLoggingSettingsTableViewController::controllerWith(std::move(domains));
        screen->setDelegate(listener);
        window->setRootViewController(ui::NavigationController::create(screen));
        window->makeKeyAndVisible();
        settle();
    }
    void settle() {
        foundation::RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
    }
    // Gives null when the table returns no cell at that index or one of another type, so the test
    // asserts both rows before using them.
    std::shared_ptr<OVLogSettingsSegmentTableViewCell> row(int index) const {
        return std::dynamic_pointer_cast<OVLogSettingsSegmentTableViewCell>(
            screen->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(index, 0)));
    }
    // Taps along the row's control from its leading edge until the domain
    // has `level`: the segments stand in the order of the levels.
    void tapLevel(int index, OVLogLevel level) {
        const auto& domain = screen->logDomains().at(static_cast<std::size_t>(index));
        // The facility's level ends the loop, not the control's, so a domain already at the level
        // gets no tap. From Warn to Info, the taps start at the leading segment and set the lower
        // levels on their way.
        for (double x = 2; OVLog::logLevelForDomain(domain) != level; x += 4) {
            // The row is looked up anew for each tap, so a cell replaced while settling is not
            // tapped by mistake.
            const auto& control = row(index)->segmentControl();
            ASSERT_LT(x, control->bounds().width()) << "no segment of level " << level;
            touches.tap(control->convertPointToView({x, control->bounds().midY()}, nullptr));
            settle();
        }
    }

    OVLog::Scope log;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 400});
    // Built from the window, so it must stay declared after it: members are initialized in
    // declaration order.
    ui::TouchSynthesis touches{window};
    std::shared_ptr<LevelListener> listener = std::make_shared<LevelListener>();
    std::shared_ptr<OVLoggingSettingsTableViewController> screen;
};

TEST_F(LogSettingsScreen, ALevelTappedForADomainStaysItsOwn) {
    OVLog::setLogLevel(OVLogLevelWarn);
    show({OVDefaultLoggerDomain, OVCampaignLoggerDomain});
    EXPECT_EQ(screen->title(), "Log Settings");
    ASSERT_TRUE(row(0) && row(1));
    EXPECT_EQ(row(0)->title(), OVDefaultLoggerDomain);
    EXPECT_EQ(row(1)->segmentControl()->selectedSegmentIndex(), 2) << "the global level";
    EXPECT_EQ(row(0)->segmentControl()->titleForSegmentAtIndex(5), "Verbose");

    tapLevel(0, OVLogLevelInfo);
    EXPECT_EQ(row(0)->segmentControl()->selectedSegmentIndex(), 3);
    ASSERT_FALSE(listener->updates.empty());
    // Only the last update is compared, because the sweep across the segments may report other
    // levels before Info.
    EXPECT_EQ(listener->updates.back(), std::make_pair(std::string(OVDefaultLoggerDomain), OVLogLevel{3}));
    EXPECT_TRUE(OVLog::isKept(OVLogLevelInfo, std::string(OVDefaultLoggerDomain)));
    EXPECT_FALSE(OVLog::isKept(OVLogLevelDebug, std::string(OVDefaultLoggerDomain)));
    const ui::Renderer renderer(2);
    EXPECT_SNAPSHOT(*renderer.renderView(*window), "log-settings", 8);

    OVLog::setLogLevel(OVLogLevelVerbose);
    screen->tableView()->reloadData();
    settle();
    EXPECT_EQ(row(0)->segmentControl()->selectedSegmentIndex(), 3) << "its own level stays";
    EXPECT_EQ(row(1)->segmentControl()->selectedSegmentIndex(), 5) << "the other follows the global level";

    // With the delegate gone, the next sweep can end only through the facility itself; otherwise
    // it runs off the control and fails.
    screen->setDelegate({});
    tapLevel(1, OVLogLevelError);
    EXPECT_EQ(OVLog::logLevelForDomain(std::string(OVCampaignLoggerDomain)), OVLogLevelError)
        << "without a delegate the facility still changes";
}

TEST_F(LogSettingsScreen, NoDomainsNoRows) {
    show({});
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
}

} // namespace
