/*
 * Gathers paths and paint from elements that arrive children first. Paths go into one list per
 * depth, which takePaths() joins from the top down, so breadth-first order needs no tree. The
 * paint is settled as elements arrive, a shallower shape displacing a deeper one.
 */
#include "EmbeddedLibs/svgreader/SVGDrawnLayer.h"

#include "EmbeddedLibs/svgreader/SVGElement.h"
#include "Platform/Graphics/AffineTransform.h"

#include <algorithm>

void SVGDrawnLayer::addElement(const OV_SVGElement& element, std::size_t depth) {
    if (!element.layered()) return;
    // A group at depth 1 also uses up the first place, so a shape after it is no longer the first
    // sublayer.
    const bool firstSublayer = depth == 1 && !hasFirstSublayer_;
    if (depth == 1) hasFirstSublayer_ = true;
    const OV_SVGShapeElement* shape = element.shape();
    if (!shape) return;
    addPath(*shape, depth);
    choosePaint(*shape, depth, firstSublayer);
}

// The layer tree's arithmetic, step for step: the path relative to the
// shape's integral frame, moved back by the frame's origin.
void SVGDrawnLayer::addPath(const OV_SVGShapeElement& shape, std::size_t depth) {
    const auto framed = shape.framedPath();
    if (!framed) return;
    const graphics::Rect box = framed->path.boundingBox();
    if (box.isNull() || std::max(box.size.width, box.size.height) <= 0) return;
    if (pathsByDepth_.size() <= depth) pathsByDepth_.resize(depth + 1);
    const graphics::Point origin = framed->frame.origin;
    pathsByDepth_[depth].push_back(
        framed->path.transformed(graphics::AffineTransform::makeTranslation(origin.x, origin.y)));
}

void SVGDrawnLayer::choosePaint(const OV_SVGShapeElement& shape, std::size_t depth, bool firstSublayer) {
    if (paintOfFirstSublayer_) return;
    // At equal depth the earlier shape stays: after one at depth 2, a shape at depth 1 replaces it
    // and the next at depth 1 does not.
    if (!firstSublayer && paint_ && depth >= paintDepth_) return;
    paint_ = shape.paint();
    paintDepth_ = depth;
    paintOfFirstSublayer_ = firstSublayer;
}

std::vector<graphics::Path> SVGDrawnLayer::takePaths() {
    std::size_t count = 0;
    for (const auto& paths : pathsByDepth_) count += paths.size();
    std::vector<graphics::Path> all;
    all.reserve(count);
    for (auto& paths : pathsByDepth_)
        for (auto& path : paths) all.push_back(std::move(path));
    pathsByDepth_.clear();
    return all;
}
