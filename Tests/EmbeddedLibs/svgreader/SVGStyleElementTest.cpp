/*
 * Parses style sheet text and compares the resulting class rules, as maps from selector to
 * properties, with the expected ones.
 */
#include "EmbeddedLibs/svgreader/SVGStyleElement.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Classes = std::map<std::string, std::map<std::string, std::string>>;

// Copies the properties out from behind their pointers into ordered maps, so that comparison goes
// by content and not by pointer or order.
Classes classesOf(const std::string& css) {
    OV_SVGStyleElement style({}, "style");
    style.parseContent(css);
    EXPECT_EQ(style.stringValue(), css);
    Classes classes;
    for (const auto& [selector, properties] : style.classes())
        classes[selector] = std::map<std::string, std::string>(properties->begin(), properties->end());
    return classes;
}

TEST(SVGStyleElement, ClassRules) {
    struct Case {
        const char* css;
        Classes classes;
    };
    // A declaration counts only once its semicolon is read, and a rule left without any is not
    // stored. Repeated selectors merge, the later value winning. Selectors stay whole, lists and
    // comments included, with each tab turned into a space.
    const Case cases[] = {
        {".wall { fill: grey; stroke: none; }", {{".wall", {{"fill", "grey"}, {"stroke", "none"}}}}},
        {"\n  .wall\n{\n fill :\tgrey ;\n}\n", {{".wall", {{"fill", "grey"}}}}},
        {".room { fill: red }", {}},
        {".room { fill: red; stroke: blue }", {{".room", {{"fill", "red"}}}}},
        {".a, .b { fill: red; }", {{".a, .b", {{"fill", "red"}}}}},
        {".a\t\t.b { fill: red; }", {{".a  .b", {{"fill", "red"}}}}},
        {".a { fill: red; } .a { fill: blue; stroke: red; }", {{".a", {{"fill", "blue"}, {"stroke", "red"}}}}},
        {".t { fill-texture: url(a:b); }", {{".t", {{"fill-texture", "url(a:b)"}}}}},
        {"/* walls */ .w { fill: red; }", {{"/* walls */ .w", {{"fill", "red"}}}}},
        {".open { fill: red;", {}},
        {".x { ; fill: red; }", {{".x", {{"; fill", "red"}}}}},
        {"no rules", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(classesOf(c.css), c.classes) << c.css;
}

} // namespace
