/*
 * Builds the rectangle's path from its fields rather than straight from the attributes, so an
 * absent value keeps what the field held before.
 */
#include "EmbeddedLibs/svgreader/SVGRectElement.h"

#include "EmbeddedLibs/svgreader/CGPathAdditions.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "EmbeddedLibs/svgreader/SVGNumbers.h"

void OV_SVGRectElement::parseAttributes(const OV_SVGAttributes& attributes) {
    OV_SVGShapeElement::parseAttributes(attributes);
    const auto read = [&](const char* name, double& field) {
        if (const auto* text = attributes.find(name)) field = OV_SVGNumberFromString(*text);
    };
    read("x", x_);
    read("y", y_);
    read("width", width_);
    read("height", height_);
    if (const auto* text = attributes.find("rx")) rx_ = OV_SVGNumberFromString(*text);
    if (const auto* text = attributes.find("ry")) ry_ = OV_SVGNumberFromString(*text);
    const graphics::Rect rect{x_, y_, width_, height_};
    // The getters fill in a missing radius: rx 4 alone gives 4 and 4, which takes the rounded
    // branch.
    const double rx = this->rx(), ry = this->ry();
    graphics::Path path;
    if (rx == 0 && ry == 0) {
        path.addRect(rect);
    } else if (rx != ry) {
        // The path stays empty, so framedPath finds nothing to frame.
        SVGLog::log("Unsupported corner-radius configuration: rx differs from ry");
    } else {
        OV_CGPathAddRoundedRectPreiOS7(path, rx, rect);
    }
    loadPath(std::move(path));
}
