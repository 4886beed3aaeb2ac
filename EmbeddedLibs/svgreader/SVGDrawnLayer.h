#pragma once

#include "EmbeddedLibs/svgreader/SVGShapeElement.h"
#include "Platform/Graphics/Path.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class OV_SVGElement;

// One top-level layer of a floor plan as it is drawn, gathered while it is
// read and without layers: the layer's name, every shape path below it in
// document coordinates, in the order the layer tree holds them breadth
// first, and the paint of the shape that lends the layer its style (its
// first sublayer when that is a shape, else the first shape breadth first).
//
// A shape lands where it was drawn, as the layer tree places it.
class SVGDrawnLayer {
public:
    // Takes a layered element `depth` levels below the top-level layer (0
    // the layer itself) once it has been read; what is not a shape only
    // counts for the order. Elements come at their end tags: in document
    // order at each depth.
    void addElement(const OV_SVGElement& element, std::size_t depth);

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // The paths, breadth first; the layer is left without them.
    std::vector<graphics::Path> takePaths();
    // None when nothing below the layer (nor the layer) is a shape.
    const std::optional<OV_SVGShapeElement::Paint>& paint() const { return paint_; }

private:
    void addPath(const OV_SVGShapeElement& shape, std::size_t depth);
    void choosePaint(const OV_SVGShapeElement& shape, std::size_t depth, bool firstSublayer);

    std::string name_;
    std::vector<std::vector<graphics::Path>> pathsByDepth_;
    std::optional<OV_SVGShapeElement::Paint> paint_;
    std::size_t paintDepth_ = 0;
    bool paintOfFirstSublayer_ = false;
    bool hasFirstSublayer_ = false;
};
