// The page of one campaign: what it shows from the campaign and without a
// manager, its log rows, its fetch (failing, and cancelled by leaving the
// page), its live rebuilds and its reset button, against a loopback editor
// service.
#include "Classes/Diagnostics/OVCampaignPage.h"
#include "Classes/Core/Logging/OVCampaignLogger.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Diagnostics/OVListSection.h"
#include "Classes/Diagnostics/OVLogItem.h"
#include "Classes/Diagnostics/OVMapSection.h"
#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Tests/Classes/Diagnostics/PageRows.h"
#include "Tests/EmbeddedLibs/LYPageLayout/PageScene.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using diagnosticstests::rowTexts;
using diagnosticstests::rowTitled;
using foundation::JSON;
using foundation::RunLoop;
using testsupport::Reply;

namespace {

const auto kApp = OVEditorKey::keyWithIdentifier("venue-1");

OVBeaconPtr beacon(const char* mac, std::uint16_t major, std::uint16_t minor) {
    auto made = std::make_shared<OVBeacon>();
    made->setKey(OVEditorKey::keyWithIdentifier(mac, kApp));
    made->setMajor(major);
    made->setMajorMinorNumber(OVPackMajorMinor(major, minor));
    return made;
}

OVCampaignPtr campaign(const char* identifier, const char* title) {
    auto made = std::make_shared<OVCampaign>();
    made->setKey(OVEditorKey::keyWithIdentifier(identifier, kApp));
    made->setTitle(title);
    made->setType("active");
    return made;
}

std::size_t mapBands(LYPage& page) {
    std::size_t count = 0;
    for (const auto& section : page.sections()) count += std::dynamic_pointer_cast<OVMapSection>(section) != nullptr;
    return count;
}

class CampaignPage : public lypagetests::PageScene, protected testsupport::EditorServiceFixture {
protected:
    CampaignPage() {
        configureKit();
        OVLog::addLogger(campaignLog);
    }

    // The page at the root of the scene's navigation controller.
    std::shared_ptr<OVCampaignPage> open(const OVCampaignPtr& shown, const OVCampaignManagerPtr& manager = nullptr) {
        auto page = OVCampaignPage::create(shown, manager);
        controller = LYPageViewController::create(page);
        show(controller);
        return page;
    }
    // The service answers the campaign's fetch only when the test ends, so
    // the page shows the campaign as the test made it.
    void holdFetch(const char* identifier) { answerCampaign(identifier, {.holdUntil = held}); }
    void finishFetch(const OVCampaignPage& page) {
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return !page.campaignOperation(); }));
        settle();
    }
    std::string alertTitle() const { return diagnosticstests::presentedAlertTitle(*window); }
    void answerCampaign(const char* identifier, Reply reply) {
        server.reply("GET", std::string("/api/locations/venue-1/campaigns/") + identifier, std::move(reply));
    }

    std::shared_ptr<testsupport::Gate> held = std::make_shared<testsupport::Gate>();
    testsupport::LogCapture log;
    std::shared_ptr<OVCampaignLogger> campaignLog = OVCampaignLogger::create();
    std::shared_ptr<LYPageViewController> controller;
};

// Everything the page reads from the campaign, for a link campaign whose
// one beacon serves entry and exit and a second beacon with no level of
// its own, and one without a key; without a manager nothing of the
// device's state is known.
TEST_F(CampaignPage, ShowsTheCampaignItsBeaconsAndTheirGroups) {
    const auto both = beacon("C0:FF:EE:00:00:01", 7, 1);
    const auto entry = beacon("C0:FF:EE:00:00:02", 7, 2);
    const auto shown = campaign("c-1", "Welcome");
    shown->setTargetUrl("https://example.com/welcome");
    shown->setActive(true);
    shown->setStartDate(foundation::Date(1'765'800'000));
    shown->setEndDate(foundation::Date(1'765'886'400));
    const auto keyless = beacon("", 7, 5);
    keyless->setKey(nullptr);
    shown->setEnterBeacons(std::vector{both, entry, keyless});
    shown->setExitBeacons(std::vector{both});
    const JSON thresholds = {{"C0:FF:EE:00:00:01", -72.5}, {"C0:FF:EE:00:00:02", "loud"}};
    shown->setBeaconThresholds(&thresholds);
    holdFetch("c-1");

    const auto page = open(shown);
    EXPECT_EQ(page->title(), "Welcome");
    EXPECT_EQ(rowTexts(*page), (std::vector<std::string>{
                                   "Reset Campaign | ",
                                   "# Info",
                                   "Title | Welcome",
                                   "ID | c-1",
                                   "Type | active",
                                   "Action | Link",
                                   "Target | https://example.com/welcome",
                                   "# Broadcast",
                                   "Status | Enabled",
                                   "Schedule | start:2025-12-15T12:00:00Z\nend:2025-12-16T12:00:00Z",
                                   "Last Triggered | \u2013",
                                   "# Beacons",
                                   "C0:FF:EE:00:00:01 | 7/1",
                                   "C0:FF:EE:00:00:02 | 7/2",
                                   " | 7/5",
                                   "C0:FF:EE:00:00:01 | 7/1",
                                   "# 7/1 on Enter/Exit",
                                   "State | Unknown",
                                   "RSSI | 0",
                                   "Threshold | -72.5",
                                   "# 7/2 on Enter",
                                   "State | Unknown",
                                   "RSSI | 0",
                                   "Threshold | -60",
                                   "# 7/5 on Enter",
                                   "State | Unknown",
                                   "RSSI | 0",
                               }))
        << "a beacon without a key has no level";
    EXPECT_EQ(mapBands(*page), 3u) << "one map under each mapped beacon";
    EXPECT_FALSE(rowTitled(*page, "Status")->showWarningView());
    EXPECT_TRUE(rowTitled(*page, "Reset Campaign")->showActionIndicator());
    EXPECT_EQ(rowTitled(*page, "Reset Campaign")->style(), OVListSectionStyleButton);
    EXPECT_EQ(rowTitled(*page, "Title")->style(), OVListSectionStyleSettings);
    EXPECT_EQ(rowTitled(*page, "State")->style(), OVListSectionStyleSettings);
}

// The variants: a message campaign, inactive, with one date, exit beacons
// (one without numbers, which no one can hear), or always broadcasting; and a mapless one, which without a
// manager hears no beacon and so forms no group.
TEST_F(CampaignPage, ShowsEachKindOfCampaign) {
    const auto message = campaign("c-2", "Goodbye");
    message->setMessage("Thanks for visiting");
    message->setStartDate(foundation::Date(1'765'800'000));
    const auto unnumbered = beacon("C0:FF:EE:00:00:06", 7, 6);
    unnumbered->setMajorMinorNumber(std::nullopt);
    message->setExitBeacons(std::vector{beacon("C0:FF:EE:00:00:03", 7, 3), unnumbered});
    holdFetch("c-2");
    auto page = open(message);
    EXPECT_EQ(rowTexts(*page), (std::vector<std::string>{
                                   "Reset Campaign | ",
                                   "# Info",
                                   "Title | Goodbye",
                                   "ID | c-2",
                                   "Type | active",
                                   "Action | Message",
                                   "Message | Thanks for visiting",
                                   "# Broadcast",
                                   "Status | Disabled",
                                   "Schedule | Unable to parse start/end dates",
                                   "Last Triggered | \u2013",
                                   "# Beacons",
                                   "C0:FF:EE:00:00:03 | 7/3",
                                   "C0:FF:EE:00:00:06 | 0/0",
                                   "# 7/3 on Exit",
                                   "State | Unknown",
                                   "RSSI | 0",
                               }))
        << "an inactive campaign has no levels; a beacon without numbers no group";
    EXPECT_TRUE(rowTitled(*page, "Status")->showWarningView());

    message->setAlwaysBroadcast(true);
    page->reloadSections();
    EXPECT_EQ(rowTitled(*page, "Schedule")->detailTitle(), "Always");

    const auto mapless = campaign("c-3", "Anywhere");
    mapless->setMapless(true);
    mapless->setEnterBeacons(std::vector{beacon("", 9, 0)});
    holdFetch("c-3");
    page = open(mapless);
    auto texts = rowTexts(*page);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 2, texts.end()),
              (std::vector<std::string>{"# Beacons", " | 9/*"}));
    EXPECT_EQ(mapBands(*page), 0u);

    const auto bare = campaign("c-4", "No beacons");
    holdFetch("c-4");
    OVLOG_WITH(OVLogLevelInfo, OVCampaignLoggerDomain, nullptr, "Campaigns loaded");
    page = open(bare);
    texts = rowTexts(*page);
    EXPECT_EQ(texts.back(), "# Logs") << "no beacon header without beacons, and the lines of no beacon";
    EXPECT_EQ(texts[texts.size() - 2], "Last Triggered | \u2013");
    ASSERT_TRUE(std::dynamic_pointer_cast<OVLogItem>(page->sections().back()));
    EXPECT_EQ(std::dynamic_pointer_cast<OVLogItem>(page->sections().back())->message(), "Campaigns loaded");
}

// The campaign log lines of the campaign's beacons and those of no beacon,
// newest first; each new line rebuilds the page.
TEST_F(CampaignPage, ListsTheLogLinesOfItsBeaconsNewestFirst) {
    const auto shown = campaign("c-1", "Welcome");
    shown->setEnterBeacons(std::vector{beacon("C0:FF:EE:00:00:01", 7, 1)});
    holdFetch("c-1");
    const auto page = open(shown);
    EXPECT_EQ(rowTexts(*page).back(), "RSSI | 0") << "no log rows without lines";

    const auto line = [&](const char* text, std::optional<std::uint32_t> beacon) {
        JSON userInfo = JSON::object();
        if (beacon) userInfo[OVCampaignLoggerMajorMinorKey] = *beacon;
        OVLOG_WITH(OVLogLevelInfo, OVCampaignLoggerDomain, beacon ? &userInfo : nullptr, "%@", text);
    };
    line("Entered region", OVPackMajorMinor(7, 1));
    line("Entered another region", OVPackMajorMinor(7, 9));
    line("Campaigns loaded", std::nullopt);
    ASSERT_TRUE(RunLoop::main().runUntil([&] {
        const auto sections = page->sections();
        return std::dynamic_pointer_cast<OVLogItem>(sections.back()) &&
               std::dynamic_pointer_cast<OVLogItem>(sections.back())->message() == "Entered region";
    })) << "the page follows the log";

    const auto sections = page->sections();
    ASSERT_GE(sections.size(), 3u);
    const auto newest = std::dynamic_pointer_cast<OVLogItem>(sections[sections.size() - 2]);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->message(), "Campaigns loaded");
    EXPECT_EQ(newest->domain(), "0/0");
    EXPECT_EQ(rowTexts(*page).back(), "# Logs") << "the header, then the lines";
}

// A fetch replaces the campaign shown and stops the spinner; a failed one
// keeps it, logs and alerts.
TEST_F(CampaignPage, AFetchReplacesTheCampaignAndAFailureKeepsIt) {
    const auto gate = std::make_shared<testsupport::Gate>();
    answerCampaign("c-1", {.body = R"({"id": "c-1", "title": "Welcome back", "type": "passive"})", .holdUntil = gate});
    const auto page = open(campaign("c-1", "Welcome"));
    EXPECT_TRUE(page->refreshControl().value()->isRefreshing()) << "while the first fetch runs";
    gate->open();
    finishFetch(*page);
    EXPECT_FALSE(page->refreshControl().value()->isRefreshing());
    EXPECT_EQ(rowTitled(*page, "Title")->detailTitle(), "Welcome back");
    EXPECT_EQ(rowTitled(*page, "Type")->detailTitle(), "passive");

    answerCampaign("c-1", {.status = 404, .body = R"({"detail": "Not found."})"});
    page->refreshControl().value()->sendActionsForControlEvents(ui::ControlEventValueChanged);
    ASSERT_TRUE(page->campaignOperation());
    finishFetch(*page);
    EXPECT_EQ(rowTitled(*page, "Title")->detailTitle(), "Welcome back");
    EXPECT_EQ(alertTitle(), "Error Loading Campaign");
    EXPECT_EQ(log.countContaining("Error loading campaign:"), 1u);
}

// Leaving the page while its campaign loads cancels the fetch, and the
// cancellation is no error to report.
TEST_F(CampaignPage, LeavingThePageCancelsTheFetchQuietly) {
    const auto gate = std::make_shared<testsupport::Gate>();
    answerCampaign("c-1", {.body = R"({"id": "c-1"})", .holdUntil = gate});
    const auto root = LYPageViewController::create(std::make_shared<lypagetests::ScriptedPage>());
    const auto navigation = show(root);
    const auto page = OVCampaignPage::create(campaign("c-1", "Welcome"), nullptr);
    navigation->pushViewController(LYPageViewController::create(page), false);
    settle();
    const auto fetch = page->campaignOperation();
    ASSERT_TRUE(fetch);

    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(fetch->isCancelled());
    finishFetch(*page);
    gate->open();
    EXPECT_FALSE(root->presentedViewController()) << "no alert";
    EXPECT_EQ(log.countContaining("Error loading campaign"), 0u);
    EXPECT_EQ(rowTitled(*page, "Title")->detailTitle(), "Welcome");
}

// Every 30 s and on every notice of a campaign manager the rows are made
// anew; the page, its timer and its observers end with its controller.
TEST_F(CampaignPage, RebuildsLiveAndEndsWithItsController) {
    answerCampaign("c-1", {.body = R"({"id": "c-1", "title": "Welcome", "type": "passive"})"});
    auto page = open(campaign("c-1", "Welcome"));
    finishFetch(*page);
    const auto rowAt = [&] { return page->sections().front(); };

    auto before = rowAt();
    clock->advance(29);
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(rowAt(), before);
    clock->advance(1);
    RunLoop::main().runPendingTasks();
    EXPECT_NE(rowAt(), before) << "the timer";
    before = rowAt();
    clock->advance(30);
    RunLoop::main().runPendingTasks();
    EXPECT_NE(rowAt(), before) << "and again";

    for (const char* notice : {OVCampaignManagerDidUpdateRSSI, OVCampaignManagerDidUpdateRegionStates,
                               OVCampaignManagerDidTriggerCampaign}) {
        before = rowAt();
        foundation::NotificationCenter::defaultCenter()->post(notice);
        EXPECT_NE(rowAt(), before) << notice;
    }

    const std::weak_ptr<OVCampaignPage> gone = page;
    page.reset();
    controller.reset();
    window->setRootViewController(nullptr);
    settle();
    // The requests of the page's rows may still be landing on the main thread.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return gone.expired(); }, std::chrono::seconds(60)))
        << "the page outlived its controller";
}

// A fetch held unanswered past the time a request may take fails while the
// page is on screen: its alert comes up over the page, and the page still
// ends with its controller while that alert is still coming up.
TEST_F(CampaignPage, EndsWithItsControllerWhenItsFetchRunsOutOfTime) {
    holdFetch("c-1");
    auto page = open(campaign("c-1", "Welcome"));
    // The clock moves a second at a time, so that a resend is not carried
    // past the bound by a coarser step, and stands still once the alert is up.
    int polls = 0;
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            if (!alertTitle().empty()) return true;
            if (polls++ % 50 == 0) clock->advance(1);
            return false;
        },
        std::chrono::seconds(60)))
        << "no alert for the fetch that ran out of time";
    EXPECT_EQ(alertTitle(), "Error Loading Campaign");
    EXPECT_FALSE(page->campaignOperation());

    const std::weak_ptr<OVCampaignPage> gone = page;
    page.reset();
    controller.reset();
    window->setRootViewController(nullptr);
    settle();
    EXPECT_TRUE(gone.expired()) << "the page outlived its controller";
}

// Reset asks the service through the manager and says how it went; without
// a manager the row does nothing.
TEST_F(CampaignPage, ResetAsksTheServiceAndSaysHowItWent) {
    holdFetch("c-1");
    const auto manager = std::make_shared<OVCampaignManager>(kApp);
    // The page's other requests go on connections of their own: the
    // server may receive them before or after a reset.
    const auto resets = [&] {
        std::vector<testsupport::RecordedRequest> sent;
        for (const auto& request : server.requests())
            if (request.path == "/api/campaigns/reset") sent.push_back(request);
        return sent;
    };
    const auto resetRequests = [&] { return resets().size(); };
    struct Case {
        int status;
        const char* alert;
    };
    for (const Case& c : {Case{200, "Campaign Reset Succeeded"}, Case{500, "Campaign Reset Failed"}}) {
        SCOPED_TRACE(c.alert);
        server.reply("POST", "/api/campaigns/reset", {.status = c.status, .body = "{}"});
        const auto page = open(campaign("c-1", "Welcome"), manager);
        const std::size_t sent = resetRequests();
        rowTitled(*page, "Reset Campaign")->action()();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !alertTitle().empty(); }, std::chrono::seconds(60)))
            << "no alert after the reset";
        EXPECT_EQ(alertTitle(), c.alert);
        ASSERT_EQ(resetRequests(), sent + 1);
        EXPECT_EQ(JSON::parse(resets().back().body).value("campaignid", ""), "c-1");
    }

    const auto page = open(campaign("c-1", "Welcome"));
    const std::size_t sent = resetRequests();
    rowTitled(*page, "Reset Campaign")->action()();
    settle();
    EXPECT_EQ(resetRequests(), sent);
    EXPECT_EQ(alertTitle(), "");
}

} // namespace
