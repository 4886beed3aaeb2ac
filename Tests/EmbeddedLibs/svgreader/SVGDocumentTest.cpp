/*
 * Reads small SVG plans from strings and checks the document's size, texts, elements and layers,
 * and what the reader logs about parts it skips. Layers are obtained in three ways: layerTree
 * builds a tree and keeps the elements, takeLayerTree hands over such a tree and drops them, and
 * drawTopLevelLayersAsRead passes drawn layers to a callback during the parse. The tests of the
 * second and third compare the result with layerTree on the same plan. Messages gather in the
 * fixture's log, so expectations about them depend on what was read earlier in the test.
 */
#include "EmbeddedLibs/svgreader/SVGDefsElement.h"
#include "EmbeddedLibs/svgreader/SVGDrawnLayer.h"
#include "EmbeddedLibs/svgreader/SVGGroupElement.h"
#include "EmbeddedLibs/svgreader/SVGRectElement.h"
#include "EmbeddedLibs/svgreader/SVGTextElement.h"
#include "Platform/Foundation/Bundle.h"
#include "Tests/EmbeddedLibs/svgreader/SVGReaderTesting.h"
#include "Tests/Support/LayerTreeDump.h"
#include "Tests/Support/ScopedValue.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using svgtesting::read;
using svgtesting::svgAround;

// Adds nothing to its base, which supplies the log the tests inspect. It gives the suite its name
// and is not the document class, which is OV_SVGDocument.
class SVGDocument : public svgtesting::SVGReaderTest {};

TEST_F(SVGDocument, Size) {
    struct Case {
        const char* attributes;
        double width, height;
    };
    // Units are dropped without conversion, so 210mm is 210 and 50% is 50. A missing or negative
    // size and one beyond the range of a float, such as 1e39, fall back to 100. Zero is kept, and
    // text without a number reads as 0, not as the fallback.
    const Case cases[] = {
        {"", 100, 100},
        {"width=\"210mm\" height=\"297mm\"", 210, 297},
        {"width=\"100%\" height=\"50%\"", 100, 50},
        {"width=\"12.5px\"", 12.5, 100},
        {"width=\"1e39\" height=\"-1e39\"", 100, 100},
        {"width=\"-5\" height=\"0\"", 100, 0},
        {"width=\"wide\"", 0, 100},
    };
    for (const auto& c : cases) {
        const auto document = read(std::string("<svg ") + c.attributes + "/>");
        ASSERT_NE(document, nullptr) << c.attributes;
        EXPECT_EQ(document->width(), c.width) << c.attributes;
        EXPECT_EQ(document->height(), c.height) << c.attributes;
        // The root layer starts at the origin and has the size of the document.
        EXPECT_EQ(document->layerTree()->frame(), graphics::Rect(0, 0, c.width, c.height));
    }
    // Once a read, and once more when a read met it again.
    EXPECT_EQ(log().count("SVG contains invalid data"), 2u);
    EXPECT_EQ(log().count("SVG contains invalid data: 1 more time in this plan."), 1u);
    // The size comes from the rectangle's width and height; its origin of 5, 5 does not enter into
    // them.
    const auto framed = std::make_shared<OV_SVGDocument>(graphics::Rect{5, 5, 30, 40});
    EXPECT_EQ(framed->width(), 30);
    EXPECT_EQ(framed->height(), 40);
}

TEST_F(SVGDocument, TitleDescriptionAndDefinitions) {
    // The plan holds decoys for each text: a title inside a group, a second title at the top
    // level, and a desc element next to the description element that is really read.
    const auto document = read("<svg version=\"1.1\"><title>Level 2</title><desc>not read</desc>"
                               "<g><title>inner</title></g><description>West wing</description>"
                               "<defs id=\"first\"/><defs id=\"second\"/><title>second title</title>"
                               "<text>outer<tspan>inner</tspan></text></svg>");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->version(), "1.1");
    EXPECT_EQ(document->title(), "Level 2");
    EXPECT_EQ(document->desc(), "West wing");
    ASSERT_NE(document->defs(), nullptr);
    // The first of two definition elements wins, as with the title.
    EXPECT_EQ(document->defs()->identifier(), "first");
    const auto text = document->findFirstElementOfClass<OV_SVGTextElement>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->stringValue(), std::nullopt) << "a text element with a child element keeps no content";

    const auto bare = read("<svg/>");
    // Absent texts are nullopt and not empty strings, so callers can tell the two apart.
    EXPECT_EQ(bare->title(), std::nullopt);
    EXPECT_EQ(bare->desc(), std::nullopt);
    EXPECT_EQ(bare->defs(), nullptr);
}

TEST_F(SVGDocument, GroupsWithoutIdentifierGetUniqueOnes) {
    const auto document = read(svgAround("<g/><g/><g id=\"\"/><g id=\"named\"/>"));
    ASSERT_NE(document, nullptr);
    const auto& groups = document->layerTree()->sublayers();
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_FALSE(groups[0]->name().empty());
    EXPECT_NE(groups[0]->name(), groups[1]->name());
    // The made-up names also differ between two documents, so a test cannot expect two reads of an
    // unnamed group to agree.
    EXPECT_NE(groups[0]->name(), read(svgAround("<g/>"))->layerTree()->sublayers()[0]->name());
    EXPECT_EQ(groups[2]->name(), "") << "an empty identifier is an identifier";
    EXPECT_EQ(groups[3]->name(), "named");
}

TEST_F(SVGDocument, LayerTreeIsMadeOnceAndFoundByName) {
    const auto document = read(svgAround("<g id=\"rooms\"><rect id=\"a\" width=\"1\" height=\"1\"/>"
                                         "<g id=\"inner\"><rect id=\"b\" width=\"1\" height=\"1\"/></g></g>"
                                         "<rect id=\"b\" x=\"5\" width=\"1\" height=\"1\"/>"));
    ASSERT_NE(document, nullptr);
    const auto tree = document->layerTree();
    // The tree is kept after the first call. Asking for the layer of the document element builds a
    // separate one.
    EXPECT_EQ(document->layerTree(), tree);
    EXPECT_NE(document->layerWithElement(*document), tree);
    EXPECT_EQ(document->layerWithIdentifier("rooms"), tree->sublayers()[0]);
    // Two rects are called b. The search goes down into rooms and inner before it reaches the
    // top-level rect, so the nested one is found.
    EXPECT_EQ(document->layerWithIdentifier("b"), tree->sublayers()[0]->sublayers()[1]->sublayers()[0])
        << "depth first, each layer before its sublayers";
    EXPECT_EQ(document->layerWithIdentifier("none"), nullptr);
    EXPECT_TRUE(tree->sublayers()[0]->needsDisplay());
}

TEST_F(SVGDocument, ATakenLayerTreeIsTheSameTreeWithoutTheElements) {
    const std::string plan =
        svgAround("<defs><style>.room { fill: #ff0000; }</style></defs><title>Floor</title>"
                  "<g id=\"rooms\" class=\"room\"><rect id=\"a\" x=\"5\" width=\"10\" height=\"10\"/>"
                  "<g id=\"inner\"><polygon points=\"20,20 30,20 30,40\"/><text x=\"3\" y=\"4\">A</text></g></g>"
                  "<path id=\"wall\" d=\"M0,50 h100\" stroke=\"#000000\"/><unknown><rect width=\"1\"/></unknown>");
    // The plan is read twice because taking the tree empties its document, which leaves the other
    // to compare with.
    const auto kept = read(plan);
    const auto taken = read(plan);
    ASSERT_TRUE(kept && taken);
    // A weak pointer watches the last child without keeping it alive, so it can show that the
    // element was released.
    const std::weak_ptr<OV_SVGElement> room = taken->children().back();
    const auto tree = taken->takeLayerTree();
    ASSERT_TRUE(tree);
    EXPECT_EQ(testsupport::layerTreeDump(*tree), testsupport::layerTreeDump(*kept->layerTree()));
    // The document still hands out the taken tree and does not build an empty one from its missing
    // elements.
    EXPECT_EQ(taken->layerTree(), tree);
    EXPECT_TRUE(taken->children().empty());
    EXPECT_FALSE(taken->defs());
    EXPECT_TRUE(room.expired());
}

// The paths of the shape layers below `top`, breadth first, moved into
// document coordinates by the origins of the layers above them: what a
// layer tree draws.
std::vector<graphics::Path> drawnPathsOf(const ui::LayerPtr& top) {
    std::vector<graphics::Path> paths;
    // Each entry pairs a layer with its origin in document coordinates, so a path can be placed
    // without walking back up to its parents.
    std::deque<std::pair<ui::LayerPtr, graphics::Point>> queue{{top, top->frame().origin}};
    while (!queue.empty()) {
        const auto [layer, origin] = queue.front();
        queue.pop_front();
        // Layers of other kinds add no path, but their sublayers are still visited below.
        const auto* shape = dynamic_cast<const ui::ShapeLayer*>(layer.get());
        if (shape && shape->path()) {
            const graphics::Rect box = shape->path()->boundingBox();
            // The larger side is tested so that a straight line stays in: the path "M0,50 h100"
            // has a box 100 wide and 0 high. Null boxes and those without extent draw nothing and
            // are left out.
            if (!box.isNull() && std::max(box.size.width, box.size.height) > 0)
                paths.push_back(
                    shape->path()->transformed(graphics::AffineTransform::makeTranslation(origin.x, origin.y)));
        }
        // Frames are relative to the layer above, so origins add up: a sublayer at (2, 3) in a
        // layer at (5, 0) lies at (7, 3). Adding at the back of the queue makes the order breadth
        // first.
        for (const auto& sublayer : layer->sublayers())
            queue.emplace_back(sublayer, graphics::Point{origin.x + sublayer->frame().origin.x,
                                                         origin.y + sublayer->frame().origin.y});
    }
    return paths;
}

// A reader that draws the plan itself gets each top-level layer drawn as
// soon as its end tag has been read, before anything after it is read, and
// the document keeps none of their elements and makes no layers: the plan's
// elements are never held whole. The drawn paths are those the layer tree
// draws, in its order, and the paint is that of the layer's first shape.
TEST_F(SVGDocument, TopLevelLayersDrawnAsReadAreHandedOnAtTheirEndTags) {
    // The rooms group needs its id, since a made-up name would differ between the two reads whose
    // names are compared. The fractional coordinates would expose rounding in the layer origins.
    const std::string plan =
        svgAround("<defs><style>.room { fill: #ff0000; }</style></defs><title>Floor</title>"
                  "<g id=\"rooms\" class=\"room\"><g id=\"inner\"><polygon points=\"20.5,20 30,20 30,40.25\"/>"
                  "<text x=\"3\" y=\"4\">A</text><rect x=\"1.5\" y=\"2\" width=\"4\" height=\"4\"/></g>"
                  "<rect id=\"a\" x=\"5.25\" width=\"10\" height=\"10\" fill=\"#00ff00\"/>"
                  "<unknown><rect width=\"3\" height=\"3\"/></unknown></g>"
                  "<first/><path id=\"wall\" d=\"M0,50 h100\" stroke=\"#000000\" stroke-width=\"2\"/><second/>"
                  "<text x=\"1\" y=\"2\">Hall</text>");
    const auto kept = read(plan);
    ASSERT_TRUE(kept);
    const auto keptLayers = kept->layerTree()->sublayers();
    // The first read has logged its own skipped elements, and the callback below must see the
    // messages of the second read alone.
    log().messages.clear();

    // Holds a layer's result together with the state of the log and the document at the moment it
    // was handed on, which is how the test proves the timing.
    struct Drawn {
        std::string name;
        std::vector<graphics::Path> paths;
        std::optional<OV_SVGShapeElement::Paint> paint;
        std::vector<std::string> logSoFar;
        std::vector<std::string> skippedSoFar;
    };
    std::vector<Drawn> drawn;
    const auto document = std::make_shared<OV_SVGDocument>();
    // The callback has to be in place before parseData, because layers are handed on while the
    // parse is running.
    document->drawTopLevelLayersAsRead([&](SVGDrawnLayer layer) {
        std::vector<std::string> skipped;
        // Drawn layers are not kept as children, so what is listed here are the definitions, the
        // title and skipped elements met so far.
        for (const auto& child : document->children()) skipped.push_back(child->localName());
        drawn.push_back({layer.name(), layer.takePaths(), layer.paint(), log().messages, std::move(skipped)});
    });
    ASSERT_TRUE(document->parseData(foundation::Data::fromString(plan)));

    ASSERT_EQ(drawn.size(), keptLayers.size());
    ASSERT_EQ(drawn.size(), 3u);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].name, keptLayers[i]->name());
        // Path order counts too. For the rooms it is rect a, then the polygon and the rect of the
        // inner group, which lie one level deeper.
        EXPECT_EQ(drawn[i].paths, drawnPathsOf(keptLayers[i])) << drawn[i].name;
    }
    EXPECT_EQ(drawn[0].paths.size(), 3u) << "the rect inside the unknown element is not drawn";
    ASSERT_TRUE(drawn[0].paint);
    // Rect a has a green fill attribute of its own, and the red of its group's class is still the
    // expected colour.
    EXPECT_EQ(drawn[0].paint->fillColor, graphics::Color::rgba(1, 0, 0, 1))
        << "the first shape breadth first: rect a, of the class";
    ASSERT_TRUE(drawn[1].paint);
    EXPECT_EQ(drawn[1].paint->lineWidth, 2);
    EXPECT_FALSE(drawn[2].paint) << "text has no shape";
    using Names = std::vector<std::string>;
    // The skipped element inside the rooms is reported in full at once. The later ones are
    // gathered into a single summary when the parse ends.
    EXPECT_EQ(drawn[0].logSoFar, Names{"Skipped element unknown: the floor-plan reader does not draw it."});
    EXPECT_EQ(drawn[0].skippedSoFar, (Names{"defs", "title"})) << "the rooms before the first skipped element";
    EXPECT_EQ(drawn[1].skippedSoFar, (Names{"defs", "title", "first"})) << "the wall between the two";
    EXPECT_EQ(drawn[2].skippedSoFar, (Names{"defs", "title", "first", "second"}));
    EXPECT_EQ(log().messages.back(), "Skipped element: 2 more times in this plan (first, second).");
    // The unknown element inside the rooms is not among the four, because it went away with its
    // group.
    EXPECT_EQ(document->children().size(), 4u) << "the definitions, the title and the skipped elements";
    for (const auto& child : document->children()) EXPECT_FALSE(child->layered()) << child->localName();
    EXPECT_EQ(document->layerTree()->sublayers().size(), 0u);
}

TEST_F(SVGDocument, AggregatorVisitsLayeredElementsDepthFirst) {
    const auto document = read(svgAround("<g id=\"1\"><rect id=\"2\"/><defs><rect id=\"x\"/></defs>"
                                         "<g id=\"3\"><circle id=\"4\"/></g></g><title>t</title><path id=\"5\"/>"
                                         "<unknown><rect id=\"y\"/></unknown>"));
    ASSERT_NE(document, nullptr);
    std::string visited;
    // The document has no id, so a visit to it would add a "?". The expected text thus also shows
    // that the walk leaves out its starting element.
    document->applyAggregator([&](OV_SVGElement& element) { visited += element.identifier().value_or("?"); });
    // The rects x and y are missing because the walk does not enter definitions or unknown
    // elements.
    EXPECT_EQ(visited, "12345");
    visited.clear();
    document->applyAggregator([&](OV_SVGElement& element) { visited += element.identifier().value_or("?"); },
                              *document->children()[0]);
    // Starting from the first group leaves out the group itself and the path beside it.
    EXPECT_EQ(visited, "234");
}

TEST_F(SVGDocument, OnlyTheOutermostSvgIsTheDocument) {
    // The inner svg has a size of its own, which must not replace the outer one, and the rect
    // after it shows that reading goes on in the same group.
    const auto document = read("<svg width=\"400\" height=\"300\"><g id=\"rooms\"><rect width=\"1\" height=\"1\"/>"
                               "<svg width=\"24\" height=\"24\"><rect width=\"2\" height=\"2\"/></svg>"
                               "<rect x=\"5\" width=\"1\" height=\"1\"/></g></svg>");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->width(), 400);
    EXPECT_EQ(document->height(), 300);
    ASSERT_EQ(document->children().size(), 1u);
    const auto& rooms = document->children()[0];
    ASSERT_EQ(rooms->children().size(), 3u) << "the group around the inner svg is kept";
    // The skipped inner svg stays a child of the group but gets no layer, hence three children and
    // two sublayers.
    EXPECT_EQ(document->layerTree()->sublayers()[0]->sublayers().size(), 2u);
    EXPECT_EQ(log().count("Skipped element svg: the floor-plan reader does not draw it."), 1u);
}

TEST_F(SVGDocument, ElementsOutsideTheSvgElementAreDropped) {
    // A root element other than svg is no failure: a document comes back, but it is empty.
    const auto document = read("<plan><rect width=\"1\"/><g/></plan>");
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->children().empty());
}

TEST_F(SVGDocument, NamedResourceOfTheMainBundle) {
    testsupport::TemporaryDirectory directory;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // document is read.
    std::ofstream(directory.file("level2.svg")) << svgAround("<title>two</title>");
    {
        // The block confines the changed bundle path to the three lookups, so later tests do not
        // find their resources in this directory.
        testsupport::ScopedValue mainBundle(foundation::Bundle::setMainBundlePath, directory.path(), "");
        // A name without an extension is looked up as svg, so both spellings reach the same file.
        EXPECT_EQ(OV_SVGDocument::documentNamed("level2")->title(), "two");
        EXPECT_EQ(OV_SVGDocument::documentNamed("level2.svg")->title(), "two");
        EXPECT_EQ(OV_SVGDocument::documentNamed("level3.svgz"), nullptr);
    }
    // The name is split at its dot, so the message reports level3 and svgz separately.
    EXPECT_EQ(log().messages.back(),
              "[OV_SVGDocument] MISSING FILE, COULD NOT CREATE DOCUMENT: filename = level3, extension = svgz");
}

TEST_F(SVGDocument, ElementDescription) {
    const auto document = read(svgAround("<rect id=\"wall\"/><title>Plan</title>"));
    ASSERT_NE(document, nullptr);
    const std::string rect = document->children()[0]->description();
    // The address differs from run to run, so the text is checked around it: a fixed beginning, a
    // fixed end and hex digits between them.
    const std::string_view prefix = "<OV_SVGRectElement 0x";
    const std::string_view suffix = " | id=wall | localName=rect | stringValue=(null) | children=0>";
    // The size must be tested before the subtraction below, which is unsigned and would wrap on a
    // short text. It also ensures that the address is not empty.
    ASSERT_TRUE(rect.size() > prefix.size() + suffix.size() && rect.starts_with(prefix) && rect.ends_with(suffix))
        << rect;
    const std::string address = rect.substr(prefix.size(), rect.size() - prefix.size() - suffix.size());
    EXPECT_EQ(address.find_first_not_of("0123456789abcdef"), std::string::npos) << rect;
    EXPECT_TRUE(document->children()[1]->description().ends_with(
        "| id=(null) | localName=title | stringValue=Plan | children=0>"));
}

} // namespace
