/*
 * Checks fonts, attributed text, layout and drawing against the fonts installed on the machine, so
 * many expectations name real families and faces. Measurements are mostly compared with one
 * another, such as wrapped with unwrapped height, rather than with fixed numbers. Drawing is
 * checked both by reading pixels for colour and bounds and by comparing with stored snapshots. The
 * tests that load the icon font first assert that its file exists, so a missing installation shows
 * up as a clear message.
 */
#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/FontRegistry.h"
#include "Platform/Graphics/ImageContext.h"
#include "Platform/Graphics/TextLayout.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace graphics;

namespace {

const char* const iconFontPath = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
// The "place" (map pin) icon.
constexpr char32_t placeIcon = 0xE55F;
// Glyph edges are antialiased the same way on every run with the same
// libraries; the tolerance absorbs rounding differences between versions.
constexpr int kSnapshotTolerance = 8;

TextAttributes attributes(double size = 17, LineBreakMode mode = LineBreakMode::WordWrap) {
    TextAttributes a;
    a.font = Font::systemFont(size);
    a.paragraphStyle.lineBreakMode = mode;
    return a;
}

// The truncation checks tell which end was kept by the opening "The" and the closing "lobby", so
// both have to stay if the text is changed.
const std::string kLongText = "The quick brown fox jumps over the lazy dog near the lift lobby";

bool endsWith(const std::string& text, const std::string& suffix) {
    // The length is compared first because the subtraction is unsigned: with a suffix longer than
    // the text it would wrap round to a huge position and compare() would throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

// ---- Fonts

TEST(FontTest, SystemAndMonospacedFontsComeFromTheInstalledFamilies) {
    Font regular = Font::systemFont(17);
    EXPECT_EQ(regular.familyName(), "Open Sans");
    EXPECT_EQ(regular.pointSize(), 17);
    EXPECT_EQ(regular.weight(), FontWeight::Regular);
    Font bold = Font::boldSystemFont(17);
    EXPECT_EQ(bold.fontName(), "OpenSans-Bold");
    EXPECT_EQ(bold.weight(), FontWeight::Bold);
    EXPECT_TRUE(Font::italicSystemFont(12).isItalic());
    EXPECT_EQ(Font::monospacedFont(12).familyName(), "Inconsolata");
    // Fonts compare by value: one reached through withWeight() equals one asked for directly,
    // while a different size alone makes two fonts unequal.
    EXPECT_EQ(regular.withWeight(FontWeight::Bold), bold);
    EXPECT_NE(regular, regular.withSize(18));
}

TEST(FontTest, FontWithNameFindsFacesAndFamiliesInAnyCase) {
    // A face name fixes weight and slant, whereas a family name, as further down, gives the
    // regular upright face.
    auto byPostScriptName = Font::fontWithName("opensans-bolditalic", 10);
    ASSERT_TRUE(byPostScriptName);
    EXPECT_EQ(byPostScriptName->familyName(), "Open Sans");
    EXPECT_TRUE(byPostScriptName->isItalic());
    EXPECT_EQ(byPostScriptName->weight(), FontWeight::Bold);
    auto byFamily = Font::fontWithName("open sans", 10);
    ASSERT_TRUE(byFamily);
    EXPECT_EQ(*byFamily, Font::systemFont(10));
    EXPECT_FALSE(Font::fontWithName("No Such Font", 10));
}

TEST(FontTest, PlatformFontNamesMapOntoTheInstalledFaces) {
    // Platform names are translated to an installed face and keep their style where there is one.
    // A style that isn't known, as in HelveticaNeue-Wobbly, gives no font at all instead of
    // falling back to the regular face.
    struct Case {
        const char* name;
        const char* fontName; // nullptr: no font
    } cases[] = {
        {"HelveticaNeue", "OpenSans"},
        {"HelveticaNeue-Bold", "OpenSans-Bold"},
        {"HelveticaNeue-Light", "OpenSans-Light"},
        {"HelveticaNeue-Medium", "OpenSans"}, // Open Sans has no medium face: the regular one is nearest
        {"HelveticaNeue-BoldItalic", "OpenSans-BoldItalic"},
        {"Helvetica", "OpenSans"},
        {"Helvetica-Bold", "OpenSans-Bold"},
        {".SFUIText", "OpenSans"},
        {".SFUIText-Semibold", "OpenSans-Semibold"},
        {".SFUIDisplay-Bold", "OpenSans-Bold"},
        {"System", "OpenSans"},
        {"Menlo", "Inconsolata"},
        {"Menlo-Regular", "Inconsolata"},
        {"Courier", "Inconsolata"},
        {"OpenSans-Semibold", "OpenSans-Semibold"},
        {"HelveticaNeue-Wobbly", nullptr},
        {"Futura-Medium", nullptr},
    };
    for (const Case& c : cases) {
        auto font = Font::fontWithName(c.name, 16);
        // Comparing the two conditions covers both kinds of row: a null fontName demands an empty
        // result, and the line after it keeps such rows from dereferencing one.
        ASSERT_EQ(font.has_value(), c.fontName != nullptr) << c.name;
        if (!font) continue;
        EXPECT_EQ(font->fontName(), c.fontName) << c.name;
        EXPECT_EQ(font->pointSize(), 16) << c.name;
    }
}

TEST(FontTest, MetricsScaleWithTheSizeAndFitTogether) {
    Font font = Font::systemFont(20);
    EXPECT_GT(font.ascender(), 0);
    EXPECT_LT(font.descender(), 0);
    EXPECT_DOUBLE_EQ(font.lineHeight(), font.ascender() - font.descender() + font.leading());
    EXPECT_LT(font.xHeight(), font.capHeight());
    EXPECT_LT(font.capHeight(), font.ascender());
    // Metrics are expected to grow in proportion to the point size; rounding them to whole units
    // could break the exact doubling from 20 to 40.
    EXPECT_DOUBLE_EQ(Font::systemFont(40).capHeight(), 2 * font.capHeight());
}

TEST(FontTest, RegisteringFontFilesReportsFamiliesOrTheFailure) {
    testsupport::TemporaryDirectory directory;
    std::string notAFont = directory.file("notes.ttf");
    // This file exists but holds no font data, which separates error 259 from error 260 for a path
    // where there is nothing.
    ASSERT_TRUE(foundation::Data::fromString("not a font").writeToFile(notAFont, false));
    struct Case {
        std::string path;
        long errorCode;
    } cases[] = {{directory.file("missing.ttf"), 260}, {notAFont, 259}};
    for (const Case& c : cases) {
        foundation::ErrorPtr error;
        // An empty family list signals the failure and the out-parameter carries the reason, which
        // is asserted to be set before its code is read.
        EXPECT_TRUE(FontRegistry::registerFontFile(c.path, &error).empty()) << c.path;
        ASSERT_TRUE(error) << c.path;
        EXPECT_EQ(error->code(), c.errorCode) << c.path;
    }
    ASSERT_TRUE(std::filesystem::exists(iconFontPath)) << "Material Icons is not installed (./run setup installs it)";
    EXPECT_EQ(FontRegistry::registerFontFile(iconFontPath), std::vector<std::string>{"Material Icons"});
    // Registering the same file again has to succeed and name the family once more. The single
    // face listed by the next check shows that no duplicate was added.
    EXPECT_EQ(FontRegistry::registerFontFile(iconFontPath), std::vector<std::string>{"Material Icons"});
    EXPECT_EQ(FontRegistry::fontNamesForFamily("material icons"), std::vector<std::string>{"MaterialIcons-Regular"});
    EXPECT_TRUE(Font::fontWithName("Material Icons", 24));
}

TEST(FontTest, GlyphsExistOnlyInFontsThatHaveThem) {
    Font text = Font::systemFont(24);
    auto letter = text.glyphForCharacter(U'H');
    ASSERT_TRUE(letter);
    Rect box = text.boundingRectForGlyph(*letter);
    // Glyph boxes are measured from the baseline with y growing downwards, so the top of the H has
    // a negative y and is negated to get a height.
    EXPECT_NEAR(-box.minY(), text.capHeight(), 0.5) << "an H stands on the baseline, cap height tall";
    EXPECT_GT(text.advanceForGlyph(*letter), box.width());
    // The icon's code lies in Unicode's private use area, for which this text font has no glyph;
    // the icon font loaded below does.
    EXPECT_FALSE(text.glyphForCharacter(placeIcon));
    // An index far beyond the glyphs of the font gives a null rectangle rather than a failure.
    EXPECT_TRUE(text.boundingRectForGlyph(1u << 30).isNull());

    ASSERT_TRUE(std::filesystem::exists(iconFontPath)) << "Material Icons is not installed (./run setup installs it)";
    auto icons = Font::fromFile(iconFontPath, 24);
    ASSERT_TRUE(icons);
    EXPECT_TRUE(icons->glyphForCharacter(placeIcon));
}

// ---- Attributed text

TEST(TextTest, AttributedStringsMapStylesToFontsAndLinks) {
    foundation::AttributedString source;
    source.append("Go to ");
    source.append("Level 2", {.bold = true});
    source.append(" or ");
    source.append("help", {.italic = true, .link = "https://example.com/help"});
    TextAttributes base = attributes(15);
    AttributedText text = AttributedText::fromAttributedString(source, base, Color::red());

    EXPECT_EQ(text.string(), "Go to Level 2 or help");
    // Each appended piece differs in style from its neighbour and becomes a run: "Go to " covers 0
    // to 5, "Level 2" 6 to 12, " or " 13 to 16 and "help" 17 to 20. Index 18, used below, is
    // therefore inside the link.
    ASSERT_EQ(text.runs().size(), 4u);
    EXPECT_EQ(text.runs()[0].attributes, base);
    EXPECT_EQ(text.runs()[1].start, 6u);
    EXPECT_EQ(text.runs()[1].attributes.font, Font::systemFont(15, FontWeight::Bold));
    const TextAttributes& link = text.attributesAt(18);
    EXPECT_TRUE(link.font.isItalic());
    EXPECT_EQ(link.link, "https://example.com/help");
    // The source set only italics and the address. The colour is the last argument of
    // fromAttributedString(), and the underline is added by the conversion.
    EXPECT_EQ(link.color, Color::red());
    EXPECT_TRUE(link.underline);

    AttributedText merged("a", base);
    // Text with the same attributes as the last run extends that run instead of starting another.
    merged.append("b", base);
    EXPECT_EQ(merged.runs().size(), 1u);
}

TEST(TextTest, MeasurementGrowsWithTheText) {
    TextAttributes plain = attributes();
    Size short_ = sizeWithAttributes("Lift", plain);
    Size longer = sizeWithAttributes("Lift lobby", plain);
    EXPECT_GT(longer.width, short_.width);
    EXPECT_NEAR(longer.height, plain.font.lineHeight(), 0.5);
    // Empty text measures zero in both directions; it doesn't get the height of a blank line.
    EXPECT_EQ(sizeWithAttributes("", plain), Size{});

    TextAttributes kerned = plain;
    kerned.kern = 2;
    // A kern of 2 over four letters adds 6 or 8 points, depending on whether the last letter gets
    // it too, so more than 5 holds either way.
    EXPECT_GT(sizeWithAttributes("Lift", kerned).width, short_.width + 5);
    TextAttributes bold = plain;
    bold.font = Font::boldSystemFont(17);
    EXPECT_GT(sizeWithAttributes("Lift", bold).width, short_.width);
    EXPECT_NEAR(sizeWithAttributes("Lift\nlobby", plain).height, 2 * longer.height, 1);
}

TEST(TextTest, WrappingWithinAWidthMakesTheTextTaller) {
    AttributedText text(kLongText, attributes());
    // Zero means no limit in that direction, so this is the size of the unwrapped text.
    Rect oneLine = text.boundingRect({0, 0});
    Rect wrapped = text.boundingRect({120, 0});
    EXPECT_LE(wrapped.width(), 120);
    EXPECT_GE(wrapped.height(), 3 * oneLine.height() - 1);
    // The second argument holds the drawing options. Passing 0 leaves out the flag that makes the
    // width wrap the text, so 120 has no effect.
    EXPECT_EQ(text.boundingRect({120, 0}, 0), oneLine) << "without line fragments: one line";

    TextAttributes spaced = attributes();
    spaced.paragraphStyle.lineSpacing = 10;
    // Spacing goes between lines and not after the last one, so four lines would grow by 3 × 10 =
    // 30.
    EXPECT_NEAR(AttributedText(kLongText, spaced).boundingRect({120, 0}).height(),
                wrapped.height() + 10 * (TextLayout(text, {120, 0}).lines().size() - 1), 1);

    // Half a line of spare height isn't enough for a third line: only lines that fit whole are
    // kept, and the layout reports that text was left out.
    TextLayout limitedHeight(text, {120, oneLine.height() * 2.5});
    EXPECT_EQ(limitedHeight.lines().size(), 2u);
    EXPECT_TRUE(limitedHeight.isTruncated());
    EXPECT_FALSE(TextLayout(text, {0, 0}).isTruncated());
}

TEST(TextTest, HyphenationBreaksLongWordsWithAHyphenOnlyWhenAsked) {
    TextAttributes plain = attributes();
    TextAttributes hyphenated = plain;
    hyphenated.paragraphStyle.hyphenationFactor = 1;
    // A single word without spaces that is wider than the 100 points allowed, so both layouts have
    // to break inside it and differ only in the hyphen.
    const std::string word = "Internationalization";
    TextLayout withoutHyphens(AttributedText(word, plain), {100, 0});
    TextLayout withHyphens(AttributedText(word, hyphenated), {100, 0});
    ASSERT_GT(withoutHyphens.lines().size(), 1u);
    ASSERT_GT(withHyphens.lines().size(), 1u);
    // The hyphen drawn at the break takes room from the first line.
    EXPECT_LT(withHyphens.lines()[0].size(), withoutHyphens.lines()[0].size());
    EXPECT_LE(withHyphens.size().width, 100);
    EXPECT_LE(withoutHyphens.size().width, 100);
}

TEST(TextTest, TruncationShowsAnEllipsisWhereTextIsLeftOut) {
    // Each mode is recognised by what survives: the start for the tail mode, the end for the head
    // mode, and both for the middle mode.
    struct Case {
        LineBreakMode mode;
        bool (*check)(const std::string&);
    } cases[] = {
        {LineBreakMode::TruncateTail,
         [](const std::string& s) { return endsWith(s, "\u2026") && s.starts_with("The"); }},
        {LineBreakMode::TruncateHead,
         [](const std::string& s) { return s.starts_with("\u2026") && endsWith(s, "lobby"); }},
        {LineBreakMode::TruncateMiddle,
         [](const std::string& s) {
             return s.starts_with("The") && endsWith(s, "lobby") && s.find("\u2026") != std::string::npos;
         }},
    };
    for (const Case& c : cases) {
        TextLayout layout(AttributedText(kLongText, attributes(17, c.mode)), {150, 0});
        // The height is unlimited, yet the truncating modes keep to one line as long as no line
        // limit is passed. The assertion also guards the access to lines()[0].
        ASSERT_EQ(layout.lines().size(), 1u);
        EXPECT_TRUE(c.check(layout.lines()[0])) << layout.lines()[0];
        EXPECT_TRUE(layout.isTruncated());
        EXPECT_LE(layout.size().width, 150);
    }
    TextLayout fits(AttributedText("Lift", attributes(17, LineBreakMode::TruncateTail)), {150, 0});
    EXPECT_EQ(fits.lines(), std::vector<std::string>{"Lift"});
    EXPECT_FALSE(fits.isTruncated());
}

TEST(TextTest, LineLimitsWrapAndTruncateTheLastLine) {
    AttributedText text(kLongText, attributes(17, LineBreakMode::TruncateTail));
    // An explicit limit of 2 lets TruncateTail wrap first; the ellipsis then goes on the last
    // permitted line, not the first.
    TextLayout twoLines(text, {150, 0}, 2);
    ASSERT_EQ(twoLines.lines().size(), 2u);
    EXPECT_TRUE(endsWith(twoLines.lines()[1], "\u2026")) << twoLines.lines()[1];
    EXPECT_TRUE(twoLines.lines()[0].starts_with("The quick"));

    AttributedText words(kLongText, attributes());
    // A line limit of 0 means none, so the height of 50 decides here, with room for two lines at
    // 17 points. The final argument asks for the ellipsis although the break mode is word
    // wrapping.
    TextLayout truncatedByHeight(words, {150, 50}, 0, true);
    ASSERT_EQ(truncatedByHeight.lines().size(), 2u);
    EXPECT_TRUE(endsWith(truncatedByHeight.lines()[1], "\u2026")) << truncatedByHeight.lines()[1];
    EXPECT_TRUE(AttributedText(kLongText, attributes())
                    .boundingRect({150, 50}, TextDrawingUsesLineFragmentOrigin | TextDrawingTruncatesLastVisibleLine)
                    .height() <= 50);
}

// ---- Drawing

TEST(TextTest, DrawnTextTakesItsColourAndStaysInItsBox) {
    TextAttributes red = attributes(30);
    red.color = Color::red();
    AttributedText text("HH", red);
    Size size = text.size();
    // The canvas leaves a margin of 10 around the text so that ink outside the box would be seen
    // rather than clipped. At scale 1 a pixel index can be compared directly with a point
    // coordinate.
    auto image = ImageContext::render(
        {size.width + 20, size.height + 20},
        [&](Context& c) {
            c.drawText(text, Point{10, 10});
        },
        false, 1);
    int inked = 0;
    for (int y = 0; y < image->pixelHeight(); ++y)
        for (int x = 0; x < image->pixelWidth(); ++x) {
            Image::Pixel p = image->pixelAt(x, y);
            // The background stays transparent, so an alpha of zero marks a pixel that the text
            // didn't touch.
            if (p.alpha == 0) continue;
            ++inked;
            EXPECT_TRUE(x >= 10 && y >= 10 && x < 10 + size.width && y < 10 + size.height) << x << "," << y;
            // Antialiased edges have partial alpha, so the exact colour is demanded only where a
            // glyph covers the whole pixel.
            if (p.alpha == 255) {
                EXPECT_EQ(p, (Image::Pixel{255, 0, 0, 255}));
            }
        }
    // A blank image would pass the checks in the loop, so some amount of ink is required as well.
    EXPECT_GT(inked, 100);
}

TEST(TextTest, TextLineSnapshot) {
    AttributedText text("Level 2 \u00B7 Caf\u00E9", attributes(17));
    Size size = text.size();
    // The measured size can be fractional; rounding it up keeps the last column and row of the
    // text on the canvas.
    auto image = ImageContext::render(
        {std::ceil(size.width), std::ceil(size.height)},
        [&](Context& c) {
            c.drawText(text, Point{0, 0});
        },
        false, 2);
    ASSERT_TRUE(image);
    EXPECT_SNAPSHOT(*image, "text_line", kSnapshotTolerance);
}

// How the kit draws icons from its icon font: the glyph's box rounded
// outwards, centred in the image.
TEST(TextTest, IconGlyphSnapshot) {
    ASSERT_TRUE(std::filesystem::exists(iconFontPath)) << "Material Icons is not installed (./run setup installs it)";
    auto font = Font::fromFile(iconFontPath, 24);
    ASSERT_TRUE(font);
    auto glyph = font->glyphForCharacter(placeIcon);
    ASSERT_TRUE(glyph);
    Rect box = font->boundingRectForGlyph(*glyph).integral();
    Size canvas{36, 32};
    auto image = ImageContext::render(
        canvas,
        [&](Context& c) {
            c.setFillColor(Color::rgba(0.1, 0.3, 0.8));
            // Subtracting minX and minY centres the box rather than the glyph's origin. A 20 × 24
            // box with minX 2 and minY -24 puts the origin at (8 - 2, 4 + 24) = (6, 28), so the
            // box starts at (8, 4).
            c.drawGlyph(
                *font, *glyph,
                {(canvas.width - box.width()) / 2 - box.minX(), (canvas.height - box.height()) / 2 - box.minY()});
        },
        false, 2);
    ASSERT_TRUE(image);
    EXPECT_SNAPSHOT(*image, "icon_glyph_place", kSnapshotTolerance);
}
