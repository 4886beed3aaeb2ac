/*
 * Checks number reading at two levels: a scan that follows a strict grammar and reports where it
 * stopped, and an attribute reader that skips leading whitespace, ignores what follows the number
 * and falls back to 0.
 */
#include "EmbeddedLibs/svgreader/SVGNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

TEST(SVGNumbers, ScanFollowsTheNumberGrammar) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* text;
        std::optional<float> value;
        std::size_t end; // where the scan stops
    };
    // Leaving the float range does not fail the scan: 1e39 exceeds the largest float, about
    // 3.4e38, and gives infinity with all 4 characters consumed. An exponent without digits is
    // left unread, so 1e+ stops after the 1. A failed scan leaves the position at 0.
    const Case cases[] = {
        {"12", 12, 2},
        {"-5", -5, 2},
        {"+5", 5, 2},
        {"1e3", 1000, 3},
        {"2.5E-2", 0.025f, 6},
        {".5", 0.5f, 2},
        {"5.", 5, 2},
        {"0.5.5", 0.5f, 3},
        {"10-5", 10, 2},
        {"1e", 1, 1},
        {"1e+", 1, 1},
        {"3e-x", 3, 1},
        {"1e39", inf, 4},
        {"-1e39", -inf, 5},
        {"1e-50", 0, 5},
        {"1e400", inf, 5},
        {"1e-400", 0, 6},
        {"0e999", 0, 5},
        {"-", std::nullopt, 0},
        {".", std::nullopt, 0},
        {"e5", std::nullopt, 0},
        {"", std::nullopt, 0},
        {"nan", std::nullopt, 0},
        {"inf", std::nullopt, 0},
        {"+-5", std::nullopt, 0},
        {" 5", std::nullopt, 0},
        {"1000000000000000000000000000000000000000000000000000", inf, 52},
        {"0.000000000000000000000000000000000000000000000000001", 0, 53},
    };
    for (const auto& c : cases) {
        std::size_t position = 0;
        const auto value = OV_SVGScanNumber(c.text, position);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(position, c.end) << c.text;
    }
}

TEST(SVGNumbers, AttributeNumbersReadTheStartOfTheText) {
    struct Case {
        const char* text;
        double value;
    };
    // The expected 0.1 is narrowed to float first, because the result carries single precision
    // even though it is a double.
    const Case cases[] = {
        {"12.5px", 12.5}, {"50%", 50}, {"  7", 7}, {"\t\n-3", -3},
        {"210mm", 210},   {"abc", 0},  {"", 0},    {"0.1", static_cast<double>(0.1f)},
    };
    for (const auto& c : cases) EXPECT_EQ(OV_SVGNumberFromString(c.text), c.value) << c.text;
}

} // namespace
