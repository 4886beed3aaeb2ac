/*
 * Looks up point sizes in a table with a row per text style and a column per content size
 * category. pointSizeForTextStyle gets the row from sizeRow and uses the category's enum value as
 * the column, so the enumerators and the numbers in each row must keep the same order.
 */
#include "Platform/Graphics/FontTextStyle.h"

#include <array>
#include <cstddef>

namespace graphics {

namespace {

// Must match the number of ContentSizeCategory enumerators. A row with too many sizes does not
// compile, but one with too few is filled up with zeros.
constexpr std::size_t kCategoryCount = 12;

// Point sizes per category, ExtraSmall to AccessibilityExtraExtraExtraLarge.
using SizeRow = std::array<double, kCategoryCount>;

// The rows are static, so the returned reference stays valid. Headline shares Body's sizes.
const SizeRow& sizeRow(FontTextStyle style) {
    static const SizeRow largeTitle{31, 32, 33, 34, 36, 38, 40, 44, 48, 52, 56, 60};
    static const SizeRow title1{25, 26, 27, 28, 30, 32, 34, 38, 43, 48, 53, 58};
    static const SizeRow title2{19, 20, 21, 22, 24, 26, 28, 34, 39, 44, 50, 56};
    static const SizeRow title3{17, 18, 19, 20, 22, 24, 26, 31, 37, 43, 49, 55};
    static const SizeRow body{14, 15, 16, 17, 19, 21, 23, 28, 33, 40, 47, 53};
    static const SizeRow callout{13, 14, 15, 16, 18, 20, 22, 26, 32, 38, 44, 51};
    static const SizeRow subheadline{12, 13, 14, 15, 17, 19, 21, 25, 30, 36, 42, 49};
    static const SizeRow footnote{12, 12, 12, 13, 15, 17, 19, 23, 27, 33, 38, 44};
    static const SizeRow caption1{11, 11, 11, 12, 14, 16, 18, 22, 26, 32, 37, 43};
    static const SizeRow caption2{11, 11, 11, 11, 13, 15, 17, 20, 24, 29, 34, 41};
    switch (style) {
    case FontTextStyle::LargeTitle: return largeTitle;
    case FontTextStyle::Title1: return title1;
    case FontTextStyle::Title2: return title2;
    case FontTextStyle::Title3: return title3;
    case FontTextStyle::Headline:
    case FontTextStyle::Body: return body;
    case FontTextStyle::Callout: return callout;
    case FontTextStyle::Subheadline: return subheadline;
    case FontTextStyle::Footnote: return footnote;
    case FontTextStyle::Caption1: return caption1;
    case FontTextStyle::Caption2: return caption2;
    }
    // Reached only by a value outside the enumeration.
    return body;
}

} // namespace

// Body at Large reads column 3, 17 points; at AccessibilityMedium column 7, 28 points. A category
// outside the table, negative ones included once converted to an unsigned index, falls back to
// Large.
double pointSizeForTextStyle(FontTextStyle style, ContentSizeCategory category) {
    auto index = static_cast<std::size_t>(category);
    return sizeRow(style)[index < kCategoryCount ? index : static_cast<std::size_t>(ContentSizeCategory::Large)];
}

// Relies on the accessibility categories coming last in the enumeration.
bool isAccessibilityCategory(ContentSizeCategory category) {
    return category >= ContentSizeCategory::AccessibilityMedium;
}

} // namespace graphics
