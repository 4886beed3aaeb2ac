// The log viewer as a host opens it, over the in-memory logger: the listed
// messages, the search, pull to refresh, the log level settings, and
// mailing the listed messages through the platform's mail composer.

#include "Classes/Diagnostics/OVLogViewerTableViewController.h"
#include "Classes/Core/Logging/OVEmailLogFormatter.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Logging/OVLogger.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Classes/Diagnostics/OVLogSettingsSegmentTableViewCell.h"
#include "Classes/Diagnostics/OVLogViewerTableViewCell.h"
#include "Classes/Diagnostics/OVLoggingSettingsTableViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Mail/MailComposeViewController.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/PixelCount.h"
#include "Tests/Support/RecordingMailService.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "controls/Helpers/OVDTheme.h"
#include "controls/Views/OVDNoResultsView.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double kStart = 1800000000; // 2027-01-15 08:00:00 UTC
// Contains the word "error" and is not among the domains passed to the viewer in open(). Its
// message can thus be found through the domain alone, and shows that the list is not limited to
// the domains passed.
const std::string kErrorDomain = "ErrorReporter";

OVLogMessagePtr message(OVLogLevel level, std::string text, std::string domain, double seconds,
                        const foundation::JSON* userInfo = nullptr) {
    return std::make_shared<OVLogMessage>(std::move(text), level, foundation::Date(kStart + seconds), std::move(domain),
                                          userInfo, "OVCampaignManager.cpp", "evaluate",
                                          static_cast<std::int64_t>(100 + seconds));
}

// Every test starts with a bare root controller in a window, no logger added and no mail service
// installed. holdMessages() adds the in-memory logger and has to run before open() for the first
// list to show its messages. After that the tests work through touches, settle() and the viewer's
// own state.
class LogViewer : public uitests::AnimationTestFixture {
protected:
    void SetUp() override {
        AnimationTestFixture::SetUp();
        testsupport::useKitResources();
        // Here and in TearDown the memory warning follows the change of the resource path, so that
        // nothing loaded under the earlier path is carried on.
        OVResources::didReceiveMemoryWarning();
        // The display name written here is what the mail's subject starts with; the file has to
        // exist before the bundle path points to its directory.
        ASSERT_TRUE(
            foundation::PropertyList::writeToFile({{"CFBundleDisplayName", "Orvane Demo"}}, host.file("Info.plist")));
        foundation::Bundle::setMainBundlePath(host.path());
        // Lets every level through, so a test that hides messages does so by lowering the level of
        // one domain.
        OVLog::setLogLevel(OVLogLevelVerbose);
        window->setDeviceSafeAreaInsets({20, 0, 0, 0});
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // Detaches the root controller first, while the resources and the base fixture still stand,
    // and ends with the base class. The scopes among the members go later still, as the fixture is
    // destroyed only after TearDown.
    void TearDown() override {
        window->setRootViewController(nullptr);
        foundation::Bundle::setMainBundlePath("");
        foundation::Bundle::setKitResourcesPath("");
        OVResources::didReceiveMemoryWarning();
        AnimationTestFixture::TearDown();
    }

    // Five messages, one of each level, newest first: ERROR, WARN, INFO, DEBUG, VERBOSE.
    void holdMessages() {
        // The messages below go straight to the in-memory logger, so the log levels do not decide
        // what is held; they come into play when the viewer filters its list.
        OVLog::addLogger(memory.instance());
        const foundation::JSON beacon{{OVCampaignLoggerMajorMinorKey, OVPackMajorMinor(7, 1)}};
        // Handed over from oldest to newest, 10 to 50 seconds after the start, so the list has to
        // turn them round to show the newest first.
        for (const auto& held : {
                 message(OVLogLevelVerbose, "Heading 181.5", OVDefaultLoggerDomain, 10),
                 message(OVLogLevelDebug, "Route recalculated in 12 ms", kErrorDomain, 20),
                 message(OVLogLevelInfo, "Error count reset after sync", OVDefaultLoggerDomain, 30),
                 message(OVLogLevelWarn, "Beacon heard at -91 dBm, below every campaign's level",
                         OVCampaignLoggerDomain, 40, &beacon),
                 message(OVLogLevelError, "Map tiles failed to load: The network connection was lost.",
                         OVDefaultLoggerDomain, 50),
             })
            memory->logMessage(held);
    }
    // Presents the viewer from the root controller and waits until it stands. The two domains are
    // the ones the settings screen offers. A failed assertion here leaves only this helper, not
    // the test that called it.
    void open() {
        viewer = OVLogViewerTableViewController::logViewerPresentedInController(
            *root, {OVDefaultLoggerDomain, OVCampaignLoggerDomain});
        ASSERT_NE(viewer, nullptr);
        settle();
    }
    // The order matters: the clock first passes the length of a transition, then the tasks this
    // has queued run, and last the window lays out what they changed. A tap made before that could
    // meet views that are still moving.
    void settle() {
        advance(ui::ViewController::TransitionDuration);
        foundation::RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
    }
    ui::NavigationBar& bar() const { return *viewer->navigationController()->navigationBar(); }
    // Converts the view's centre to window coordinates and touches there, so the tap reaches
    // whatever lies on top at that point. The view has to be on screen and uncovered.
    void tap(const ui::View& view) { touches.tap(view.convertPointToView(view.bounds().center(), nullptr)); }
    // The share item stands at the bar's trailing edge, the settings item before it.
    void tapShare() { tap(*bar().rightItemViews().at(0)); }
    void tapSettings() { tap(*bar().rightItemViews().at(1)); }
    const std::shared_ptr<ui::SearchBar>& searchBar() const { return viewer->searchController()->searchBar(); }
    // Taps the field as a user would and enters the text one char at a time, so the viewer sees a
    // search update per letter. It takes single-byte characters only: a longer one would be split.
    // The text adds to what the field already holds.
    void search(const std::string& text) {
        tap(*searchBar()->searchTextField());
        for (const auto& letter : text) searchBar()->searchTextField()->insertText(std::string(1, letter));
        settle();
    }
    // Reads the viewer's filtered list, not the table, in the order of the rows.
    std::vector<std::string> listedTexts() const {
        std::vector<std::string> texts;
        for (const auto& listed : viewer->filteredLogs()) texts.push_back(listed->message());
        return texts;
    }
    // Follows the chain of presented controllers to the topmost one, since an alert may stand
    // above the viewer or above something the viewer presents. An alert whose view is not in a
    // window does not count as shown.
    std::shared_ptr<ui::AlertController> shownAlert() const {
        auto top = root->presentedViewController();
        while (top && top->presentedViewController()) top = top->presentedViewController();
        auto alert = std::dynamic_pointer_cast<ui::AlertController>(top);
        return alert && alert->view()->window() ? alert : nullptr;
    }
    // The message the in-memory logger holds with this text, once the
    // records queued so far have arrived.
    OVLogMessagePtr held(const std::string& text) const {
        // Called for its wait alone; the result is dropped. Without it a record logged a moment
        // ago might not have reached the logger yet and the search below would miss it.
        OVLog::loggers();
        for (const auto& kept : memory->logs())
            if (kept->message() == text) return kept;
        return nullptr;
    }
    // Null when nothing is presented or something else is, so a test can use it to check both that
    // the composer came and that it went.
    std::shared_ptr<mail::MailComposeViewController> composer() const {
        return std::dynamic_pointer_cast<mail::MailComposeViewController>(
            viewer->navigationController()->presentedViewController());
    }
    // Send stands on the right of the composer's bar, cancel on the left. The composer has to be
    // on screen, since it is used without a check; the tests assert that before they call this.
    void tapComposerButton(bool send) {
        const auto& composerBar = composer()->navigationBar();
        tap(*(send ? composerBar->rightItemViews() : composerBar->leftItemViews()).at(0));
        settle();
        settle(); // an alert shown once the composer has gone
    }

    // Members are made in this order and destroyed in reverse. The scopes therefore outlive the
    // window and the controllers made under them, and the touches, which need the window, come
    // after it.
    ui::Application::Scope application;
    OVLog::Scope log;
    OVLogger::Scope memory;
    testsupport::TemporaryDirectory host;
    // Made for each test but not installed. A test that mails puts it in the slot itself; without
    // that the viewer finds no mail service.
    std::shared_ptr<testsupport::RecordingMailService> mailService =
        std::make_shared<testsupport::RecordingMailService>();
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 640});
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    ui::TouchSynthesis touches{window};
    std::shared_ptr<OVLogViewerTableViewController> viewer;
};

TEST_F(LogViewer, ListsTheHeldMessagesNewestFirst) {
    holdMessages();
    open();
    EXPECT_EQ(viewer->title(), "Logs");
    EXPECT_EQ(viewer->tableView()->numberOfRowsInSection(0), 5);
    EXPECT_EQ(listedTexts().front(), "Map tiles failed to load: The network connection was lost.");
    // The first item of the array stands at the trailing edge, so sharing comes before the
    // settings here and to the right of them on the bar.
    EXPECT_EQ(
        viewer->navigationItem()->rightBarButtonItems(),
        (std::vector<ui::BarButtonItemPtr>{viewer->shareLogsBarButtonItem(), viewer->logSettingsBarButtonItem()}));
    ASSERT_NE(viewer->logSettingsBarButtonItem()->image(), nullptr) << "IconSettings";
    const ui::Renderer renderer(2);
    EXPECT_SNAPSHOT(*renderer.renderView(*window), "log-viewer", 8);
    // The bar's items in the theme's blue, the one the screens it opens use.
    const auto drawnBar = renderer.renderView(bar());
    // The check for no system blue would also pass on a bar that drew nothing, so the next one
    // asks for more than 40 pixels of the theme's colour.
    EXPECT_EQ(testsupport::countPixelsNear(*drawnBar, testsupport::kSystemBlue), 0);
    EXPECT_GT(testsupport::countPixelsNear(*drawnBar, OVDTheme::sharedTheme()->primaryColor().value()), 40);

    tap(*bar().leftItemViews().at(0));
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr) << "Done";
}

TEST_F(LogViewer, WithoutTheLoggerInstalledTheListIsEmptyAndCannotBeSearched) {
    // No logger has been added, so this record is kept nowhere and the list stays empty.
    OVLogError("Map tiles failed to load");
    open();
    EXPECT_EQ(viewer->tableView()->numberOfRowsInSection(0), 0);
    tap(*searchBar()->searchTextField());
    settle();
    // The tap must neither give the field the keyboard nor start a search. As editing never
    // begins, the two buttons on the right stay in the bar.
    EXPECT_FALSE(searchBar()->searchTextField()->isFirstResponder());
    EXPECT_FALSE(viewer->searchController()->isActive());
    EXPECT_EQ(viewer->navigationItem()->rightBarButtonItems().size(), 2u);
}

// The word "error" in any case finds the ERROR message, and the messages
// whose text or domain hold the word; while editing the bar has no buttons.
TEST_F(LogViewer, ASearchForErrorInAnyCase) {
    holdMessages();
    open();
    // Each of the three is found by another route: the first by its level, as neither its text nor
    // its domain holds the word, the second by its text and the third by its domain,
    // ErrorReporter.
    const std::vector<std::string> found{"Map tiles failed to load: The network connection was lost.",
                                         "Error count reset after sync", "Route recalculated in 12 ms"};
    for (const char* word : {"ERROR", "Error", "eRRoR"}) {
        SCOPED_TRACE(word);
        search(word);
        EXPECT_EQ(listedTexts(), found);
        // Cancelling between the words also empties the field; otherwise the next word would be
        // added to the last and find nothing.
        searchBar()->cancelButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        settle();
        EXPECT_EQ(listedTexts().size(), 5u) << "cancelled";
    }

    search("error");
    // The matches appear in a table of their own, that of the search results controller, which has
    // to show as many rows as the filtered list holds.
    const auto results =
        std::dynamic_pointer_cast<ui::TableViewController>(viewer->searchController()->searchResultsController());
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->tableView()->numberOfRowsInSection(0), 3);
    EXPECT_TRUE(viewer->navigationItem()->leftBarButtonItems().empty());
    EXPECT_TRUE(viewer->navigationItem()->rightBarButtonItems().empty());
    EXPECT_TRUE(searchBar()->showsCancelButton());
    const ui::Renderer renderer(2);
    EXPECT_SNAPSHOT(*renderer.renderView(*window), "log-viewer-search", 8);

    // Ends the editing without cancelling: the typed text and its matches stay, and the buttons
    // return so that the matches can be mailed.
    searchBar()->resignFirstResponder();
    EXPECT_FALSE(searchBar()->showsCancelButton());
    EXPECT_EQ(viewer->navigationItem()->rightBarButtonItems().size(), 2u) << "the buttons come back";
    EXPECT_EQ(viewer->navigationItem()->leftBarButtonItems().size(), 1u);
}

// With a search the mail holds the matching messages, without one every
// listed message, newest first: one line each, with the beacon when the
// message names one.
TEST_F(LogViewer, MailsTheListedMessages) {
    // Installed until the test ends. It records the mails instead of sending them, so subject and
    // body can be read back.
    mail::MailService::Slot::Scope installed(mailService);
    holdMessages();
    open();
    // Only the warning about the beacon holds this word, so the first mail is a single line.
    search("beacon");
    // While the field is being edited the bar has no share button to tap, so the editing ends
    // first.
    searchBar()->resignFirstResponder();
    settle();
    tapShare();
    settle();
    ASSERT_NE(composer(), nullptr);
    tapComposerButton(true);
    ASSERT_EQ(mailService->sent.size(), 1u);
    EXPECT_EQ(mailService->sent[0].subject, "Orvane Demo Debug Logs");
    EXPECT_FALSE(mailService->sent[0].isHTML);
    EXPECT_TRUE(mailService->sent[0].toRecipients.empty());
    // A line holds the time in UTC, the domain, the text and last the beacon. The message lies 40
    // seconds after kStart, hence 08:00:40, and its packed beacon is written as 7/1.
    EXPECT_EQ(mailService->sent[0].body, "2027-01-15 08:00:40 +0000 OVCampaignLoggerDomain Beacon heard at -91 dBm, "
                                         "below every campaign's level 7/1\n");
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->alertTitle(), "Message Sent");
    // The confirmation lies over the viewer and has to go before the search field can be tapped
    // again.
    shownAlert()->actionButtons().at(0)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    settle();

    // The cancel button shows only during editing, so the field is tapped once more before the
    // search is cancelled. With the search gone the second mail holds all five messages.
    tap(*searchBar()->searchTextField());
    settle();
    searchBar()->cancelButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    settle();
    tapShare();
    settle();
    tapComposerButton(true);
    ASSERT_EQ(mailService->sent.size(), 2u);
    EXPECT_EQ(mailService->sent[1].body,
              "2027-01-15 08:00:50 +0000 OVDefaultLoggerDomain Map tiles failed to load: The network connection "
              "was lost.\n"
              "2027-01-15 08:00:40 +0000 OVCampaignLoggerDomain Beacon heard at -91 dBm, below every campaign's "
              "level 7/1\n"
              "2027-01-15 08:00:30 +0000 OVDefaultLoggerDomain Error count reset after sync\n"
              "2027-01-15 08:00:20 +0000 ErrorReporter Route recalculated in 12 ms\n"
              "2027-01-15 08:00:10 +0000 OVDefaultLoggerDomain Heading 181.5\n");
}

// The subject names the host by its display name, else its bundle name; a
// host with neither gets no "(null)" in it.
TEST_F(LogViewer, TheSubjectNamesTheHost) {
    // The viewer is already open when the host's bundle changes in the loop, so the name has to be
    // read when the mail is made and not when the viewer opens.
    mail::MailService::Slot::Scope installed(mailService);
    holdMessages();
    open();
    struct Case {
        foundation::JSON info;
        std::string subject;
    };
    int index = 0;
    // The first host has both names and the display name wins; the second has only the bundle
    // name; the third has neither, and the subject starts with "Debug" without a leading space.
    for (const auto& c :
         {Case{{{"CFBundleDisplayName", "Orvane Demo"}, {"CFBundleName", "Orvane"}}, "Orvane Demo Debug Logs"},
          Case{{{"CFBundleName", "Orvane"}}, "Orvane Debug Logs"}, Case{foundation::JSON::object(), "Debug Logs"}}) {
        SCOPED_TRACE(c.subject);
        // A directory of its own for each host, so no case reads the property list of the one
        // before.
        const std::string directory = host.file("host-" + std::to_string(index++));
        std::filesystem::create_directories(directory);
        ASSERT_TRUE(foundation::PropertyList::writeToFile(c.info, directory + "/Info.plist"));
        foundation::Bundle::setMainBundlePath(directory);
        // Calls the button's action directly, as the subject is what counts here and not the tap.
        viewer->shareLogsBarButtonItemPressed();
        settle();
        ASSERT_NE(composer(), nullptr);
        EXPECT_EQ(composer()->message().subject, c.subject);
        // Cancelled, so no mail is sent and no alert follows that would stand in the way of the
        // next composer.
        tapComposerButton(false);
    }
}

// The recording service is left uninstalled, which is how the viewer comes to find mail
// unavailable.
TEST_F(LogViewer, WithoutMailAnErrorIsLoggedAndTheUserTold) {
    holdMessages();
    open();
    tapShare();
    settle();
    EXPECT_EQ(composer(), nullptr);
    const auto alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "Unable to send mail");
    EXPECT_EQ(alert->message(), "Mail services are not available.");
    EXPECT_EQ(alert->preferredStyle(), ui::AlertControllerStyle::Alert);
    // Asserted, not merely expected, because the lines below index the first action.
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    EXPECT_EQ(alert->actions()[0]->style(), ui::AlertActionStyle::Default);
    // The error goes through the log and not straight to the logger, so it can only be found
    // because holdMessages() has added the in-memory logger, and only after the wait in held().
    const auto logged = held("Unable to send email");
    ASSERT_NE(logged, nullptr);
    EXPECT_EQ(logged->level(), OVLogLevelError);
    EXPECT_EQ(logged->domain(), OVDefaultLoggerDomain);
}

// How the composer ended decides what the viewer says once it has gone: a
// failure is logged and shown with its description, a sent message
// confirmed, a cancellation passes in silence.
TEST_F(LogViewer, WhatTheComposerReports) {
    mail::MailService::Slot::Scope installed(mailService);
    holdMessages();
    open();
    // `failure` is what the service answers, `send` the button pressed. A case without a title
    // expects no alert at all, whereas an empty text expects an alert with an empty message.
    struct Case {
        foundation::ErrorPtr failure;
        bool send;
        std::optional<std::string> title;
        std::optional<std::string> text;
    };
    const auto refused = foundation::Error::withDescription("SMTP", 550, "Mailbox unavailable");
    for (const auto& c : {Case{refused, true, "Failed to send message", "Mailbox unavailable"},
                          Case{nullptr, true, "Message Sent", ""}, Case{nullptr, false, std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.title.value_or("cancelled"));
        // Set before the composer opens. A null failure clears the one left by the round before,
        // so the second mail goes through.
        mailService->failure = c.failure;
        tapShare();
        settle();
        ASSERT_NE(composer(), nullptr);
        tapComposerButton(c.send);
        EXPECT_EQ(composer(), nullptr) << "dismissed";
        const auto alert = shownAlert();
        // Without an alert both sides are empty optionals, so the cancelled case also proves that
        // nothing was shown.
        EXPECT_EQ(alert ? alert->alertTitle() : std::nullopt, c.title);
        EXPECT_EQ(alert ? alert->message() : std::nullopt, c.text);
        // An alert left standing would cover the share button that the next round taps.
        if (alert) {
            alert->actionButtons().at(0)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
            settle();
        }
    }
    // The log holds the error's full description, looked up once after the loop, as only the first
    // case fails.
    const auto logged = held(refused->description());
    ASSERT_NE(logged, nullptr) << "the failure is logged";
    EXPECT_EQ(logged->level(), OVLogLevelError);
    EXPECT_EQ(logged->domain(), OVDefaultLoggerDomain);
}

// A pull reloads the list (new messages appear) and the spinner stops two
// seconds later on the clock.
TEST_F(LogViewer, PullToRefreshStopsTheSpinnerTwoSecondsLater) {
    holdMessages();
    open();
    // Put into the logger behind the viewer's back; the table keeps its five rows because nothing
    // has told it to reload.
    memory->logMessage(message(OVLogLevelInfo, "Arrived at Reception", OVDefaultLoggerDomain, 60));
    EXPECT_EQ(viewer->tableView()->numberOfRowsInSection(0), 5) << "until the next reload";
    const auto table = viewer->tableView();
    std::optional<double> began;
    // Notes the moment the refresh begins, which falls somewhere within the drag. The spinner's
    // time counts from there and not from the end of the drag.
    viewer->refreshControl()->addTarget(nullptr,
                                        ui::Selector::block([&](const auto&, const auto&) { began = elapsed(); }),
                                        ui::ControlEventValueChanged);
    // A point in the middle of the 390-point width, converted to window coordinates; pulling down
    // 300 points from there is enough to start the refresh.
    const graphics::Point top = table->convertPointToView({195, 150}, nullptr);
    touches.drag(top, {top.x, top.y + 300}, 600);
    ASSERT_TRUE(began);
    ASSERT_TRUE(viewer->refreshControl()->isRefreshing());
    EXPECT_EQ(table->numberOfRowsInSection(0), 6);
    // Stops 0.05 seconds before the spinner is due. If the refresh began at 0.4 and the drag ended
    // at 0.7, a duration of 2 leaves 0.4 + 2 - 0.05 - 0.7 = 1.65 seconds to advance.
    advance(*began + OVLogViewerTableViewController::RefreshSpinnerDuration - 0.05 - elapsed());
    EXPECT_TRUE(viewer->refreshControl()->isRefreshing());
    // Covers the remaining 0.05 seconds; the run loop then carries out what has fallen due.
    advance(0.05);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_FALSE(viewer->refreshControl()->isRefreshing());
}

// Off for the campaign domain in the settings hides its held message when
// the viewer shows again; Verbose brings it back.
TEST_F(LogViewer, ADomainTurnedOffInTheSettingsIsHidden) {
    holdMessages();
    open();
    // Goes the user's way: open the settings, tap the level, come back. A failed assertion inside
    // leaves only the lambda, so the checks after each call still run.
    const auto setCampaignLevel = [&](OVLogLevel level) {
        tapSettings();
        settle();
        const auto settings = std::dynamic_pointer_cast<OVLoggingSettingsTableViewController>(
            viewer->navigationController()->topViewController());
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->logDomains(), viewer->logDomains());
        // Row 1 is the campaign domain, the second of the two passed in open(); another order
        // there would make this tap the wrong control.
        const auto row = std::dynamic_pointer_cast<OVLogSettingsSegmentTableViewCell>(
            settings->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0)));
        ASSERT_NE(row, nullptr);
        const auto& control = row->segmentControl();
        // Off is the first segment and Verbose the last, so a tap 4 points inside either end hits
        // it whatever the segments' widths. The lambda can set these two levels only.
        const double x = level == OVLogLevelOff ? 4 : control->bounds().width() - 4;
        touches.tap(control->convertPointToView({x, control->bounds().midY()}, nullptr));
        settle();
        ASSERT_EQ(OVLog::logLevelForDomain(std::string(OVCampaignLoggerDomain)), level);
        // One blue on the screen: the back button's is the level controls'.
        const auto drawn = ui::Renderer(2).renderView(*window);
        EXPECT_EQ(testsupport::countPixelsNear(*drawn, testsupport::kSystemBlue), 0);
        // Going back makes the viewer appear again, and that is when it takes its list anew with
        // the changed level.
        tap(*bar().backButton());
        settle();
        EXPECT_EQ(viewer->navigationController()->topViewController(), viewer);
    };
    setCampaignLevel(OVLogLevelOff);
    EXPECT_EQ(viewer->tableView()->numberOfRowsInSection(0), 4);
    for (const auto& listed : viewer->filteredLogs()) EXPECT_NE(listed->domain(), OVCampaignLoggerDomain);
    // The message was hidden and not thrown away, so raising the level is enough to list it again.
    setCampaignLevel(OVLogLevelVerbose);
    EXPECT_EQ(viewer->tableView()->numberOfRowsInSection(0), 5);
}

// With nothing held at the chosen levels the list says so, in the plain
// line the kit's lists put behind an empty list; once messages show again
// (a pull after the levels changed) the line goes.
TEST_F(LogViewer, NothingAtTheChosenLevelsIsSaid) {
    holdMessages();
    // These three domains cover all five held messages. They are silenced before the viewer opens,
    // so its very first list is already empty.
    for (const std::string& domain :
         {std::string(OVDefaultLoggerDomain), kErrorDomain, std::string(OVCampaignLoggerDomain)})
        OVLog::setLogLevel(OVLogLevelOff, domain);
    open();
    EXPECT_EQ(viewer->tableView()->numberOfRowsInSection(0), 0);
    const auto empty = std::dynamic_pointer_cast<OVDNoResultsView>(viewer->tableView()->backgroundView());
    ASSERT_NE(empty, nullptr) << "the empty list says nothing";
    EXPECT_EQ(empty->messageLabel()->text(), "No messages at the chosen log levels");
    const ui::Renderer renderer(2);
    EXPECT_SNAPSHOT(*renderer.renderView(*window), "log-viewer-empty", 8);

    // Of the three messages in this domain only the error passes; the INFO and VERBOSE ones stay
    // hidden, which leaves one row.
    OVLog::setLogLevel(OVLogLevelError, OVDefaultLoggerDomain);
    viewer->refresh();
    EXPECT_EQ(viewer->tableView()->numberOfRowsInSection(0), 1);
    // The line is the table's background view, so it has to be taken away once there are rows, or
    // it would show behind them.
    EXPECT_EQ(viewer->tableView()->backgroundView(), nullptr);
}

// An empty list says why it is empty, and the line follows the reason at
// the next reload: the host never added the in-memory logger, so nothing
// is kept (a message logged meanwhile included); the logger is added but
// holds nothing yet; what it holds is hidden by the levels, also after it
// is taken out again (what it held stays).
TEST_F(LogViewer, AnEmptyListSaysWhy) {
    // Looks the background view up afresh at each call, since a reload may change or remove it.
    // The placeholder tells a missing line from one with empty text.
    const auto said = [&] {
        const auto empty = std::dynamic_pointer_cast<OVDNoResultsView>(viewer->tableView()->backgroundView());
        return empty ? empty->messageLabel()->text().value_or("") : std::string("<no line>");
    };
    OVLogError("Map tiles failed to load");
    open();
    EXPECT_EQ(said(), "No messages are kept: the app has not installed the in-memory logger");
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*window), "log-viewer-not-kept", 8);

    // The error logged before the logger was added was not kept, so the list is still empty, but
    // now for another reason.
    OVLog::addLogger(memory.instance());
    viewer->refresh();
    EXPECT_EQ(said(), "No messages yet");

    OVLog::setLogLevel(OVLogLevelOff, OVDefaultLoggerDomain);
    // Handed directly to the logger, so it is held although its domain is off; only the viewer's
    // filter hides it.
    memory->logMessage(message(OVLogLevelError, "Map tiles failed to load", OVDefaultLoggerDomain, 60));
    viewer->refresh();
    EXPECT_EQ(said(), "No messages at the chosen log levels");
    // Being installed is not the only question: with messages still held, the levels remain the
    // reason and the line must not go back to "not installed".
    OVLog::removeLogger(memory.instance());
    viewer->refresh();
    EXPECT_EQ(said(), "No messages at the chosen log levels");

    // The held error passes its level again and is listed even though its logger is no longer
    // installed, so the line goes.
    OVLog::setLogLevel(OVLogLevelError, OVDefaultLoggerDomain);
    viewer->refresh();
    EXPECT_EQ(said(), "<no line>");
}

// The list is taken and filtered once per change (the viewer appearing, a
// pull, a search update), not for every row: rows made later show that
// list, even when newer messages have come or a level has changed since.
TEST_F(LogViewer, RowsShowTheListOfTheLastReload) {
    holdMessages();
    open();
    // Two changes that a reload would show, a newer message and a silenced domain; neither may
    // reach the rows before refresh().
    memory->logMessage(message(OVLogLevelError, "Arrived after the list was taken", OVDefaultLoggerDomain, 60));
    OVLog::setLogLevel(OVLogLevelOff, kErrorDomain);
    const auto table = viewer->tableView();
    // Asks the viewer for a cell per row instead of reading the table's visible ones, so rows
    // below the edge of the screen are covered too and are made after the changes.
    const auto shownTexts = [&] {
        std::vector<std::string> texts;
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            const auto cell = std::dynamic_pointer_cast<OVLogViewerTableViewCell>(
                viewer->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(row, 0)));
            texts.push_back(cell ? cell->messageLabel()->text().value_or("") : "<no cell>");
        }
        return texts;
    };
    const std::vector<std::string> listed{"Map tiles failed to load: The network connection was lost.",
                                          "Beacon heard at -91 dBm, below every campaign's level",
                                          "Error count reset after sync", "Route recalculated in 12 ms",
                                          "Heading 181.5"};
    EXPECT_EQ(shownTexts(), listed);
    EXPECT_EQ(listedTexts(), listed);

    // The new message comes in at the top and the ErrorReporter one drops out. The count is five
    // both times, so only the texts can show that the list was taken again.
    viewer->refresh();
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Arrived after the list was taken",
                                                      "Map tiles failed to load: The network connection was lost.",
                                                      "Beacon heard at -91 dBm, below every campaign's level",
                                                      "Error count reset after sync", "Heading 181.5"}));
}

// The composer lays its body out at once: however much the logger holds,
// the mail lists the newest messages, whole lines while they fit in
// MaximumMailBodyLength, then a line with an ellipsis for the older ones.
TEST_F(LogViewer, TheMailBodyIsBounded) {
    mail::MailService::Slot::Scope installed(mailService);
    OVLog::addLogger(memory.instance());
    // Fills the logger up to kMaxLogNumber with texts of 4000 letters, more than the mail may
    // hold. The letter changes from one message to the next, so lines in the wrong order would not
    // match the full text below.
    for (int i = 0; i < static_cast<int>(kMaxLogNumber); ++i)
        memory->logMessage(
            message(OVLogLevelInfo, std::string(4000, static_cast<char>('a' + i % 26)), OVDefaultLoggerDomain, i));
    open();
    tapShare();
    settle();
    ASSERT_NE(composer(), nullptr);
    const std::string body = composer()->message().body;
    EXPECT_LE(body.size(), OVLogViewerTableViewController::MaximumMailBodyLength);
    // The closing line that stands for the older messages. The line break asked for before it
    // shows that the message above was not broken off in the middle.
    const std::string leftOut = "\u2026\n";
    ASSERT_TRUE(body.ends_with("\n" + leftOut));
    const std::string lines = body.substr(0, body.size() - leftOut.size());
    // The same list formatted without a limit. The mail's lines have to be its beginning, which
    // shows that the newest messages were kept and nothing was left out between them.
    const std::string all = OVEmailLogFormatter().formatLogMessages(viewer->filteredLogs());
    EXPECT_TRUE(all.starts_with(lines)) << "whole lines, newest first";
    // A line here takes 25 bytes for the time, 21 for the domain, 4000 for the text and 3 for the
    // spaces and the line break: 4049, or 4053 with the closing line. If another 4100 bytes still
    // fitted, a message would have been left out needlessly.
    EXPECT_GT(lines.size() + 4100, OVLogViewerTableViewController::MaximumMailBodyLength) << "every line that fits";
    tapComposerButton(true);
    ASSERT_EQ(mailService->sent.size(), 1u);
    // The body is shortened before the composer gets it and goes out unchanged.
    EXPECT_EQ(mailService->sent[0].body, body);
}

} // namespace
