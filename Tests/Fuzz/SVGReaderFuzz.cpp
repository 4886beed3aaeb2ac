// libFuzzer target for the SVG floor-plan reader: bytes → document → layer
// tree. Any input either gives no document, throws "invalid coord" (the one
// exception the reader raises), or gives a document whose layer tree keeps
// the reader's promises: one layer per layered element, in order, made
// once; the root framed by the document's size; every shape layer with
// geometry framed by the integral box of its path, the path inside it, and
// drawn where the document puts the shape; every group framed around its
// sublayers; layers found by their names.

#include "EmbeddedLibs/svgreader/SVGDocument.h"
#include "EmbeddedLibs/svgreader/SVGGroupElement.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "EmbeddedLibs/svgreader/SVGReadNotes.h"
#include "EmbeddedLibs/svgreader/SVGShapeElement.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Layers/ShapeLayer.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

using fuzzing::check;
using graphics::Rect;

// The reader's messages are expected here: keep them out of the output,
// and count them.
class SilentLog : public SVGLog {
public:
    std::size_t lines = 0;

protected:
    void write(const std::string&) override { ++lines; }
};

bool isFinite(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// Whole numbers, where doubles still hold every whole number exactly.
bool isIntegral(const Rect& r) {
    const auto whole = [](double v) { return std::fabs(v) > 1e15 || v == std::floor(v); };
    return whole(r.origin.x) && whole(r.origin.y) && whole(r.size.width) && whole(r.size.height);
}

// `inner` lies within `outer`, up to the rounding of numbers as large as
// theirs and `place` (where in the document they are).
bool isWithin(const Rect& inner, const Rect& outer, graphics::Point place = {}) {
    const double slack =
        1e-6 + 1e-9 * (std::fabs(outer.minX()) + std::fabs(outer.minY()) + outer.width() + outer.height() +
                       std::fabs(inner.minX()) + std::fabs(inner.minY()) + std::fabs(place.x) + std::fabs(place.y));
    return inner.minX() >= outer.minX() - slack && inner.minY() >= outer.minY() - slack &&
           inner.maxX() <= outer.maxX() + slack && inner.maxY() <= outer.maxY() + slack;
}

// Walks the layered elements and their layers side by side. `origin` is
// where the layer's parent sits in the document; `reach` is how large the numbers that placed its ancestors were: a frame
// made relative to a far ancestor keeps only the precision of that
// ancestor's place.
std::size_t checkLayer(const OV_SVGElement& element, const ui::Layer& layer, graphics::Point origin,
                       graphics::Point reach = {}) {
    std::size_t count = 1;
    const Rect frame = layer.frame();
    const Rect bounds{0, 0, frame.width(), frame.height()};
    const graphics::Point here{origin.x + frame.minX(), origin.y + frame.minY()};
    // How large the numbers that placed the layer were: the sums above
    // round at their scale.
    const graphics::Point scale{reach.x + std::fabs(origin.x) + std::fabs(frame.minX()),
                                reach.y + std::fabs(origin.y) + std::fabs(frame.minY())};
    if (const auto* shape = dynamic_cast<const ui::ShapeLayer*>(&layer); shape && shape->path()) {
        check(isFinite(frame), "a shape's frame is finite");
        check(isIntegral(frame), "a shape's frame is integral");
        const Rect box = shape->path()->pathBoundingBox();
        check(isFinite(box) && isWithin(box, bounds, scale), "a shape's path lies in its frame");
        const auto* shapeElement = dynamic_cast<const OV_SVGShapeElement*>(&element);
        check(shapeElement && shapeElement->path(), "a shape layer with a path comes from a shape with one");
        const Rect drawn = box.offsetBy(here.x, here.y);
        const Rect read = shapeElement->path()->pathBoundingBox();
        check(isWithin(drawn, read, scale) && isWithin(read, drawn, scale),
              "a shape lands where the document draws it");
    }
    const bool isGroup = dynamic_cast<const OV_SVGGroupElement*>(&element) != nullptr;
    std::size_t index = 0;
    for (const auto& child : element.children()) {
        if (!child->layered()) continue;
        check(index < layer.sublayers().size(), "every layered child has a layer");
        const auto& sublayer = layer.sublayers()[index++];
        // Children of the root are placed in the document's coordinates.
        const bool isRoot = &element == static_cast<const OV_SVGElement*>(element.document().get());
        count += checkLayer(*child, *sublayer, isRoot ? graphics::Point{} : here, isRoot ? graphics::Point{} : scale);
        if (isGroup && SVGLayeredElement::hasGeometry(*sublayer) && isFinite(frame) && isFinite(sublayer->frame()))
            check(isWithin(sublayer->frame(), bounds, scale), "a group frames its sublayers");
    }
    check(index == layer.sublayers().size(), "no layer without an element");
    return count;
}

} // namespace

ORVANE_FUZZ_TARGET(SVGReader) {
    static const auto log = [] {
        auto silent = std::make_shared<SilentLog>();
        SVGLog::install(silent);
        return silent;
    }();
    log->lines = 0;
    std::shared_ptr<OV_SVGDocument> document;
    try {
        document = OV_SVGDocument::documentWithData(foundation::Data(data, size));
    } catch (const foundation::Exception& e) {
        check(e.reason() == "invalid coord", "only unreadable coordinates throw");
        return 0;
    }
    // Each kind of note once and once more when the read ends, the other
    // kinds in one line, and the two lines of a failed read.
    check(log->lines <= 2 * SVGReadNotes::maximumKinds + 3, "a read logs a bounded number of lines");
    if (!document) return 0;
    const auto tree = document->layerTree();
    check(tree && tree == document->layerTree(), "the layer tree is made once");
    check(tree->frame() == Rect(0, 0, document->width(), document->height()) || !isFinite(tree->frame()),
          "the root has the document's size");
    std::size_t layered = 1;
    document->applyAggregator([&](OV_SVGElement&) { ++layered; });
    check(checkLayer(*document, *tree, {}) == layered, "one layer per layered element");
    std::size_t looked = 0;
    document->applyAggregator([&](OV_SVGElement& element) {
        if (!element.identifier() || ++looked > 8) return;
        const auto found = document->layerWithIdentifier(*element.identifier());
        check(found && found->name() == *element.identifier(), "a named layer is found by its name");
    });
    return 0;
}
