// The sample editor service's search language: precedence as in any search
// engine, and refusals for what it cannot read.

#include "Samples/EditorService/SearchQuery.h"

#include <gtest/gtest.h>

namespace {

using samples::SearchDocument;
using samples::SearchQuery;

// A document is a list of fields with their values, followed by the free text that bare words are
// matched against.
const SearchDocument kControlTag{{{"kind", {"assetbeacon"}}, {"mac", {"AC233F0000C1"}}, {"is_control_tag", {"true"}}},
                                 "Gateway calibration tag"};
// The café has no is_control_tag field at all, which is why is_control_tag:false matches neither
// document: a missing field does not count as false.
const SearchDocument kCafe{{{"kind", {"placemark"}}, {"id", {"204"}}, {"type", {"cafe"}}, {"name", {"Café"}}},
                           "Café Food and drink"};

// The rows are chosen so that a wrong precedence changes a result. For the control tag,
// "kind:placemark AND food OR is_control_tag:true" is (false AND false) OR true, so true; with the
// OR in parentheses it is false AND true, so false.
TEST(SearchQuery, OperatorsBindAsInAnySearchEngine) {
    const struct {
        const char* text;
        bool controlTag, cafe;
    } cases[] = {
        {"", true, true},
        {"kind:placemark", false, true},
        {"kind:PLACEMARK", false, true},
        {"food", false, true},
        {"\"food and\"", false, true},
        {"food drink", false, true},
        {"kind:placemark AND food OR is_control_tag:true", true, true}, // AND before OR
        {"kind:placemark AND (food OR is_control_tag:true)", false, true},
        {"NOT kind:placemark AND gateway", true, false}, // NOT before AND
        {"NOT (kind:placemark OR gateway)", false, false},
        {"type:cafe id:204", false, true},
        {"name:\"Café\"", false, true},
        {"is_control_tag:false", false, false},
    };
    for (const auto& c : cases) {
        const auto parsed = SearchQuery::parse(c.text);
        // The query is null after a refusal, so this has to stop the test before the lines below
        // use it.
        ASSERT_TRUE(parsed.query) << c.text << ": " << parsed.error;
        EXPECT_EQ(parsed.query->matches(kControlTag), c.controlTag) << c.text;
        EXPECT_EQ(parsed.query->matches(kCafe), c.cafe) << c.text;
    }
}

// Equal counts of parentheses are not enough, as "x) OR (y" shows. Forty balanced pairs are
// refused for their depth, and one character over MaximumLength for its length.
TEST(SearchQuery, RefusesWhatItCannotRead) {
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"(x OR y", "Unbalanced parentheses."},
        {"x) OR (y", "Unbalanced parentheses."},
        {"\"x", "Unterminated quote."},
        {"name:\"x", "Unterminated quote."},
        {"secret:1", "Unknown field \"secret\"."},
        {"x AND", "An operator lacks its operand."},
        {"OR x", "An operator lacks its operand."},
        {"NOT", "An operator lacks its operand."},
        {std::string(40, '(') + "x" + std::string(40, ')'), "The query is nested too deeply."},
        {std::string(SearchQuery::MaximumLength + 1, 'x'), "The query is too long."},
    };
    for (const auto& c : cases) {
        const auto parsed = SearchQuery::parse(c.text);
        EXPECT_FALSE(parsed.query) << c.text;
        EXPECT_EQ(parsed.error, c.reason) << c.text;
    }
}

} // namespace
