// The campaign diagnostics at the end of the sample walk, while the
// application's campaign manager still runs: the list of the service's
// three campaigns with the device and their last triggers, and the pages of
// the kitchen campaign (entered, triggered) and the meeting room campaign
// (left), with their beacons' states, the status map and the log lines.
#include "Classes/Core/Logging/OVCampaignLogger.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Diagnostics/OVCampaignListPage.h"
#include "Classes/Diagnostics/OVCampaignPage.h"
#include "Classes/Diagnostics/OVListSection.h"
#include "Classes/Diagnostics/OVLogItem.h"
#include "Classes/Diagnostics/OVMapSection.h"
#include "Classes/Diagnostics/OVMapSectionCell.h"
#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Layers/TiledLayer.h"
#include "Platform/UI/Views/Window.h"
#include "Samples/ProviderWalk/CampaignVisit.h"
#include "Samples/ProviderWalk/ProviderWalk.h"
#include "Samples/WalkSimulator/WalkSimulator.h"
#include "Tests/Classes/Diagnostics/PageRows.h"
#include "Tests/Samples/SampleWalkFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using diagnosticstests::rowTexts;
using diagnosticstests::rowTitled;
using foundation::RunLoop;
using samples::SampleEditorService;

namespace {

// Rides the walk and acts once, at its last step.
class AtTheLastStep : public samples::ProviderWalkListener {
public:
    AtTheLastStep(double lastStep, std::function<void()> act) : lastStep_(lastStep), act_(std::move(act)) {}
    // Left empty on purpose of the interface: the beacons arrive by reference, so doing nothing
    // here passes the ranging on unchanged.
    void walkWillDeliverRanging(double, std::vector<location::BeaconPtr>&) override {}
    void walkDidReach(double walkTime) override {
        // The callback is taken out of act_ before it is called, so a further step, or one reached
        // while the callback itself moves things along, finds act_ empty and does nothing. The
        // comparison is "at or after", so the step need not match lastStep_ exactly.
        if (walkTime >= lastStep_ && act_) std::exchange(act_, nullptr)();
    }

private:
    double lastStep_;
    // Empty once it has run, which is what keeps it to a single call.
    std::function<void()> act_;
};

// The log rows show times as an English locale writes them, whatever the
// machine's locale: set before the kit's time formatter is first made.
class EnglishTimes {
public:
    EnglishTimes() {
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // after the setenv that follows.
        if (const char* all = std::getenv("LC_ALL")) saved_ = all;
        ::setenv("LC_ALL", "en_US.UTF-8", 1);
    }
    // A variable that was not set before is removed again rather than left empty, so later tests
    // in the same process see the environment as it was.
    ~EnglishTimes() {
        if (saved_) ::setenv("LC_ALL", saved_->c_str(), 1);
        else ::unsetenv("LC_ALL");
    }

private:
    // Holds no value when LC_ALL was not set, which is different from its being set to an empty
    // string.
    std::optional<std::string> saved_;
};

// Keeps the page's order and takes the message alone, so the checks on log lines do not depend on
// the time a line was written.
std::vector<std::string> logTexts(LYPage& page) {
    std::vector<std::string> texts;
    for (const auto& section : page.sections())
        if (const auto item = std::dynamic_pointer_cast<OVLogItem>(section)) texts.push_back(item->message());
    return texts;
}

// Compares whole strings, not parts of them: a row must be given as title and detail, such as
// "State | Inside Region".
bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Runs the checks in the middle of a walk: the test hands inspect() to a rider, which calls it at
// the last step, before the visit's run returns. inspect() opens the list, goes from there into
// two campaign pages, and sets a flag at its end that the test reads afterwards.
class CampaignPagesOnTheWalk : public samplestests::SampleWalkFixture {
protected:
    CampaignPagesOnTheWalk() {
        OVLog::addLogger(campaignLog);
        window->setDeviceSafeAreaInsets({44, 0, 34, 0});
    }
    // This body runs before any member is destroyed, so the window lets go of its controllers and
    // the tasks already queued finish while the application, the log and the window still exist.
    ~CampaignPagesOnTheWalk() override {
        window->setRootViewController(nullptr);
        RunLoop::main().runPendingTasks();
    }

    // Lets the requests under way be answered and the answers handled.
    void settleRequests() {
        const auto client = OVEditorRequestManager::manager();
        // The main run loop has to turn while waiting, since the answers are handled there. The
        // settle() after it then brings rows and layout up to date with what came in.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return !client->isPerformingOperations(); }));
        settle();
    }
    void settle() {
        diagnosticstests::finishCampaignListRebuilds();
        ui::Window::layoutVisibleWindows();
    }
    // Lets a push and the status maps' redraws finish; the walk is over, so
    // the clock may move.
    void animate() {
        // 36 steps of 1/30 s move the clock by 1.2 s. Each step settles, so an animation passes
        // through its intermediate frames instead of jumping to the end.
        for (int i = 0; i < 36; ++i) {
            time.clock().advance(1.0 / 30);
            settle();
        }
    }
    // Waits for every status map on the page to load its floor.
    void loadMaps(LYPageViewController& controller) {
        // Only cells on screen are looked at, so a map further down the page is not waited for
        // until the page has been scrolled to it.
        for (const auto& cell : controller.collectionView()->visibleCells()) {
            if (const auto band = std::dynamic_pointer_cast<OVMapSectionCell>(cell)) {
                const auto& map = band->mapView()->mapView();
                EXPECT_TRUE(RunLoop::main().runUntil([&] { return map->isMapLoaded(); }, std::chrono::seconds(20)));
            }
        }
        settle();
        // The first rendering is thrown away: drawing makes the tiled layers ask for their tiles,
        // and draining the queue lets those finish, so that a later picture has them.
        const ui::Renderer renderer(2);
        renderer.renderView(*window);
        ui::TiledLayer::drainTileQueue();
    }
    // Scrolls the page on top so that the row with `text` starts it.
    void scrollTo(LYPage& page, const std::string& text) {
        const auto texts = rowTexts(page);
        const auto row = std::find(texts.begin(), texts.end(), text);
        // A failed assertion here leaves only this method; the caller carries on with the page
        // where it was.
        ASSERT_NE(row, texts.end()) << text;
        const auto top = std::dynamic_pointer_cast<LYPageViewController>(navigation->topViewController());
        top->collectionView()->scrollToItemAtIndexPath(ui::IndexPath::forItem(0, static_cast<int>(row - texts.begin())),
                                                       ui::CollectionViewScrollPositionTop, false);
        settle();
        // Scrolling can bring maps on screen that were not visible at the last wait, so they are
        // loaded before the next picture.
        loadMaps(*top);
        animate();
    }
    graphics::ImagePtr picture() const { return ui::Renderer(2).renderView(*window); }

    // Opens a campaign the way a user does, through its row's action, and finds the page on top of
    // the navigation stack. It returns null after a failed expectation, because gtest's ASSERT
    // macros cannot be used in a function that returns a value; callers assert on the result.
    std::shared_ptr<OVCampaignPage> openCampaign(OVCampaignListPage& list, const std::string& title) {
        const auto row = rowTitled(list, title);
        EXPECT_TRUE(row && row->action()) << title;
        if (!row) return nullptr;
        row->action()();
        animate();
        const auto top = std::dynamic_pointer_cast<LYPageViewController>(navigation->topViewController());
        const auto page = top ? std::dynamic_pointer_cast<OVCampaignPage>(top->page()) : nullptr;
        EXPECT_TRUE(page) << title;
        if (!page) return nullptr;
        // The order matters: the answers can rebuild the rows, so the maps are waited for only
        // afterwards, and the last animation lets their redraws end.
        settleRequests();
        loadMaps(*top);
        animate();
        EXPECT_FALSE(navigation->presentedViewController()) << "no alert over " << title;
        return page;
    }

    // The walk's campaigns as the pages show them at its last step.
    void inspect() {
        settleRequests();
        const auto list = OVCampaignListPage::create(OVEditorKey::keyWithIdentifier(service.appIdentifier()), true);
        navigation = ui::NavigationController::create(LYPageViewController::create(list));
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        settleRequests();
        ASSERT_TRUE(list->campaignManager()) << "the visit's manager runs the application";

        auto texts = rowTexts(*list);
        // Seven fixed rows and three campaigns make ten. It is an assertion because the lines
        // below index into texts up to 9.
        ASSERT_EQ(texts.size(), 10u) << testing::PrintToString(texts);
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 7),
                  (std::vector<std::string>{"Reset Campaigns | ", "# Device", "Internet | Connected", "Bluetooth | On",
                                            "Location | Authorized", "Notifications | Enabled", "# Campaigns"}));
        const char* const titles[] = {"Desks in the open space", "Thanks for meeting with us",
                                      "Welcome to the kitchen"};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto row = rowTitled(*list, titles[i]);
            ASSERT_TRUE(row) << titles[i];
            // rfind from position 0 matches only at the start, so this checks that rows 7, 8 and 9
            // begin with the titles in the alphabetical order of the array.
            EXPECT_EQ(texts[7 + i].rfind(std::string(titles[i]) + " | ", 0), 0u) << "by name";
            EXPECT_TRUE(row->detailTitle().ends_with(" ago")) << titles[i] << " triggered on the walk";
            EXPECT_FALSE(row->showWarningView()) << "every campaign is enabled";
        }
        EXPECT_SNAPSHOT(*picture(), "campaign-list", 8);

        const auto kitchen = openCampaign(*list, "Welcome to the kitchen");
        ASSERT_TRUE(kitchen);
        const std::string kitchenBeacon = OVMajorMinorString(OVPackMajorMinor(SampleEditorService::ProximityMajor, 4));
        texts = rowTexts(*kitchen);
        const std::vector<std::string> kitchenRows = {
            "Status | Enabled", "Schedule | start:2025-01-01T08:00:00Z\nend:2027-12-31T18:00:00Z",
            "# " + kitchenBeacon + " on Enter", "State | Inside Region", "Threshold | -75"};
        for (const std::string& row : kitchenRows) EXPECT_TRUE(contains(texts, row)) << row;
        // A level of 0 is what the page shows when it knows none, so any other value means a
        // reading came from the manager.
        EXPECT_NE(rowTitled(*kitchen, "RSSI")->detailTitle(), "0") << "the beacon is heard";
        EXPECT_TRUE(rowTitled(*kitchen, "Last Triggered")->detailTitle().ends_with(" ago"));
        const auto lines = logTexts(*kitchen);
        EXPECT_TRUE(contains(lines, "Entered region"));
        EXPECT_TRUE(contains(lines, "Triggering campaign kitchen-welcome"));
        EXPECT_TRUE(contains(lines, "Campaign kitchen-welcome triggered and displayed with message: Fresh coffee is "
                                    "on the counter. Help yourself!"));
        EXPECT_SNAPSHOT(*picture(), "campaign-page", 8);
        scrollTo(*kitchen, "# " + kitchenBeacon + " on Enter");
        EXPECT_SNAPSHOT(*picture(), "campaign-page-beacon", 8);

        // Back to the list first, so that the next campaign is opened from the list and not on top
        // of the kitchen's page.
        navigation->popViewControllerAnimated(false);
        settle();
        const auto meetingRoom = openCampaign(*list, "Thanks for meeting with us");
        ASSERT_TRUE(meetingRoom);
        texts = rowTexts(*meetingRoom);
        const std::string roomBeacon = OVMajorMinorString(OVPackMajorMinor(SampleEditorService::ProximityMajor, 1));
        EXPECT_TRUE(contains(texts, "# " + roomBeacon + " on Exit"));
        EXPECT_TRUE(contains(texts, "State | Outside Region"));
        EXPECT_TRUE(contains(texts, "Threshold | -60")) << "the default level";
        EXPECT_TRUE(contains(logTexts(*meetingRoom), "Exited region"));
        EXPECT_FALSE(contains(logTexts(*meetingRoom), "Triggering campaign kitchen-welcome"))
            << "only the lines of its own beacon";

        // A mapless campaign on the proximity major stands for every beacon
        // heard with that major, each in a group of its own, without maps.
        const auto mapless = std::make_shared<OVCampaign>(*kitchen->campaign());
        // Changes a copy, so the campaign shown by the kitchen page keeps its own beacons and
        // maps.
        mapless->setMapless(true);
        const auto anyBeacon = std::make_shared<OVBeacon>();
        anyBeacon->setMajor(SampleEditorService::ProximityMajor);
        mapless->setEnterBeacons(std::vector{anyBeacon});
        // The page is never put on screen, as its rows can be read without it. It needs the list's
        // manager: the groups of a mapless campaign come from the beacons that manager has heard.
        const auto anywhere = OVCampaignPage::create(mapless, list->campaignManager());
        texts = rowTexts(*anywhere);
        EXPECT_TRUE(contains(texts, " | " + std::to_string(SampleEditorService::ProximityMajor) + "/*"));
        for (const int heard : {1, 4, 11}) {
            const auto label = OVMajorMinorString(OVPackMajorMinor(SampleEditorService::ProximityMajor, heard));
            EXPECT_TRUE(contains(texts, "# " + label + " on Enter")) << label;
        }
        for (const auto& section : anywhere->sections()) EXPECT_FALSE(std::dynamic_pointer_cast<OVMapSection>(section));
        // Reached only if no assertion above has returned early.
        inspected = true;
    }

    ui::Application::Scope application;
    testsupport::LogCapture log;
    std::shared_ptr<OVCampaignLogger> campaignLog = OVCampaignLogger::create();
    EnglishTimes englishTimes;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 844});
    std::shared_ptr<ui::NavigationController> navigation;
    bool inspected = false;
    // Must stay declared before providerWalk, which is initialised from it; members are built in
    // the order of their declaration.
    const samples::SimulatedWalk walk = samples::WalkSimulator(floor).simulate(floor.route());
    const samples::ProviderWalk providerWalk{walk, service.beaconUUID(), samples::SampleEditorService::BeaconMajor};
};

TEST_F(CampaignPagesOnTheWalk, ShowTheCampaignsTheirStatesTriggersAndLogLines) {
    // The walk's last motion sample gives the time to act, so the pages are inspected inside
    // visit.run, with the manager still there.
    AtTheLastStep rider(walk.motion.back().timestamp, [&] { inspect(); });
    samples::CampaignVisit visit(providerWalk, service.proximityUUID(), samples::SampleEditorService::ProximityMajor,
                                 service.proximityBeaconNumbers());
    const auto result = visit.run(service.appIdentifier(), time.clock(), &rider);
    EXPECT_EQ(result.notifications.size(), 3u);
    // Fails both when the rider was never called and when inspect() stopped at an assertion.
    EXPECT_TRUE(inspected);
}

} // namespace
