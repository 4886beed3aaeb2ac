#include "Classes/MapSurface/OVSVGPathGroup.h"

#include "Classes/MapSurface/OVSVGGroupPieces.h"
#include "Classes/MapSurface/OVSVGTileWork.h"
#include "EmbeddedLibs/svgreader/SVGDrawnLayer.h"

#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Layers/ShapeLayer.h"
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <span>
#include <utility>

using foundation::JSON;
using graphics::Context;
using graphics::Path;
using graphics::Rect;

namespace {

graphics::LineCap lineCapOf(std::int32_t cap) {
    switch (cap) {
    case 1: return graphics::LineCap::Round;
    case 2: return graphics::LineCap::Square;
    default: return graphics::LineCap::Butt;
    }
}

graphics::LineJoin lineJoinOf(std::int32_t join) {
    switch (join) {
    case 1: return graphics::LineJoin::Round;
    case 2: return graphics::LineJoin::Bevel;
    default: return graphics::LineJoin::Miter;
    }
}

// A texture whose cells keep their point size on screen at every zoom, in a
// context with horizontal scale `a` (device pixels per map unit), anchored at
// the map origin: a cell covers the texture's point size times the screen's
// scale in device pixels, so the 2x image of a 2x screen is drawn pixel for
// pixel rather than magnified.
graphics::ImagePtr patternAtDeviceScale(const graphics::ImagePtr& texture, double a) {
    const double screenScale = graphics::Screen::main()->scale();
    if (!texture || !(a > 0) || !std::isfinite(a)) return nullptr;
    return std::make_shared<graphics::Image>(texture->pixelWidth(), texture->pixelHeight(), texture->pixels(),
                                             texture->scale() * a / screenScale);
}

// ---- Archiving of paths and rectangles as property lists

JSON pathsToPropertyList(const std::vector<Path>& paths) {
    JSON list = JSON::array();
    for (const Path& path : paths) {
        JSON elements = JSON::array();
        path.apply([&](const graphics::PathElement& element) {
            JSON item = JSON::array({static_cast<int>(element.type)});
            for (int i = 0; i < element.pointCount(); ++i) {
                item.push_back(element.points[i].x);
                item.push_back(element.points[i].y);
            }
            elements.push_back(std::move(item));
        });
        list.push_back(std::move(elements));
    }
    return list;
}

// nullopt when the list is not a list of well-formed paths.
std::optional<std::vector<Path>> pathsFromPropertyList(const JSON& list) {
    static constexpr int pointCounts[] = {1, 1, 2, 3, 0};
    if (!list.is_array()) return std::nullopt;
    std::vector<Path> paths;
    for (const JSON& elements : list) {
        if (!elements.is_array()) return std::nullopt;
        Path path;
        for (const JSON& item : elements) {
            if (!item.is_array() || item.empty() || !item[0].is_number_integer()) return std::nullopt;
            const int type = item[0].get<int>();
            if (type < 0 || type > 4 || item.size() != 1 + 2 * std::size_t(pointCounts[type])) return std::nullopt;
            std::vector<graphics::Point> points;
            for (std::size_t i = 1; i < item.size(); i += 2) {
                if (!item[i].is_number() || !item[i + 1].is_number()) return std::nullopt;
                const graphics::Point point{item[i].get<double>(), item[i + 1].get<double>()};
                if (!std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
                points.push_back(point);
            }
            switch (static_cast<graphics::ElementType>(type)) {
            case graphics::ElementType::MoveTo: path.moveTo(points[0]); break;
            case graphics::ElementType::LineTo:
                if (!path.hasCurrentPoint()) return std::nullopt;
                path.lineTo(points[0]);
                break;
            case graphics::ElementType::QuadCurveTo:
                if (!path.hasCurrentPoint()) return std::nullopt;
                path.quadCurveTo(points[0], points[1]);
                break;
            case graphics::ElementType::CurveTo:
                if (!path.hasCurrentPoint()) return std::nullopt;
                path.curveTo(points[0], points[1], points[2]);
                break;
            case graphics::ElementType::CloseSubpath: path.closeSubpath(); break;
            }
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

} // namespace

// ---- Making

OVSVGPathGroupPtr OVSVGPathGroup::group() {
    auto group = std::make_shared<OVSVGPathGroup>();
    group->style_ = OVSVGLayerStyle::style();
    return group;
}

OVSVGPathGroupPtr OVSVGPathGroup::fromDrawnLayer(SVGDrawnLayer& layer) {
    auto group = std::make_shared<OVSVGPathGroup>();
    group->name_ = layer.name();
    if (layer.paint()) group->style_ = OVSVGLayerStyle::fromShapePaint(*layer.paint());
    group->paths_ = layer.takePaths();
    for (const Path& path : group->paths_)
        if (const Rect box = path.boundingBox(); !box.isNull()) group->frame_ = group->frame_.unionWith(box);
    return group;
}

OVSVGPathGroupPtr OVSVGPathGroup::fromCALayer(const std::shared_ptr<ui::Layer>& layer) {
    foundation::assertMainThread();
    if (!layer) return nullptr;
    auto group = std::make_shared<OVSVGPathGroup>();
    group->name_ = layer->name();
    if (!layer->sublayers().empty())
        if (auto first = std::dynamic_pointer_cast<const ui::ShapeLayer>(layer->sublayers().front()))
            group->style_ = OVSVGLayerStyle::fromCAShapeLayer(first);
    // Each layer with the origin of its frame in map coordinates: frames
    // are relative to their parent's, and the tree (a document keeps it)
    // is not changed.
    std::deque<std::pair<std::shared_ptr<ui::Layer>, graphics::Point>> queue{{layer, layer->frame().origin}};
    while (!queue.empty()) {
        const auto [current, origin] = queue.front();
        queue.pop_front();
        if (group->name_.empty()) group->name_ = current->name();
        const auto shape = std::dynamic_pointer_cast<const ui::ShapeLayer>(current);
        if (shape && !group->style_) group->style_ = OVSVGLayerStyle::fromCAShapeLayer(shape);
        if (shape && shape->path()) {
            const Rect box = shape->path()->boundingBox();
            if (!box.isNull() && std::max(box.size.width, box.size.height) > 0)
                group->addPath(
                    shape->path()->transformed(graphics::AffineTransform::makeTranslation(origin.x, origin.y)));
        }
        for (const auto& sublayer : current->sublayers())
            queue.emplace_back(sublayer, graphics::Point{origin.x + sublayer->frame().origin.x,
                                                         origin.y + sublayer->frame().origin.y});
    }
    return group;
}

void OVSVGPathGroup::addPath(const Path& path) {
    paths_.push_back(path);
    const Rect box = path.boundingBox();
    if (!box.isNull()) frame_ = frame_.unionWith(box);
}

void OVSVGPathGroup::removePathAtIndex(std::int32_t index) {
    if (index < 0 || std::size_t(index) >= paths_.size()) return;
    paths_.erase(paths_.begin() + index);
}

void OVSVGPathGroup::buildLimitations() {
    if (style_) style_->buildLimitationsForName(name_, mapScale_, mapSize_, viewport_);
}

// ---- Drawing

namespace {

void append(Context& context, const graphics::PathElement& element) {
    const auto& p = element.points;
    switch (element.type) {
    case graphics::ElementType::MoveTo: context.moveTo(p[0]); break;
    case graphics::ElementType::LineTo: context.addLineTo(p[0]); break;
    case graphics::ElementType::QuadCurveTo: context.addQuadCurveTo(p[0], p[1]); break;
    case graphics::ElementType::CurveTo: context.addCurveTo(p[0], p[1], p[2]); break;
    case graphics::ElementType::CloseSubpath: context.closePath(); break;
    }
}

void append(Context& context, std::span<const graphics::PathElement> elements) {
    for (const graphics::PathElement& element : elements) append(context, element);
}

void paint(Context& context, bool fills) {
    if (fills) context.fillPath();
    else context.strokePath();
}

// Draws the subpaths of `paths` that `pieces` holds piece by piece, each
// within its piece, the drawing's time read after each, and counts what is
// left out when it ends. A piece holds a batch (`limits`) at first, then
// what Cairo drew of the last in a batch's time, more or less. A path that
// Cairo draws through a pass of its own (a shadow, an opacity) goes into one
// layer that the pass is applied to once, with what was drawn.
void drawInPieces(Context& context, OVSVGGroupPieces& pieces, const std::vector<Path>& paths, bool fills,
                  const OVSVGPathGroup::BatchLimits& limits, OVSVGTileWork& work) {
    const Rect extent = pieces.extent();
    if (extent.isNull()) return;
    const bool layer = context.pathPasses() > 1;
    if (layer) context.beginTransparencyLayer(context.currentTransform().inverted().apply(extent));
    const double batchSeconds = limits.work * OVSVGTileWork::secondsPerBoundWork;
    double batches = 1;
    // Read afresh: the first piece's time is Cairo's alone, not the count's.
    work.endsForTime();
    while (pieces.cutNext(std::min(batches, 1.0) * limits.work, batches * limits.elements)) {
        if (pieces.subpaths().empty()) continue;
        const double before = work.timeSpent();
        context.saveGState();
        context.clipToDevicePixels(pieces.rect());
        context.beginPath();
        for (const OVSVGGroupPieces::Subpath& subpath : pieces.subpaths())
            append(context, std::span(paths[subpath.path].elements()).subspan(subpath.start, subpath.size));
        paint(context, fills);
        context.restoreGState();
        if (work.endsForTime()) {
            work.leaveOut(pieces.elementsAfter());
            break;
        }
        const double took = work.timeSpent() - before;
        const double held = std::max(pieces.work() / limits.work, pieces.elements() / limits.elements);
        if (took > 0) batches = std::min(OVSVGPathGroup::mostBatchesOfElements, batchSeconds * held / took);
    }
    if (layer) context.endTransparencyLayer();
}

} // namespace

bool OVSVGPathGroup::meets(const Rect& a, const Rect& b) {
    if (a.isNull() || b.isNull()) return false;
    return std::max(a.minX(), b.minX()) <= std::min(a.maxX(), b.maxX()) &&
           std::max(a.minY(), b.minY()) <= std::min(a.maxY(), b.maxY());
}

void OVSVGPathGroup::drawGroupInContext(Context& context, std::int32_t zoomLevel) {
    drawGroupInContext(context, context.clipBoundingBox(), zoomLevel);
}

void OVSVGPathGroup::drawGroupInContext(Context& context, const Rect& rect, std::int32_t zoomLevel) {
    OVSVGTileWork work(context);
    drawGroupInContext(context, rect, zoomLevel, work);
}

void OVSVGPathGroup::drawGroupInContext(Context& context, const Rect& rect, std::int32_t zoomLevel,
                                        OVSVGTileWork& work) {
    if (!style_) return;
    style_->setZoomLevel(zoomLevel);
    context.saveGState();
    const double a = context.currentTransform().a;
    style_->setLineWidthScale((1 / a) * graphics::Screen::main()->scale());
    if (style_->layerIsDisabled()) {
        context.restoreGState();
        return;
    }
    applyStyle(context);
    const bool fills = !style_->fillIsDisabled() && style_->fillColor();
    const bool strokes = !fills && !style_->strokeIsDisabled() && style_->strokeColor();

    const graphics::LineCap cap = lineCapOf(style_->lineCap());
    const graphics::LineJoin join = lineJoinOf(style_->lineJoin());
    context.setLineCap(cap);
    context.setLineJoin(join);
    // The subpaths the count admits go to the context as one path, without
    // a copy of them, and are painted at once while they fit in a batch;
    // past it, the group is drawn in pieces of the tile, each a batch at
    // most, the drawing's time read between them (OVSVGGroupPieces).
    context.beginPath();
    const double strokeWidth = strokes ? style_->lineWidth() * a : 0;
    work.beginPath(context.pathPasses(), strokeWidth, cap, join, std::min(style_->shadowRadius(), maximumShadowRadius));
    const BatchLimits limits = batchLimits(work.bound());
    OVSVGGroupPieces pieces(context.currentTransform().apply(context.clipBoundingBox()));
    const std::uint64_t workAtStart = work.work();
    std::size_t elements = 0;
    bool inPieces = false;
    work.endsForTime();
    for (std::size_t index = 0; index < paths_.size(); ++index) {
        const Path& path = paths_[index];
        if (!meets(path.boundingBox(), rect)) continue;
        if (work.isSpent()) {
            work.leaveOut(path.elements().size());
            continue;
        }
        const std::span<const graphics::PathElement> all(path.elements());
        for (std::size_t start = 0; start < all.size();) {
            std::size_t end = start + 1;
            while (end < all.size() && all[end].type != graphics::ElementType::MoveTo) ++end;
            const auto subpath = all.subspan(start, end - start);
            const std::uint64_t before = work.work();
            if (work.admit(subpath)) {
                pieces.add(std::uint32_t(index), std::uint32_t(start), std::uint32_t(subpath.size()),
                           work.admittedBox(), double(work.work() - before));
                elements += subpath.size();
                if (!inPieces &&
                    (double(elements) > limits.elements || double(work.work() - workAtStart) > limits.work)) {
                    inPieces = true;
                    context.beginPath();
                }
                if (!inPieces) append(context, subpath);
            }
            start = end;
        }
    }
    if (elements > 0 && (fills || strokes)) {
        if (inPieces) {
            drawInPieces(context, pieces, paths_, fills, limits, work);
        } else {
            paint(context, fills);
            work.endsForTime();
        }
    }
    context.beginPath();
    context.restoreGState();
}

OVSVGPathGroup::BatchLimits OVSVGPathGroup::batchLimits(std::uint64_t bound) {
    // Not larger for a picture of more tiles: a batch Cairo takes long over
    // may take longer than in proportion to its elements (pens and spikes
    // piled on one another), and the drawing ends no sooner than its batch.
    const double lifted =
        std::max(1.0, double(bound) / (double(OVSVGTileWork::maximumWork) * double(OVSVGTileWork::maximumTiles)));
    return {lifted * batchElements, lifted * double(OVSVGTileWork::maximumWork) * batchShareOfTileWork};
}

void OVSVGPathGroup::applyStyle(Context& context) {
    const OVSVGLayerStyle& style = *style_;
    const double a = context.currentTransform().a;
    context.setLineWidth(style.lineWidth());
    // Not the host context's: solid, and the miter limit the tile's count
    // assumes.
    context.setLineDash(0, {});
    context.setMiterLimit(OVSVGTileWork::miterLimit);
    if (!style.opacityIsDisabled()) context.setAlpha(style.opacity());

    const auto clear = graphics::Color::clear();
    if (style.fillIsDisabled()) {
        context.setFillColor(clear);
    } else if (!style.textureIsDisabled() && style.fillPatternColor()) {
        context.setFillColor(style.fillColor().value_or(clear));
        context.setFillPattern(patternAtDeviceScale(style.fillPatternColor(), a));
    } else {
        context.setFillColor(style.fillColor().value_or(clear));
    }

    if (style.strokeIsDisabled()) {
        context.setStrokeColor(clear);
    } else if (!style.textureIsDisabled() && style.strokePatternColor()) {
        context.setStrokeColor(style.strokeColor().value_or(clear));
        context.setStrokePattern(patternAtDeviceScale(style.strokePatternColor(), a));
    } else {
        context.setStrokeColor(style.strokeColor().value_or(clear));
    }

    if (!style.shadowIsDisabled() && style.shadowOpacity() > 0 && style.opacity() > 0.999) {
        const double radius = style.shadowRadius() > 0 ? std::min(style.shadowRadius(), maximumShadowRadius) : 0;
        context.setShadow(style.shadowOffset(), radius, style.shadowColor());
    }
}

// ---- Archiving

const foundation::CodingClass& OVSVGPathGroup::codingClass() {
    static const foundation::CodingClass coding{"OVSVGPathGroup", &OVSVGPathGroup::initWithCoder};
    return coding;
}

void OVSVGPathGroup::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    coder.encodeDouble(mapSize_, "mapSize");
    coder.encodeDouble(mapScale_, "mapScale");
    coder.encodeString(name_, "name");
    if (style_) coder.encodeObject(style_, "style");
    coder.encodePropertyList(JSON::array({frame_.origin.x, frame_.origin.y, frame_.size.width, frame_.size.height}),
                             "frame");
    coder.encodePropertyList(pathsToPropertyList(paths_), "paths");
}

std::shared_ptr<foundation::Object> OVSVGPathGroup::initWithCoder(foundation::KeyedUnarchiver& coder) {
    auto group = std::make_shared<OVSVGPathGroup>();
    group->mapSize_ = coder.decodeDouble("mapSize");
    group->mapScale_ = coder.decodeDouble("mapScale");
    group->name_ = coder.decodeString("name").value_or("");
    group->style_ = coder.decodeObjectOfClass<OVSVGLayerStyle>("style");
    if (const auto frame = coder.decodePropertyList("frame"); frame && frame->is_array() && frame->size() == 4) {
        double values[4];
        for (std::size_t i = 0; i < 4; ++i) {
            if (!(*frame)[i].is_number()) return nullptr;
            values[i] = (*frame)[i].get<double>();
        }
        group->frame_ = {values[0], values[1], values[2], values[3]};
    }
    if (const auto list = coder.decodePropertyList("paths")) {
        auto paths = pathsFromPropertyList(*list);
        if (!paths) return nullptr;
        group->paths_ = std::move(*paths);
    }
    return group;
}
