// The log viewer's row: the colour of each level, and rows of several
// levels as the viewer shows them.

#include "Classes/Diagnostics/OVLogViewerTableViewCell.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Layout/StackView.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Level 0 has a colour, the clear one, while 6, one past the scale, has none at all. Callers have
// to tell the two apart, so the function returns an optional.
TEST(LogViewerRow, EachLevelHasItsColour) {
    struct Case {
        OVLogLevel level;
        std::optional<graphics::Color> colour;
    };
    for (const auto& c :
         {Case{0, graphics::Color::clear()}, Case{1, graphics::Color::red()}, Case{2, graphics::Color::orange()},
          Case{3, graphics::Color::blue()}, Case{4, graphics::Color::purple()}, Case{5, graphics::Color::green()},
          Case{6, std::nullopt}}) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(UIColorForLogLevel(c.level), c.colour);
    }
}

OVLogMessagePtr message(OVLogLevel level, std::string text, std::string domain, std::int64_t line) {
    return std::make_shared<OVLogMessage>(std::move(text), level,
                                          foundation::Date(1700000000.0 + static_cast<double>(line)), std::move(domain),
                                          nullptr, "OVCampaignManager.cpp", "evaluate", line);
}

// An error row is tinted light red; the message wraps in the right column
// and the file and function run across the bottom; a level outside the
// scale has no name and no tint.
TEST(LogViewerRow, RowsOfSeveralLevels) {
    const std::vector<OVLogMessagePtr> messages{
        message(OVLogLevelError, "Error loading maps: The network connection was lost.", OVDefaultLoggerDomain, 120),
        message(OVLogLevelWarn, "Beacon 7/1 heard at -91 dBm, below every campaign's level", "OVCampaignLoggerDomain",
                241),
        message(OVLogLevelInfo, "Campaign Welcome triggered on entering", "OVCampaignLoggerDomain", 318),
        message(9, "A level outside the scale", OVDefaultLoggerDomain, 7)};
    auto window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 375, 420});
    window->setBackgroundColor(graphics::Color::white());
    window->makeKeyAndVisible();
    // The top of the next row. Each row's measured height is added to it, so the rows stand below
    // one another without gaps, as in a table.
    double y = 0;
    std::vector<std::shared_ptr<OVLogViewerTableViewCell>> rows;
    for (const auto& shown : messages) {
        auto row = std::make_shared<OVLogViewerTableViewCell>(ui::TableViewCellStyle::Default, "CellReuseIdentifier");
        // The height of 100 is provisional. The real one depends on the message, so the row is
        // first configured, then measured at the fixed width of 375, and only then given its final
        // frame and laid out.
        row->setFrame({0, y, 375, 100});
        window->addSubview(row);
        row->configureWithLogMessage(*shown);
        const double height = row->systemLayoutSizeFittingSize({375, 0}).height;
        row->setFrame({0, y, 375, height});
        row->layoutIfNeeded();
        y += height;
        rows.push_back(row);
    }
    EXPECT_EQ(rows[0]->levelLabel()->text(), "ERROR");
    // The tint belongs to the content view and is the level's own colour at a tenth of its
    // strength, so the text on it stays readable.
    EXPECT_EQ(rows[0]->contentView()->backgroundColor(), graphics::Color::red().withAlpha(0.1));
    EXPECT_EQ(rows[0]->functionAndLineLabel()->text(), "evaluate:120");
    // The date keeps to a column of at most 80 points, which leaves the rest of the width to the
    // message.
    EXPECT_LE(rows[0]->dateLabel()->frame().width(), 80);
    // The file name starts at least 4 points below the message, however many lines that takes;
    // half a point is allowed for rounding.
    EXPECT_GE(rows[1]->fileLabel()->frame().minY(), rows[1]->messageLabel()->frame().maxY() + 4 - 0.5);
    // Level 9 leaves both the name and the tint unset, which differs from an empty name or a clear
    // background.
    EXPECT_EQ(rows[3]->levelLabel()->text(), std::nullopt);
    EXPECT_EQ(rows[3]->contentView()->backgroundColor(), std::nullopt);
    window->layoutIfNeeded();
    const ui::Renderer renderer(2);
    EXPECT_SNAPSHOT(*renderer.renderView(*window), "log-viewer-rows", 8);
}

// A row lays out at most MaximumMessageLength bytes of its message, cut at a
// character boundary and ending in an ellipsis; a message that fits is shown
// whole.
TEST(LogViewerRow, ALongMessageIsCutToWhatARowShows) {
    // Repeated until it holds at least OVLogMessageLength bytes; the last repetition may run past
    // that.
    std::string words;
    while (words.size() < OVLogMessageLength)
        words += "Refusing to fetch the next search page from https://evil.example/ ";
    // One round is 6 bytes: 2 for the first letter, 3 for the second and 1 for the space. A limit
    // counted in bytes can therefore fall inside a character, which the cut has to avoid.
    std::string wide;
    while (wide.size() < OVLogMessageLength) wide += "\u00e9\u6f22 ";
    // Exactly as long as the limit, so a cut made one byte too early would show here.
    const std::string fits(OVLogViewerTableViewCell::MaximumMessageLength, 'x');
    auto window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 375, 640});
    window->setBackgroundColor(graphics::Color::white());
    window->makeKeyAndVisible();
    for (const auto& text : {words, wide, fits}) {
        SCOPED_TRACE(text.substr(0, 20));
        auto row = std::make_shared<OVLogViewerTableViewCell>(ui::TableViewCellStyle::Default, "CellReuseIdentifier");
        row->setFrame({0, 0, 375, 100});
        window->addSubview(row);
        row->configureWithLogMessage(*message(OVLogLevelError, text, OVDefaultLoggerDomain, 120));
        // The expected text comes from the shared truncation function at the cell's own limit, so
        // the test follows a change of that limit without being edited.
        EXPECT_EQ(row->messageLabel()->text(),
                  foundation::truncatedText(text, OVLogViewerTableViewCell::MaximumMessageLength));
        const double height = row->systemLayoutSizeFittingSize({375, 0}).height;
        // The window is 640 high. Cutting the message is what bounds the row, since its height
        // otherwise grows with the text.
        EXPECT_LT(height, 640) << "a row fits on the screen";
        row->setFrame({0, 0, 375, height});
        row->layoutIfNeeded();
        // Only one of the three texts is drawn, because the snapshot has a single name and stands
        // for a single picture.
        if (text == words) {
            const ui::Renderer renderer(2);
            EXPECT_SNAPSHOT(*renderer.renderView(*row), "log-viewer-long-row", 8);
        }
        // Taken out before the next round, so the rows do not pile up at the same place in the
        // window.
        row->removeFromSuperview();
    }
}

} // namespace
