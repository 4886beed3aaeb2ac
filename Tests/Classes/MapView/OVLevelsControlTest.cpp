// The floor list control over the sample location's buildings, loaded from
// the sample editor service on loopback: the button's state per group,
// loading, choosing a floor by tap, hit testing, a long list in a short
// frame, the recovery from a failed load, and how it looks.

#include "Classes/MapView/OVLevelsControl.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/Window.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/Gate.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PixelCount.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"
#include "controls/Helpers/OVDTheme.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

using graphics::Point;

// These tests drive one control in a window by synthetic touches on a manual clock, and read back
// its state, its frames and what it reported to its host. A group key set on the control starts a
// request through the current request manager, and the answer reaches the control while the main
// run loop runs. A test therefore sets the key, pumps the loop until the host has heard, lays out
// the window and only then checks. The request manager is global state: a test that wants failing
// or held answers swaps in its own server before it sets the key.
const std::string kMapsPath = "/api/locations/venue-1/maps";

// What the control told its host.
struct Host : OVLevelsControlDelegate {
    // Each call adds one entry, even for an equal list, so the number of entries tells the
    // fixture's load() that a new answer has come.
    void levelsControlDidLoadLevels(OVLevelsControl&, const std::vector<OVMapPtr>& levels) override {
        loads.push_back(levels);
    }
    void levelsControlDidSelectLevel(OVLevelsControl&, const OVMapPtr& level) override { selected.push_back(level); }
    std::vector<std::vector<OVMapPtr>> loads;
    std::vector<OVMapPtr> selected;
};

// Holds the window, the map behind the control and the sample service that each test starts with.
// The numbers in the tests rest on the control standing at (20, 40) with a button of 35 points and
// rows of 44.
class LevelsControlTest : public uitests::AnimationTestFixture {
protected:
    // The container path and the configuration are set before the request manager and the control
    // are created. The base fixture comes first here and last in TearDown.
    void SetUp() override {
        AnimationTestFixture::SetUp();
        testsupport::useKitResources();
        foundation::Container::setRootPath(container.file("container"));
        Orvane::resetForTesting();
        Orvane::configure(std::make_shared<OVConfig>());
        useService(service.baseURL());
        // A light floor plan behind the control, which takes the touches
        // that the control lets pass.
        window->setBackgroundColor(graphics::Color::rgba(0.93, 0.91, 0.86));
        window->makeKeyAndVisible();
        map->setBackgroundColor(graphics::Color::rgba(0.96, 0.95, 0.92));
        window->addSubview(map);
        control = OVLevelsControl::create({20, 40, OVLevelsControl::ControlSize, 300});
        control->setDelegate(host);
        // Added after the map, which fills the window, so the control lies in front and is asked
        // first for a touch.
        window->addSubview(control);
        window->layoutIfNeeded();
    }
    void TearDown() override {
        // One test moves the control to another window, so it is taken out of whichever parent it
        // has now. The reference goes before the pending tasks run, and those run before the
        // configuration and the container path are reset.
        control->removeFromSuperview();
        control.reset();
        foundation::RunLoop::main().runPendingTasks();
        Orvane::resetForTesting();
        foundation::Container::setRootPath("");
        AnimationTestFixture::TearDown();
    }

    static void useService(const std::string& baseURL) {
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(baseURL));
    }
    // The group key sits under the key of venue-1, the location that kMapsPath also names.
    static OVEditorKeyPtr group(const std::string& identifier) {
        return OVEditorKey::keyWithIdentifier(identifier, OVEditorKey::keyWithIdentifier(std::string("venue-1")));
    }
    // Sets the group and waits for its floors.
    void load(const std::string& identifier) {
        // The count is taken before the key is set, so an earlier load cannot end the wait. The
        // key must differ from the one in force: the same key starts no request, and the wait
        // would fail. A failed ASSERT leaves only this helper, not the calling test.
        const std::size_t loads = host->loads.size();
        control->setMapGroupKey(group(identifier));
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return host->loads.size() > loads; }));
        window->layoutIfNeeded();
    }
    // Moves the clock on and waits until the request manager has nothing
    // under way (a resend may be due on the clock).
    void advanceAndWaitForRequests(double seconds) {
        // The clock moves first, so that a resend that has come due is under way before the wait
        // looks for running operations. With 0 seconds this waits for the first attempt alone.
        advance(seconds);
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(
            [] { return !OVEditorRequestManager::manager()->isPerformingOperations(); }));
    }
    // Lets an animation run its course.
    void settle() {
        // One second of clock, then the tasks that finished animations may have queued, then
        // layout, so that the frames read afterwards are the final ones.
        advance(1);
        foundation::RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
    }
    // In window coordinates: the button's middle, and the middle of a row of the list.
    Point buttonPoint() const { return {20 + 17.5, 40 + 17.5}; }
    // Holds for a list that is not scrolled and a control at y = 40: row 1 gives 40 + 35 + 44 *
    // 1.5 = 141.
    Point rowPoint(int row) const {
        return {20 + 17.5, 40 + OVLevelsControl::ControlSize + OVLevelsControl::RowHeight * (row + 0.5)};
    }
    // Without a cell for the row the result is nullopt, so a comparison with a text fails instead
    // of dereferencing null.
    std::optional<std::string> rowText(int row) const {
        const auto cell = control->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        return cell ? cell->textLabel()->text() : std::nullopt;
    }
    // Builds the floors from the top down, as the list shows them: floors(8) has level 7 in row 0
    // and level 0 in row 7.
    static std::vector<OVMapPtr> floors(int count) {
        std::vector<OVMapPtr> result;
        const auto app = OVEditorKey::keyWithIdentifier(std::string("venue-1"));
        for (int level = count - 1; level >= 0; --level) {
            foundation::JSON json = {{"id", "f" + std::to_string(level)}, {"level", level}};
            // Level 0 stays without a label on purpose, to exercise the fallback to the level
            // number.
            if (level > 0) json["level_label"] = "L" + std::to_string(level);
            result.push_back(OVMap::mapWithJSON(json, app));
        }
        return result;
    }

    // Members are destroyed in reverse order, so this first one outlives the service, the window
    // and the control.
    OVEditorRequestManager::Scope client;
    testsupport::TemporaryDirectory container;
    samples::SampleEditorService service;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 200, 400});
    ui::ViewPtr map = std::make_shared<ui::View>(graphics::Rect{0, 0, 200, 400});
    // Initialised from the window, so it has to stay declared below it.
    ui::TouchSynthesis touches{window};
    std::shared_ptr<Host> host = std::make_shared<Host>();
    OVLevelsControlPtr control;
};

// The same control goes from the annex, with one floor, to the main building, with two, so the
// second case also shows that a disabled button is enabled again.
TEST_F(LevelsControlTest, TheButtonIsEnabledOnlyForABuildingOfMoreThanOneFloor) {
    const struct {
        const char* group;
        std::vector<std::string> levels;
        bool enabled;
    } cases[] = {
        {"annex", {"G"}, false},
        {"main", {"G", "1"}, true},
    };
    for (const auto& c : cases) {
        load(c.group);
        // Stops the test on a wrong count, as the loop below indexes the control's maps by the
        // expected rows.
        ASSERT_EQ(host->loads.back().size(), c.levels.size()) << c.group;
        EXPECT_EQ(control->maps(), host->loads.back());
        for (std::size_t row = 0; row < c.levels.size(); ++row)
            EXPECT_EQ(*control->maps()[row]->levelLabel(), c.levels[row]) << c.group;
        EXPECT_EQ(control->button()->isEnabled(), c.enabled) << c.group;
        EXPECT_FALSE(control->spinner()->isAnimating());
        EXPECT_EQ(control->button()->image(), OVResources::imageNamed("IconLevels"));
    }
}

TEST_F(LevelsControlTest, TheSameKeyAgainStartsNoRequest) {
    load("main");
    const std::size_t requests = service.server().requestCount();
    // Comparing the operation as well as the request count shows that the finished load is kept,
    // not replaced by another.
    const auto operation = control->mapGroupLoadOperation();
    control->setMapGroupKey(group("main"));
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(service.server().requestCount(), requests);
    EXPECT_EQ(control->mapGroupLoadOperation(), operation);
    EXPECT_FALSE(control->spinner()->isAnimating());
}

TEST_F(LevelsControlTest, ATapOnTheButtonWhileTheGroupLoadsDoesNothing) {
    testsupport::TestHTTPServer slow;
    const auto gate = std::make_shared<testsupport::Gate>();
    // The gate holds the answer back, so the group is still loading during the checks. The status
    // 500 plays no part in them.
    slow.reply("GET", kMapsPath, {.status = 500, .holdUntil = gate});
    useService(slow.baseURL());
    control->setMapGroupKey(group("main"));
    // Makes sure that the request has really reached the server before the loading state is
    // checked.
    slow.waitForRequests(1);
    EXPECT_TRUE(control->spinner()->isAnimating());
    EXPECT_FALSE(control->button()->image()) << "the spinner turns in place of the image";
    touches.tap(buttonPoint());
    EXPECT_FALSE(control->isExpanded());
    EXPECT_FALSE(control->cancelRecognizer()->isEnabled());
    // Opened before the server goes out of scope, so that no held answer is left waiting while it
    // is destroyed.
    gate->open();
}

TEST_F(LevelsControlTest, ChoosingAFloorReportsItAndKeepsTheListOpenUntilATouchElsewhere) {
    load("main");
    // The control only offers its cancel recognizer. It has to be added to the view behind, here
    // the map, for a touch elsewhere to close the list.
    map->addGestureRecognizer(control->cancelRecognizer());
    touches.tap(buttonPoint());
    EXPECT_TRUE(control->isExpanded());
    EXPECT_TRUE(control->cancelRecognizer()->isEnabled());
    EXPECT_EQ(control->button()->image(), OVResources::imageNamed("IconX"));
    settle();
    // The container grows from the button alone, 35 points, to 35 + 2 * 44 = 123 for two floors.
    EXPECT_EQ(control->container()->frame(), graphics::Rect(0, 0, 35, 35 + 2 * 44));
    EXPECT_EQ(rowText(0), "G");
    EXPECT_EQ(rowText(1), "1");

    touches.tap(rowPoint(1));
    ASSERT_EQ(host->selected.size(), 1U);
    EXPECT_EQ(host->selected.back()->key()->identifier(), "floor-2");
    EXPECT_EQ(control->selectedIndex(), 1);
    EXPECT_TRUE(control->isExpanded());
    // The selection restyles the rows, so the cells are read again after a layout pass.
    window->layoutIfNeeded();
    const auto first = control->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0))->textLabel();
    EXPECT_EQ(first->textColor(), graphics::Color::rgba(21 / 255.0, 125 / 255.0, 251 / 255.0));
    EXPECT_EQ(first->font(), graphics::Font::boldSystemFont(16));
    const auto ground = control->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0))->textLabel();
    EXPECT_EQ(ground->textColor(), graphics::Color::black());
    EXPECT_EQ(ground->font(), graphics::Font::systemFont(16));

    // Choosing another row moves the selection and is reported again, although the list has stayed
    // open since the first choice.
    touches.tap(rowPoint(0));
    ASSERT_EQ(host->selected.size(), 2U);
    EXPECT_EQ(host->selected.back()->key()->identifier(), "floor-1");
    EXPECT_EQ(control->selectedIndex(), 0);

    // A map of another building is not in the list: the selection stays.
    control->selectLevelForMap(OVEditorKey::keyForMap("annex-1", "venue-1"));
    EXPECT_EQ(control->selectedIndex(), 0);
    // A key that is in the list selects its row: floor-2 is in row 1, as the first tap showed.
    control->selectLevelForMap(OVEditorKey::keyForMap("floor-2", "venue-1"));
    EXPECT_EQ(control->selectedIndex(), 1);

    // The point lies right of the control, which ends at x = 55, and beyond the button's 20 points
    // of reach, so the map's recognizer gets the tap.
    touches.tap({150, 300});
    EXPECT_FALSE(control->isExpanded());
    EXPECT_FALSE(control->cancelRecognizer()->isEnabled());
    settle();
    EXPECT_EQ(control->container()->frame(), graphics::Rect(0, 0, 35, 35));
    EXPECT_EQ(control->button()->image(), OVResources::imageNamed("IconLevels"));
}

TEST_F(LevelsControlTest, TheButtonReachesTwentyPointsOutExceptOverTheOpenListAndTheRestPassesThrough) {
    load("main");
    const ui::ViewPtr button = control->button();
    const ui::ViewPtr list = control->tableView();
    // The button covers 0 to 35, so its reach ends at 55: y = 50 hits it and 60 does not. Open,
    // the list begins at 35 and takes y = 40 from the button's reach. With two floors it ends at
    // 35 + 88 = 123 and reaches 20 further, to 143, so 140 hits it and 150 does not.
    const struct {
        bool expanded;
        Point point; // control coordinates
        ui::ViewPtr hit;
    } cases[] = {
        {false, {17, -15}, button}, {false, {-15, 17}, button}, {false, {17, 50}, button},  {false, {17, 60}, nullptr},
        {false, {17, 80}, nullptr}, {true, {17, -15}, button},  {true, {50, 20}, button},   {true, {17, 40}, list},
        {true, {-15, 100}, list},   {true, {17, 140}, list},    {true, {17, 150}, nullptr},
    };
    for (const auto& c : cases) {
        // The clock is not advanced after the switch, so the hit areas have to follow the state at
        // once and not the progress of the animation.
        control->setExpanded(c.expanded);
        EXPECT_EQ(control->hitTest(c.point, nullptr), c.hit)
            << (c.expanded ? "open " : "closed ") << c.point.x << "," << c.point.y;
    }
    // The empty area lets the touch through to the map behind.
    control->setExpanded(false);
    // In window coordinates this is (37, 120), inside the control's own frame, which runs from y =
    // 40 to 340. A control that claimed its whole frame would block the map here.
    EXPECT_EQ(window->hitTest({20 + 17, 40 + 80}, nullptr), map);
}

TEST_F(LevelsControlTest, EightFloorsScrollWithinTheFrameAndALevelWithoutLabelShowsItsNumber) {
    // Sets the floors directly, without a group key or a request. The frame leaves 300 - 35 = 265
    // points for the list, and 265 / 44 gives six whole rows, 264 points.
    control->setMaps(floors(8));
    window->layoutIfNeeded();
    EXPECT_EQ(control->tableView()->contentSize().height, 352);
    EXPECT_EQ(control->maxHeight(), 35 + 6 * 44) << "six whole rows within the frame's 300, short of 35 + 352";
    EXPECT_EQ(control->tableView()->frame().height(), 6 * 44);
    control->setExpanded(true);
    window->layoutIfNeeded();
    EXPECT_EQ(control->container()->frame().height(), 35 + 6 * 44);
    // The fitting size stays that of the button even while the list is open and more room is
    // offered.
    EXPECT_EQ(control->sizeThatFits({200, 600}), (graphics::Size{35, 35}));
    EXPECT_EQ(rowText(0), "L7");
    // Row 7 lies below the six rows in view, so it is scrolled in, without animation, and laid out
    // before its cell is read.
    control->tableView()->scrollToRowAtIndexPath(ui::IndexPath::forRow(7, 0), ui::TableViewScrollPosition::Bottom,
                                                 false);
    window->layoutIfNeeded();
    EXPECT_EQ(rowText(7), "0") << "no label: the level number";
}

// In a frame too short for every floor (the host's notice above the
// control, a sheet below it) the open list shows whole rows, and a drag
// comes to rest on a whole row: every floor can be seen whole and chosen,
// also after a drag, and also when the frame shrinks while the list is open.
TEST_F(LevelsControlTest, AShortFrameShowsWholeRowsAndEveryFloorCanBeChosen) {
    // The room below the button is cut down to whole rows: 62.5 gives one row of 44, and 100 gives
    // two, 88. With less than one row, 30, the list takes all the room there is instead of
    // vanishing.
    const struct {
        const char* name;
        int floors;
        double frameHeight;
        double listHeight; // shown
    } cases[] = {
        {"room for one and a half rows", 2, 35 + 62.5, 44},
        {"room for two and a bit", 5, 35 + 100, 88},
        {"room for less than a row", 2, 35 + 30, 30},
    };
    const auto levelText = [](const OVMap& map) { return map.levelLabel().value_or(std::to_string(map.level())); };
    // The expected names in the order of floors(), with "0" for the level without a label.
    const auto mapsOf = [](int count) {
        std::vector<std::string> names;
        for (int level = count - 1; level >= 0; --level)
            names.push_back(level > 0 ? "L" + std::to_string(level) : std::string("0"));
        return names;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing the list and resetting the offset keeps the scroll position of one case out of
        // the next.
        control->setExpanded(false);
        control->setMaps(floors(c.floors));
        control->tableView()->setContentOffset({0, 0});
        control->setFrame({20, 40, OVLevelsControl::ControlSize, c.frameHeight});
        window->layoutIfNeeded();
        touches.tap(buttonPoint());
        settle();
        const auto& table = control->tableView();
        EXPECT_EQ(table->frame().height(), c.listHeight);
        EXPECT_EQ(control->container()->frame().height(), 35 + c.listHeight);
        const std::vector<std::string> names = mapsOf(c.floors);
        // Each floor in turn: the list dragged up until the floor shows
        // whole (or, in less than a row's room, fills the list), then
        // chosen in the middle of what shows of it.
        const double shownRow = std::min(OVLevelsControl::RowHeight, c.listHeight);
        for (int row = 0; row < c.floors; ++row) {
            SCOPED_TRACE(names[std::size_t(row)]);
            // The part of the row within the list, in list coordinates. In a list 44 high at
            // offset 0, row 1 gives 44 to 44, so nothing shows. At offset 44 it gives 0 to 44. For
            // a row further down the difference is negative, which still counts as not shown.
            const auto shownPart = [&] {
                const double top = row * OVLevelsControl::RowHeight - table->contentOffset().y;
                return std::pair{std::max(top, 0.0), std::min(top + OVLevelsControl::RowHeight, c.listHeight)};
            };
            // The limit of ten drags makes a list that does not move fail at the check below
            // instead of looping for ever.
            for (int drags = 0; drags < 10 && shownPart().second - shownPart().first < shownRow; ++drags) {
                // 10 points before the content follows, then 30 of a row's 44.
                const Point from = rowPoint(0);
                touches.drag(from, {from.x, from.y - 40}, 40);
                for (int turns = 0; turns < 20 && table->isDecelerating(); ++turns) settle();
                ASSERT_FALSE(table->isDecelerating()) << "the list does not come to rest";
                const double offset = table->contentOffset().y;
                const double lastOffset = table->contentSize().height - c.listHeight;
                // The end of the content need not be a multiple of the row height: two floors in a
                // list of 30 end at 88 - 30 = 58.
                EXPECT_TRUE(std::fmod(offset, OVLevelsControl::RowHeight) == 0 || offset == lastOffset)
                    << "at rest on a whole row, or at the end: " << offset;
            }
            const auto [top, bottom] = shownPart();
            ASSERT_EQ(bottom - top, shownRow) << "the floor shows from " << top << " to " << bottom;
            // Back to window coordinates: the control's top, the button's height, then the middle
            // of the visible part. A whole row at the top gives 40 + 35 + 22 = 97.
            const Point point = {rowPoint(0).x, 40 + 35 + (top + bottom) / 2};
            const std::size_t chosen = host->selected.size();
            touches.tap(point);
            ASSERT_EQ(host->selected.size(), chosen + 1) << "nothing chosen at " << point.y;
            EXPECT_EQ(levelText(*host->selected.back()), names[std::size_t(row)]);
        }
    }

    // Opened in a frame of room, then a notice above pushes the control
    // down and shortens it: the list follows, in whole rows.
    control->setExpanded(false);
    control->setMaps(floors(2));
    control->tableView()->setContentOffset({0, 0});
    // Here 200 - 35 = 165 points hold both rows, 88, so the list starts without any cut.
    control->setFrame({20, 40, OVLevelsControl::ControlSize, 200});
    window->layoutIfNeeded();
    touches.tap(buttonPoint());
    settle();
    EXPECT_EQ(control->container()->frame().height(), 35 + 88);
    // Only the frame changes, and one layout pass has to do the rest: 62.5 points of room leave
    // one row of 44.
    control->setFrame({20, 100, OVLevelsControl::ControlSize, 35 + 62.5});
    window->layoutIfNeeded();
    EXPECT_EQ(control->container()->frame().height(), 35 + 44);
    EXPECT_EQ(control->tableView()->frame().height(), 44);
}

// The frame changes while a flung list still glides: once it comes to
// rest the list shows whole rows within the new frame, no room left empty
// below the last floor.
TEST_F(LevelsControlTest, AFrameChangedWhileTheListGlidesLeavesItOnWholeRowsWithin) {
    // The list shows three rows before the first two changes and six before the third. Afterwards
    // the room is 352 for all eight, 240 for five (220), and 118 for two (88).
    const struct {
        const char* name;
        double before, after; // the frame's room for the list
    } cases[] = {
        {"grown to every floor", 3 * 44 + 10, 8 * 44},
        {"grown by two rows", 3 * 44 + 10, 5 * 44 + 20},
        {"shrunk", 6 * 44, 2 * 44 + 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control->setExpanded(false);
        control->setMaps(floors(8));
        control->tableView()->setContentOffset({0, 0});
        control->setFrame({20, 40, OVLevelsControl::ControlSize, 35 + c.before});
        window->layoutIfNeeded();
        touches.tap(buttonPoint());
        settle();
        const auto& table = control->tableView();
        // A fling upwards, the list let go while it moves fast.
        const Point from = rowPoint(2);
        touches.drag(from, {from.x, from.y - 80}, 1500);
        // Without a glide under way the frame change below would test nothing, so the case stops
        // here.
        ASSERT_TRUE(table->isDecelerating()) << "the fling did not glide";
        control->setFrame({20, 40, OVLevelsControl::ControlSize, 35 + c.after});
        window->layoutIfNeeded();
        for (int turns = 0; turns < 20 && table->isDecelerating(); ++turns) settle();
        ASSERT_FALSE(table->isDecelerating()) << "the list does not come to rest";
        // One more turn after the glide, so that a correction that follows it can finish before
        // the offset is read.
        settle();
        const double shown = table->frame().height();
        const double offset = table->contentOffset().y;
        // Grown to all eight floors, 352 - 352 leaves 0 as the only allowed offset. With five rows
        // shown the limit is 352 - 220 = 132.
        EXPECT_LE(offset, table->contentSize().height - shown) << "room left empty below the last floor";
        EXPECT_GE(offset, 0);
        // No exception for the end of the content is needed here: the list height is a whole
        // number of rows in every case, so the last offset is a multiple of 44 too.
        EXPECT_TRUE(std::fmod(offset, OVLevelsControl::RowHeight) == 0) << "a row cut at the top: " << offset;
    }
}

// Opened in a frame too short for every floor, the list shows the selected
// floor's row whole, wherever it was left: the user sees the floor shown.
TEST_F(LevelsControlTest, TheListOpensWithTheSelectedFloorInSight) {
    control->setMaps(floors(8));
    // The room of 142 points shows three rows, 132, so each opening can show only part of the
    // eight floors.
    control->setFrame({20, 40, OVLevelsControl::ControlSize, 35 + 3 * 44 + 10});
    window->layoutIfNeeded();
    const auto& table = control->tableView();
    for (const int selected : {7, 0, 4, 3}) {
        SCOPED_TRACE(selected);
        control->setSelectedIndex(selected);
        touches.tap(buttonPoint());
        settle();
        ASSERT_TRUE(control->isExpanded());
        // For row 7 the list has to stand at its end, 352 - 132 = 220. The row's top is then 308 -
        // 220 = 88 and its bottom 132, exactly the list's height.
        const double top = selected * OVLevelsControl::RowHeight - table->contentOffset().y;
        EXPECT_GE(top, 0) << "the selected floor's row above the list";
        EXPECT_LE(top + OVLevelsControl::RowHeight, table->frame().height()) << "the selected floor's row below it";
        EXPECT_EQ(std::fmod(table->contentOffset().y, OVLevelsControl::RowHeight), 0) << "a row cut at the top";
        // Closes the list without resetting its offset, so the next floor is looked for from where
        // this one left it.
        touches.tap(buttonPoint());
        settle();
    }
}

TEST_F(LevelsControlTest, AFailedLoadStopsTheSpinnerAndTheSameKeyTriesAgain) {
    testsupport::LogCapture log;
    testsupport::TestHTTPServer broken;
    broken.reply("GET", kMapsPath, {.status = 500, .body = "{}"});
    useService(broken.baseURL());
    control->setMapGroupKey(group("main"));
    // The request manager sends a failing GET again after 2, 4 and 6 s.
    for (double seconds : {0.0, 2.0, 4.0}) {
        advanceAndWaitForRequests(seconds);
        EXPECT_TRUE(control->spinner()->isAnimating()) << "still loading, " << seconds << " s on";
    }
    // The fourth and last attempt. Only its failure ends the load, and so the spinner turned
    // through the three before it.
    advanceAndWaitForRequests(6);
    // The request manager can be idle before the failure has reached the control, so the log line
    // is awaited before the state is read.
    ASSERT_TRUE(
        foundation::RunLoop::main().runUntil([&] { return log.countContaining("Error loading map group: ") > 0; }));
    EXPECT_EQ(broken.requestCount(), 4U);
    EXPECT_FALSE(control->spinner()->isAnimating());
    EXPECT_EQ(control->button()->image(), OVResources::imageNamed("IconLevels"));
    EXPECT_FALSE(control->mapGroupKey()) << "forgotten, so that the same key loads again";
    EXPECT_TRUE(host->loads.empty());
    // The wait above accepts the text anywhere in a message at any level. This count takes only
    // info records that begin with it, and wants exactly one.
    std::size_t infoRecords = 0;
    for (const auto& message : log.messages())
        infoRecords +=
            message->level() == OVLogLevelInfo && message->message().starts_with("Error loading map group: ");
    EXPECT_EQ(infoRecords, 1U);

    useService(service.baseURL());
    // Returns only after a new load is reported, which needs the forgotten key: had the control
    // kept "main", setting it again would have started nothing.
    load("main");
    EXPECT_EQ(control->maps().size(), 2U);
    EXPECT_EQ(broken.requestCount(), 4U) << "the retry went to the service now in use";
    EXPECT_FALSE(control->spinner()->isAnimating());
}

// A failed load forgets the key and stops the spinner. When the failure belongs to a group that
// has been replaced meanwhile, neither may touch the state of the new group.
TEST_F(LevelsControlTest, TheCancelledAnswerOfAReplacedGroupLeavesTheNewOneAlone) {
    testsupport::LogCapture log;
    testsupport::TestHTTPServer slow;
    const auto gate = std::make_shared<testsupport::Gate>();
    slow.reply("GET", kMapsPath, {.status = 500, .holdUntil = gate});
    useService(slow.baseURL());
    control->setMapGroupKey(group("annex"));
    slow.waitForRequests(1);
    useService(service.baseURL());
    load("main");
    // The cancellation may be delivered after the new floors, so the checks wait for its log line.
    // Read earlier, they could pass before the old answer had a chance to do harm.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return log.countContaining("Error loading map group: Operation cancelled") > 0; }));
    // Two floors are those of "main"; the annex has one.
    EXPECT_EQ(control->maps().size(), 2U);
    EXPECT_TRUE(OVEditorKeyEqual()(control->mapGroupKey(), group("main")));
    EXPECT_FALSE(control->spinner()->isAnimating());
    gate->open();
}

TEST_F(LevelsControlTest, AsDrawnClosedAndOpenOverALightMap) {
    const auto picture = std::make_shared<ui::Window>(graphics::Rect{0, 0, 150, 170});
    picture->setBackgroundColor(graphics::Color::rgba(0.93, 0.91, 0.86));
    picture->makeKeyAndVisible();
    // Corridors of a floor plan, for the blur to show over.
    for (double y : {30.0, 112.0}) {
        const auto corridor = std::make_shared<ui::View>(graphics::Rect{0, y, 150, 16});
        corridor->setBackgroundColor(graphics::Color::white());
        picture->addSubview(corridor);
    }
    load("main");
    control->setFrame({32, 24, OVLevelsControl::ControlSize, 130});
    // Moves the closed control out of the fixture's window, so that one picture shows it beside
    // the open one.
    picture->addSubview(control);
    const auto open = OVLevelsControl::create({84, 24, OVLevelsControl::ControlSize, 130});
    picture->addSubview(open);
    // The second control takes over the floors already loaded, with no key and no request of its
    // own.
    open->setMaps(control->maps());
    open->selectLevelForMap(OVEditorKey::keyForMap("floor-2", "venue-1"));
    picture->layoutIfNeeded();
    open->setExpanded(true);
    settle();
    // settle() lays out the fixture's window only, so the window of the picture needs its own pass
    // before it is drawn.
    picture->layoutIfNeeded();
    const ui::Renderer renderer(2);
    const auto image = renderer.renderView(*picture);
    ASSERT_TRUE(image);
    EXPECT_SNAPSHOT(*image, "levels_control", 8);
    // The button in the theme's colour of the other map buttons, not in the
    // window's blue beside the theme's blue of the map.
    EXPECT_EQ(control->button()->tintColor(), OVDTheme::sharedTheme()->secondaryColor().value());
    // Renders the closed control alone, so that the highlighted row of the open list cannot add to
    // the count.
    EXPECT_EQ(testsupport::countPixelsNear(*renderer.renderView(*control), testsupport::kSystemBlue), 0);
}

} // namespace
