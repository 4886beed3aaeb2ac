// The campaign list page: the device rows following the device, the
// campaigns by name and their pages, the fetch with its refresh control,
// the log share, and the reset button, against a loopback editor service.
#include "Classes/Diagnostics/OVCampaignListPage.h"
#include "Classes/Core/Logging/OVCampaignLogger.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Diagnostics/OVCampaignPage.h"
#include "Classes/Diagnostics/OVListSection.h"
#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"
#include "Platform/Bluetooth/Environment.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Platform/Network/Reachability.h"
#include "Platform/UI/Controllers/ActivityViewController.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UserNotifications/NotificationCenter.h"
#include "Tests/Classes/Diagnostics/PageRows.h"
#include "Tests/EmbeddedLibs/LYPageLayout/PageScene.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using diagnosticstests::rowTexts;
using diagnosticstests::rowTitled;
using foundation::JSON;
using foundation::RunLoop;
using testsupport::Reply;

namespace {

const auto kApp = OVEditorKey::keyWithIdentifier("venue-1");
const char* const kCampaignsPath = "/api/locations/venue-1/campaigns";

Reply campaignsReply(const JSON& campaigns) { return {.body = JSON{{"results", campaigns}}.dump()}; }

class CampaignList : public lypagetests::PageScene, protected testsupport::EditorServiceFixture {
protected:
    CampaignList() {
        configureKit();
        OVLog::addLogger(campaignLog);
        device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
        notifications->setAuthorizationStatus(usernotifications::AuthorizationStatus::Authorized);
    }

    // The page at the root of the scene's navigation controller, with its
    // rows built and its first fetch handled.
    std::shared_ptr<OVCampaignListPage> open() {
        auto page = OVCampaignListPage::create(kApp, true);
        show(LYPageViewController::create(page));
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return !page->campaignsOperation(); }));
        settleRows();
        return page;
    }
    void settleRows() {
        diagnosticstests::finishCampaignListRebuilds();
        settle();
    }
    std::string alertTitle() const { return diagnosticstests::presentedAlertTitle(*window); }
    std::size_t requestsFor(const std::string& path) const { return requestsTo(path).size(); }
    // The page's requests go on connections of their own: the server may
    // receive them in another order than they were sent.
    std::vector<testsupport::RecordedRequest> requestsTo(const std::string& path) const {
        std::vector<testsupport::RecordedRequest> sent;
        for (const auto& request : server.requests())
            if (request.path == path) sent.push_back(request);
        return sent;
    }

    location::Environment::Scope device;
    bluetooth::Environment::Scope bluetoothDevice;
    usernotifications::NotificationCenter::Scope notifications;
    net::NetworkConditions::Scope network{std::make_shared<net::NetworkConditions>()};
    foundation::Application::Scope lifeCycle;
    OVCampaignManager::ActiveSlot::Scope activeManager;
    testsupport::LogCapture log;
    std::shared_ptr<OVCampaignLogger> campaignLog = OVCampaignLogger::create();
};

// Each device row follows its source as it changes, with a warning while
// the device is not ready and a way to the settings where the user can fix it.
TEST_F(CampaignList, TheDeviceRowsFollowTheDevice) {
    server.reply("GET", kCampaignsPath, campaignsReply(JSON::array()));
    const auto page = open();
    EXPECT_EQ(rowTexts(*page),
              (std::vector<std::string>{"Reset Campaigns | ", "# Device", "Internet | Connected", "Bluetooth | On",
                                        "Location | Authorized", "Notifications | Enabled"}))
        << "no campaign header without campaigns";
    for (const char* title : {"Internet", "Bluetooth", "Location", "Notifications"}) {
        EXPECT_FALSE(rowTitled(*page, title)->showWarningView()) << title;
        EXPECT_FALSE(rowTitled(*page, title)->action()) << title;
    }
    EXPECT_EQ(page->title(), "Campaigns");

    struct Case {
        const char* change;
        std::function<void()> make;
        const char* row;
        const char* shows;
        bool offersSettings;
    };
    const Case cases[] = {
        // The network's notices come from another thread.
        {"the network goes", [&] { std::thread([&] { network->setReachable(false); }).join(); }, "Internet",
         "Disconnected", false},
        {"Bluetooth is switched off", [&] { bluetoothDevice->setState(bluetooth::ManagerState::PoweredOff); },
         "Bluetooth", "Off", false},
        {"location only while in use",
         [&] { device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedWhenInUse); }, "Location",
         "When in use", true},
        // Notification settings have no notice of their own: the page reads
        // them again when the application comes back.
        {"notifications denied, then back in the app",
         [&] {
             notifications->setAuthorizationStatus(usernotifications::AuthorizationStatus::Denied);
             lifeCycle->resignActive();
             lifeCycle->becomeActive();
         },
         "Notifications", "Disabled", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.make();
        settleRows();
        const auto row = rowTitled(*page, c.row);
        EXPECT_EQ(row->detailTitle(), c.shows);
        EXPECT_TRUE(row->showWarningView());
        EXPECT_EQ(row->showActionIndicator(), c.offersSettings);
        ASSERT_EQ(bool(row->action()), c.offersSettings);
        if (!c.offersSettings) continue;
        row->action()();
        EXPECT_EQ(ui::Application::shared()->openURLRequests().back().url, ui::Application::OpenSettingsURLString);
    }
    EXPECT_EQ(bluetoothDevice->powerAlertCount(), 0u) << "the page never asks to switch Bluetooth on";
}

// Campaigns sort by name as plain strings (a campaign without a title by
// its identifier); inactive ones are marked; a row opens the campaign's
// page; the campaigns can come first.
TEST_F(CampaignList, ListsTheCampaignsByNameAndOpensTheirPages) {
    server.reply("GET", kCampaignsPath,
                 campaignsReply({{{"id", "c-1"}, {"title", "beta"}, {"active", true}},
                                 {{"id", "c-2"}, {"title", "Alpha"}, {"active", true}},
                                 {{"id", "Zed"}, {"active", true}},
                                 {{"id", "c-4"}, {"title", "alpha"}}}));
    const auto page = open();
    ASSERT_TRUE(page->campaigns());
    EXPECT_EQ(page->campaignManager(), nullptr) << "no manager runs this application";
    auto texts = rowTexts(*page);
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_EQ(
        std::vector<std::string>(texts.begin() + 6, texts.end()),
        (std::vector<std::string>{"# Campaigns", "Alpha | \u2013", " | \u2013", "alpha | \u2013", "beta | \u2013"}));
    const auto sections = page->sections();
    EXPECT_EQ(std::dynamic_pointer_cast<OVListSection>(sections[0])->style(), OVListSectionStyleButton);
    EXPECT_EQ(std::dynamic_pointer_cast<OVListSection>(sections[2])->style(), OVListSectionStyleSettings);
    EXPECT_EQ(std::dynamic_pointer_cast<OVListSection>(sections[7])->style(), OVListSectionStyleDefault);
    EXPECT_TRUE(std::dynamic_pointer_cast<OVListSection>(sections[9])->showWarningView()) << "inactive";
    EXPECT_FALSE(std::dynamic_pointer_cast<OVListSection>(sections[10])->showWarningView());

    server.reply("GET", std::string(kCampaignsPath) + "/c-1", {.body = R"({"id": "c-1", "title": "beta"})"});
    ASSERT_TRUE(std::dynamic_pointer_cast<OVListSection>(sections[10])->showActionIndicator());
    std::dynamic_pointer_cast<OVListSection>(sections[10])->action()();
    settle();
    const auto navigation = window->rootViewController();
    const auto pushed = std::dynamic_pointer_cast<LYPageViewController>(
        std::dynamic_pointer_cast<ui::NavigationController>(navigation)->topViewController());
    ASSERT_TRUE(pushed);
    const auto campaignPage = std::dynamic_pointer_cast<OVCampaignPage>(pushed->page());
    ASSERT_TRUE(campaignPage);
    EXPECT_EQ(campaignPage->campaign()->key()->identifier(), "c-1");
    EXPECT_EQ(campaignPage->campaignManager(), nullptr);

    page->setCampaignsOnTop(true);
    page->reloadSections();
    settleRows();
    texts = rowTexts(*page);
    EXPECT_EQ(texts[1], "# Campaigns");
    EXPECT_EQ(texts[6], "# Device");
}

// A pull while a fetch runs starts none; the spinner stays until the fetch
// ends; a failure keeps the list, logs and alerts once.
TEST_F(CampaignList, APullFetchesOnceAndAFailureKeepsTheList) {
    server.reply("GET", kCampaignsPath, campaignsReply({{{"id", "c-1"}, {"title", "Welcome"}}}));
    const auto page = open();
    const auto gate = std::make_shared<testsupport::Gate>();
    server.reply("GET", kCampaignsPath, {.status = 404, .body = R"({"detail": "Not found."})", .holdUntil = gate});

    const auto refresh = page->refreshControl().value();
    const auto pull = [&] {
        refresh->setPullDistance(ui::RefreshControl::TriggerDistance);
        refresh->setPullDistance(0);
    };
    pull();
    pull();
    settleRows();
    EXPECT_TRUE(refresh->isRefreshing());
    server.waitForRequests(2);
    gate->open();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !page->campaignsOperation(); }));
    settleRows();
    EXPECT_EQ(requestsFor(kCampaignsPath), 2u) << "the first fetch and one pull";
    EXPECT_FALSE(refresh->isRefreshing());
    EXPECT_EQ(rowTexts(*page).back(), "Welcome | \u2013");
    EXPECT_EQ(alertTitle(), "Error Loading Campaigns");
    EXPECT_EQ(log.countContaining("Error loading campaigns:"), 1u);
}

// Share writes the campaign log into the container's private temporary
// folder and hands the file to the share sheet, anchored at the button.
TEST_F(CampaignList, ShareHandsThePrivateLogFileToTheShareSheet) {
    server.reply("GET", kCampaignsPath, campaignsReply(JSON::array()));
    const auto page = open();
    OVLOG_WITH(OVLogLevelInfo, OVCampaignLoggerDomain, nullptr, "Campaigns loaded");
    const auto share = page->rightBarButtonItems()->front();
    ASSERT_TRUE(share->sendAction());
    clock->advance(0.5);
    settle();

    const auto sheet =
        std::dynamic_pointer_cast<ui::ActivityViewController>(window->rootViewController()->presentedViewController());
    ASSERT_TRUE(sheet);
    const std::string path = foundation::Container::temporaryPath() + "/CampaignLogs.txt";
    EXPECT_EQ(sheet->activityItems(),
              (std::vector<ui::ActivityItem>{ui::ActivityItem::text("Here are my campaign logs."),
                                             ui::ActivityItem::fileURL(path)}));
    EXPECT_EQ(sheet->popoverBarButtonItem(), share);
    EXPECT_NE(foundation::Data::contentsOfFile(path)->toString().find("Campaigns loaded"), std::string::npos);
    struct stat file {
    }, folder{};
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    ASSERT_EQ(::stat(foundation::Container::temporaryPath().c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(path.rfind(foundation::Container::rootPath(), 0), 0u) << "not the shared temporary directory";

    // Without a campaign logger there is nothing to share.
    window->rootViewController()->dismissViewControllerAnimated(false, nullptr);
    OVLog::removeLogger(campaignLog);
    ASSERT_TRUE(share->sendAction());
    clock->advance(0.5);
    settle();
    EXPECT_FALSE(window->rootViewController()->presentedViewController());
}

// Reset goes through the active manager of this application and says how
// it went; with another application's manager the row does nothing.
TEST_F(CampaignList, ResetGoesThroughThisApplicationsManager) {
    server.reply("GET", kCampaignsPath, campaignsReply(JSON::array()));
    OVCampaignManager::ActiveSlot::install(std::make_shared<OVCampaignManager>(kApp));
    struct Case {
        int status;
        const char* alert;
    };
    for (const Case& c : {Case{200, "Campaign Reset Succeeded"}, Case{404, "Campaign Reset Failed"}}) {
        SCOPED_TRACE(c.alert);
        server.reply("POST", "/api/campaigns/reset", {.status = c.status, .body = "{}"});
        const auto page = open();
        ASSERT_EQ(page->campaignManager(), OVCampaignManager::activeManager());
        const std::size_t sent = requestsFor("/api/campaigns/reset");
        rowTitled(*page, "Reset Campaigns")->action()();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !alertTitle().empty(); }, std::chrono::seconds(60)))
            << "no alert after the reset";
        EXPECT_EQ(alertTitle(), c.alert);
        ASSERT_EQ(requestsFor("/api/campaigns/reset"), sent + 1);
        EXPECT_FALSE(JSON::parse(requestsTo("/api/campaigns/reset").back().body).contains("campaignid"))
            << "every campaign";
    }

    OVCampaignManager::ActiveSlot::install(
        std::make_shared<OVCampaignManager>(OVEditorKey::keyWithIdentifier("other")));
    const auto page = open();
    EXPECT_EQ(page->campaignManager(), nullptr);
    const std::size_t sent = requestsFor("/api/campaigns/reset");
    rowTitled(*page, "Reset Campaigns")->action()();
    settle();
    EXPECT_EQ(requestsFor("/api/campaigns/reset"), sent);
    EXPECT_EQ(alertTitle(), "");
}

// Nothing the page starts keeps it alive: it ends with its controller, and
// the device's later changes reach nobody.
TEST_F(CampaignList, EndsWithItsController) {
    server.reply("GET", kCampaignsPath, campaignsReply(JSON::array()));
    auto page = open();
    const auto reachability = page->reachability();
    const std::weak_ptr<OVCampaignListPage> gone = page;
    page.reset();
    window->setRootViewController(nullptr);
    settleRows();
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(reachability->isNotifying());
    network->setReachable(false);
    bluetoothDevice->setState(bluetooth::ManagerState::PoweredOff);
    clock->advance(OVCampaignListPage::ReloadInterval);
    settleRows();
}

// The rows are made anew every 30 s, to keep the trigger times current,
// and on every campaign trigger; neither fetches the list again.
TEST_F(CampaignList, RebuildsOnTheClockAndOnEveryTrigger) {
    server.reply("GET", kCampaignsPath, campaignsReply(JSON::array()));
    const auto page = open();
    const auto rebuilt = [&](const std::function<void()>& cause) {
        const auto before = page->sections().front();
        cause();
        settleRows();
        return page->sections().front() != before;
    };
    EXPECT_FALSE(rebuilt([&] { clock->advance(29); }));
    EXPECT_TRUE(rebuilt([&] { clock->advance(1); }));
    EXPECT_TRUE(rebuilt([&] { clock->advance(30); })) << "and again";
    EXPECT_TRUE(
        rebuilt([] { foundation::NotificationCenter::defaultCenter()->post(OVCampaignManagerDidTriggerCampaign); }));
    EXPECT_EQ(requestsFor(kCampaignsPath), 1u);
}

} // namespace
