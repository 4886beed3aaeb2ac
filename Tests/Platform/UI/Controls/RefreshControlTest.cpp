/*
 * Checks when a refresh control starts and stops refreshing, how far a pull has progressed, and
 * how it draws alone and above a table. Pull distances are fed in directly, as a scroll view would
 * report them, and a counter tells refreshes begun by a pull, which send an event, from those
 * begun by code, which don't.
 */
#include "Platform/UI/Controls/RefreshControl.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Lists/TableViewDataSource.h"
#include "Platform/UI/Text/Label.h"
#include "Tests/Platform/UI/ControlsTestFixture.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

using ui::RefreshControl;

namespace {

// `changes` is declared after `control` because its initializer already uses it.
class RefreshControlTest : public uitests::ControlsTestFixture {
protected:
    std::shared_ptr<RefreshControl> control = std::make_shared<RefreshControl>();
    std::shared_ptr<int> changes = countEvents(*control);
};

// A step of a test: a pull distance the scroll view reports, or the owner
// ending or beginning the refresh.
enum class Call { End, Begin };
using Step = std::variant<double, Call>;

// Rooms, one a row.
class RoomList : public ui::TableViewDataSource {
public:
    int numberOfRowsInSection(ui::TableView&, int) override { return 8; }
    // The identifier must be registered with the table before rows are asked for. Row 0 reads
    // "Room 101".
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override {
        auto cell = table.dequeueReusableCellWithIdentifier("room", indexPath);
        cell->textLabel()->setText("Room " + std::to_string(101 + indexPath.row));
        return cell;
    }
};

} // namespace

TEST_F(RefreshControlTest, APullPastTheThresholdBeginsRefreshingOnce) {
    struct Case {
        std::string name;
        std::vector<Step> steps;
        int changes;
        bool refreshing;
    };
    // The threshold is 100, and a pull can begin one refresh. After an end, the distance has to
    // return to 0 before passing 100 counts again: 120, End, 0, 110 gives two events, while 120,
    // End, 130 gives one. Passing 100 during a refresh begun by code uses up the pull too, so 145
    // after the end starts nothing.
    const std::vector<Case> cases = {
        {"short of the threshold", {40.0, 99.9, 0.0}, 0, false},
        {"at the threshold", {40.0, 100.0}, 1, true},
        {"further and back within one pull", {120.0, 150.0, 50.0, 130.0}, 1, true},
        {"ended while still pulled", {120.0, Call::End, 130.0}, 1, false},
        {"ended, released, pulled again", {120.0, Call::End, 0.0, 110.0}, 2, true},
        {"pulled while refreshing by code", {Call::Begin, 0.0, 140.0}, 0, true},
        {"ended by code while still pulled", {Call::Begin, 140.0, Call::End, 145.0}, 0, false},
        {"begun and ended by code", {Call::Begin, Call::End}, 0, false},
    };
    for (const auto& c : cases) {
        // A fresh control hides the fixture's, so no pull or refresh carries over from the case
        // before.
        auto control = std::make_shared<RefreshControl>();
        const auto count = countEvents(*control);
        for (const auto& step : c.steps) {
            // `get_if` gives null when the step holds a `Call`, which leads on to the other
            // branches.
            if (const double* distance = std::get_if<double>(&step)) {
                control->setPullDistance(*distance);
            } else if (std::get<Call>(step) == Call::End) {
                control->endRefreshing();
            } else {
                control->beginRefreshing();
            }
        }
        EXPECT_EQ(*count, c.changes) << c.name;
        EXPECT_EQ(control->isRefreshing(), c.refreshing) << c.name;
    }
}

TEST_F(RefreshControlTest, PullProgressFillsUpToTheThreshold) {
    EXPECT_EQ(control->pullProgress(), 0);
    control->setPullDistance(25);
    EXPECT_DOUBLE_EQ(control->pullProgress(), 0.25);
    control->setPullDistance(-10);
    EXPECT_EQ(control->pullProgress(), 0);
    // Refreshing counts as full progress even though the last distance was negative.
    control->beginRefreshing();
    EXPECT_EQ(control->pullProgress(), 1);
    EXPECT_EQ(*changes, 0);
}

TEST_F(RefreshControlTest, KeepsItsHeightAndTitle) {
    EXPECT_EQ(control->sizeThatFits({320, 0}), (graphics::Size{320, 60}));
    EXPECT_FALSE(control->attributedTitle());
    const graphics::AttributedText title("Pull to refresh", {});
    control->setAttributedTitle(title);
    EXPECT_EQ(control->attributedTitle(), title);

    // Drawn in the tint colour: a spinner with its title below.
    control->setFrame({0, 0, 320, 60});
    control->setTintColor(graphics::Color::red());
    control->beginRefreshing();
    window->addSubview(control);
    // Scale 1 gives one pixel per point, so the loops below can run over the frame's 320 × 60.
    const auto image = ui::Renderer(1).renderView(*control);
    int red = 0;
    int dark = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 320; ++x) {
            const auto pixel = image->pixelAt(x, y);
            if (pixel.red > 200 && pixel.green < 50 && y < 30) ++red;
            // The alpha test keeps empty, transparent pixels from being counted as dark title
            // text.
            if (pixel.alpha > 200 && pixel.red < 50 && y >= 30) ++dark;
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(dark, 20);
}

// Refreshing, the control shows above the first row: the table's top inset
// makes room for it, as the platform's table does while it refreshes.
TEST_F(RefreshControlTest, RendersRefreshingAboveTheRowsOfATable) {
    const auto rooms = std::make_shared<RoomList>();
    const auto table = std::make_shared<ui::TableView>(graphics::Rect{0, 0, 320, 300});
    table->registerClass<ui::TableViewCell>("room");
    table->setDataSource(rooms);
    table->setRowHeight(44);
    window->addSubview(table);
    graphics::TextAttributes grey;
    grey.font = graphics::Font::systemFont(13);
    grey.color = graphics::Color::rgba(0.42, 0.42, 0.44);
    control->setAttributedTitle(graphics::AttributedText("Updating the rooms", grey));
    // The frame ends at y 0, where the first row begins, so without the inset and offset below the
    // control would lie out of view.
    control->setFrame({0, -RefreshControl::Height, 320, RefreshControl::Height});
    // Index 0 puts the control behind the table's other subviews.
    table->insertSubviewAt(control, 0);
    control->beginRefreshing();
    table->setContentInset({RefreshControl::Height, 0, 0, 0});
    // Scrolls to the start of the inset. The 60 of the control leave 240 of the table's 300 for
    // rows: five whole ones of 44 and part of a sixth.
    table->setContentOffset({0, -RefreshControl::Height});
    window->layoutIfNeeded();
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*table), "refresh_control_refreshing_in_table", 8);
}
