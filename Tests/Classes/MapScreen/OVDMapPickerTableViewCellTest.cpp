// The row of the map picker: floor and building texts, the marks of the map
// on screen and of the user's place, what reuse clears, and how the rows
// look.

#include "Classes/MapScreen/MapPicker/OVDMapPickerTableViewCell.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Lists/TableViewDataSource.h"
#include "Platform/UI/Text/Label.h"
#include "Tests/Classes/MapScreen/MapPickerFixture.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Helpers/OVDTheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Cell = OVDMapPickerTableViewCell;
using mapscreentests::pickerMap;

// The colour of the most opaque pixel, as "r g b".
std::string inkOf(const graphics::ImagePtr& image) {
    // A null image gives a text of its own that matches no "r g b" string, so a comparison with a
    // literal colour fails instead of null being dereferenced.
    if (!image) return "(no image)";
    graphics::Image::Pixel ink;
    // The scan goes row by row with a strict comparison: of equally opaque pixels the first one
    // met is kept, and fainter pixels at the edge of a shape do not decide the colour.
    for (int y = 0; y < image->pixelHeight(); ++y)
        for (int x = 0; x < image->pixelWidth(); ++x)
            if (const auto pixel = image->pixelAt(x, y); pixel.alpha > ink.alpha) ink = pixel;
    return std::to_string(ink.red) + " " + std::to_string(ink.green) + " " + std::to_string(ink.blue);
}

// Writes a colour in the same form as an image's ink, so that the two can be compared as strings.
// Channels run from 0 to 1 and are scaled and rounded, with alpha left out: 0.8, 0.2, 0.1 becomes
// "204 51 26", as 25.5 rounds up.
std::string inkOf(const graphics::Color& color) {
    const auto channel = [](double value) { return std::to_string(int(std::lround(value * 255))); };
    return channel(color.r) + " " + channel(color.g) + " " + channel(color.b);
}

// GoogleTest builds the fixture anew for each test, so a test starts with an unused cell and no
// marks or texts from another.
class MapPickerCell : public mapscreentests::AmenityFixture {
protected:
    std::shared_ptr<Cell> cell = std::make_shared<Cell>();
    OVMapPtr floor = pickerMap("Level 2", "22", 2, "North Tower", "north");
};

TEST_F(MapPickerCell, AlwaysValueOneWithItsOwnLook) {
    // The style passed to the constructor is overridden: three of these ask for another style and
    // still come out as Value1.
    for (const auto style : {ui::TableViewCellStyle::Default, ui::TableViewCellStyle::Subtitle,
                             ui::TableViewCellStyle::Value2, ui::TableViewCellStyle::Value1})
        EXPECT_EQ(std::make_shared<Cell>(style, "x")->style(), ui::TableViewCellStyle::Value1);
    EXPECT_EQ(Cell::reuseIdentifier(), "MapPickerCell");
    EXPECT_EQ(cell->backgroundColor(), graphics::Color::white());
    const auto& label = *cell->textLabel();
    EXPECT_EQ(label.textColor(), graphics::Color::rgba(0.24, 0.24, 0.24, 1));
    EXPECT_EQ(label.highlightedTextColor(), graphics::Color::white());
    EXPECT_EQ(label.backgroundColor(), graphics::Color::clear());
    // The view for the selected background exists but has no colour set. Whoever shows the row
    // must colour it, as the last row of the snapshot below does.
    EXPECT_EQ(cell->selectedBackgroundView()->backgroundColor(), std::nullopt);
    EXPECT_EQ(cell->separatorInset(), graphics::EdgeInsets{});
    EXPECT_EQ(cell->layoutMargins(), graphics::EdgeInsets{});
    // An unmarked row is a button and nothing more; the mark of the loaded map adds the selected
    // trait to it.
    EXPECT_EQ(cell->accessibilityTraits(), ui::AccessibilityTraitButton);
}

// An absent detail and an empty one are different inputs here but must lead to the same result; an
// absent `shown` means that the label holds no text at all.
struct DetailCase {
    std::optional<std::string> detail;
    std::size_t friends;
    std::optional<std::string> shown;
};

// A detail counts only if it has something besides blanks. Otherwise the number of friends is
// shown, in the singular for 1, and with no friends either nothing is written: "   " with 2
// friends gives "2 Friends", " " with 0 gives no text.
TEST_F(MapPickerCell, TheDetailTextElseTheFriendsOnTheFloor) {
    const std::vector<DetailCase> cases = {
        {"Meeting rooms", 3, "Meeting rooms"},
        {std::nullopt, 1, "1 Friend"},
        {std::nullopt, 2, "2 Friends"},
        {"   ", 2, "2 Friends"},
        {"", 1, "1 Friend"},
        {std::nullopt, 0, std::nullopt},
        {" ", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail.value_or("(none)") + " with " + std::to_string(c.friends) + " friends");
        // Each case needs a new cell, because configuring with nothing to show keeps the earlier
        // detail. On a shared cell, no detail with 0 friends would still read "1 Friend" from the
        // case before it.
        auto fresh = std::make_shared<Cell>();
        fresh->configureWithMap(*floor, c.detail, c.friends);
        EXPECT_EQ(fresh->textLabel()->text(), "Level 2");
        EXPECT_EQ(fresh->detailTextLabel()->text(), c.shown);
    }
    cell->configureWithMap(*floor, "Meeting rooms", 0);
    // Configuring does not clear the detail, so a cell that goes to another row depends on
    // prepareForReuse for that.
    cell->configureWithMap(*floor, std::nullopt, 0);
    EXPECT_EQ(cell->detailTextLabel()->text(), "Meeting rooms") << "nothing to show leaves the detail as it was";
    cell->configureWithGroupName("North Tower");
    EXPECT_EQ(cell->textLabel()->text(), "North Tower");
}

TEST_F(MapPickerCell, MarksAndWhatReuseClears) {
    // Set along with the checkmark so that the test can see reuse reset both the accessory type
    // and the accessory view.
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    cell->configureWithMap(*floor, "Meeting rooms", 0);
    cell->setCurrentlyLoadedMap();
    cell->setCurrentlyLocatedHere("Level 2");
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::ImageView>(cell->accessoryView()));
    // The loaded mark keeps the button trait and adds the selected one.
    EXPECT_EQ(cell->accessibilityTraits(), ui::AccessibilityTraitSelected | ui::AccessibilityTraitButton);
    EXPECT_EQ(cell->accessibilityLabel(), "Level 2, You are here");
    // Compares the inks, not the pointers, so the test holds whether or not the image is shared.
    EXPECT_EQ(inkOf(cell->imageView()->image()), inkOf(Cell::locationImage()));
    EXPECT_EQ(inkOf(cell->imageView()->highlightedImage()), "255 255 255");

    cell->prepareForReuse();
    EXPECT_EQ(cell->textLabel()->text(), std::nullopt);
    EXPECT_EQ(cell->detailTextLabel()->text(), std::nullopt);
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::None);
    EXPECT_EQ(cell->accessoryView(), nullptr);
    EXPECT_EQ(cell->imageView()->image(), nullptr);
    EXPECT_EQ(cell->imageView()->highlightedImage(), nullptr);
    EXPECT_EQ(cell->accessibilityLabel(), "");
    // Reuse returns the traits to those of a new cell: selected goes, button stays.
    EXPECT_EQ(cell->accessibilityTraits(), ui::AccessibilityTraitButton);
}

TEST_F(MapPickerCell, MarksInTheThemesColourAndWhiteWhenSelected) {
    OVDTheme::Scope theme;
    // The colour is set before any mark is made: the fixture's cell already exists, but it gets
    // its checkmark and place image only further down.
    OVDTheme::sharedTheme()->setPrimaryColor(graphics::Color::rgba(0.8, 0.2, 0.1));
    const auto checkmark = Cell::checkmarkView();
    EXPECT_EQ(inkOf(checkmark->image()), inkOf(graphics::Color::rgba(0.8, 0.2, 0.1)));
    EXPECT_EQ(inkOf(checkmark->highlightedImage()), "255 255 255");
    EXPECT_EQ(inkOf(Cell::locationImage()), inkOf(graphics::Color::rgba(0.8, 0.2, 0.1)));
    EXPECT_EQ(inkOf(Cell::locationImageSelected()), "255 255 255");
    // A view has one superview at a time, so rows that are both marked cannot share a checkmark.
    EXPECT_NE(Cell::checkmarkView(), checkmark) << "a new view each time";

    cell->configureWithGroupName("North Tower");
    cell->setCurrentlyLoadedMap();
    cell->setCurrentlyLocatedHere("North Tower");
    // Selecting comes after the marks are in place and must reach all three parts, the accessory
    // view, the image and the text, so that each changes to its highlighted look.
    cell->setSelected(true);
    const auto mark = std::dynamic_pointer_cast<ui::ImageView>(cell->accessoryView());
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isHighlighted());
    EXPECT_TRUE(cell->imageView()->isHighlighted());
    EXPECT_TRUE(cell->textLabel()->isHighlighted());
}

// Rows configured as the lists configure them, in a picker-sized table. The
// picker colours the selected background with the theme's primary colour.
struct ConfiguredRows : ui::TableViewDataSource {
    int numberOfRowsInSection(ui::TableView& /*table*/, int /*section*/) override { return int(rows.size()); }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override {
        // The table has to supply a `Cell` for this identifier, as the result of the cast is used
        // at once.
        auto cell = std::dynamic_pointer_cast<Cell>(table.dequeueReusableCellWithIdentifier(Cell::reuseIdentifier()));
        rows[std::size_t(indexPath.row)](*cell);
        return cell;
    }
    // One function for each row, called with the row's cell whenever the table asks for it; the
    // row count follows from the size of this list.
    std::vector<std::function<void(Cell&)>> rows;
};

class MapPickerRows : public mapscreentests::MapPickerTableFixture {};

TEST_F(MapPickerRows, Snapshot) {
    const auto floorMap = pickerMap("Level 2", "22", 2, "North Tower", "north");
    const auto otherFloor = pickerMap("Level 3", "23", 3, "North Tower", "north");
    auto rows = std::make_shared<ConfiguredRows>();
    // The first two functions capture the maps by reference, so the maps must outlive the table's
    // last request for a cell.
    rows->rows = {
        [&](Cell& cell) {
            cell.configureWithMap(*floorMap, "Meeting rooms", 0);
            cell.setCurrentlyLoadedMap();
            cell.setCurrentlyLocatedHere("Level 2");
        },
        [&](Cell& cell) { cell.configureWithMap(*otherFloor, std::nullopt, 2); },
        [](Cell& cell) {
            cell.setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
            cell.configureWithGroupName("Annex");
            cell.setCurrentlyLoadedMap();
        },
        [](Cell& cell) {
            cell.setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
            cell.configureWithGroupName("North Tower");
        },
        [](Cell& cell) {
            cell.setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
            cell.configureWithGroupName("South Wing");
            cell.setCurrentlyLoadedMap();
            cell.setCurrentlyLocatedHere("South Wing");
            cell.selectedBackgroundView()->setBackgroundColor(OVDTheme::sharedTheme()->primaryColor());
        },
    };
    // Exactly five rows of standard height, one for each function, so the picture holds them all
    // without scrolling.
    window->setFrame({0, 0, 390, 5 * ui::TableViewCell::StandardHeight});
    table->setFrame(window->bounds());
    show(rows);
    // Selects the fifth row, "South Wing", once the table is showing, and without animation so
    // that the picture is taken of the final state.
    table->selectRowAtIndexPath(ui::IndexPath::forRow(4, 0), false, ui::TableViewScrollPosition::None);
    EXPECT_SNAPSHOT(*picture(), "map-picker-cells", 8);
}

} // namespace
