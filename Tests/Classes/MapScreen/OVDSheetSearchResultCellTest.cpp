// The search sheet's result rows: a result's icon, texts and distance pill,
// the category row for the placemarks of one type, reuse, and how the rows
// look in a table.

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultCell.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Classes/Live/OVTag.h"
#include "Classes/MapScreen/Base/OVDInsetPillLabel.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/Object.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Lists/TableViewDataSource.h"
#include "Tests/Classes/MapScreen/AmenityFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScopedValue.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Helpers/FontOVDFormView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using mapscreentests::samplePlacemark;
using Cell = OVDSheetSearchResultCell;

// A hit that offers exactly the optional texts it is given.
struct StubResult : foundation::Object, OVDSearchResultDisplayable {
    OVEditorKeyPtr key() const override { return nullptr; }
    std::string searchTitleText() const override { return title; }
    graphics::ImagePtr searchIcon() const override {
        return OVResources::mapIconNamed("information", {30, 30}, graphics::Color::white());
    }
    // AReusedRowShowsOnlyItsNewResult compares a cell's icon fill with these same three numbers,
    // so a change here has to be made there too.
    graphics::Color searchIconFillColor() const override { return graphics::Color::rgba(0.2, 0.5, 0.3); }
    graphics::Color searchIconTintColor() const override { return graphics::Color::white(); }
    std::optional<std::string> mapKeyIdentifier() const override { return std::nullopt; }
    std::optional<std::string> searchSubText() const override { return subtext; }
    std::optional<double> distanceToUser() const override { return distance; }

    // The default title is also the text that AReusedRowShowsOnlyItsNewResult expects, while the
    // bare snapshot replaces it with its own.
    std::string title = "Somewhere";
    std::optional<std::string> subtext;
    std::optional<double> distance;
};

// Returns by value, and the tests hand the temporary straight to configureWithResult. It is gone
// at the end of that statement, before settle() lays the row out, so what the cell shows
// afterwards cannot depend on the hit still being alive.
StubResult stub(std::optional<std::string> subtext, std::optional<double> distance) {
    StubResult result;
    result.subtext = std::move(subtext);
    result.distance = distance;
    return result;
}

// The sample placemark of `type`, in the main building's ground floor.
OVPlacemarkPtr placedPlacemark(const std::string& type) {
    // Both names are overwritten so that the sub text of every row built from this placemark is
    // known: "Main building - Ground floor".
    auto placemark = samplePlacemark(type);
    placemark->setMapGroupName("Main building");
    placemark->setMapName("Ground floor");
    return placemark;
}

// The distance is given in metres whatever units the row shows; the conversion to feet happens
// when the pill's text is made.
OVPlacemarkResultPtr resultAt(const std::string& type, double metres) {
    auto result = std::make_shared<OVPlacemarkResult>();
    result->setPlacemark(placedPlacemark(type));
    result->setDistance(metres);
    return result;
}

// One configured row per entry, each cell sized by its constraints.
struct RowsTable : ui::TableViewDataSource {
    int numberOfRowsInSection(ui::TableView& /*table*/, int /*section*/) override { return int(rows.size()); }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override {
        // The identifier has to be registered with Cell before the table loads, as
        // ResultRows::SetUp does. With another cell class the cast would give null and the next
        // line would dereference it.
        auto cell = std::dynamic_pointer_cast<Cell>(
            table.dequeueReusableCellWithIdentifier(Cell::reuseIdentifier(), indexPath));
        rows[std::size_t(indexPath.row)](*cell);
        return cell;
    }
    // An entry runs each time the table asks for its row, not just once, so it must be repeatable
    // and own or share whatever it captures.
    std::vector<std::function<void(Cell&)>> rows;
};

class ResultCell : public mapscreentests::AmenityFixture {
protected:
    // The base fixture is set up first because the window used below comes from it. The cell is a
    // member and so already built at this point; the fonts are ready before the first layout in
    // settle().
    void SetUp() override {
        AmenityFixture::SetUp();
        initializeFonts();
        cell->setFrame({0, 0, 390, 66});
        window->addSubview(cell);
        settle();
    }
    // The frame of `view` in the cell's content view.
    graphics::Rect frameOf(const ui::View& view) const {
        // A frame is expressed in its superview's coordinates, so the conversion starts there and
        // works for nested views too. The view must have a superview.
        return view.superview()->convertRectToView(view.frame(), cell->contentView().get());
    }
    // Read afresh at each call, so that checks made after a change of accessory use the content
    // view's width at that moment.
    double contentWidth() const { return cell->contentView()->bounds().width(); }
    double iconMidY() const { return frameOf(*cell->iconView()).midY(); }

    // Declared before the cell, so the metric setting is in force before the cell is built, and a
    // distance of 12 reads "12 m" whatever the machine's own settings.
    testsupport::ScopedValue<std::optional<bool>> metric{foundation::Locale::setUsesMetricSystem, true, std::nullopt};
    std::shared_ptr<Cell> cell = std::make_shared<Cell>();
};

TEST_F(ResultCell, ARowWithSubTextAndDistanceLaysOutBesideTheIcon) {
    cell->configureWithResult(*resultAt("cafe", 12));
    settle();
    const auto& title = *cell->titleLabel();
    const auto& pill = *cell->distanceLabel();
    EXPECT_EQ(title.text(), "Café");
    EXPECT_EQ(cell->subtitleLabel()->text(), "Main building - Ground floor");
    EXPECT_FALSE(cell->subtitleLabel()->isHidden());
    EXPECT_EQ(pill.text(), "12 m");
    EXPECT_FALSE(pill.isHidden());

    const graphics::Rect icon = frameOf(*cell->iconView());
    // In a row 66 high, an icon of 30 starting at 18 leaves 18 below it and has its centre at 33,
    // the line that the title and subtitle meet on.
    EXPECT_EQ(icon.origin, (graphics::Point{18, 18}));
    EXPECT_DOUBLE_EQ(icon.width(), 30);
    EXPECT_DOUBLE_EQ(title.frame().minX(), 18 + 30 + 24);
    EXPECT_DOUBLE_EQ(title.frame().maxY(), icon.midY()) << "the title ends at the icon's centre";
    EXPECT_DOUBLE_EQ(cell->subtitleLabel()->frame().minY(), icon.midY());
    EXPECT_DOUBLE_EQ(pill.frame().maxX(), contentWidth() - 16);
    // Reading from the right, the pill ends 16 before the content's edge and the title stops 8
    // before the pill. The subtitle ends where the title does, so neither text runs under the
    // pill.
    EXPECT_DOUBLE_EQ(title.frame().maxX(), pill.frame().minX() - 8);
    EXPECT_DOUBLE_EQ(cell->subtitleLabel()->frame().maxX(), title.frame().maxX());
    EXPECT_DOUBLE_EQ(pill.frame().midY(), icon.midY());
}

TEST_F(ResultCell, ThePillIsTheTextWithSixPointsAroundItAndRoundEnds) {
    cell->configureWithResult(*resultAt("cafe", 12));
    settle();
    const auto& pill = *cell->distanceLabel();
    ASSERT_TRUE(dynamic_cast<const OVDInsetPillLabel*>(&pill));
    // The qualified call bypasses the pill's own override and measures the bare text. Six points
    // on each of two opposite sides add 12 to the width and 12 to the height.
    const graphics::Size text = pill.ui::Label::intrinsicContentSize();
    EXPECT_EQ(pill.intrinsicContentSize(), (graphics::Size{text.width + 12, text.height + 12}));
    EXPECT_EQ(pill.frame().size, pill.intrinsicContentSize());
    // A radius of half the height makes the ends semicircles. It depends on the height from
    // layout, which is why settle() comes first.
    EXPECT_DOUBLE_EQ(pill.layer()->cornerRadius(), pill.frame().height() / 2);
    EXPECT_TRUE(pill.clipsToBounds());
    EXPECT_EQ(pill.numberOfLines(), 1);
    EXPECT_EQ(pill.textAlignment(), graphics::TextAlignment::Center);
}

TEST_F(ResultCell, DistancesInWholeMetresOrFeet) {
    struct Case {
        bool metric;
        std::optional<double> metres;
        std::optional<std::string> shown; // none: no pill
    };
    // Values are rounded to whole units after conversion: 1234.6 m becomes 1,235, 10 m is about
    // 32.8 ft and shows 33, and 1 m is about 3.28 ft and shows 3. A missing, NaN or infinite
    // distance gives no pill at all.
    const Case cases[] = {
        {true, 1.4, "1 m"}, {true, 12, "12 m"},       {true, 1234.6, "1,235 m"}, {false, 10, "33 ft"},
        {false, 1, "3 ft"}, {true, std::nullopt, {}}, {true, NAN, {}},           {true, INFINITY, {}},
    };
    // Fixed symbols, comma for grouping and point for decimals, keep "1,235 m" independent of the
    // machine's locale.
    foundation::Locale::setNumberSymbols(foundation::Locale::NumberSymbols{",", "."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres ? std::to_string(*c.metres) : "none");
        foundation::Locale::setUsesMetricSystem(c.metric);
        // Reuse hides the pill, so a pill seen in one case cannot be left over from the case
        // before.
        cell->prepareForReuse();
        cell->configureWithResult(stub("Main building - Ground floor", c.metres));
        EXPECT_EQ(cell->distanceLabel()->isHidden(), !c.shown);
        if (c.shown) {
            EXPECT_EQ(cell->distanceLabel()->text(), c.shown);
        }
    }
    // The last case in the table leaves the units metric, and the text expected below relies on
    // that. A case in feet added at the end would change it.
    foundation::Locale::setNumberSymbols(foundation::Locale::numberSymbolsForLocaleName("de_DE"));
    cell->configureWithResult(stub("Main building - Ground floor", 1234.6));
    EXPECT_EQ(cell->distanceLabel()->text(), "1.235 m") << "grouped as the user's locale groups numbers";
    // The symbols are set through a static call and outlive this test, so they are cleared here.
    // The checks above are EXPECTs, which do not return early; a failing ASSERT would skip this
    // line.
    foundation::Locale::setNumberSymbols(std::nullopt);
}

TEST_F(ResultCell, ASubTextWithoutVisibleCharactersCentresTheTitle) {
    // Spaces and a line break count as no sub text for the layout, yet the label still receives
    // the string unchanged. Only its visibility and the title's position differ.
    cell->configureWithResult(stub(" \n ", std::nullopt));
    settle();
    EXPECT_EQ(cell->subtitleLabel()->text(), " \n ");
    EXPECT_TRUE(cell->subtitleLabel()->isHidden());
    EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().midY(), iconMidY());
    EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().maxX(), contentWidth() - 16);

    // There is no settle() after this call: the constraint that centres the title is switched
    // during configuration, so its state can be checked without a layout pass.
    cell->configureWithResult(stub(std::nullopt, std::nullopt));
    EXPECT_TRUE(cell->subtitleLabel()->isHidden());
    ASSERT_TRUE(cell->titleYConstraint());
    EXPECT_TRUE(cell->titleYConstraint()->isActive());
}

TEST_F(ResultCell, AnOverriddenSubTextDecidesWhetherTheSubtitleShows) {
    // The tag is copied into its own shared object, so it does not depend on how long the sample
    // building lives.
    const auto tag = std::make_shared<OVTag>(samples::SampleBuilding::standard().tags().at(0));
    cell->configureWithResult(*tag, std::string("Near the lifts"));
    EXPECT_EQ(cell->subtitleLabel()->text(), "Near the lifts");
    EXPECT_FALSE(cell->subtitleLabel()->isHidden());
    // An empty override is still an override: it hides the subtitle, and the title moves to the
    // icon's centre as it does for a result without sub text.
    cell->configureWithResult(*tag, std::string());
    EXPECT_TRUE(cell->subtitleLabel()->isHidden());
    settle();
    EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().midY(), iconMidY());
}

TEST_F(ResultCell, AnyAccessoryTypePutsTheTitlesEdgeBackAtTheContent) {
    cell->configureWithResult(*resultAt("cafe", 12));
    // A row configured with a result already has the type None, so the first pass sets the value
    // it had. The title's edge must move even then, which means the setter cannot return early on
    // an unchanged type.
    for (const auto type : {ui::TableViewCellAccessoryType::None, ui::TableViewCellAccessoryType::Checkmark}) {
        cell->setAccessoryType(type);
        settle();
        EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().maxX(), contentWidth() - 16);
        EXPECT_FALSE(cell->distanceLabel()->isHidden()) << "the pill itself stays";
        // The count stays at two after each change, so repeated calls swap constraints rather than
        // pile them up.
        EXPECT_EQ(cell->titleTrailingConstraints().size(), 2u);
    }
    // Configuring again brings back the gap of 8 before the pill, so an accessory type set earlier
    // does not stick to the title's edge.
    cell->configureWithResult(*resultAt("cafe", 12));
    settle();
    EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().maxX(), cell->distanceLabel()->frame().minX() - 8);
}

TEST_F(ResultCell, ACustomAccessoryIsCentredOnThePill) {
    auto accessory = std::make_shared<ui::View>(graphics::Rect{0, 0, 10, 10});
    cell->setAccessoryView(accessory);
    cell->configureWithResult(*resultAt("cafe", 12));
    settle();
    const auto& pill = *cell->distanceLabel();
    // The pill's centre is in the content view's coordinates and the accessory's is compared in
    // the cell's, so one has to be converted before they can be equal.
    const graphics::Point centre = cell->contentView()->convertPointToView(pill.center(), cell.get());
    EXPECT_EQ(accessory->center(), centre);
}

TEST_F(ResultCell, ACategoryRowStandsForThePlacemarksOfOneType) {
    struct Case {
        std::string type;
        std::string title;
    };
    for (const Case& c : std::vector<Case>{{"restroom_women", "Toilets"},
                                           {"restroom", "Toilets"},
                                           {"elevator", "Lift"},
                                           {"conference_room", "Meeting room"}}) {
        SCOPED_TRACE(c.type);
        // Without this, the disclosure indicator and visible subtitle of the previous type could
        // satisfy the checks for the next one.
        cell->prepareForReuse();
        cell->configureForPlacemarkTypeNameWith(
            {placedPlacemark(c.type), placedPlacemark(c.type), placedPlacemark(c.type)});
        EXPECT_EQ(cell->titleLabel()->text(), c.title);
        EXPECT_EQ(cell->subtitleLabel()->text(), "View 3 On Main building - Ground floor");
        EXPECT_FALSE(cell->subtitleLabel()->isHidden());
        EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
        const auto& icon = *cell->iconView();
        EXPECT_EQ(icon.fillColor(), graphics::Color::rgba(0.38, 0.38, 0.38, 1));
        ASSERT_TRUE(icon.icon());
        // AlwaysOriginal keeps the image's own colours, so a tint set on the icon view does not
        // recolour it.
        EXPECT_EQ(icon.icon()->renderingMode(), graphics::ImageRenderingMode::AlwaysOriginal);
        EXPECT_EQ(icon.icon()->size(), (graphics::Size{30, 30}));
    }
}

// A placemark without building or floor name shows what it has rather than a placeholder.
TEST_F(ResultCell, ACategoryRowLeavesOutMissingLocationNames) {
    auto placemark = placedPlacemark("elevator");
    placemark->setMapName(std::nullopt);
    // The same placemark is passed twice and counted as 2: the number is the size of the
    // collection, with duplicates included.
    cell->configureForPlacemarkTypeNameWith({placemark, placemark});
    EXPECT_EQ(cell->subtitleLabel()->text(), "View 2 On Main building");
    // With neither name left, the word "On" goes as well, so the text ends after the count.
    placemark->setMapGroupName(std::nullopt);
    cell->configureForPlacemarkTypeNameWith({placemark});
    EXPECT_EQ(cell->subtitleLabel()->text(), "View 1");
}

TEST_F(ResultCell, AnEmptyCategoryIsLoggedAndChangesNothing) {
    cell->configureWithResult(*resultAt("cafe", 12));
    // Capturing starts after the first configuration, so the two messages expected below come from
    // the two category calls alone.
    testsupport::LogCapture log;
    cell->configureForPlacemarkTypeNameWith({});
    // A collection whose only entry is null is treated like an empty one: one warning, and the
    // café row stays as it was.
    cell->configureForPlacemarkTypeNameWith({nullptr});
    EXPECT_EQ(cell->titleLabel()->text(), "Café");
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::None);
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 2u);
    for (const auto& message : messages) {
        EXPECT_EQ(message->message(), "tried to configure a search result cell with a nil or empty collection");
        EXPECT_EQ(message->level(), OVLogLevelWarn);
    }
}

TEST_F(ResultCell, ReuseEmptiesACategoryRow) {
    cell->configureForPlacemarkTypeNameWith({placedPlacemark("elevator")});
    cell->prepareForReuse();
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::None);
    // The texts become absent rather than empty strings, so a comparison with "" would fail here.
    EXPECT_EQ(cell->titleLabel()->text(), std::nullopt);
    EXPECT_EQ(cell->subtitleLabel()->text(), std::nullopt);
    // The subtitle is shown again and the centring constraint switched off together. A fresh row
    // starts in the two-line layout, and configuring decides whether to leave it.
    EXPECT_FALSE(cell->subtitleLabel()->isHidden());
    EXPECT_TRUE(cell->distanceLabel()->isHidden());
    EXPECT_FALSE(cell->iconView()->icon());
    EXPECT_FALSE(cell->titleYConstraint()->isActive());
    EXPECT_EQ(Cell::reuseIdentifier(), "SearchResultCell");
}

// Configured again without reuse, the row shows nothing of the result before.
TEST_F(ResultCell, AnotherResultLeavesNoStaleSubTextOrDistance) {
    cell->configureWithResult(*resultAt("cafe", 12));
    cell->configureWithResult(stub(std::nullopt, std::nullopt));
    settle();
    EXPECT_EQ(cell->subtitleLabel()->text(), std::nullopt);
    EXPECT_TRUE(cell->distanceLabel()->isHidden());
    EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().maxX(), contentWidth() - 16) << "the title has the pill's room";

    cell->configureWithResult(*resultAt("cafe", 12));
    // A category has no distance of its own, so this path must hide the pill itself when the row
    // showed a result before.
    cell->configureForPlacemarkTypeNameWith({placedPlacemark("elevator")});
    EXPECT_TRUE(cell->distanceLabel()->isHidden());
}

class ResultRows : public ResultCell {
protected:
    void SetUp() override {
        ResultCell::SetUp();
        // The base fixture has put its single cell in the window; it is taken out so that pictures
        // show the table alone.
        cell->removeFromSuperview();
        table->registerClass<Cell>(Cell::reuseIdentifier());
        // Heights come from each cell's constraints; 66 is just the estimate used until a row has
        // been measured.
        table->setRowHeight(ui::TableViewAutomaticDimension);
        table->setEstimatedRowHeight(66);
        table->setDataSource(dataSource);
        window->addSubview(table);
    }
    // The window showing these rows only, as tall as they are.
    graphics::ImagePtr rowsPicture(std::vector<std::function<void(Cell&)>> rows) {
        dataSource->rows = std::move(rows);
        table->reloadData();
        settle();
        double height = 0;
        // Only visible cells are measured, so the rows must fit the table's present height: 300 at
        // first, room for four rows of 66. Afterwards the table is only as tall as the rows
        // pictured, so a later call in the same test should not need more room than the one
        // before.
        for (const auto& shown : table->visibleCells()) height = std::max(height, shown->frame().maxY());
        window->setFrame({0, 0, 390, height});
        table->setFrame(window->bounds());
        return picture();
    }
    std::shared_ptr<Cell> row(int index) {
        return std::dynamic_pointer_cast<Cell>(table->cellForRowAtIndexPath({0, index}));
    }

    std::shared_ptr<ui::TableView> table = std::make_shared<ui::TableView>(graphics::Rect{0, 0, 390, 300});
    std::shared_ptr<RowsTable> dataSource = std::make_shared<RowsTable>();
};

TEST_F(ResultRows, EachRowIsSixtySixPointsHigh) {
    // One row with all its parts and one with a title only: the height must not depend on the sub
    // text or pill. 18 above the icon, 30 for it and 18 below make 66.
    rowsPicture({[](Cell& c) { c.configureWithResult(*resultAt("cafe", 12)); },
                 [](Cell& c) { c.configureWithResult(stub(std::nullopt, std::nullopt)); }});
    EXPECT_DOUBLE_EQ(row(0)->contentView()->bounds().height(), 66);
    EXPECT_DOUBLE_EQ(row(1)->contentView()->bounds().height(), 66);
}

TEST_F(ResultRows, AReusedRowShowsOnlyItsNewResult) {
    rowsPicture({[](Cell& c) { c.configureWithResult(*resultAt("cafe", 12)); }});
    // Holding the pointer keeps the first cell alive, so the equality below cannot come from a new
    // cell placed at the same address.
    const auto first = row(0);
    rowsPicture({[](Cell& c) { c.configureWithResult(stub(std::nullopt, std::nullopt)); }});
    const auto reused = row(0);
    // An ASSERT, because with a different cell the checks that follow would say nothing about
    // leftovers from the café row.
    ASSERT_EQ(reused, first) << "the table hands the same cell out again";
    EXPECT_EQ(reused->titleLabel()->text(), "Somewhere");
    EXPECT_EQ(reused->subtitleLabel()->text(), std::nullopt);
    EXPECT_TRUE(reused->distanceLabel()->isHidden());
    EXPECT_EQ(reused->iconView()->fillColor(), graphics::Color::rgba(0.2, 0.5, 0.3));
}

TEST_F(ResultRows, Snapshots) {
    EXPECT_SNAPSHOT(*rowsPicture({[](Cell& c) { c.configureWithResult(*resultAt("cafe", 12)); }}),
                    "result-cell-placemark", 8);
    const auto tag = std::make_shared<OVTag>(samples::SampleBuilding::standard().tags().at(0));
    // The lambda captures the shared pointer by value, so the tag lives as long as the table may
    // ask for the row, even after this statement.
    EXPECT_SNAPSHOT(*rowsPicture({[tag](Cell& c) { c.configureWithResult(*tag); }}), "result-cell-tag", 8);
    const auto bare = std::make_shared<StubResult>(stub(std::nullopt, std::nullopt));
    bare->title = "Reception desk";
    EXPECT_SNAPSHOT(*rowsPicture({[bare](Cell& c) { c.configureWithResult(*bare); }}), "result-cell-bare", 8);
    EXPECT_SNAPSHOT(*rowsPicture({[](Cell& c) {
        // Two different placemark types go into one category here, where the tests above repeat a
        // single type.
        c.configureForPlacemarkTypeNameWith({placedPlacemark("restroom_women"), placedPlacemark("restroom_men")});
    }}),
                    "result-cell-category", 8);
}

} // namespace
