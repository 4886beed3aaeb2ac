/*
 * Checks how a label measures, shrinks, places and draws its text. Expected sizes come from
 * measuring the same text directly with the graphics library and rounding up to half points, so
 * the tests hold no fixed text widths or line heights. The fixture sets the screen to scale 2 to
 * match that rounding and turns off the animation engine. Most tests compare numbers; the last two
 * render a label and look at its pixels. Small subclasses count invalidations, or set up a font
 * that follows the content size category.
 */
#include "Platform/UI/Text/Label.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Text/FontMetrics.h"
#include "Platform/UI/Views/Application.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using graphics::AttributedText;
using graphics::Color;
using graphics::ContentSizeCategory;
using graphics::Font;
using graphics::FontTextStyle;
using graphics::LineBreakMode;
using graphics::Rect;
using graphics::Size;
using graphics::TextAttributes;
using ui::Label;
using Pixel = graphics::Image::Pixel;

namespace {

// Long enough to need at least three lines at a width of 120, which the wrapping test makes sure
// of before it relies on it.
const std::string kLongText = "The quick brown fox jumps over the lazy dog near the lift lobby";
constexpr int kSnapshotTolerance = 8;

// Labels round up to the pixels of the main screen, at scale 2 in these tests.
double ceilToPixels(double value) { return std::ceil(value * 2 - 1e-6) / 2; }

Size ceilToPixels(Size size) { return {ceilToPixels(size.width), ceilToPixels(size.height)}; }

// 17 points is also the size of a label's default font, so text measured with these attributes
// matches a label whose font was not set.
TextAttributes plainAttributes(double size = 17) {
    TextAttributes attributes;
    attributes.font = Font::systemFont(size);
    return attributes;
}

// Height of a single line, not rounded. Tests multiply it by a number of lines and allow a
// difference of 1 for the label's rounding.
double lineHeight(double size = 17) { return graphics::sizeWithAttributes("Lift", plainAttributes(size)).height; }

std::shared_ptr<Label> makeLabel(const std::string& text, int lines = 1) {
    auto label = std::make_shared<Label>();
    label->setText(text);
    label->setNumberOfLines(lines);
    return label;
}

// Views draw their model values here: no animation engine, the main screen at scale 2.
class LabelTest : public ::testing::Test {
protected:
    // ceilToPixels has the factor 2 built in, so the two must change together.
    void SetUp() override { screen_->setScale(2); }

    ui::Application::Scope application;

private:
    ui::Layer::EngineScope noEngine_{nullptr}; // none for the test; the one before comes back after
    graphics::Screen::Scope screen_;
};

// Follows the content size category from its constructor on.
class HeadlineLabel : public Label {
public:
    // While a constructor runs, no shared pointer owns the object yet. Turning the adjustment on
    // here shows that the label does not need one for it.
    HeadlineLabel() {
        setFont(ui::preferredFontForTextStyle(FontTextStyle::Headline));
        setAdjustsFontForContentSizeCategory(true);
    }
};

// Counts the calls and still passes them on, so the label behaves as usual.
class CountingLabel : public Label {
public:
    void invalidateIntrinsicContentSize() override {
        ++invalidations;
        Label::invalidateIntrinsicContentSize();
    }
    int invalidations = 0;
};

// For text on a white ground. The limit of 250 leaves out pixels that differ from white by a
// trace, and alpha is not looked at.
bool isInk(const Pixel& pixel) { return pixel.red < 250 || pixel.green < 250 || pixel.blue < 250; }

} // namespace

TEST_F(LabelTest, DefaultsAndTheTextAsAccessibilityLabel) {
    auto label = std::make_shared<Label>();
    EXPECT_FALSE(label->text());
    EXPECT_FALSE(label->attributedText());
    EXPECT_EQ(label->font(), Font::systemFont(17));
    EXPECT_EQ(label->textColor(), Color::black());
    EXPECT_EQ(label->numberOfLines(), 1);
    EXPECT_EQ(label->lineBreakMode(), LineBreakMode::TruncateTail);
    // Without text the label asks for no room at all, not even the height of an empty line.
    EXPECT_EQ(label->intrinsicContentSize(), Size{});
    EXPECT_TRUE(label->isAccessibilityElement());
    EXPECT_EQ(label->accessibilityTraits(), ui::AccessibilityTraitStaticText);

    label->setText("Lift");
    EXPECT_EQ(label->accessibilityLabel(), "Lift");
    ASSERT_TRUE(label->attributedText());
    EXPECT_EQ(label->attributedText()->string(), "Lift");
    // Plain text is also offered as attributed text, in the label's own font.
    EXPECT_EQ(label->attributedText()->runs().front().attributes.font, Font::systemFont(17));

    label->setAttributedText(AttributedText("Level 2", plainAttributes(12)));
    EXPECT_EQ(label->text(), "Level 2");
    EXPECT_EQ(label->accessibilityLabel(), "Level 2");
    label->setFont(Font::boldSystemFont(14));
    EXPECT_EQ(label->attributedText()->runs().front().attributes.font, Font::boldSystemFont(14))
        << "the label's font applies to the whole attributed text";
    // Removing the text clears the attributed text as well, while the accessibility label becomes
    // an empty string.
    label->setText(std::nullopt);
    EXPECT_FALSE(label->attributedText());
    EXPECT_EQ(label->accessibilityLabel(), "");
}

TEST_F(LabelTest, IntrinsicSizeIsTheMeasuredTextRoundedUpToPixels) {
    TextAttributes bold = plainAttributes(20);
    bold.font = Font::boldSystemFont(20);
    // Two fonts in one line, so the size has to come from the attributed runs and not from the
    // label's font.
    AttributedText mixed("Gate ", plainAttributes(15));
    mixed.append("B12", bold);
    struct Case {
        AttributedText text;
        int lines;
    } cases[] = {
        {AttributedText("Lift", plainAttributes()), 1},
        {AttributedText("Lift lobby\nLevel 2", plainAttributes()), 0},
        {mixed, 1},
    };
    for (const Case& c : cases) {
        auto label = std::make_shared<Label>();
        label->setNumberOfLines(c.lines);
        label->setAttributedText(c.text);
        EXPECT_EQ(label->intrinsicContentSize(), ceilToPixels(c.text.size())) << c.text.string();
        // An empty size sets no limit, so the answer is the same as the intrinsic one.
        EXPECT_EQ(label->sizeThatFits({}), label->intrinsicContentSize()) << c.text.string();
    }
    EXPECT_EQ(makeLabel("")->intrinsicContentSize(), Size{});
}

TEST_F(LabelTest, MultiLineLabelsWrapAtThePreferredOrTheirOwnWidth) {
    const AttributedText text(kLongText, plainAttributes());
    const double fullWidth = ceilToPixels(text.size().width);
    // The height of 0 sets no limit here: the layout still returns the lines needed at a width of
    // 120.
    const size_t wrappedLines = graphics::TextLayout(text, {120, 0}).lines().size();
    // With fewer than three lines, the case that is limited to two would cut nothing off and prove
    // nothing.
    ASSERT_GE(wrappedLines, 3u);
    // The preferred width counts when it is set, otherwise the width of the bounds, and with both
    // at 0 the text stays on one line. A limit of one line ignores both widths.
    struct Case {
        int numberOfLines;
        double preferredWidth;
        double boundsWidth;
        size_t lines;
    } cases[] = {
        {0, 120, 0, wrappedLines}, {0, 0, 120, wrappedLines}, {2, 120, 0, 2}, {0, 0, 0, 1}, // nothing to wrap at yet
        {1, 120, 120, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numberOfLines << " lines, preferred " << c.preferredWidth << ", bounds "
                                        << c.boundsWidth);
        auto label = makeLabel(kLongText, c.numberOfLines);
        label->setPreferredMaxLayoutWidth(c.preferredWidth);
        label->setBounds({0, 0, c.boundsWidth, 0});
        Size size = label->intrinsicContentSize();
        EXPECT_NEAR(size.height, c.lines * lineHeight(), 1);
        if (c.lines == 1) {
            // A one-line label asks for the width of its whole text, even where its bounds are
            // narrower.
            EXPECT_EQ(size.width, fullWidth);
        } else {
            EXPECT_LE(size.width, 120);
        }
    }
    EXPECT_EQ(makeLabel(kLongText)->sizeThatFits({120, 0}).width, fullWidth) << "one line takes the whole width";
    EXPECT_NEAR(makeLabel(kLongText, 0)->sizeThatFits({120, 0}).height, wrappedLines * lineHeight(), 1);
}

TEST_F(LabelTest, LayoutOfAWiderLabelInvalidatesTheIntrinsicHeight) {
    auto label = std::make_shared<CountingLabel>();
    label->setText(kLongText);
    label->setNumberOfLines(0);
    label->setBounds({0, 0, 120, 100});
    // Makes the label measure itself at 120 wide, the width that the layout passes below are
    // compared with.
    label->intrinsicContentSize();
    // Drops the invalidations caused by the setters above.
    label->invalidations = 0;
    label->layoutIfNeeded();
    EXPECT_EQ(label->invalidations, 0) << "same width";
    // A new width can change how the text wraps, and so its height. The layout pass must notice
    // this and invalidate once.
    label->setBounds({0, 0, 200, 100});
    label->layoutIfNeeded();
    EXPECT_EQ(label->invalidations, 1);
}

TEST_F(LabelTest, TextRectForBoundsHoldsTheShownLines) {
    // Room for two and a half lines, so an unlimited label can show two whole ones.
    const Rect bounds{10, 20, 150, 2.5 * lineHeight()};
    struct Case {
        LineBreakMode mode;
        int lines;
        size_t shownLines;
    } cases[] = {
        {LineBreakMode::TruncateTail, 1, 1}, {LineBreakMode::TruncateTail, 0, 2}, // as many as fit the height
        {LineBreakMode::WordWrap, 0, 2},     {LineBreakMode::Clip, 1, 1},         {LineBreakMode::TruncateMiddle, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", " << c.lines << " lines");
        auto label = makeLabel(kLongText, c.lines);
        label->setLineBreakMode(c.mode);
        Rect rect = label->textRectForBounds(bounds, c.lines);
        // The rectangle starts at the top left of the given bounds. Centring the text vertically
        // is a separate step that is not part of this result.
        EXPECT_EQ(rect.origin, bounds.origin);
        EXPECT_LE(rect.width(), 150);
        // The lower limit shows that the lines make use of the 150 on offer and do not break
        // early.
        EXPECT_GT(rect.width(), 100);
        EXPECT_NEAR(rect.height(), c.shownLines * lineHeight(), 1);
    }
    auto fits = makeLabel("Lift");
    EXPECT_EQ(fits->textRectForBounds(bounds, 1).size, ceilToPixels(AttributedText("Lift", plainAttributes()).size()));
    // Empty text gives a rectangle of no size that still lies at the origin of the bounds.
    EXPECT_EQ(makeLabel("")->textRectForBounds(bounds, 1), (Rect{bounds.origin, {}}));
}

TEST_F(LabelTest, ShrinkingKeepsOneLineWithASmallerFontDownToTheMinimum) {
    const double fullWidth = AttributedText(kLongText, plainAttributes()).size().width;
    // Room for about 70 per cent of the text, so fitting it on one line takes a scale of at most
    // about 0.7.
    const Rect bounds{0, 0, std::round(fullWidth * 0.7), 40};
    // With a minimum of 0.5 the label can reach the scale it needs, somewhere from 0.6 to 0.7.
    // With 0.9 it stops at 0.9, and the text is still too long.
    struct Case {
        bool adjusts;
        double minimumScale;
        double lowest;
        double highest;
    } cases[] = {
        {true, 0.5, 0.6, 0.7},
        {true, 0.9, 0.9, 0.9}, // not enough: the minimum, truncated
        {true, 0, 1, 1},       // no minimum: no shrinking
        {false, 0.5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adjusts " << c.adjusts << ", minimum " << c.minimumScale);
        auto label = makeLabel(kLongText);
        label->setAdjustsFontSizeToFitWidth(c.adjusts);
        label->setMinimumScaleFactor(c.minimumScale);
        label->setBounds(bounds);
        double scale = label->actualScaleFactor();
        EXPECT_GE(scale, c.lowest);
        EXPECT_LE(scale, c.highest);
        Rect rect = label->textRectForBounds(bounds, 1);
        EXPECT_LE(rect.width(), bounds.width());
        // The height follows the font actually used: at a scale of 0.9 it is that of a 15.3 point
        // line.
        EXPECT_NEAR(rect.height(), lineHeight(17 * scale), 1);
        // If the intrinsic size followed the shrunken font, the label would ask for less room
        // because it had been given less.
        EXPECT_EQ(label->intrinsicContentSize().height, ceilToPixels(lineHeight())) << "measured at the full size";
    }

    // Several lines shrink to fit the height.
    auto label = makeLabel(kLongText, 0);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.3);
    // At full size the text needs more than two lines at this width, so it has to shrink until its
    // wrapped lines fit the height.
    label->setBounds({0, 0, 150, 2 * lineHeight()});
    EXPECT_LT(label->actualScaleFactor(), 1);
    EXPECT_GE(label->actualScaleFactor(), 0.3);
    EXPECT_LE(label->textRectForBounds(label->bounds(), 0).height(), label->bounds().height());
}

TEST_F(LabelTest, BaselinesFollowTheTextCentredInTheBounds) {
    auto label = makeLabel("Lift lobby\nLevel 2", 0);
    Size size = label->intrinsicContentSize();
    // The bounds are exactly the label's own size, so the centring adds nothing and the baselines
    // are those of the layout.
    label->setBounds({0, 0, size.width, size.height});
    graphics::TextLayout layout(AttributedText("Lift lobby\nLevel 2", plainAttributes()));
    EXPECT_NEAR(label->firstBaselineOffsetFromTop(), layout.firstBaseline(), 1e-9);
    EXPECT_NEAR(label->lastBaselineOffsetFromBottom(), size.height - layout.lastBaseline(), 1e-9);
    // The 20 extra points are shared out, 10 above the text and 10 below, and both offsets grow by
    // 10.
    label->setBounds({0, 0, size.width, size.height + 20});
    EXPECT_NEAR(label->firstBaselineOffsetFromTop(), layout.firstBaseline() + 10, 1e-9);
    EXPECT_NEAR(label->lastBaselineOffsetFromBottom(), size.height - layout.lastBaseline() + 10, 1e-9);
}

TEST_F(LabelTest, EveryChangeInvalidatesTheIntrinsicSizeAndRedraws) {
    std::vector<std::pair<const char*, std::function<void(Label&)>>> changes = {
        {"text", [](Label& l) { l.setText("Level 2"); }},
        {"attributed text", [](Label& l) { l.setAttributedText(AttributedText("B12", plainAttributes())); }},
        {"font", [](Label& l) { l.setFont(Font::systemFont(12)); }},
        {"colour", [](Label& l) { l.setTextColor(Color::red()); }},
        {"alignment", [](Label& l) { l.setTextAlignment(graphics::TextAlignment::Center); }},
        {"lines", [](Label& l) { l.setNumberOfLines(0); }},
        {"line breaks", [](Label& l) { l.setLineBreakMode(LineBreakMode::WordWrap); }},
        {"shrinking", [](Label& l) { l.setAdjustsFontSizeToFitWidth(true); }},
        {"minimum scale", [](Label& l) { l.setMinimumScaleFactor(0.5); }},
        {"preferred width", [](Label& l) { l.setPreferredMaxLayoutWidth(100); }},
        {"enabled", [](Label& l) { l.setEnabled(false); }},
        {"highlighted", [](Label& l) { l.setHighlighted(true); }},
        {"highlighted colour", [](Label& l) { l.setHighlightedTextColor(Color::blue()); }},
    };
    for (const auto& [name, change] : changes) {
        auto label = std::make_shared<CountingLabel>();
        label->setText("Lift");
        // Clears the request to draw left by the setup. Without this the needsDisplay check below
        // would hold whatever the change did.
        label->layer()->displayIfNeeded();
        label->invalidations = 0;
        change(*label);
        // Exactly one: a setter that goes through another setter must not invalidate twice.
        EXPECT_EQ(label->invalidations, 1) << name;
        EXPECT_TRUE(label->layer()->needsDisplay()) << name;
    }
}

TEST_F(LabelTest, FontMetricsScaleByTheStyleForTheContentSizeCategory) {
    std::vector<std::string> posted;
    // The callback holds `posted` by reference, so the observer is removed at the end of the test,
    // before that vector goes.
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        ui::Application::ContentSizeCategoryDidChangeNotification, nullptr, nullptr,
        [&](const foundation::Notification& n) {
            const std::any& value = n.userInfo.at(ui::Application::ContentSizeCategoryNewValueKey);
            posted.push_back(std::any_cast<std::string>(value));
        });
    EXPECT_EQ(application->preferredContentSizeCategory(), ContentSizeCategory::Large);
    // At the starting category, Large, scaling leaves a value as it is.
    EXPECT_EQ(ui::FontMetrics::defaultMetrics().scaledValueForValue(10), 10);

    // Four labels tell the conditions apart. `adjusting` has a scaled font and the flag, `fixed`
    // has a font with a text style but no flag, `plain` has the flag but a font without a style,
    // and `headline` sets both in its constructor.
    auto adjusting = std::make_shared<Label>();
    adjusting->setFont(ui::FontMetrics(FontTextStyle::Callout).scaledFontForFont(Font::systemFont(32)));
    adjusting->setAdjustsFontForContentSizeCategory(true);
    auto fixed = std::make_shared<Label>();
    fixed->setFont(ui::preferredFontForTextStyle(FontTextStyle::Body));
    auto plain = std::make_shared<Label>();
    plain->setAdjustsFontForContentSizeCategory(true);
    auto headline = std::make_shared<HeadlineLabel>();

    // The text styles grow at their own rates. At the first category the 32 point callout font
    // becomes 44, a factor of 1.375, while body text grows by 23/17, about 1.353.
    struct Case {
        ContentSizeCategory category;
        const char* name;
        double bodyScale;
        double calloutFontSize;
    } cases[] = {
        {ContentSizeCategory::ExtraExtraExtraLarge, "UICTContentSizeCategoryXXXL", 23.0 / 17, 44},
        {ContentSizeCategory::ExtraSmall, "UICTContentSizeCategoryXS", 14.0 / 17, 26},
        {ContentSizeCategory::AccessibilityMedium, "UICTContentSizeCategoryAccessibilityM", 28.0 / 17, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        application->setPreferredContentSizeCategory(c.category);
        // Read straight after the change, so the notification must be posted within the setter.
        EXPECT_EQ(posted.back(), c.name);
        ui::FontMetrics body(FontTextStyle::Body);
        EXPECT_DOUBLE_EQ(body.scaledValueForValue(17), 17 * c.bodyScale);
        // The scale applies to the font's own size: 34 points become 46 at the first category,
        // since 34 * 23 / 17 = 46.
        EXPECT_DOUBLE_EQ(body.scaledFontForFont(Font::systemFont(34)).pointSize(), 34 * c.bodyScale);
        EXPECT_EQ(body.scaledFontForFont(Font::systemFont(34)).textStyle(), FontTextStyle::Body);
        EXPECT_DOUBLE_EQ(ui::preferredFontForTextStyle(FontTextStyle::Body).pointSize(), 17 * c.bodyScale);
        EXPECT_DOUBLE_EQ(adjusting->font().pointSize(), c.calloutFontSize);
        EXPECT_DOUBLE_EQ(headline->font().pointSize(), 17 * c.bodyScale) << "turned on in a constructor";
        EXPECT_EQ(fixed->font().pointSize(), 17) << "a label that does not adjust keeps its font";
        EXPECT_EQ(plain->font(), Font::systemFont(17)) << "a font without a text style stays";
    }
    size_t count = posted.size();
    // The last case above has already set this category, so nothing changes here.
    application->setPreferredContentSizeCategory(ContentSizeCategory::AccessibilityMedium);
    EXPECT_EQ(posted.size(), count) << "no change, no notification";
    foundation::NotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(LabelTest, DrawnTextStaysInsideTheMeasuredRect) {
    auto ground = std::make_shared<ui::View>(Rect{0, 0, 160, 90});
    ground->setBackgroundColor(Color::white());
    auto label = makeLabel("Lift lobby, level 2 (east wing)", 0);
    label->setFrame({0, 0, 160, 90});
    ground->addSubview(label);
    // At scale 2 the 160 by 90 view becomes an image of 320 by 180 pixels.
    const auto image = ui::Renderer(2).renderView(*ground);
    ASSERT_TRUE(image);
    EXPECT_SNAPSHOT(*image, "LabelTwoLinesCentred", kSnapshotTolerance);

    Rect measured = label->textRectForBounds(label->bounds(), 0);
    // Two lines leave free height in the view, which the shift below needs in order to mean
    // something.
    ASSERT_NEAR(measured.height(), 2 * lineHeight(), 1);
    // The measured rectangle lies at the top of the bounds but the text is drawn centred, so it is
    // moved down by half of the free height. A text 40 high in the 90 would move by 25.
    measured = measured.offsetBy(0, (label->bounds().height() - measured.height()) / 2);
    int inkInside = 0;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            if (!isInk(image->pixelAt(x, y))) continue;
            // The centre of the pixel in points: pixel 0 is at 0.25 and pixel 1 at 0.75. Using
            // centres keeps pixels along the edge clearly on one side of it.
            graphics::Point point{(x + 0.5) / 2, (y + 0.5) / 2};
            ASSERT_TRUE(measured.containsPoint(point))
                << "ink at " << x << ", " << y << " outside " << measured.description();
            ++inkInside;
        }
    }
    // An image without text would pass the loop above, so a fair amount of ink is required as
    // well.
    EXPECT_GT(inkInside, 200);
}

TEST_F(LabelTest, DisabledTextIsGreyAndHighlightedTextTakesItsColour) {
    // Disabled wins over highlighted: with both set, the text is the same grey as when it is only
    // disabled.
    struct Case {
        bool enabled;
        bool highlighted;
        Pixel darkest;
    } cases[] = {
        {true, false, {0, 0, 0, 255}},
        {false, false, {143, 143, 143, 255}},
        {true, true, {255, 0, 0, 255}},
        {false, true, {143, 143, 143, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << ", highlighted " << c.highlighted);
        auto label = makeLabel("HH");
        label->setFont(Font::boldSystemFont(40));
        label->setFrame({0, 0, 80, 60});
        // Set in all four cases, so those without the highlight also show that the colour is not
        // used too early.
        label->setHighlightedTextColor(Color::red());
        label->setEnabled(c.enabled);
        label->setHighlighted(c.highlighted);
        const auto image = ui::Renderer(2).renderView(*label);
        ASSERT_TRUE(image);
        // The middle of the first H's left stem is solid ink.
        Pixel darkest{255, 255, 255, 0};
        // Scans the left half of the middle row, enough to cross the first letter's stem.
        for (int x = 0; x < image->pixelWidth() / 2; ++x) {
            Pixel pixel = image->pixelAt(x, image->pixelHeight() / 2);
            // The label has no background, so alpha comes first and picks solid ink over soft
            // edges and empty pixels. Green decides between equals: it is 0 in black and in red,
            // and 143 in the grey.
            if (pixel.alpha > darkest.alpha || (pixel.alpha == darkest.alpha && pixel.green < darkest.green))
                darkest = pixel;
        }
        EXPECT_EQ(darkest, c.darkest);
    }
}
