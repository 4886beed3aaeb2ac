#include "EmbeddedLibs/svgreader/SVGParser.h"
#include "EmbeddedLibs/svgreader/SVGGroupElement.h"
#include "EmbeddedLibs/svgreader/SVGReadNotes.h"
#include "EmbeddedLibs/svgreader/SVGRectElement.h"
#include "EmbeddedLibs/svgreader/SVGTextElement.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Exception.h"
#include "Tests/EmbeddedLibs/svgreader/SVGReaderTesting.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <fstream>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace {

using svgtesting::read;
using svgtesting::svgAround;

class SVGParser : public svgtesting::SVGReaderTest {};

TEST_F(SVGParser, StyleAttributeText) {
    using Table = OV_SVGAttributes::Table;
    struct Case {
        std::string text;
        Table table;
    };
    const std::string longName(300, 'n'), longValue(5000, 'v');
    const Case cases[] = {
        {"fill: #fff; stroke-width: 2;", {{"fill", "#fff"}, {"stroke-width", "2"}, {"", ""}}},
        {"fill:#fff", {{"fill", "#fff"}}},
        {"font-family: Open Sans", {{"font-family", "OpenSans"}}},
        {"fill:\r#fff", {{"fill", "\r#fff"}}},
        {"fill:url(a:b)", {{"url(a", "b)"}}},
        {"#fff", {{"", "#fff"}}},
        {"", {{"", ""}}},
        {longName + ":" + longValue, {{longName, longValue}}},
    };
    for (const auto& c : cases) EXPECT_EQ(OV_SVGParser::attributesFromCSS(c.text), c.table) << c.text;
}

TEST_F(SVGParser, ElementMapHoldsTheReadersElements) {
    std::string names;
    for (const auto& [name, factory] : OV_SVGParser::elementMap()) names += name + " ";
    EXPECT_EQ(names, "circle defs description ellipse g image line path polygon polyline rect style text title ");
}

TEST_F(SVGParser, FilesThatCannotBeReadGiveNoDocument) {
    std::vector<std::string> cases = {
        "",
        "not xml",
        "<svg><g></svg>",
        "<svg><rect></svg>",
        "<svg width=\"1\" width=\"2\"/>",
        "<svg><svg:rect/></svg>",
        "<svg>&undeclared;</svg>",
        "<svg/><svg/>",
        "\xff\xfe\xfd",
        std::string(300, '<'),
    };
    // Deeper than the reader walks its trees.
    const auto nested = [](int depth) {
        std::string text = "<svg>";
        for (int i = 0; i < depth; ++i) text += "<g>";
        for (int i = 0; i < depth; ++i) text += "</g>";
        return text + "</svg>";
    };
    cases.push_back(nested(100000));
    EXPECT_NE(read(nested(255)), nullptr);
    for (const auto& text : cases) {
        log().messages.clear();
        EXPECT_EQ(read(text), nullptr) << text.substr(0, 60);
        ASSERT_EQ(log().messages.size(), 2u) << text.substr(0, 60);
        EXPECT_TRUE(log().messages[0].starts_with("Parser error: ")) << log().messages[0];
        EXPECT_EQ(log().messages[1], "[OV_SVGDocument] MISSING FILE, COULD NOT CREATE DOCUMENT: path = (null)");
    }
}

TEST_F(SVGParser, EntitiesAreNeitherExpandedNorLoaded) {
    testsupport::TemporaryDirectory directory;
    const std::string secret = directory.file("secret.txt");
    std::ofstream(secret) << "SECRET";
    const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY x SYSTEM \"file://" + secret +
                                 "\">]><svg><title>&x;</title></svg>";
    const auto document = read(external);
    EXPECT_TRUE(document == nullptr || document->title().value_or("").find("SECRET") == std::string::npos);

    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"lol\">";
    for (char c = 'b'; c <= 'k'; ++c) {
        laughs += std::string("<!ENTITY ") + c + " \"";
        for (int i = 0; i < 10; ++i) laughs += std::string("&") + static_cast<char>(c - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><svg><title>&k;</title></svg>";
    EXPECT_EQ(read(laughs), nullptr);
}

// Entity declarations make libxml2 keep a document of its own for SAX
// users; a read frees it with the parser.
TEST_F(SVGParser, ReadsLeaveNothingBehind) {
    const std::string text = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"" + std::string(10000, 'x') +
                             "\">]><svg><title>t</title></svg>";
    read(text);
    const auto before = static_cast<long>(mallinfo2().uordblks);
    for (int i = 0; i < 100; ++i) read(text);
    EXPECT_LT(static_cast<long>(mallinfo2().uordblks) - before, 100000);
}

TEST_F(SVGParser, NamespacePrefixesAreDropped) {
    const auto document = read("<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\" "
                               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"50\">"
                               "<svg:rect id=\"r\" width=\"5\" height=\"5\"/>"
                               "<svg:image xlink:href=\"plan.png\"/></svg:svg>");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->width(), 50);
    ASSERT_EQ(document->children().size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<OV_SVGRectElement>(document->children()[0]), nullptr);
    EXPECT_EQ(document->children()[1]->localName(), "image");
}

TEST_F(SVGParser, AmpersandsInAttributeValuesArriveAsWritten) {
    const auto document = read(svgAround("<rect id=\"R&amp;D &#38; &lt;lab&gt; &amp;#38;\"/>"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->children()[0]->identifier(), "R&D & <lab> &#38;");
}

TEST_F(SVGParser, PlansLargerThanAChunk) {
    std::string body;
    for (int i = 0; i < 2000; ++i)
        body +=
            "<rect id=\"room-" + std::to_string(i) + "\" x=\"" + std::to_string(i) + "\" width=\"1\" height=\"1\"/>";
    const std::string text = svgAround("<g id=\"rooms\">" + body + "</g>");
    ASSERT_GT(text.size(), 4 * OV_SVGParser::chunkSize);
    const auto document = read(text);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->children()[0]->children().size(), 2000u);
    EXPECT_EQ(document->children()[0]->children()[1234]->identifier(), "room-1234");
}

TEST_F(SVGParser, ReadsFilesInChunks) {
    testsupport::TemporaryDirectory directory;
    const std::string path = directory.file("plan.svg");
    std::string body;
    for (int i = 0; i < 1000; ++i)
        body += "<text x=\"" + std::to_string(i) + "\">label " + std::to_string(i) + "</text>";
    std::ofstream(path) << svgAround(body);
    const auto document = OV_SVGDocument::documentWithContentsOfFile(path);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->children().size(), 1000u);
    EXPECT_EQ(document->children()[999]->stringValue(), "label 999");

    EXPECT_EQ(OV_SVGDocument::documentWithContentsOfFile(directory.file("missing.svg")), nullptr);
    EXPECT_EQ(log().messages.back(),
              "[OV_SVGDocument] MISSING FILE, COULD NOT CREATE DOCUMENT: path = " + directory.file("missing.svg"));
}

TEST_F(SVGParser, AnUnreadableCoordinateEndsTheRead) {
    const std::string text = svgAround("<path d=\"M0,0 L10,10\"/><path d=\"M10\"/><rect/>");
    try {
        read(text);
        ADD_FAILURE() << "no exception";
    } catch (const foundation::Exception& e) {
        EXPECT_EQ(e.reason(), "invalid coord");
    }
    // The parser was left cleanly: the next read works.
    EXPECT_NE(read(svgAround("<path d=\"M0,0 L10,10\"/>")), nullptr);
}

// Each kind is logged when first met, naming what met it; when the read
// ends, a line per kind met again says how often and names the others.
TEST_F(SVGParser, SkippedElementsAndAttributesAreLoggedOncePerKind) {
    const auto document = read(svgAround("<metadata><rdf/></metadata><desc>about</desc>"
                                         "<rect transform=\"rotate(5)\" class=\"x\" width=\"1\"/>"
                                         "<metadata/><g transform=\"scale(2)\" filter=\"blur\"/>"
                                         "<linearGradient id=\"g\" x1=\"0\"/>"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(log().messages, (std::vector<std::string>{
                                  "Skipped element metadata: the floor-plan reader does not draw it.",
                                  "Skipped attribute transform of rect: the floor-plan reader does not use it.",
                                  "Skipped element: 4 more times in this plan (rdf, desc, linearGradient).",
                                  "Skipped attribute: 2 more times in this plan (filter of g, transform of g).",
                              }));
    // Unknown elements are kept, outside the layer tree.
    EXPECT_EQ(document->children().size(), 6u);
    EXPECT_EQ(document->layerTree()->sublayers().size(), 2u);
}

// A read asked to stop ends before its next chunk, saying how far it came:
// asked before it began, it reads nothing; asked from inside its first
// chunk (here by the log of the element it skips there), it reads no other.
TEST_F(SVGParser, AReadAskedToStopEndsBeforeItsNextChunk) {
    class StoppingLog : public svgtesting::CapturedLog {
    public:
        std::stop_source stop;

    protected:
        void write(const std::string& message) override {
            CapturedLog::write(message);
            stop.request_stop();
        }
    };
    std::string body = "<metadata/>";
    for (int i = 0; i < 2000; ++i) body += "<rect id=\"room-" + std::to_string(i) + "\" width=\"1\" height=\"1\"/>";
    const auto data = foundation::Data::fromString(svgAround(body));
    ASSERT_GT(data.length(), 4 * OV_SVGParser::chunkSize);
    const std::string of = " of " + std::to_string(data.length()) + " bytes.";
    struct Case {
        std::string name;
        bool stopFirst;
        std::string reason;
    };
    for (const auto& c :
         std::vector<Case>{{"before", true, "The read was stopped after 0" + of},
                           {"inside the first chunk", false,
                            "The read was stopped after " + std::to_string(OV_SVGParser::chunkSize) + of}}) {
        SCOPED_TRACE(c.name);
        const auto stopping = std::make_shared<StoppingLog>();
        SVGLog::Scope scope(stopping);
        if (c.stopFirst) stopping->stop.request_stop();
        std::string reason;
        EXPECT_TRUE(OV_SVGDocument::documentWithData(data, &reason, stopping->stop.get_token()) == nullptr);
        EXPECT_EQ(reason, c.reason);
    }
    EXPECT_NE(OV_SVGDocument::documentWithData(data, nullptr, std::stop_source().get_token()), nullptr)
        << "a read that no one asks to stop is read whole";
}

// A class that hands path data to every child makes each child carry the
// whole class: the read fails before memory grows with the square of the
// input.
TEST_F(SVGParser, GeometryBeyondWhatTheSizeAllowsFailsTheRead) {
    std::string data = "M0,0";
    for (int i = 0; i < 2000; ++i) data += " L" + std::to_string(i) + ",1";
    std::string paths;
    for (int i = 0; i < 2000; ++i) paths += "<path/>";
    const std::string text =
        svgAround("<defs><style>.big { d: " + data + "; }</style></defs><g class=\"big\">" + paths + "</g>");
    EXPECT_EQ(read(text), nullptr);
    ASSERT_FALSE(log().messages.empty());
    EXPECT_TRUE(log().messages.front().starts_with("Parser error: The shapes build ")) << log().messages.front();

    // The same class on a few paths is read.
    EXPECT_NE(read(svgAround("<defs><style>.big { d: " + data + "; }</style></defs><g class=\"big\">" +
                             "<path/><path/><path/></g>")),
              nullptr);
}

// However large the plan, its shapes build at most 8,000,000 path elements
// (56 bytes each once read): here a plan of 2 MB, which its size would
// allow more, makes 2,001 paths of 4,000 elements each.
TEST_F(SVGParser, GeometryBeyondItsBoundFailsTheReadWhateverTheSize) {
    std::string data = "M0,0";
    for (int i = 1; i < 4000; ++i) data += "h1";
    std::string paths;
    for (int i = 0; i < 2001; ++i) paths += "<path/>";
    const std::string padding = "<!--" + std::string(2'000'000, 'x') + "-->";
    const std::string text =
        svgAround(padding + "<defs><style>.big { d: " + data + "; }</style></defs><g class=\"big\">" + paths + "</g>");
    EXPECT_TRUE(read(text) == nullptr) << "a plan of 8,004,000 path elements was read";
    ASSERT_FALSE(log().messages.empty());
    EXPECT_EQ(log().messages.front(), "Parser error: The shapes build more than 8000000 path elements.");
}

} // namespace

namespace {

// Reads `body` into a document kept here, whatever the outcome.
struct KeptRead {
    bool read = false;
    std::string reason;
    std::shared_ptr<OV_SVGDocument> document = std::make_shared<OV_SVGDocument>();
};

KeptRead readKept(const std::string& body) {
    KeptRead kept;
    const auto data = foundation::Data::fromString(svgAround(body));
    OV_SVGParser parser(std::span<const std::uint8_t>(data.bytes(), data.length()), kept.document);
    kept.read = parser.parse(&kept.reason);
    return kept;
}

} // namespace

// A plan of ever new names, or a start tag of countless attributes, is
// refused within the first few thousand names, with a clear reason and a
// few lines of log: libxml2 would keep every name in its dictionary, and
// compare each attribute of a tag with all before it, for minutes.
TEST_F(SVGParser, PlansOfCountlessNamesOrAttributesAreRefusedEarly) {
    std::string names, attributes = "<g";
    for (int i = 0; i < 200000; ++i) names += "<e" + std::to_string(i) + " a" + std::to_string(i) + "=\"1\"/>";
    for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
    attributes += "/>";
    struct Case {
        const char* name;
        std::string body;
        std::string reason;
        std::size_t logLines;
    };
    const Case cases[] = {
        {"distinct names", names, "The plan uses more than 4096 different names of elements and attributes.", 2},
        {"attributes of one tag", attributes, "A start tag holds more than 1024 attributes.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log().messages.clear();
        const auto kept = readKept(c.body);
        EXPECT_FALSE(kept.read);
        EXPECT_EQ(kept.reason, c.reason);
        EXPECT_LE(kept.document->children().size(), OV_SVGParser::maximumNames) << "read on past the bound";
        ASSERT_EQ(log().messages.size(), c.logLines) << "one line a name";
        for (const auto& message : log().messages) EXPECT_LE(message.size(), 300u) << message;
    }
    std::string few;
    for (int i = 0; i < 100; ++i) few += "<e" + std::to_string(i) + " a" + std::to_string(i) + "=\"1\"/>";
    const auto kept = readKept(few);
    EXPECT_TRUE(kept.read) << "a few unknown names are read: " << kept.reason;
}

// Only start tags hold attributes: a comment, an instruction, a CDATA
// section or a doctype holding more '=' than a tag may hold attributes is
// read (a ruler in a comment), wherever the chunks of the read cut it; a
// start tag over the bound is refused however it is cut, and after all of
// them.
TEST_F(SVGParser, OnlyStartTagsHaveTheirAttributesCounted) {
    const std::string ruler(1100, '=');
    std::string crowdedTag = "<g";
    for (int i = 0; i < 1100; ++i) crowdedTag += " a" + std::to_string(i) + "=\"1\"";
    crowdedTag += "/>";
    const std::string open = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">";
    const std::string close = "<rect width=\"20\" height=\"20\"/></svg>";
    const std::string comment = "<!--" + ruler + " it's -->";
    const std::string instruction = "<?ruler " + ruler + " ?>";
    const std::string cdata = "<text><![CDATA[" + ruler + "]]]" + ruler + "]]></text>";
    struct Case {
        const char* name;
        std::string before, markup, after;
        bool refused;
    };
    const Case cases[] = {
        {"comment", open, comment, close, false},
        {"instruction", open, instruction, close, false},
        {"CDATA section", open, cdata, close, false},
        {"doctype", "", "<!DOCTYPE svg [<!ENTITY ruler \"<" + ruler + "\"><!-- > -->]>", open + close, false},
        {"start tag", open, crowdedTag, close, true},
        {"start tag after the others", open, comment + instruction + cdata + crowdedTag, close, true},
    };
    for (const auto& c : cases) {
        // The chunk boundary falls `cut` bytes into the markup: in its
        // opening and in its closing.
        std::vector<std::size_t> cuts;
        for (std::size_t cut = 1; cut <= 10; ++cut) cuts.insert(cuts.end(), {cut, c.markup.size() - cut});
        for (const std::size_t cut : cuts) {
            SCOPED_TRACE(std::string(c.name) + " cut after " + std::to_string(cut) + " bytes");
            const std::size_t start = c.before.size() + cut, boundary = OV_SVGParser::chunkSize;
            const std::string text =
                std::string(boundary * (1 + start / boundary) - start, ' ') + c.before + c.markup + c.after;
            const auto data = foundation::Data::fromString(text);
            const auto document = std::make_shared<OV_SVGDocument>();
            OV_SVGParser parser(std::span<const std::uint8_t>(data.bytes(), data.length()), document);
            std::string reason;
            if (c.refused) {
                EXPECT_FALSE(parser.parse(&reason));
                EXPECT_EQ(reason, "A start tag holds more than 1024 attributes.");
            } else {
                EXPECT_TRUE(parser.parse(&reason)) << reason;
                EXPECT_EQ(document->children().size(), 1u + (c.markup == cdata)) << "the plan read to its end";
            }
        }
    }
}

// Every element read costs a few hundred bytes, however short it was in the
// plan: a plan of countless tiny ones is refused at the element bound, and
// one of as many as the bound allows is read.
TEST_F(SVGParser, PlansOfCountlessElementsAreRefusedAtTheirBound) {
    const auto repeated = [](const std::string& unit, std::size_t times) {
        std::string body;
        body.reserve(unit.size() * times);
        for (std::size_t i = 0; i < times; ++i) body += unit;
        return body;
    };
    const std::size_t bound = OV_SVGParser::maximumElements;
    for (const char* unit : {"<x/>", "<g/>"}) {
        SCOPED_TRACE(unit);
        const auto over = readKept(repeated(unit, bound));
        EXPECT_FALSE(over.read);
        EXPECT_EQ(over.reason, "The plan holds more than 500000 elements.");
        EXPECT_LT(over.document->children().size(), bound) << "read on past the bound";
    }
    const auto within = readKept(repeated("<x/>", bound - 1));
    EXPECT_TRUE(within.read) << within.reason;
    EXPECT_EQ(within.document->children().size(), bound - 1);
}

// The notes of a read name what came, cut short, and its kinds: many
// shapes of unreadable data give two lines, not one a shape.
TEST_F(SVGParser, NotesOfARepeatedKindGiveOneLineWhenTheReadEnds) {
    const std::string longName(500, 'x');
    std::string body = "<" + longName + "/>";
    for (int i = 0; i < 500; ++i) body += "<rect x=\"-1e40\" width=\"20\" height=\"20\"/><u" + std::to_string(i) + "/>";
    ASSERT_TRUE(read(svgAround(body)));
    ASSERT_EQ(log().messages.size(), 4u) << log().messages.back();
    EXPECT_EQ(log().messages[0], "Skipped element " + longName.substr(0, SVGReadNotes::detailBytes) +
                                     "…: the floor-plan reader does not draw it.");
    EXPECT_EQ(log().messages[1], "SVG contains invalid data");
    EXPECT_EQ(log().messages[2], "Skipped element: 500 more times in this plan (u0, u1, u2, u3, u4, u5, u6, u7, …).");
    EXPECT_EQ(log().messages[3], "SVG contains invalid data: 499 more times in this plan.");
}

// A read that takes longer than its time ends before its next chunk,
// saying so (here the clock moves past it as the first chunk is read).
TEST_F(SVGParser, AReadThatTakesTooLongEndsBeforeItsNextChunk) {
    foundation::ManualClock::Scope clock;
    class SlowLog : public svgtesting::CapturedLog {
    public:
        explicit SlowLog(foundation::ManualClock& clock) : clock_(clock) {}

    protected:
        void write(const std::string& message) override {
            CapturedLog::write(message);
            clock_.advance(OV_SVGParser::maximumReadTime + 1);
        }

    private:
        foundation::ManualClock& clock_;
    };
    SVGLog::Scope slow(std::make_shared<SlowLog>(clock.clock()));
    std::string body = "<metadata/>";
    for (int i = 0; i < 2000; ++i) body += "<rect id=\"room-" + std::to_string(i) + "\" width=\"1\" height=\"1\"/>";
    const auto data = foundation::Data::fromString(svgAround(body));
    ASSERT_GT(data.length(), 4 * OV_SVGParser::chunkSize);
    std::string reason;
    EXPECT_EQ(OV_SVGDocument::documentWithData(data, &reason), nullptr);
    EXPECT_EQ(reason, "The read took longer than 60 s and was stopped after " +
                          std::to_string(OV_SVGParser::chunkSize) + " of " + std::to_string(data.length()) + " bytes.");
}
