#pragma once

namespace graphics {

// The platform's text styles: what a piece of text is for, not its size.
enum class FontTextStyle {
    LargeTitle,
    Title1,
    Title2,
    Title3,
    Headline,
    Subheadline,
    Body,
    Callout,
    Footnote,
    Caption1,
    Caption2,
};

// The text size the user chose, smallest to largest; Large is the default.
enum class ContentSizeCategory {
    ExtraSmall,
    Small,
    Medium,
    Large,
    ExtraLarge,
    ExtraExtraLarge,
    ExtraExtraExtraLarge,
    AccessibilityMedium,
    AccessibilityLarge,
    AccessibilityExtraLarge,
    AccessibilityExtraExtraLarge,
    AccessibilityExtraExtraExtraLarge,
};

// The point size of a text style at a content size category, from the
// platform's dynamic type table.
double pointSizeForTextStyle(FontTextStyle style, ContentSizeCategory category = ContentSizeCategory::Large);
// True for the accessibility categories (AccessibilityMedium and larger).
bool isAccessibilityCategory(ContentSizeCategory category);

} // namespace graphics
