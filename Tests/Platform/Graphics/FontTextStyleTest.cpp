/*
 * Pins the point size of text styles across content size categories, and the font built from them.
 * Each row is checked twice, once through pointSizeForTextStyle and once through the size of the
 * preferred font, so the two cannot drift apart. The closing checks cover where accessibility
 * categories begin and when a font remembers its style.
 */
#include "Platform/Graphics/FontTextStyle.h"
#include "Platform/Graphics/Font.h"

#include <gtest/gtest.h>

using namespace graphics;

TEST(FontTextStyleTest, SizesFollowTheStyleAndTheContentSizeCategory) {
    using enum FontTextStyle;
    using C = ContentSizeCategory;
    struct Case {
        FontTextStyle style;
        ContentSizeCategory category;
        // Growth is not proportional: Body goes from 17 at Large to 53 at the largest category,
        // LargeTitle only from 34 to 60. Caption2 stays at 11 for both ExtraSmall and Large.
        double size;
    } cases[] = {
        {Body, C::Large, 17},
        {Callout, C::Large, 16},
        {Subheadline, C::Large, 15},
        {Footnote, C::Large, 13},
        {Caption1, C::Large, 12},
        {Caption2, C::Large, 11},
        {Headline, C::Large, 17},
        {Title3, C::Large, 20},
        {Title2, C::Large, 22},
        {Title1, C::Large, 28},
        {LargeTitle, C::Large, 34},
        {Body, C::ExtraSmall, 14},
        {Body, C::Medium, 16},
        {Body, C::ExtraExtraExtraLarge, 23},
        {Caption2, C::ExtraSmall, 11},
        {Footnote, C::Small, 12},
        {Title1, C::ExtraLarge, 30},
        {Body, C::AccessibilityMedium, 28},
        {Body, C::AccessibilityExtraExtraExtraLarge, 53},
        {LargeTitle, C::AccessibilityExtraExtraExtraLarge, 60},
        {Caption2, C::AccessibilityExtraExtraExtraLarge, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << int(c.style) << ", category " << int(c.category));
        EXPECT_EQ(pointSizeForTextStyle(c.style, c.category), c.size);
        Font font = Font::preferredFontForTextStyle(c.style, c.category);
        EXPECT_EQ(font.pointSize(), c.size);
        EXPECT_EQ(font.familyName(), "Open Sans");
        EXPECT_EQ(font.textStyle(), c.style);
        // Headline and Body are both 17 points at Large, so weight is what tells them apart.
        EXPECT_EQ(font.weight(), c.style == Headline ? FontWeight::Semibold : FontWeight::Regular);
    }
    EXPECT_FALSE(isAccessibilityCategory(C::ExtraExtraExtraLarge));
    EXPECT_TRUE(isAccessibilityCategory(C::AccessibilityMedium));
    EXPECT_FALSE(Font::systemFont(17).textStyle());
    // The style survives later changes, even though 20 points bold no longer matches what Body
    // would give.
    EXPECT_EQ(Font::preferredFontForTextStyle(Body).withSize(20).withWeight(FontWeight::Bold).textStyle(), Body);
}
