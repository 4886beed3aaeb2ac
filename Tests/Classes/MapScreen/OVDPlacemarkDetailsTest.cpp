// The placemark details model: the keys it reads on top of a placemark's,
// its clones and links, and its description as plain and as styled text.

#include "Classes/MapScreen/Details/OVDPlacemarkDetails.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/LogCapture.h"
#include "controls/Helpers/FontOVDFormView.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <thread>

namespace {

using foundation::JSON;

// Turns small JSON documents into placemark details and checks what survives the reading: keys
// with defaults, clones down to a depth limit, links that parse only in part. The reading tests go
// through one helper that supplies the same application key, except the one for the map form. The
// description tests share a fixture with one HTML text and compare its plain and styled
// conversions. Those conversions depend on the thread they run on, and the styled one also changes
// the stored HTML, so the order of calls within a test matters.
OVEditorKeyPtr appKey() { return OVEditorKey::keyWithIdentifier("7"); }

// Reads with the application key as parent, which the details hand down to their clones; the clone
// test relies on the identifier "7" when it compares parent keys.
OVDPlacemarkDetailsPtr detailsFrom(const JSON& json) {
    return OVDPlacemarkDetails::placemarkWithJSONApp(json, appKey());
}

// A placemark whose clones nest `levels` deep, one clone on each level.
JSON nestedClones(int levels) {
    JSON json = {{"id", levels}};
    // Builds from the inside out: for 2 levels it starts with id 2, wraps it in id 1 and that in
    // id 0, so the outermost id is 0 and two clones lie below it. JSON::array spells out that a
    // single clone is still a list.
    for (int level = levels - 1; level >= 0; --level) json = {{"id", level}, {"clones", JSON::array({json})}};
    return json;
}

// Follows only the first clone on each level, so other branches have to be measured from their own
// root. Details without clones have depth 0.
int cloneDepth(const OVDPlacemarkDetails& details) {
    return details.clones().empty() ? 0 : 1 + cloneDepth(*details.clones().front());
}

TEST(PlacemarkDetailsReading, KeysFallBackToTheirDefaults) {
    using Layout = OVDPlacemarkImageLayout;
    struct Case {
        const char* name;
        JSON json;
        std::string description;
        std::optional<std::string> location;
        graphics::Size imageSize;
        Layout layout;
    };
    // Keys fail one by one: in the mistyped case the width "300" is text and falls back to 0,
    // while the height 150.5 is a number and is kept. "Full_Page" shows that the layout name is
    // matched with its case, anything unknown giving the widescreen layout.
    const Case cases[] = {
        {"none", JSON::object(), "", std::nullopt, {0, 0}, Layout::Widescreen},
        {"all",
         {{"description", "<p>Open</p>"},
          {"location", "Level 2"},
          {"image_width", 300},
          {"image_height", 150},
          {"image_layout", "full_page"}},
         "<p>Open</p>",
         "Level 2",
         {300, 150},
         Layout::FullPage},
        {"mistyped",
         {{"description", 3},
          {"location", JSON::array()},
          {"image_width", "300"},
          {"image_height", 150.5},
          {"image_layout", 1}},
         "",
         std::nullopt,
         {0, 150.5},
         Layout::Widescreen},
        {"widescreen", {{"image_layout", "widescreen"}}, "", std::nullopt, {0, 0}, Layout::Widescreen},
        {"other layout", {{"image_layout", "Full_Page"}}, "", std::nullopt, {0, 0}, Layout::Widescreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto details = detailsFrom(c.json);
        EXPECT_EQ(details->descriptionHTML(), c.description);
        EXPECT_EQ(details->location(), c.location);
        EXPECT_EQ(details->imageSize().width, c.imageSize.width);
        EXPECT_EQ(details->imageSize().height, c.imageSize.height);
        EXPECT_EQ(details->imageLayout(), c.layout);
        EXPECT_TRUE(details->clones().empty());
        EXPECT_TRUE(details->linkStubs().empty());
    }
}

TEST(PlacemarkDetailsReading, TheMapFormReadsOnlyThePlacemark) {
    // The location and the clone are there to be ignored: both would show up if this form read
    // them as the application form does.
    const JSON json = {{"id", 4}, {"name", "Kiosk"}, {"location", "Hall"}, {"clones", {{{"id", 5}}}}};
    const auto details = OVDPlacemarkDetails::placemarkWithJSON(json, OVEditorKey::keyForMap("12", "7"));
    EXPECT_EQ(details->name(), "Kiosk");
    EXPECT_EQ(details->key()->identifier(), "4");
    EXPECT_FALSE(details->location());
    EXPECT_TRUE(details->clones().empty());
}

TEST(PlacemarkDetailsReading, ClonesAreFullDetailsUnderTheSameApplication) {
    // Four entries stand in the list, but the number and the string are skipped. The clone with id
    // 4 therefore ends up at index 1, not 3.
    const auto details = detailsFrom({{"id", 1},
                                      {"clones",
                                       {{{"id", 2},
                                         {"map", "12"},
                                         {"description", "<b>Upstairs</b>"},
                                         {"links", {{{"title", "Menu"}}}},
                                         {"clones", {{{"id", 3}}}}},
                                        7,
                                        "clone",
                                        {{"id", 4}, {"location", "Annex"}}}}});
    ASSERT_EQ(details->clones().size(), 2u);
    const auto& first = *details->clones()[0];
    EXPECT_EQ(first.key()->identifier(), "2");
    // The clone names map 12 but no application; the 7 in its parent key comes from the key the
    // outer placemark was read with.
    EXPECT_TRUE(first.key()->parent()->isEqualToKey(OVEditorKey::keyForMap("12", "7")));
    EXPECT_EQ(first.descriptionHTML(), "<b>Upstairs</b>");
    ASSERT_EQ(first.linkStubs().size(), 1u);
    ASSERT_EQ(first.clones().size(), 1u);
    EXPECT_EQ(first.clones()[0]->key()->identifier(), "3");
    EXPECT_EQ(details->clones()[1]->location(), "Annex");
    // A value that is no list at all reads as no clones, rather than failing the whole placemark.
    EXPECT_TRUE(detailsFrom({{"clones", "none"}})->clones().empty());
}

TEST(PlacemarkDetailsReading, ClonesNestOnlyToTheLimit) {
    struct Case {
        int levels;
        int depth;
        std::size_t warnings;
    };
    constexpr int limit = OVDPlacemarkDetails::MaximumCloneDepth;
    // Exactly at the limit nothing is cut and nothing logged. One level more loses its innermost
    // clone and gives one warning, and 200 levels give no more warnings than that.
    const Case cases[] = {{limit, limit, 0}, {limit + 1, limit, 1}, {200, limit, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        // A capture for each case, so that the warnings of one do not count towards the next.
        testsupport::LogCapture log;
        JSON json = nestedClones(c.levels);
        // A second branch as deep: still one warning for the placemark.
        json["clones"].push_back(nestedClones(c.levels - 1));
        const auto details = detailsFrom(json);
        EXPECT_EQ(cloneDepth(*details), c.depth);
        // The second branch is itself a clone, one level down, so only limit - 1 further levels
        // fit below it. At the limit it was built exactly that deep; in the deeper cases it is cut
        // to the same depth.
        EXPECT_EQ(cloneDepth(*details->clones()[1]), c.depth - 1);
        EXPECT_EQ(log.countContaining("clones nested deeper than"), c.warnings);
        for (const auto& message : log.messages()) {
            EXPECT_EQ(message->level(), OVLogLevelWarn);
            EXPECT_EQ(message->domain(), OVDefaultLoggerDomain);
        }
    }
}

TEST(PlacemarkDetailsReading, LinksTakeWhatParses) {
    const auto details = detailsFrom({{"links",
                                       {{{"link", "https://example.com/menu"}, {"title", "Menu"}},
                                        {{"link", ""}, {"title", "Empty"}},
                                        {{"link", "not a url"}, {"title", 5}},
                                        "https://example.com/skipped",
                                        {{"link", 7}}}}});
    struct Expected {
        std::optional<std::string> url;
        std::optional<std::string> title;
    };
    // Five entries give four stubs: the bare string is dropped, while an object stays even when
    // neither its link nor its title can be used. An empty link, "not a url" and the number 7 all
    // leave the URL unset.
    const Expected expected[] = {{"https://example.com/menu", "Menu"}, {std::nullopt, "Empty"}, {}, {}};
    ASSERT_EQ(details->linkStubs().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const auto& stub = *details->linkStubs()[i];
        const auto url = stub.URL();
        // Compared as text, with a missing URL turned into an empty optional, so one check covers
        // both the stubs with a URL and those without.
        EXPECT_EQ(url ? std::optional(url->absoluteString()) : std::nullopt, expected[i].url);
        EXPECT_EQ(stub.title(), expected[i].title);
    }
}

class PlacemarkDescription : public testing::Test {
protected:
    // The middle paragraph holds nothing but a line break: it is where the plain and the styled
    // conversion differ.
    static constexpr const char* kHTML = "<p>Open <b>late</b> and <i>cosy</i></p><p><br></p><p>Ring twice</p>";

    // The body runs after the members below are initialised, so the details are read before this
    // call; the conversions in the tests come after it.
    PlacemarkDescription() { testsupport::useKitResources(); }

    OVDFormFonts::Scope fonts;
    testsupport::LogCapture log;
    // Each test gets fresh details. The styled conversion rewrites the stored HTML and keeps its
    // result, which would otherwise leak from one test into the next.
    OVDPlacemarkDetailsPtr details = detailsFrom({{"description", kHTML}});
};

TEST_F(PlacemarkDescription, PlainTextDropsTheTags) {
    // The paragraph holding only a break leaves a blank line here, hence two line breaks in a row,
    // and the stored HTML keeps its break.
    EXPECT_EQ(details->descriptionString(), "Open late and cosy\n\nRing twice");
    EXPECT_EQ(details->descriptionHTML(), kHTML);
}

TEST_F(PlacemarkDescription, StyledTextIsOpenSans12WithItsTraits) {
    const auto text = details->attributedDescriptionString();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "Open late and cosy\nRing twice") << "the empty paragraph has no line of its own";
    // Asking for the styled text has a side effect: the break is gone from the stored HTML, though
    // the now empty paragraph remains.
    EXPECT_EQ(details->descriptionHTML(), "<p>Open <b>late</b> and <i>cosy</i></p><p></p><p>Ring twice</p>");
    for (const auto& run : text->runs()) {
        // Each run is recognised by the text it covers, so bold may appear on "late" alone and
        // italic on "cosy" alone. The text is plain ASCII, so offsets in bytes and in characters
        // agree.
        const auto word = text->string().substr(run.start, run.length);
        SCOPED_TRACE(word);
        const auto& font = run.attributes.font;
        EXPECT_EQ(font.familyName(), "Open Sans");
        EXPECT_EQ(font.pointSize(), 12);
        EXPECT_EQ(font.fontDescriptor().isBold(), word == "late");
        EXPECT_EQ(font.isItalic(), word == "cosy");
        EXPECT_EQ(run.attributes.paragraphStyle, graphics::ParagraphStyle{});
    }
    // The line break and the second paragraph belong to the last plain run; a paragraph style of
    // its own for either would split it and raise the count.
    EXPECT_EQ(text->runs().size(), 5u) << "plain, bold, plain, italic, plain";
    EXPECT_EQ(details->attributedDescriptionString(), text) << "the same text, kept";
}

TEST_F(PlacemarkDescription, AConversionOffTheMainThreadIsNotKept) {
    std::string plain;
    std::string styled;
    // Joined at once, so the two strings are complete before they are read and the details are
    // never used by two threads together.
    std::thread([&] {
        plain = details->descriptionString();
        styled = details->attributedDescriptionString()->string();
    }).join();
    EXPECT_NE(plain.find("<b>"), std::string::npos) << "off the main thread the HTML stays as it is";
    EXPECT_NE(styled.find("<b>"), std::string::npos);

    // One line break, where details that were not converted before give two (see
    // PlainTextDropsTheTags). The calls on the other thread leave their mark on the details even
    // though their results are not kept.
    EXPECT_EQ(details->descriptionString(), "Open late and cosy\nRing twice");
    EXPECT_EQ(details->attributedDescriptionString()->string(), "Open late and cosy\nRing twice");
}

} // namespace
