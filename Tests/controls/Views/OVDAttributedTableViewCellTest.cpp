/*
 * Checks a table cell whose label holds a link: taps on the link reach the delegate with its URL,
 * and the link is drawn apart from the text around it. The fixture puts the cell in a visible
 * window and lays it out, because taps are aimed by measuring the text and converting the point to
 * window coordinates. The drawing test skips touches and reads pixels from a render of the label.
 */
#include "controls/Views/OVDAttributedTableViewCell.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class RecordingCellDelegate : public OVDAttributedTableViewCellDelegate {
public:
    bool didTapAddressURL(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
    std::vector<std::string> urls;
};

// Overrides nothing, so a tap runs into the base class's own handling.
class SilentCellDelegate : public OVDAttributedTableViewCellDelegate {};

// "Visit the front desk" in a cell on screen, "front desk" a link.
class AttributedCell : public ::testing::Test {
protected:
    AttributedCell() {
        window->makeKeyAndVisible();
        cell->setFrame({0, 100, 375, 60});
        window->addSubview(cell);
        graphics::AttributedText shown(prefix, plain);
        graphics::TextAttributes link = plain;
        link.link = "https://example.com/desk";
        shown.append("front desk", link);
        // The test keeps this pointer as well as passing it to the cell, so that it can later hand
        // over the very same object again.
        text = std::make_shared<const graphics::AttributedText>(shown);
        cell->setAttributedText(text);
        cell->setDelegate(delegate);
        window->layoutIfNeeded();
    }
    // Runs queued tasks while the cell, the window and the clock still exist; members are
    // destroyed only after this body.
    ~AttributedCell() override { foundation::RunLoop::main().runPendingTasks(); }

    // A point on the n-th character after the prefix, in window coordinates.
    graphics::Point onText(double afterPrefix) const {
        // The offset is in points from the end of the prefix: 20 lands on the link and -40 back on
        // the plain text. It takes the text to start at the label's left edge.
        const auto& label = *cell->attributedLabel();
        const double x = graphics::sizeWithAttributes(prefix, plain).width + afterPrefix;
        return label.convertPointToView({x, label.bounds().height() / 2}, nullptr);
    }

    const std::string prefix = "Visit the ";
    const graphics::TextAttributes plain{};
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 375, 667});
    std::shared_ptr<OVDAttributedTableViewCell> cell = OVDAttributedTableViewCell::create();
    std::shared_ptr<const graphics::AttributedText> text;
    std::shared_ptr<RecordingCellDelegate> delegate = std::make_shared<RecordingCellDelegate>();
    ui::TouchSynthesis touches{window};
};

TEST_F(AttributedCell, ATapOnALinkReportsItsURL) {
    touches.tap(onText(20));
    EXPECT_EQ(delegate->urls, (std::vector<std::string>{"https://example.com/desk"}));
    touches.tap(onText(-40));
    EXPECT_EQ(delegate->urls.size(), 1u) << "plain text is no link";
}

TEST_F(AttributedCell, WithoutAListeningDelegateATapDoesNothing) {
    const auto silent = std::make_shared<SilentCellDelegate>();
    cell->setDelegate(silent);
    touches.tap(onText(20));
    cell->setDelegate({});
    touches.tap(onText(20));
    // The recording delegate was replaced before the first tap, so a URL here would mean the cell
    // still called the old one.
    EXPECT_TRUE(delegate->urls.empty());
}

TEST_F(AttributedCell, TheSameTextObjectIsNotSetAgainButAnEqualCopyIs) {
    const graphics::AttributedText other("Something else", plain);
    // Changes the label behind the cell's back, so that it shows whether the cell passes the text
    // on: if it does, this other text disappears.
    cell->attributedLabel()->setAttributedText(other);
    cell->setAttributedText(text);
    EXPECT_EQ(cell->attributedLabel()->attributedText(), other) << "the very same text changes nothing";
    cell->setAttributedText(std::make_shared<const graphics::AttributedText>(*text));
    EXPECT_EQ(cell->attributedLabel()->attributedText(), *text);
}

// Of the pixels drawn between `fromX` and `toX` (points), the one nearest
// in colour to `color`.
graphics::Image::Pixel inkNearest(const graphics::Image& image, double scale, double fromX, double toX,
                                  const graphics::Color& color) {
    // Sums the differences of the three channels on the 0 to 255 scale. White to the first tint
    // below, (204, 51, 153), is 51 + 204 + 102 = 357.
    const auto distance = [&](const graphics::Image::Pixel& pixel) {
        return std::abs(pixel.red - color.r * 255) + std::abs(pixel.green - color.g * 255) +
               std::abs(pixel.blue - color.b * 255);
    };
    // Starts from opaque white, so a stretch with nothing closer to the colour returns white, not
    // a chance background pixel.
    graphics::Image::Pixel best{255, 255, 255, 255};
    for (int y = 0; y < image.pixelHeight(); ++y) {
        // Points become pixels by the scale, and the right end stops at the image's edge. The left
        // end is not checked, so fromX must not be negative.
        for (int x = int(fromX * scale); x < int(toX * scale) && x < image.pixelWidth(); ++x) {
            const auto pixel = image.pixelAt(x, y);
            if (pixel.alpha > 0 && distance(pixel) < distance(best)) best = pixel;
        }
    }
    return best;
}

// The label marks its links: drawn in its tint colour and underlined,
// whatever colour the text gives them; the rest of the text keeps its own.
// A disabled label greys its links with the rest.
TEST_F(AttributedCell, LinksAreDrawnInTheTintColourAndUnderlined) {
    const auto& label = cell->attributedLabel();
    const graphics::Color tint = graphics::Color::rgba(0.8, 0.2, 0.6);
    label->setTintColor(tint);
    // An opaque white ground keeps the background equal to inkNearest's starting value, so only
    // ink can win.
    label->setBackgroundColor(graphics::Color::white());
    const double prefixWidth = graphics::sizeWithAttributes(prefix, plain).width;
    const double linkWidth = graphics::sizeWithAttributes("front desk", plain).width;
    const auto render = [&] { return ui::Renderer(2).renderView(*label); };

    auto image = render();
    // One point is left off at each end so that the soft edges of neighbouring letters stay out of
    // the sample.
    const auto onLink = inkNearest(*image, 2, prefixWidth + 1, prefixWidth + linkWidth - 1, tint);
    // The tint in bytes: 0.8, 0.2 and 0.6 times 255 are 204, 51 and 153.
    EXPECT_EQ(onLink, (graphics::Image::Pixel{204, 51, 153, 255})) << "the link in the tint colour";
    const auto onPrefix = inkNearest(*image, 2, 0, prefixWidth - 1, tint);
    // The pixel closest to the tint is picked on purpose: any tinted ink in the prefix would be
    // found, and its red and blue would differ.
    EXPECT_EQ(onPrefix.red, onPrefix.blue) << "plain text keeps its colour: " << onPrefix;

    // The underline: a row of tint under the whole link, none under the prefix.
    int underlineRows = 0;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        bool whole = true;
        // Half a point is one pixel at scale 2, so no column is skipped. Letters leave gaps in a
        // row, so only an unbroken line passes.
        for (double x = prefixWidth + 1; x < prefixWidth + linkWidth - 1 && whole; x += 0.5)
            whole = image->pixelAt(int(x * 2), y) == onLink;
        underlineRows += whole;
    }
    EXPECT_GT(underlineRows, 0) << "the link is underlined";

    label->setTintColor(graphics::Color::rgba(0, 0.6, 0));
    image = render();
    EXPECT_EQ(inkNearest(*image, 2, prefixWidth + 1, prefixWidth + linkWidth - 1, {0, 0.6, 0, 1}),
              (graphics::Image::Pixel{0, 153, 0, 255}))
        << "a new tint colour redraws the link";

    label->setEnabled(false);
    // Looks for the pixel nearest the green tint, so leftover green would be found; equal channels
    // mean that even this one is grey.
    const auto disabled = inkNearest(*render(), 2, prefixWidth + 1, prefixWidth + linkWidth - 1, {0, 0.6, 0, 1});
    EXPECT_TRUE(disabled.red == disabled.green && disabled.green == disabled.blue)
        << "a disabled label greys its links: " << disabled;
}

} // namespace
