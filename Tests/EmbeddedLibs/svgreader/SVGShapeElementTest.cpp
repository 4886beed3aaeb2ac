/*
 * Reads small SVG documents and checks the layers and elements they produce: paint, geometry,
 * text, images and nesting. The table tests wrap one shape in a document, dump its layer as a line
 * of text and compare the whole line, so an unexpected extra property fails as well. The other
 * tests keep the document and inspect its element tree or layer tree directly. The fixture's log
 * collects messages across all documents of a test, which is why the message counts come after the
 * loops.
 */
#include "EmbeddedLibs/svgreader/SVGShapeElement.h"
#include "EmbeddedLibs/svgreader/SVGCircleElement.h"
#include "EmbeddedLibs/svgreader/SVGImageElement.h"
#include "EmbeddedLibs/svgreader/SVGRectElement.h"
#include "EmbeddedLibs/svgreader/SVGTextElement.h"
#include "Platform/UI/Layers/TextLayer.h"
#include "Tests/EmbeddedLibs/svgreader/SVGReaderTesting.h"
#include "Tests/Support/LayerTreeDump.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

using svgtesting::read;
using svgtesting::shapeLayerOf;
using svgtesting::svgAround;

class SVGShapes : public svgtesting::SVGReaderTest {};

// The dump line of the one shape of `body`, without its trailing newline.
std::string lineOf(const std::string& body) {
    const auto shape = shapeLayerOf(body);
    // The helper has already recorded a failure when there is no layer; this text avoids
    // dereferencing null and lets the remaining cases run.
    if (!shape) return "no shape";
    std::string line = testsupport::layerTreeDump(*shape);
    // Calling pop_back on an empty string is undefined, so this relies on the dump holding at
    // least its newline.
    line.pop_back();
    return line;
}

TEST_F(SVGShapes, PaintAttributes) {
    // The square is the same in every case, so just the paint between these two parts varies. The
    // 5 counts path elements: a move, three lines and a close.
    const std::string square = "shape \"\" {{0, 0}, {10, 10}}";
    const std::string path = " path 5 {{0, 0}, {10, 10}}";
    struct Case {
        std::string attributes;
        std::string paint;
    };
    // Opacity is held to 0...1 and its byte is cut, not rounded: 0.5 * 255 = 127.5 gives 7f, and
    // 0.25 * 255 = 63.75 gives 3f. A stroke width of 0 becomes 1, a shadow radius of 0 becomes 3,
    // and fewer than three shadow values give no shadow. The space before the shadow's #ff0000
    // makes the colour unreadable, hence black. Style declarations win over attributes, and the
    // last one needs no semicolon, unlike in the class rules of a style element.
    const Case cases[] = {
        {"", " fill #000000ff"},
        {"opacity=\"0.5\"", " opacity 0.5 fill #000000ff"},
        {"fill=\"none\"", " fill none"},
        {"fill=\"none-ish\"", " fill none"},
        {"fill=\"url(#grad)\"", " fill none"},
        {"fill=\"#ff0000\" fill-opacity=\"0.5\"", " fill #ff00007f"},
        {"fill=\"#ff0000\" fill-opacity=\"1.5\"", " fill #ff0000ff"},
        {"fill=\"#ff0000\" fill-opacity=\"-0.5\"", " fill #ff000000"},
        {"fill=\"#ff0000\" fill-opacity=\"1e39\"", " fill #ff0000ff"},
        {"stroke=\"red\"", " fill #000000ff stroke #ff0000ff/1"},
        {"stroke-width=\"3\"", " fill #000000ff stroke #00000000/3"},
        {"stroke=\"red\" stroke-width=\"0\"", " fill #000000ff stroke #ff0000ff/1"},
        {"stroke=\"none\" stroke-width=\"5\"", " fill #000000ff"},
        {"stroke=\"url(#g)\" stroke-width=\"2\"", " fill #000000ff"},
        {"stroke=\"blue\" stroke-opacity=\"0.25\"", " fill #000000ff stroke #0000ff3f/1"},
        {"stroke=\"blue\" stroke-opacity=\"2\"", " fill #000000ff stroke #0000ffff/1"},
        {"stroke=\"blue\" stroke-linecap=\"round\" stroke-linejoin=\"bevel\" stroke-miterlimit=\"4\"",
         " fill #000000ff stroke #0000ffff/1 cap 1 join 2 miter 4"},
        {"stroke=\"blue\" stroke-linecap=\"Round\" stroke-linejoin=\"arcs\"", " fill #000000ff stroke #0000ffff/1"},
        {"fill-texture=\"url(carpet)\"", " fill #000000ff fill-texture=carpet"},
        {"fill-texture=\"carpet\"", " fill #000000ff"},
        {"fill-texture=\"url()\"", " fill #000000ff"},
        {"stroke-texture=\"url(brick)\"", " fill #000000ff stroke-texture=brick"},
        {"fill-texture=\"url(carpet)\" stroke-texture=\"url(brick)\"",
         " fill #000000ff fill-texture=carpet stroke-texture=brick"},
        {"client_shadow=\"2,3,4\"", " fill #000000ff shadow {2, 3} r4 o0 #00000000"},
        {"client_shadow=\"2,3,4,0.5,#ff0000\"", " fill #000000ff shadow {2, 3} r4 o0.5 #ff0000ff"},
        {"client_shadow=\"2,3,4,0.5, #ff0000\"", " fill #000000ff shadow {2, 3} r4 o0.5 #000000ff"},
        {"client_shadow=\"2,3,0,0.5\"", " fill #000000ff shadow {2, 3} r3 o0.5 #00000000"},
        {"client_shadow=\"2,3\"", " fill #000000ff"},
        {"client_shadow=\"2,3,4,0.5,url(x),9,9\"", " fill #000000ff shadow {2, 3} r4 o0.5 #00000000"},
        {"style=\"fill: blue; stroke: red\" fill=\"green\"", " fill #0000ffff stroke #ff0000ff/1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lineOf("<rect width=\"10\" height=\"10\" " + c.attributes + "/>"), square + c.paint + path)
            << c.attributes;
    // One fill and one stroke refer to a gradient by url(), in separate documents, yet the message
    // is expected once for the whole table.
    EXPECT_EQ(log().count("Gradients are no longer supported"), 1u);
}

TEST_F(SVGShapes, Geometry) {
    struct Case {
        std::string element;
        std::string line;
    };
    // The frame is the path's box widened to whole numbers, and the path is moved to be relative
    // to it. For M10.4,20.6 L30.2,40.8 the box runs from 10 to 31 and from 20 to 41, so the frame
    // is {{10, 20}, {21, 21}} and the path starts near 0.4, 0.6; the long decimals are
    // single-precision remainders. Without a usable path the frame is all zeros, but the fill is
    // still set. A circle's r decides its size even when rx and ry are present.
    const Case cases[] = {
        {"<rect x=\"10\" y=\"20\" width=\"100\" height=\"50\"/>",
         "shape \"\" {{10, 20}, {100, 50}} fill #000000ff path 5 {{0, 0}, {100, 50}}"},
        {"<rect id=\"r\" width=\"20\" height=\"10\" rx=\"2\" ry=\"2\"/>",
         "shape \"r\" {{0, 0}, {20, 10}} fill #000000ff path 10 {{0, 0}, {20, 10}}"},
        // a radius over half the shorter side is held to it: a stadium
        {"<rect width=\"20\" height=\"10\" rx=\"50\" ry=\"50\"/>",
         "shape \"\" {{0, 0}, {20, 10}} fill #000000ff path 10 {{0, 0}, {20, 10}}"},
        {"<rect width=\"10\" height=\"10\" rx=\"-3\" ry=\"-3\"/>",
         "shape \"\" {{0, 0}, {10, 10}} fill #000000ff path 5 {{0, 0}, {10, 10}}"},
        // a radius given alone stands for both
        {"<rect width=\"10\" height=\"10\" rx=\"5\"/>",
         "shape \"\" {{0, 0}, {10, 10}} fill #000000ff path 10 {{0, 0}, {10, 10}}"},
        {"<rect width=\"20\" height=\"10\" ry=\"2\"/>",
         "shape \"\" {{0, 0}, {20, 10}} fill #000000ff path 10 {{0, 0}, {20, 10}}"},
        {"<rect width=\"10\" height=\"10\" rx=\"5\" ry=\"3\"/>", "shape \"\" {{0, 0}, {0, 0}} fill #000000ff no path"},
        {"<rect width=\"20\" height=\"1e40\" rx=\"5\" ry=\"5\"/>",
         "shape \"\" {{0, 0}, {0, 0}} fill #000000ff no path"},
        {"<line x1=\"1\" y1=\"2\" x2=\"11.5\" y2=\"2\"/>",
         "shape \"\" {{1, 2}, {11, 0}} fill #000000ff path 2 {{0, 0}, {10.5, 0}}"},
        {"<polyline points=\"0,0 10,0 10,10\"/>",
         "shape \"\" {{0, 0}, {10, 10}} fill #000000ff path 3 {{0, 0}, {10, 10}}"},
        {"<polygon points=\"0,0 10,0 10,10\"/>",
         "shape \"\" {{0, 0}, {10, 10}} fill #000000ff path 4 {{0, 0}, {10, 10}}"},
        {"<polygon/>", "shape \"\" {{0, 0}, {0, 0}} fill #000000ff no path"},
        {"<polygon points=\"-10,5 -20,-5\"/>",
         "shape \"\" {{-20, -5}, {10, 10}} fill #000000ff path 3 {{0, 0}, {10, 10}}"},
        {"<ellipse cx=\"10\" cy=\"10\" rx=\"4\" ry=\"2\"/>",
         "shape \"\" {{6, 8}, {8, 4}} fill #000000ff path 6 {{0, 0}, {8, 4}}"},
        {"<circle cx=\"10\" cy=\"10\" r=\"5\"/>",
         "shape \"\" {{5, 5}, {10, 10}} fill #000000ff path 6 {{0, 0}, {10, 10}}"},
        {"<circle cx=\"10\" cy=\"10\" rx=\"5\" ry=\"2\" r=\"1\"/>",
         "shape \"\" {{9, 9}, {2, 2}} fill #000000ff path 6 {{0, 0}, {2, 2}}"},
        {"<path d=\"M10.4,20.6 L30.2,40.8\"/>",
         "shape \"\" {{10, 20}, {21, 21}} fill #000000ff path 2 {{0.399999618530273, 0.600000381469727}, "
         "{19.8000011444092, 20.1999988555908}}"},
        {"<path d=\"\"/>", "shape \"\" {{0, 0}, {0, 0}} fill #000000ff no path"},
        {"<path d=\"M0,0 L1e39,0\"/>", "shape \"\" {{0, 0}, {0, 0}} fill #000000ff no path"},
        {"<path d=\"M1,0 C0,10 1e39,-10 20,0\"/>", "shape \"\" {{0, 0}, {0, 0}} fill #000000ff no path"},
    };
    for (const auto& c : cases) EXPECT_EQ(lineOf(c.element), c.line) << c.element;
    EXPECT_EQ(log().count("Unsupported corner-radius configuration: rx differs from ry"), 1u);
    // Three cases hold a number beyond single precision: a rect height, a line's end and a curve's
    // control point. Each is its own document, so each logs the message afresh.
    EXPECT_EQ(log().count("SVG contains invalid data"), 3u);
}

// Checks the elements instead of the layers: the radius that is left out must read back equal to
// the given one.
TEST_F(SVGShapes, ARoundedRectWithOneRadiusKeepsItsGeometry) {
    // As floor plans write rooms: the radius once.
    const auto document = read(svgAround("<g id=\"rooms\"><rect x=\"10\" y=\"10\" width=\"40\" height=\"30\" rx=\"4\"/>"
                                         "<rect x=\"60\" y=\"10\" width=\"40\" height=\"30\" ry=\"4\"/></g>"));
    ASSERT_NE(document, nullptr);
    for (const auto& child : document->children()[0]->children()) {
        const auto rect = std::dynamic_pointer_cast<OV_SVGRectElement>(child);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->rx(), 4);
        EXPECT_EQ(rect->ry(), 4);
        ASSERT_TRUE(rect->path());
        // The element's path stays in document coordinates, hence the rect's own x and y; the
        // layer's path is the one moved to its frame.
        EXPECT_EQ(rect->path()->pathBoundingBox(), graphics::Rect(rect->x(), 10, 40, 30));
    }
    EXPECT_EQ(log().count("Unsupported corner-radius configuration: rx differs from ry"), 0u);
}

TEST_F(SVGShapes, ShapesWhoseGeometryIsNotFiniteAreRefused) {
    // Each shape has one number too large for single precision, whose limit is about 3.4e38. They
    // share one document because repeated messages are gathered per read.
    const std::string shapes[] = {
        "<rect width=\"20\" height=\"1e40\" rx=\"5\" ry=\"5\"/>",
        "<rect x=\"-1e40\" width=\"20\" height=\"20\"/>",
        "<ellipse cx=\"10\" cy=\"10\" rx=\"1e40\" ry=\"2\"/>",
        "<line x1=\"0\" y1=\"0\" x2=\"1e40\" y2=\"0\"/>",
        "<polyline points=\"0,0 1e40,0\"/>",
        "<path d=\"M0,0 L1e39,0\"/>",
    };
    std::string body;
    for (const auto& shape : shapes) body += shape;
    const auto document = read(svgAround(body));
    ASSERT_NE(document, nullptr);
    // A refused shape keeps its element and loses just its path. Stopping here on a mismatch also
    // keeps the indexing below within bounds.
    ASSERT_EQ(document->children().size(), std::size(shapes));
    for (std::size_t i = 0; i < std::size(shapes); ++i) {
        const auto shape = std::dynamic_pointer_cast<OV_SVGShapeElement>(document->children()[i]);
        ASSERT_NE(shape, nullptr);
        EXPECT_FALSE(shape->path()) << shapes[i];
    }
    // Once, and how many more when the read ends.
    EXPECT_EQ(log().count("SVG contains invalid data"), 1u);
    // With six shapes, the first logs the plain message and the summary reports 5 more. The number
    // comes from the array, so it follows when a shape is added.
    EXPECT_EQ(log().count("SVG contains invalid data: " + std::to_string(std::size(shapes) - 1) +
                          " more times in this plan."),
              1u);
}

TEST_F(SVGShapes, CircleRadius) {
    const auto document = read(svgAround("<circle r=\"5\"/><circle rx=\"5\" ry=\"4\"/>"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<OV_SVGCircleElement>(document->children()[0])->r(), 5);
    // In a circle, rx and ry do not stand in for r: the radius reads as 0 and the message is
    // logged for this element alone.
    EXPECT_EQ(std::dynamic_pointer_cast<OV_SVGCircleElement>(document->children()[1])->r(), 0);
    EXPECT_EQ(log().count("Undefined radius of circle"), 1u);
}

TEST_F(SVGShapes, TextAndImageLayers) {
    const auto document = read(svgAround("<text id=\"t\" x=\"12\" y=\"30\" font-size=\"40\">Kitchen &amp; Lab</text>"
                                         "<image id=\"i\" x=\"1\" y=\"2\" width=\"30\" height=\"40\" "
                                         "href=\"plan.png\"/><text x=\"1\"/>"));
    ASSERT_NE(document, nullptr);
    const auto& layers = document->layerTree()->sublayers();
    // Must hold before layers are indexed; the text without content counts as the third layer.
    ASSERT_EQ(layers.size(), 3u);
    const auto text = std::dynamic_pointer_cast<ui::TextLayer>(layers[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->name(), "") << "text elements read no identifier";
    EXPECT_EQ(text->string(), "Kitchen & Lab");
    EXPECT_EQ(text->fontSize(), OV_SVGTextElement::defaultFontSize);
    EXPECT_FALSE(text->fontName().empty());
    EXPECT_EQ(text->alignmentMode(), ui::TextAlignment::Left);
    EXPECT_EQ(text->foregroundColor(), graphics::Color::black());
    EXPECT_EQ(text->frame().origin, (graphics::Point{12, 30}));
    // The measured size depends on the font in use, so there are lower bounds here and no exact
    // numbers.
    EXPECT_GT(text->frame().size.width, 40);
    EXPECT_GT(text->frame().size.height, 10);

    EXPECT_EQ(layers[1]->name(), "");
    EXPECT_EQ(layers[1]->frame(), graphics::Rect(1, 2, 30, 40));
    // The layer takes its frame from the attributes although no picture is set on it; the
    // reference stays available on the element.
    EXPECT_EQ(layers[1]->contents(), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<OV_SVGImageElement>(document->children()[1])->href(), "plan.png");

    // The missing y reads as 0, and with no characters to measure the size is zero.
    EXPECT_EQ(layers[2]->frame(), graphics::Rect(1, 0, 0, 0)) << "an empty text";
}

// Shapes, text and images hold nothing in valid SVG. What a file nests in
// them still lands where the document draws it: the frames of all
// enclosing layers added to the inner shape's give its own place.
TEST_F(SVGShapes, ShapesNestedInShapesLandWhereDrawn) {
    const auto document =
        read(svgAround("<g id=\"g\"><rect id=\"outer\" x=\"100\" y=\"50\" width=\"20\" height=\"20\">"
                       "<rect id=\"inner\" x=\"110\" y=\"60\" width=\"5\" height=\"5\"/></rect>"
                       "<text x=\"30\" y=\"40\"><circle id=\"dot\" cx=\"35\" cy=\"45\" r=\"1\"/></text>"
                       "</g>"));
    ASSERT_NE(document, nullptr);
    // Sums the frame origins from the named layer up to the root, where superlayer() is null. The
    // result is the place in the document, however the layers are nested.
    const auto absolute = [&](const std::string& name) {
        auto layer = document->layerWithIdentifier(name);
        graphics::Point origin;
        for (auto l = layer; l; l = l->superlayer())
            origin = {origin.x + l->frame().minX(), origin.y + l->frame().minY()};
        return origin;
    };
    EXPECT_EQ(absolute("outer"), (graphics::Point{100, 50}));
    EXPECT_EQ(absolute("inner"), (graphics::Point{110, 60}));
    // A frame starts at the corner of the circle's box, not at its centre: 35 - 1 = 34 and 45 - 1
    // = 44.
    EXPECT_EQ(absolute("dot"), (graphics::Point{34, 44}));
}

} // namespace
