/*
 * Tests turning HTML into text with style runs, and the AttributedString that holds the result.
 * Each table case gives markup, the text expected and its runs, and is read through both the
 * attributed and the plain entry points, which must agree on the text. The remaining tests cover
 * refused input, extreme nesting and the merging of runs.
 */
#include "Platform/Foundation/HTMLReader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace foundation;

namespace foundation {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// run's type; otherwise a failed comparison would print raw bytes.
void PrintTo(const AttributedString::Run& run, std::ostream* out) {
    *out << "{" << run.start << ", " << run.length << (run.attributes.bold ? ", bold" : "")
         << (run.attributes.italic ? ", italic" : "");
    if (run.attributes.link) *out << ", link " << *run.attributes.link;
    *out << "}";
}

} // namespace foundation

namespace {

using Runs = std::vector<AttributedString::Run>;
const AttributedString::Attributes kBold{.bold = true};
const AttributedString::Attributes kItalic{.italic = true};
const AttributedString::Attributes kBoldItalic{.bold = true, .italic = true};

// Sets the target alone and leaves the other attributes at their defaults.
AttributedString::Attributes link(std::string target) { return {.link = std::move(target)}; }

} // namespace

TEST(HTMLReaderTest, ConvertsMarkupToAttributedText) {
    struct Case {
        const char* html;
        std::string text;
        Runs runs;
    };
    // A run is start, length and attributes, counted in UTF-8 bytes; unstyled text has no run. In
    // the list case a bullet takes 3 bytes, so the first line with its space and newline takes 10,
    // the second bullet and space 4 more, and Second starts at 14. In the broken UTF-8 case c
    // starts at 8: one byte for a, three for each replacement character and one for the space.
    const Case cases[] = {
        {"just text", "just text", {}},
        {"<p>Hello <b>world</b></p>", "Hello world", {{6, 5, kBold}}},
        {"<i>a</i><em>b</em><strong>c</strong>", "abc", {{0, 2, kItalic}, {2, 1, kBold}}},
        {"<b>bold <i>both</i></b> none", "bold both none", {{0, 5, kBold}, {5, 4, kBoldItalic}}},
        {"<h2>Title</h2><p>Body</p>", "Title\nBody", {{0, 5, kBold}}},
        {"Go <a href=\"https://example.com/a?b=1&amp;c=2\">there</a> <a name=x>now</a>",
         "Go there now",
         {{3, 5, link("https://example.com/a?b=1&c=2")}}},
        {"<a href='x'>one</a><a href='y'><b>two</b></a>",
         "onetwo",
         {{0, 3, link("x")}, {3, 3, {.bold = true, .link = "y"}}}},
        // A collapsed space keeps the style of the first space of the row.
        {"<b>a </b> b<i> c</i>", "a b c", {{0, 2, kBold}, {3, 2, kItalic}}},
        {"  <p>  a \n\t b  </p>\n\n<p> c </p>  ", "a b\nc", {}},
        {"text<div>block</div>more", "text\nblock\nmore", {}},
        {"one<br>two<br> <br>three<br>", "one\ntwo\n\nthree", {}},
        {"<b>a<br>b</b>", "a\nb", {{0, 1, kBold}, {2, 1, kBold}}},
        {"<ul><li>First</li><li> <b>Second</b></li></ul><p>After</p>",
         "\u2022 First\n\u2022 Second\nAfter",
         {{14, 6, kBold}}},
        {"<ol><li>x<li>y<ul><li>z</ul></ol>", "\u2022 x\n\u2022 y\n\u2022 z", {}},
        {"<table><tr><td>a</td><td>b</td></tr><tr><th>c</th></tr></table>", "a b\nc", {}},
        {"<p>caf&eacute; &amp; &lt;tag&gt; &#8364;&nbsp;5</p>", "caf\u00e9 & <tag> \u20ac\u00a05", {}},
        {"<head><title>T</title><style>p { color: red }</style></head>"
         "<body><script>var s = '<b>x</b>';</script>Shown<noscript></noscript></body>",
         "Shown",
         {}},
        {"<p>one<p>two <b>bold <i>both</p>three", "one\ntwo bold both\nthree", {{8, 5, kBold}, {13, 4, kBoldItalic}}},
        {"<p>x</b></q></span>y", "xy", {}},
        // Declared encodings are ignored; broken UTF-8 shows as U+FFFD.
        {"<meta charset=\"iso-8859-1\"><p>caf\xC3\xA9</p>", "caf\u00e9", {}},
        {"a\xFF\xC3 <b>c</b>", "a\uFFFD\uFFFD c", {{8, 1, kBold}}},
        {" \n ", "", {}},
    };
    for (const Case& c : cases) {
        const auto result = HTMLReader::attributedStringFromHTML(c.html);
        // Blank markup still yields a result, with empty text; only refused input yields none.
        ASSERT_TRUE(result) << c.html;
        EXPECT_EQ(result->string(), c.text) << c.html;
        EXPECT_EQ(result->runs(), c.runs) << c.html;
        EXPECT_EQ(HTMLReader::plainTextFromHTML(c.html), c.text) << c.html;
    }
}

TEST(HTMLReaderTest, RefusesEmptyAndOversizedInput) {
    // One byte over the limit, the shortest input that must be refused for its size.
    const std::string oversized(HTMLReader::maximumInputLength + 1, 'a');
    for (const std::string& html : {std::string(), oversized}) {
        EXPECT_FALSE(HTMLReader::attributedStringFromHTML(html)) << html.size();
        // The plain form has no separate failure value: refusal looks the same as markup without
        // text.
        EXPECT_EQ(HTMLReader::plainTextFromHTML(html), "") << html.size();
    }
}

TEST(HTMLReaderTest, SurvivesDeepNesting) {
    std::string html;
    // The tags are never closed, so the tree could grow 100000 levels deep, enough to exhaust the
    // stack of a reader that recursed once per level. Only the start of the text is checked; what
    // becomes of the innermost text is left open.
    for (int i = 0; i < 100000; ++i) html += "<i>";
    html = "<p>top</p>" + html + "deep";
    const auto result = HTMLReader::attributedStringFromHTML(html);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->string().substr(0, 3), "top");
}

TEST(AttributedStringTest, MergesAdjacentRunsWithEqualAttributes) {
    AttributedString built;
    built.append("a", kBold);
    built.append("b", kBold);
    built.append("c");
    built.append("d", kBold);
    EXPECT_EQ(built.string(), "abcd");
    // a and b join into one run of length 2. The unstyled c occupies offset 2 without a run, so d
    // starts a new one at 3 although its style equals the first.
    EXPECT_EQ(built.runs(), (Runs{{0, 2, kBold}, {3, 1, kBold}}));

    AttributedString plain;
    // Neither default attributes nor empty text may leave a run behind, or equality with the
    // directly built string would fail.
    plain.append("ab", {});
    plain.append("");
    EXPECT_EQ(plain, AttributedString("ab"));
    EXPECT_NE(plain, built);
}
