// The map view's hidden debug menu over the sample location: opened by a
// real two-finger long press into a window of its own, its rows and what
// they do, the host's items, and the window giving the key window back when
// the menu closes, whatever closed it.

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Classes/Diagnostics/OVCampaignListPage.h"
#include "Classes/Diagnostics/OVDebugMenuPresenter.h"
#include "Classes/Diagnostics/OVDebugPage.h"
#include "Classes/Diagnostics/OVDebugWindow.h"
#include "Classes/Diagnostics/OVLiveVisualizerViewController.h"
#include "Classes/Diagnostics/OVZoomLevelViewController.h"
#include "Classes/Location/OVLocationManager.h"
#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Tests/Classes/Diagnostics/PageRows.h"
#include "Tests/Classes/MapView/MapViewFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScopedValue.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using diagnosticstests::rowTexts;
using diagnosticstests::rowTitled;

// Opens the debug menu over a loaded sample floor by real touches and works its rows in the debug
// window. SetUp installs the presenter and shows the floor; openMenu() then lifts the map view's
// block on the menu and makes the long press. From there menu() finds the navigation controller
// that the debug window's root presents, page() the menu's first page, and tapRow() taps on
// whichever page is on top. Touches and transitions need animate() afterwards, since nothing moves
// on until the clock, the main queue and the layout are driven. The scope members outlive SetUp
// and TearDown.
class DebugMenu : public mapviewtests::MapViewFixture {
protected:
    void SetUp() override {
        MapViewFixture::SetUp();
        // The slot's scope member already exists when SetUp runs, so this installation falls
        // inside it.
        OVMapViewDebugMenuPresenter::install(std::make_shared<OVDebugMenuPresenter>());
        window->setDeviceSafeAreaInsets({44, 0, 34, 0});
        show("floor-1");
    }
    void TearDown() override {
        // A test may end with the menu still open. Dropping the root controller lets go of the
        // menu and its pages before the base fixture takes the map down.
        if (const auto debugWindow = OVDebugWindow::existingWindow()) debugWindow->setRootViewController(nullptr);
        MapViewFixture::TearDown();
    }

    // Holds two fingers on the map for the menu's 2 seconds.
    void longDoublePress() {
        // The hold lasts 2.2 seconds, a little over the 2 that the menu needs; the last argument
        // is the number of fingers.
        ui::TouchSynthesis(window).longPress(window->bounds().center(), 2.2, 2);
        animate();
    }
    // Moves the clock on by 20 steps of 1/30 second, about 0.67 seconds in all, running pending
    // main-loop tasks and laying out the windows after each step, so that a push, pop or dismissal
    // can finish.
    void animate() {
        for (int i = 0; i < 20; ++i) {
            advance(1.0 / 30);
            foundation::RunLoop::main().runPendingTasks();
            ui::Window::layoutVisibleWindows();
        }
    }
    // Null when there is no debug window yet and also when its root presents nothing, so a test
    // can check the result to see whether the menu is open.
    std::shared_ptr<ui::NavigationController> menu() const {
        const auto debugWindow = OVDebugWindow::existingWindow();
        return debugWindow ? std::dynamic_pointer_cast<ui::NavigationController>(
                                 debugWindow->rootController()->presentedViewController())
                           : nullptr;
    }
    // Takes the first controller of the stack, not the top one, so it still gives the menu's own
    // page while a subpage is open. The menu has to be open, as menu() is used unchecked.
    std::shared_ptr<OVDebugPage> page() const {
        const auto top = std::dynamic_pointer_cast<LYPageViewController>(menu()->viewControllers().front());
        return std::dynamic_pointer_cast<OVDebugPage>(top->page());
    }
    // Taps the row in the debug window.
    void tapRow(const std::string& title) {
        const auto cell = rowCell(title);
        // A failed ASSERT here leaves only this helper; the calling test runs on.
        ASSERT_TRUE(cell) << "no row " << title << " on the screen";
        ui::TouchSynthesis(OVDebugWindow::existingWindow())
            .tap(cell->convertPointToView(cell->bounds().center(), nullptr));
        animate();
    }
    // The cell of the row, scrolled into view; nullptr when there is none.
    ui::CollectionViewCellPtr rowCell(const std::string& title) {
        // Searches the top page, so the same helper also reaches the choices on a pushed page,
        // such as the log levels.
        const auto top = std::dynamic_pointer_cast<LYPageViewController>(menu()->topViewController());
        const auto sections = top->page()->sections();
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const auto row = std::dynamic_pointer_cast<OVListSection>(sections[i]);
            // Headers are not list sections, so the cast gives null and they are passed over. The
            // first row with the title wins.
            if (!row || row->title() != title) continue;
            const auto path = ui::IndexPath::forItem(0, static_cast<int>(i));
            // A collection view has cells only for rows near the screen. Scrolling without
            // animation and laying out at once makes the cell exist before it is asked for.
            top->collectionView()->scrollToItemAtIndexPath(path, ui::CollectionViewScrollPositionNone, false);
            top->collectionView()->layoutIfNeeded();
            return top->collectionView()->cellForItemAtIndexPath(path);
        }
        return nullptr;
    }
    void openMenu() {
        mapView->setDisableDebugMenu(false);
        longDoublePress();
        ASSERT_TRUE(menu());
    }
    graphics::ImagePtr debugPicture() const { return ui::Renderer(2).renderView(*OVDebugWindow::existingWindow()); }

    // The host application "Atlas 2.1 (77)".
    std::string hostBundle() {
        const foundation::JSON info{
            {"CFBundleDisplayName", "Atlas"}, {"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "77"}};
        const std::string host = container.file("Atlas.app");
        std::filesystem::create_directories(host);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed back.
        std::ofstream(host + "/Info.plist") << foundation::PropertyList::xmlText(info);
        return host;
    }

    // The loopback service's base URL as the server row writes it: without the closing "/".
    std::string loopbackAddress() const {
        const std::string url = service.baseURL();
        return url.substr(0, url.size() - 1);
    }

    OVMapViewDebugMenuPresenter::Slot::Scope presenterSlot;
    OVDebugWindow::Session::Scope session;
    // Installs the made-up host as the main bundle for the life of the fixture and sets an empty
    // path at the end. hostBundle() can run in this initialiser because the container it writes to
    // belongs to the base class, which is constructed first.
    testsupport::ScopedValue<std::string> mainBundle{foundation::Bundle::setMainBundlePath, hostBundle(), ""};
};

TEST_F(DebugMenu, ALongDoublePressOpensTheMenuAboveTheHostAndDoneGivesTheKeyBack) {
    // Pressed before openMenu() lifts the block, so this also covers the map view's default.
    longDoublePress();
    EXPECT_FALSE(OVDebugWindow::existingWindow()) << "the menu is off until the host turns it on";

    // The server row names the client's service: one at a fixed address for the picture.
    OVEditorRequestManager::setManager(OVEditorRequestManager::create(Orvane::sharedConfig()->editorURL()));
    openMenu();
    const auto debugWindow = OVDebugWindow::existingWindow();
    EXPECT_TRUE(debugWindow->isKeyWindow());
    EXPECT_FALSE(debugWindow->isHidden());
    EXPECT_EQ(ui::Application::shared()->windows().back(), debugWindow) << "in front of the host";
    EXPECT_EQ(menu()->navigationBar()->tintColor(), OVResources::brannoxColor());
    EXPECT_EQ(menu()->topViewController()->navigationItem()->title(), "Orvane");
    EXPECT_EQ(ui::Application::shared()->statusBarStyle(), ui::StatusBarStyle::Default)
        << "the menu's own controller decides, not the window's root";
    EXPECT_SNAPSHOT(*debugPicture(), "debug-menu", 8);

    // Done, in the bar.
    const auto done = page()->leftBarButtonItems()->front();
    ASSERT_TRUE(done->sendAction());
    animate();
    // Closing has three effects: the host's window is key again, the debug window is hidden but
    // kept, and it no longer counts as presenting, which would refuse the next opening.
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_TRUE(debugWindow->isHidden());
    EXPECT_FALSE(OVDebugWindow::isPresenting());

    // And again.
    longDoublePress();
    ASSERT_TRUE(menu());
    // The second opening uses the same window object as the first.
    EXPECT_TRUE(debugWindow->isKeyWindow());
}

TEST_F(DebugMenu, RowsReadTheHostTheKitAndTheSettingsAnew) {
    // setLogLevel is overloaded; the cast picks the overload that takes only a level and sets the
    // global one.
    const auto setGlobalLevel = static_cast<void (*)(OVLogLevel)>(&OVLog::setLogLevel);
    // Starting from Error gives the row a value that differs from the one chosen later, so the
    // change to Info shows. The level found beforehand is put back at the end.
    testsupport::ScopedValue<OVLogLevel> level(setGlobalLevel, OVLogLevelError, OVLog::logLevel());
    openMenu();
    // Each row is written as "title | detail", with nothing after the bar when there is no detail,
    // and a group header as "# title".
    EXPECT_EQ(rowTexts(*page()), (std::vector<std::string>{
                                     "App | Atlas 2.1 (77)",
                                     "Orvane Version | 5.8.0",
                                     "Server | " + loopbackAddress(),
                                     "# Tools",
                                     "Campaign Diagnostics | ",
                                     "Location Diagnostics | ",
                                     "Zoom Level | ",
                                     "Crash Application | ",
                                     "# Settings",
                                     "Beacon Signals | Hidden",
                                     "Log Level | Error",
                                 }));

    // Information rows take no taps.
    for (const char* title : {"App", "Orvane Version", "Server"}) {
        tapRow(title);
        EXPECT_EQ(menu()->viewControllers().size(), 1u) << title;
    }

    // The row pushes a page of choices, and picking one does not go back by itself, so the test
    // pops that page before it reads the menu's row again.
    tapRow("Beacon Signals");
    tapRow("Visible");
    menu()->popViewControllerAnimated(true);
    animate();
    EXPECT_TRUE(mapView->showsBeaconSignals());
    EXPECT_EQ(rowTitled(*page(), "Beacon Signals")->detailTitle(), "Visible");

    tapRow("Log Level");
    tapRow("Default");
    menu()->popViewControllerAnimated(true);
    animate();
    // The choice named "Default" sets the Info level, and the row then shows the choice's name,
    // not the level's.
    EXPECT_EQ(OVLog::logLevel(), OVLogLevelInfo);
    EXPECT_EQ(rowTitled(*page(), "Log Level")->detailTitle(), "Default");
}

// The server row names the editor service the kit talks to: the installed
// client's, which a host may point elsewhere than the configuration.
TEST_F(DebugMenu, TheServerRowShowsTheEditorServiceInUse) {
    const std::string configured = Orvane::sharedConfig()->editorURL();
    // If both addresses were equal, the cases below could not tell the client's address from the
    // configured one.
    ASSERT_NE(configured, service.baseURL());
    struct Case {
        const char* name;
        std::shared_ptr<OVEditorRequestManager> client;
        std::string shown;
    };
    // Without a client the row falls back to the configured address. With one, the client's
    // address wins, shown without a closing "/".
    const Case cases[] = {
        {"no client yet", nullptr, configured},
        {"another service", OVEditorRequestManager::create("https://editor.elsewhere.example"),
         "https://editor.elsewhere.example"},
        {"the loopback service", OVEditorRequestManager::create(service.baseURL()), loopbackAddress()},
    };
    for (const auto& c : cases) {
        OVEditorRequestManager::setManager(c.client);
        // A new page is made for each case, after the client is set and without opening the menu,
        // so every row is built from the client then installed.
        const auto debugPage = OVDebugPage::create(mapView, {});
        const auto server = rowTitled(*debugPage, "Server");
        ASSERT_TRUE(server) << c.name;
        EXPECT_EQ(server->detailTitle(), c.shown) << c.name;
    }
}

TEST_F(DebugMenu, TheToolsOpenForTheMapViewsMap) {
    openMenu();
    tapRow("Campaign Diagnostics");
    const auto campaigns = std::dynamic_pointer_cast<LYPageViewController>(menu()->topViewController());
    ASSERT_TRUE(campaigns);
    const auto list = std::dynamic_pointer_cast<OVCampaignListPage>(campaigns->page());
    ASSERT_TRUE(list);
    // The map view's key is a floor's, and its parent is the application's key that the campaign
    // list works with.
    EXPECT_EQ(list->appKey()->identifier(), mapView->mapKey()->parent()->identifier()) << "the map's application";
    // Back to the menu first, since tapRow() looks only at the top page and would not find the
    // next tool's row.
    menu()->popViewControllerAnimated(true);
    animate();

    tapRow("Zoom Level");
    const auto zoom = std::dynamic_pointer_cast<OVZoomLevelViewController>(menu()->topViewController());
    ASSERT_TRUE(zoom);
    menu()->popViewControllerAnimated(true);
    animate();

    tapRow("Location Diagnostics");
    const auto visualizer = std::dynamic_pointer_cast<OVLiveVisualizerViewController>(menu()->topViewController());
    ASSERT_TRUE(visualizer);
    EXPECT_EQ(visualizer->mapKey()->identifier(), "floor-1");
}

// A drag along a row, slow or quick, is no tap: it opens nothing, and the
// row is not left highlighted. A tap still opens it.
TEST_F(DebugMenu, ASidewaysDragOnARowOpensNothing) {
    openMenu();
    // Four distances at two speeds make eight drags, from 12 points in 4 milliseconds to 300
    // points in 3 seconds.
    for (const double distance : {12.0, 30.0, 60.0, 300.0}) {
        for (const double speed : {100.0, 3000.0}) {
            SCOPED_TRACE(std::to_string(int(distance)) + " points at " + std::to_string(int(speed)) +
                         " points a second");
            const auto cell = rowCell("Location Diagnostics");
            ASSERT_TRUE(cell);
            // The drag starts 20 points into the row at half its height and keeps its y, so it
            // never strays into a neighbouring row.
            const graphics::Point start = cell->convertPointToView({20, cell->bounds().midY()}, nullptr);
            ui::TouchSynthesis(OVDebugWindow::existingWindow()).drag(start, {start.x + distance, start.y}, speed);
            animate();
            EXPECT_EQ(menu()->viewControllers().size(), 1u) << "a page was pushed";
            EXPECT_FALSE(cell->isHighlighted());
            EXPECT_FALSE(cell->isSelected());
        }
    }
    // The same row opens on a tap, which shows that the drags were turned down and the row was not
    // simply dead.
    tapRow("Location Diagnostics");
    EXPECT_TRUE(std::dynamic_pointer_cast<OVLiveVisualizerViewController>(menu()->topViewController()));
}

// The live visualiser runs work of its own while it is shown (a location
// manager for its drawing, its map view's for the user's dot); going back
// leaves none of it behind, nor does closing the menu.
TEST_F(DebugMenu, LeavingTheVisualizerLeavesNoWorkBehind) {
    const auto liveManagers = [] { return OVLocationManager::sharedManagers()->allObjects().size(); };
    const auto& center = foundation::NotificationCenter::defaultCenter();
    // Counted before the menu opens, as the fixture's own map may already have managers running.
    const std::size_t managersBefore = liveManagers();
    openMenu();
    // Counted with the menu open, because the comparison after the pop is also made with the menu
    // open; observers of the menu itself then cancel out.
    const std::size_t observersInMenu = center->observerCount();
    tapRow("Location Diagnostics");
    // Only weak pointers are kept. A strong one in the test would keep the visualiser alive and
    // make the expiry checks below fail; the pointers from lock() last only for their own
    // statement.
    std::weak_ptr<OVLiveVisualizerViewController> visualizer =
        std::dynamic_pointer_cast<OVLiveVisualizerViewController>(menu()->topViewController());
    ASSERT_FALSE(visualizer.expired());
    const std::weak_ptr<OVMapView> visualizerMap = visualizer.lock()->mapView();
    const std::weak_ptr<OVLocationManager> visualizerManager = visualizer.lock()->manager();
    ASSERT_FALSE(visualizerManager.expired());
    EXPECT_TRUE(visualizerManager.lock()->updatingLocation());
    EXPECT_GT(liveManagers(), managersBefore) << "the visualiser runs managers of its own";

    menu()->popViewControllerAnimated(true);
    animate();
    EXPECT_TRUE(visualizer.expired()) << "the visualiser outlives its page";
    EXPECT_TRUE(visualizerMap.expired()) << "its map view outlives it";
    EXPECT_TRUE(visualizerManager.expired()) << "its location manager outlives it";
    EXPECT_EQ(liveManagers(), managersBefore);
    EXPECT_EQ(center->observerCount(), observersInMenu);

    // Runs the action of Done directly, with the visualiser already gone, to see that closing the
    // menu starts or leaves no manager either.
    page()->doneAction();
    animate();
    EXPECT_EQ(liveManagers(), managersBefore);
}

// The host's items come last, in the order added; the check decides the
// title over the flag, and a tap runs the handler (if any) and rebuilds.
TEST_F(DebugMenu, TheHostsItemsFollowTheirChecks) {
    bool tracing = false;
    const auto traced = OVMapViewDebugItem::debugItemWithEnabledTitle(
        "Stop Tracing", "Start Tracing", [&] { return tracing; }, [&] { tracing = !tracing; });
    // With neither check nor handler the title follows the flag, which starts off.
    const auto flagged = OVMapViewDebugItem::debugItemWithEnabledTitle("Flag On", "Flag Off", nullptr, nullptr);
    const auto checked = OVMapViewDebugItem::debugItemWithEnabledTitle(
        "Checked", "Unchecked", [] { return false; }, nullptr);
    // The flag says on while the check says false. The row must read "Unchecked", which shows that
    // the check wins.
    checked->setEnabled(true);
    mapView->addDebugItems({traced, flagged, checked});
    openMenu();
    auto texts = rowTexts(*page());
    // The 11 standard rows and headers, then the "# More" header and the three items, make 15.
    ASSERT_EQ(texts.size(), 15u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()),
              (std::vector<std::string>{"# More", "Start Tracing | ", "Flag Off | ", "Unchecked | "}));

    // The handler flips the variable that the check reads, and the rebuild after it asks the check
    // again, so the row changes to "Stop Tracing".
    tapRow("Start Tracing");
    EXPECT_TRUE(tracing);
    EXPECT_TRUE(rowTitled(*page(), "Stop Tracing"));
    // Changing the flag does not touch the open page, which goes on listing "Flag Off" until a tap
    // rebuilds it. That is why the row is tapped by its old title.
    flagged->setEnabled(true);
    tapRow("Flag Off");
    EXPECT_TRUE(rowTitled(*page(), "Flag On")) << "a tap without a handler still rebuilds";
    EXPECT_TRUE(flagged->enabled()) << "the page never changes the flag";
}

TEST_F(DebugMenu, TheCrashRowEndsTheProcess) {
    // In this style the child process runs the test again from its start instead of going on from
    // a bare fork, which is the sounder choice when the process may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    openMenu();
    // The tap happens in the child process, so the crash leaves this one running. The text is
    // matched against what the child writes to standard error.
    EXPECT_DEATH(tapRow("Crash Application"), "CrashTestException: Verify crash report uploading.");
}

// Presents a plain view controller straight into the debug window, without the menu, to test the
// window's own rules on the key window and on one presentation at a time.
class DebugWindow : public DebugMenu {
protected:
    void SetUp() override {
        DebugMenu::SetUp();
        // This style leaves the presenting view in place under the screen, so the window's root
        // does not go through a disappearance and reappearance that could signal the dismissal.
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
    }
    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
};

// A presentation that leaves the window's root on screen still gives the
// key window back once, when it is dismissed.
TEST_F(DebugWindow, ADismissalGivesTheKeyBackOnceWhateverThePresentationStyle) {
    OVDebugWindow::presentViewController(screen);
    animate();
    ASSERT_EQ(OVDebugWindow::existingWindow()->rootController()->presentedViewController(), screen);
    screen->dismissViewControllerAnimated(true, nullptr);
    animate();
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_TRUE(OVDebugWindow::existingWindow()->isHidden());

    // The host moved on to another window: a stray restore would take it back.
    const auto other = std::make_shared<ui::Window>(graphics::Rect{0, 0, 100, 100});
    other->makeKeyAndVisible();
    // Nothing is presented any more, so this dismissal has nothing to close and must not hand the
    // key to the host's window a second time.
    OVDebugWindow::existingWindow()->rootController()->dismissViewControllerAnimated(false, nullptr);
    animate();
    EXPECT_TRUE(other->isKeyWindow());
}

TEST_F(DebugWindow, ASecondPresentationWhileOneIsShownIsRefused) {
    // The capture starts before the first presentation, so the last message it holds can be
    // checked as the refusal's.
    testsupport::LogCapture log;
    OVDebugWindow::presentViewController(screen);
    animate();
    OVDebugWindow::presentViewController(std::make_shared<ui::ViewController>());
    animate();
    // The first screen stays; the second controller neither replaces it nor waits its turn.
    EXPECT_EQ(OVDebugWindow::existingWindow()->rootController()->presentedViewController(), screen);
    const auto messages = log.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back()->message(), "Debug window is already displayed");
    EXPECT_EQ(messages.back()->level(), OVLogLevelInfo);
    // The refusal is logged without a domain.
    EXPECT_EQ(messages.back()->domain(), std::nullopt);
}

// Without a key window to give back, a second presentation is refused all
// the same, and the dismissal only hides the debug window.
TEST_F(DebugWindow, WithoutAKeyWindowTheWindowStillShowsOneAtATime) {
    // The scope puts an application without a key window in place for this test, as the next line
    // confirms.
    const ui::Application::Scope withoutKeyWindow;
    ASSERT_FALSE(ui::Application::shared()->keyWindow());
    OVDebugWindow::presentViewController(screen);
    animate();
    OVDebugWindow::presentViewController(std::make_shared<ui::ViewController>());
    animate();
    EXPECT_EQ(OVDebugWindow::existingWindow()->rootController()->presentedViewController(), screen);
    EXPECT_FALSE(OVDebugWindow::existingWindow()->isHidden());
    // Whether something is being shown cannot be told from a remembered key window, as there is
    // none here; the second presentation has to be refused all the same.
    EXPECT_TRUE(OVDebugWindow::isPresenting());
    screen->dismissViewControllerAnimated(false, nullptr);
    animate();
    EXPECT_TRUE(OVDebugWindow::existingWindow()->isHidden());
    EXPECT_FALSE(OVDebugWindow::isPresenting());
}

} // namespace
