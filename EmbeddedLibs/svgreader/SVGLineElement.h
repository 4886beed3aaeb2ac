/*
 * Adds to a shape the four coordinates of a segment, which stay readable after the path is built.
 */
#pragma once

#include "EmbeddedLibs/svgreader/SVGShapeElement.h"

// "line": one segment from ("x1", "y1") to ("x2", "y2").
class OV_SVGLineElement : public OV_SVGShapeElement {
public:
    using OV_SVGShapeElement::OV_SVGShapeElement;

    double x1() const { return x1_; }
    double y1() const { return y1_; }
    double x2() const { return x2_; }
    double y2() const { return y2_; }

    void parseAttributes(const OV_SVGAttributes& attributes) override;

private:
    // A coordinate the file leaves out stays 0.
    double x1_ = 0;
    double y1_ = 0;
    double x2_ = 0;
    double y2_ = 0;
};
