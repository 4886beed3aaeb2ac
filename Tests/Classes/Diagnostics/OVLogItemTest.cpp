// Campaign log rows: the item made from a log message, its height from its
// text, the cell's bottom line and its mirror image, a host's cell class,
// and the last-trigger text of the campaign pages.

#include "Classes/Diagnostics/OVLogItem.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Logging/OVLogMessage.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Diagnostics/OVLastTriggeredString.h"
#include "Classes/Diagnostics/OVListHeaderSection.h"
#include "Classes/Diagnostics/OVLogItemCell.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Application.h"
#include "Tests/EmbeddedLibs/LYPageLayout/PageScene.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

const foundation::Date kNoon(1765800000); // 2025-12-15 12:00:00 UTC

// The message lies `at` seconds after kNoon. Without a beacon the user info is an empty object,
// not a null pointer, so the item meets user info in which the beacon key is absent.
OVLogMessage campaignMessage(const std::string& text, std::optional<std::uint32_t> majorMinor, double at) {
    const foundation::JSON userInfo =
        majorMinor ? foundation::JSON{{OVCampaignLoggerMajorMinorKey, *majorMinor}} : foundation::JSON::object();
    return OVLogMessage(text, OVLogLevelInfo, foundation::Date(kNoon.timeIntervalSince1970() + at),
                        std::string(OVCampaignLoggerDomain), &userInfo, "OVCampaignManager.cpp", "evaluate", 42);
}

// Measures the text on its own in the 16-point system font, so the expected heights follow the
// font at hand instead of fixed numbers that another font would break.
double messageHeight(const std::string& text, double width) {
    graphics::TextAttributes attributes;
    attributes.font = graphics::Font::systemFont(16);
    return graphics::AttributedText(text, attributes).boundingRect({width, 0}).height();
}

// The time is compared with what the item's own formatter gives, so the test holds in whatever
// locale and time zone it runs. The beacon is packed into one number and has to come out as major,
// slash, minor; with no beacon in the user info both halves read 0.
TEST(LogItem, ShowsTheMessageItsTimeAndItsBeacon) {
    const auto item = OVLogItem::logItemFromLogMessage(campaignMessage("Entered region", OVPackMajorMinor(7, 1), 0));
    EXPECT_EQ(item->message(), "Entered region");
    EXPECT_EQ(item->domain(), "7/1");
    EXPECT_EQ(item->timestamp(), OVLogItem::dateFormatter().stringFromDate(kNoon));
    EXPECT_EQ(OVLogItem::logItemFromLogMessage(campaignMessage("Reset", std::nullopt, 0))->domain(), "0/0")
        << "a message that names no beacon";
}

// At least 60 points; otherwise 10 above the text and 30 below, rounded up.
TEST(LogItem, IsAsTallAsItsTextNeeds) {
    // A cell 320 wide leaves 300 for the text, 10 on either side, which is the width handed to
    // messageHeight below.
    OVLogItemCell cell({0, 0, 320, 60});
    const std::string longText = "Campaign Welcome not triggered: the beacon was heard at -91 dBm, below the "
                                 "threshold of -60 dBm, for the third time in a row";
    const double wrapped = messageHeight(longText, 300);
    // Above 40 the text pushes the row past 80, well clear of the 60-point minimum. Otherwise the
    // last case could pass on the minimum alone and prove nothing about wrapping.
    ASSERT_GT(wrapped, 40);
    // The short text goes through max because one line plus 40 may land on either side of 60,
    // depending on the font. The long text has to grow the row: a measured 57.3 would give 97.3,
    // rounded up to 98.
    const struct {
        std::string text;
        double height;
    } cases[] = {{"Entered region", std::max(60.0, std::ceil(40 + messageHeight("Entered region", 300)))},
                 {"", 60},
                 {longText, std::ceil(40 + wrapped)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OVLogItem("12:00", c.text, "7/1").sizeThatFits({320, 1000}, cell), (graphics::Size{320, c.height}));
    }
}

// The time keeps left, the beacon right, both 10 points in and on the
// bottom line, cut to the content width; mirrored right to left.
TEST(LogItemCell, LaysOutTheBottomLineAndMirrorsIt) {
    // Declared before the cell, so it is destroyed after it; the layout direction changed further
    // down belongs to this application.
    const ui::Application::Scope application;
    const auto shared = std::make_shared<OVLogItemCell>(graphics::Rect{0, 0, 320, 90});
    OVLogItemCell& cell = *shared;
    OVLogItem("12:00:05", "Entered region", "7/1").configureCell(cell);
    cell.layoutIfNeeded();
    const auto time = cell.timestampLabel()->frame();
    const auto beacon = cell.domainLabel()->frame();
    // In a cell of 320 by 90 the margins of 10 put the time's left edge at 10, the beacon's right
    // edge at 320 - 10 = 310 and both bottoms at 90 - 10 = 80.
    EXPECT_EQ(time.minX(), 10);
    EXPECT_EQ(beacon.maxX(), 310);
    EXPECT_EQ(time.maxY(), 80);
    EXPECT_EQ(beacon.maxY(), 80);
    EXPECT_EQ(cell.messageLabel()->frame().origin, (graphics::Point{10, 10}));
    EXPECT_EQ(cell.messageLabel()->frame().width(), 300);
    EXPECT_EQ(cell.warningView()->frame(), graphics::Rect{}) << "log rows show no stripe";

    // Two hundred digits are far wider than the cell, so only the limit of 320 - 2 * 10 = 300 can
    // decide the label's width.
    cell.setTimestamp(std::string(200, '8'));
    cell.layoutIfNeeded();
    EXPECT_EQ(cell.timestampLabel()->frame().width(), 300) << "cut to the content width";

    ui::Application::shared()->setUserInterfaceLayoutDirection(ui::UserInterfaceLayoutDirection::RightToLeft);
    cell.setTimestamp("12:00:05");
    // The direction is set on the application, not on the cell, so the cell is told explicitly to
    // lay out again. The short time is put back first, as a label of the full 300 points would
    // touch both margins and hide the mirroring.
    cell.setNeedsLayout();
    cell.layoutIfNeeded();
    // Mirroring takes x to 320 - x: the time's left edge at 10 becomes a right edge at 310, and
    // the beacon's right edge at 310 a left edge at 10. The message keeps its top margin.
    EXPECT_EQ(cell.timestampLabel()->frame().maxX(), 310);
    EXPECT_EQ(cell.domainLabel()->frame().minX(), 10);
    EXPECT_EQ(cell.messageLabel()->frame().minY(), 10);
}

TEST(LogItemCell, AHostsCellClassServesEveryItem) {
    // Adds nothing but the inherited constructors, so the two classes differ only in name, which
    // is what the test compares.
    struct HostCell : OVLogItemCell {
        using OVLogItemCell::OVLogItemCell;
    };
    // setCellClass is static and so reaches items of other tests too; the scope confines the
    // host's choice to this one.
    const OVLogItem::HostCellClass::Scope host;
    OVLogItem::setCellClass(LYSection::CellClass::of<HostCell>());
    EXPECT_EQ(OVLogItem("", "", "").cellClass().name, LYSection::CellClass::of<HostCell>().name);
    // No class means the kit's own cell again, not an item without a cell.
    OVLogItem::setCellClass(std::nullopt);
    EXPECT_EQ(OVLogItem("", "", "").cellClass().name, LYSection::CellClass::of<OVLogItemCell>().name);
}

class LogItemsOnAPage : public lypagetests::PageScene {};

TEST_F(LogItemsOnAPage, ReadAsAListOfMessages) {
    auto page = std::make_shared<lypagetests::ScriptedPage>();
    page->rows = {std::make_shared<OVListHeaderSection>("Logs")};
    const std::string belowThreshold =
        "Campaign Welcome not triggered: the beacon was heard at -91 dBm, below the threshold of -60 dBm";
    const std::string texts[] = {"Campaign Welcome triggered", "Entered region of 1/7", belowThreshold,
                                 "Campaign reset on the server"};
    // Times as an English locale writes them, whatever the machine's locale.
    const char* times[] = {"12/15/2025, 12:00:00", "12/15/2025, 11:59:00", "12/15/2025, 11:58:00",
                           "12/15/2025, 11:57:00"};
    // The header is already in the list, so the items follow it. The last one takes 0/0, the text
    // of a message that names no beacon.
    for (int i = 0; i < 4; ++i)
        page->rows.push_back(std::make_shared<OVLogItem>(times[i], texts[i], i == 3 ? "0/0" : "1/7"));
    show(LYPageViewController::create(page));
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*window), "log-items", 8);
}

TEST(LastTriggered, SaysHowLongAgo) {
    // The clock stands still at kNoon, so an age on a boundary, such as 59.9 against 60 seconds,
    // is met exactly.
    foundation::ManualClock::Scope clock(1000, kNoon);
    // No date gives a dash. 5400 seconds are 90 minutes, so 1h 30m; 97200 are 27 hours, so 1d 3h.
    // A negative age is a date five minutes ahead of the clock, which reads like one just past.
    const struct {
        std::optional<double> ago;
        const char* text;
    } cases[] = {{std::nullopt, "\u2013"}, {30, "<1 min ago"},   {59.9, "<1 min ago"}, {60, "1m ago"},
                 {5400, "1h 30m ago"},     {97200, "1d 3h ago"}, {-300, "<1 min ago"}};
    for (const auto& c : cases) {
        const auto date =
            c.ago ? std::optional(foundation::Date(kNoon.timeIntervalSince1970() - *c.ago)) : std::nullopt;
        EXPECT_EQ(OVLastTriggeredStringForDate(date, false), c.text) << (c.ago ? *c.ago : -1);
        // The second argument makes no difference to the text for these dates.
        EXPECT_EQ(OVLastTriggeredStringForDate(date, true), c.text);
    }
}

} // namespace
