/*
 * Reads small plans and checks what a group does to its children: which style class properties
 * reach them, and how layer frames follow from the shapes inside. Each test wraps a body with
 * svgAround, reads it into a document, then inspects the elements through children() or the drawn
 * result through layerTree(). Indexes differ between the two, because a defs element is a child
 * but gives no layer.
 */
#include "EmbeddedLibs/svgreader/SVGGroupElement.h"
#include "EmbeddedLibs/svgreader/SVGRectElement.h"
#include "Tests/EmbeddedLibs/svgreader/SVGReaderTesting.h"
#include "Tests/Support/LayerTreeDump.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using svgtesting::read;
using svgtesting::svgAround;

class SVGGroup : public svgtesting::SVGReaderTest {};

const char* const kWallStyle = "<defs><style>.wall { fill: grey; stroke: none; opacity: 0.5; }</style></defs>";

// The fill and stroke of the first shape of the first group.
std::string paintOf(const std::string& body) {
    const auto document = read(svgAround(body));
    if (!document) return "unread";
    // Styles give no layer, so index 0 is the first group even when a style element precedes it.
    const auto group = document->layerTree()->sublayers().at(0);
    // The cast gives null when the first sublayer is itself a group, which is why the
    // grandchildren case expects "no shape".
    const auto shape = std::dynamic_pointer_cast<ui::ShapeLayer>(group->sublayers().at(0));
    if (!shape) return "no shape";
    const auto text = [](const std::optional<graphics::Color>& c) { return c ? c->description() : "none"; };
    return text(shape->fillColor()) + " " + text(shape->strokeColor());
}

TEST_F(SVGGroup, ClassPropertiesReachDirectChildren) {
    const std::string grey = graphics::Color::rgba(128 / 255.0, 128 / 255.0, 128 / 255.0).description() + " none";
    struct Case {
        std::string body;
        std::string paint;
    };
    // The path's own fill is red in every row, so grey means the class replaced it. The first two
    // rows show the class winning over attributes and over an inline style, for the stroke too.
    const Case cases[] = {
        {std::string(kWallStyle) + "<g class=\"wall\"><path d=\"M0,0 L9,9\" fill=\"red\" stroke=\"red\"/></g>", grey},
        {std::string(kWallStyle) + "<g class=\"wall\"><path d=\"M0,0 L9,9\" style=\"fill: red; stroke: red\"/></g>",
         grey},
        // too late: the style element ends after the group's start tag
        {"<g class=\"wall\"><path d=\"M0,0 L9,9\" fill=\"red\"/></g>" + std::string(kWallStyle),
         "rgba(1, 0, 0, 1) none"},
        // only style elements in the first definitions element count
        {"<style>.wall { fill: grey; }</style><g class=\"wall\"><path d=\"M0,0 L9,9\" fill=\"red\"/></g>",
         "rgba(1, 0, 0, 1) none"},
        {"<defs/>" + std::string(kWallStyle) + "<g class=\"wall\"><path d=\"M0,0 L9,9\" fill=\"red\"/></g>",
         "rgba(1, 0, 0, 1) none"},
        // the last style element decides, even without the class
        {"<defs><style>.wall { fill: grey; }</style><style>.room { fill: blue; }</style></defs>"
         "<g class=\"wall\"><path d=\"M0,0 L9,9\" fill=\"red\"/></g>",
         "rgba(1, 0, 0, 1) none"},
        // a class on a shape does nothing
        {std::string(kWallStyle) + "<g><path class=\"wall\" d=\"M0,0 L9,9\" fill=\"red\"/></g>",
         "rgba(1, 0, 0, 1) none"},
        // grandchildren are not reached
        {std::string(kWallStyle) + "<g class=\"wall\"><g id=\"n\"><path d=\"M0,0 L9,9\" fill=\"red\"/></g></g>",
         "no shape"},
    };
    for (const auto& c : cases) EXPECT_EQ(paintOf(c.body), c.paint) << c.body;
}

// The class stops one level down: the inner group takes the opacity of 0.5 for itself, while the
// rect inside it stays red.
TEST_F(SVGGroup, NestedGroupReadsTheClassAsItsOwnAttributes) {
    const auto document = read(svgAround(std::string(kWallStyle) +
                                         "<g class=\"wall\"><g id=\"n\"><rect fill=\"red\" width=\"9\" height=\"9\"/>"
                                         "</g></g>"));
    ASSERT_NE(document, nullptr);
    const auto nested = document->layerWithIdentifier("n");
    ASSERT_NE(nested, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(nested->opacity()), 0.5f);
    const auto rect = std::dynamic_pointer_cast<ui::ShapeLayer>(nested->sublayers().at(0));
    EXPECT_EQ(rect->fillColor(), graphics::Color::red());
}

TEST_F(SVGGroup, ClassRebuildsGeometryFromItsValues) {
    const auto document = read(svgAround("<defs><style>.round { rx: 5; ry: 5; } .moved { d: M1,1 L2,2; }</style>"
                                         "</defs><g class=\"round\"><rect width=\"20\" height=\"20\"/></g>"
                                         "<g class=\"moved\"><path d=\"M50,50 L60,60\"/></g>"));
    ASSERT_NE(document, nullptr);
    const auto rect = std::dynamic_pointer_cast<OV_SVGRectElement>(document->children()[1]->children()[0]);
    EXPECT_EQ(rect->rx(), 5);
    // A plain rect has 5 path elements, as the dump in FramesAreRelativeToTheGroup shows, so more
    // than 6 means curved corners.
    EXPECT_GT(rect->path()->elements().size(), 6u) << "rounded";
    // The class's path from 1,1 to 2,2 replaces the element's own, which would have given an
    // origin of 50,50 and a size of 10.
    EXPECT_EQ(document->layerTree()->sublayers()[1]->frame(), graphics::Rect(1, 1, 1, 1));
}

TEST_F(SVGGroup, FramesAreRelativeToTheGroup) {
    const auto document =
        read(svgAround("<g id=\"outer\" opacity=\"0.25\"><rect id=\"a\" x=\"10.5\" y=\"20\" width=\"10\" height=\"5\"/>"
                       "<g id=\"inner\"><path id=\"p\" d=\"M40.5,30.25 L50.75,40.5\"/></g>"
                       "<rect id=\"nothing\" rx=\"5\" ry=\"3\"/></g><g id=\"empty\"/>"));
    ASSERT_NE(document, nullptr);
    // Frames grow outward to whole numbers, relative to the parent layer, and the fraction stays
    // in the path. Outer spans x from 10.5 to 50.75, so 10 to 51, width 41; inner starts at 40,
    // less outer's 10, giving 30. The shape without geometry does not pull outer's origin to 0,0.
    EXPECT_EQ(testsupport::layerTreeDump(*document->layerTree()),
              "layer \"\" {{0, 0}, {200, 200}}\n"
              "  layer \"outer\" {{10, 20}, {41, 21}} opacity 0.25\n"
              "    shape \"a\" {{0, 0}, {11, 5}} fill #000000ff path 5 {{0.5, 0}, {10, 5}}\n"
              "    layer \"inner\" {{30, 10}, {11, 11}}\n"
              "      shape \"p\" {{0, 0}, {11, 11}} fill #000000ff path 2 {{0.5, 0.25}, {10.25, 10.25}}\n"
              "    shape \"nothing\" {{0, 0}, {0, 0}} fill #000000ff no path\n"
              "  layer \"empty\" {{0, 0}, {0, 0}}\n");
}

// A frame keeps its origin exactly, however large the group: a shape far
// away does not move its neighbours.
TEST_F(SVGGroup, FarShapesDoNotMoveTheirNeighbours) {
    const auto document = read(svgAround("<g id=\"g\"><circle id=\"near\" cx=\"150\" cy=\"1.5\" r=\"3\"/>"
                                         "<circle cx=\"250\" cy=\"6666666666666666666666666666\" r=\"3\"/></g>"));
    ASSERT_NE(document, nullptr);
    const auto group = document->layerWithIdentifier("g");
    const auto near = std::dynamic_pointer_cast<ui::ShapeLayer>(document->layerWithIdentifier("near"));
    // The near circle's top, 1.5 - 3 = -1.5, rounds down to -2. Near 6.7e27 floating point cannot
    // tell single units apart, so an origin derived from the far edge would lose it.
    EXPECT_EQ(group->frame().origin, (graphics::Point{147, -2}));
    // The path is relative to its shape layer and that layer to the group, so adding both origins
    // leads back to plan coordinates.
    const graphics::Rect drawn = near->path()->pathBoundingBox().offsetBy(group->frame().minX() + near->frame().minX(),
                                                                          group->frame().minY() + near->frame().minY());
    EXPECT_EQ(drawn, graphics::Rect(147, -1.5, 6, 6));
}

TEST_F(SVGGroup, GroupOfShapesWithoutGeometryKeepsAnEmptyFrame) {
    const auto document = read(svgAround("<g id=\"g\"><rect rx=\"1\" ry=\"2\"/><polygon/><text>t</text></g>"
                                         "<g id=\"h\"><rect rx=\"1\" ry=\"2\"/></g>"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->layerWithIdentifier("h")->frame(), graphics::Rect(0, 0, 0, 0));
    // Only the origin is compared here, unlike for h, where no text layer takes part.
    EXPECT_EQ(document->layerWithIdentifier("g")->frame().origin, (graphics::Point{0, 0})) << "the text layer counts";
}

} // namespace
