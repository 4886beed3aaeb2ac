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
#include <optional>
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

void append(Context& context, const std::vector<Path>& paths, const OVSVGGroupPieces::Step& step) {
    switch (step.kind) {
    case OVSVGGroupPieces::Step::Kind::elements:
        append(context, std::span(paths[step.path].elements()).subspan(step.first, step.count));
        break;
    case OVSVGGroupPieces::Step::Kind::moveTo: context.moveTo(step.point); break;
    case OVSVGGroupPieces::Step::Kind::lineTo: context.addLineTo(step.point); break;
    }
}

// Where the subpath from element `start` of `elements` ends: at the next
// move or the end.
std::size_t subpathEnd(std::span<const graphics::PathElement> elements, std::size_t start) {
    std::size_t end = start + 1;
    while (end < elements.size() && elements[end].type != graphics::ElementType::MoveTo) ++end;
    return end;
}

void paint(Context& context, bool fills) {
    if (fills) context.fillPath();
    else context.strokePath();
}

// The context's graphics state saved for a scope, and restored on every way
// out of it.
class SavedState {
public:
    explicit SavedState(Context& context) : context_(context) { context_.saveGState(); }
    ~SavedState() { context_.restoreGState(); }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    Context& context_;
};

// A transparency layer begun for a scope, and composited with what was
// drawn into it on every way out of it: when the scope ends, or where an
// exception leaves it (then unless compositing fails too, when the layer
// is let go undrawn), so that what is drawn next is not drawn into it.
class TransparencyLayer {
public:
    TransparencyLayer(Context& context, const Rect& bounds) : context_(context) {
        context_.beginTransparencyLayer(bounds);
    }
    ~TransparencyLayer() {
        if (ended_) return;
        try {
            context_.endTransparencyLayer();
        } catch (...) {
            // The exception that left the scope is the one to report.
        }
    }
    TransparencyLayer(const TransparencyLayer&) = delete;
    TransparencyLayer& operator=(const TransparencyLayer&) = delete;

    void end() {
        ended_ = true;
        context_.endTransparencyLayer();
    }

private:
    Context& context_;
    bool ended_ = false;
};

// How far from its points a stroke `width` device pixels wide paints, as
// far as its joins and caps may take it; and how far from a piece Cairo
// makes a stroke's round joins and caps rather than pass over them: the
// stroke's reach, or with miter joins, as far as Cairo takes a miter to
// reach (none for a fill).
double strokeReach(double width, graphics::LineCap cap, graphics::LineJoin join) {
    const double factor = join == graphics::LineJoin::Miter  ? OVSVGTileWork::miterLimit
                          : cap == graphics::LineCap::Square ? std::sqrt(2.0)
                                                             : 1.0;
    return width / 2 * factor;
}

double nearReach(double width, graphics::LineCap cap, graphics::LineJoin join) {
    if (!(width > 0)) return 0;
    const double factor = join == graphics::LineJoin::Miter  ? std::sqrt(2.0) * OVSVGTileWork::miterLimit
                          : cap == graphics::LineCap::Square ? std::sqrt(0.5)
                                                             : 0.5;
    return width * factor;
}

// The most a transformation stretches a length: its largest singular value.
double mostStretch(const graphics::AffineTransform& t) {
    const double sum = t.a * t.a + t.b * t.b + t.c * t.c + t.d * t.d, determinant = t.a * t.d - t.b * t.c;
    return std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * determinant * determinant))) / 2);
}

// How many batches of the count's work Cairo draws in a batch's time, as
// it drew the last path of the drawing: `first` before any.
double batchesInABatchsTime(const OVSVGTileWork& work, double first) {
    if (!(work.secondsPerWork() > 0)) return first;
    return OVSVGTileWork::secondsPerBoundWork / work.secondsPerWork();
}

// The batches the first path a group hands Cairo may hold: what Cairo drew
// of the drawing's last path in a batch's time, a batch at most, or an
// eighth of a batch where it has drawn none.
double firstBatches(const OVSVGTileWork& work) {
    return std::min(1.0, batchesInABatchsTime(work, OVSVGPathGroup::firstShareOfBatch));
}

// Draws a group's share of its pieces piece by piece, each within its
// piece, the drawing's time read after each, and counts what is left out
// when it ends. The first piece holds firstBatches; each next what Cairo
// drew of the last piece in a batch's time, up to growthPerPiece times as
// much as the last held (a batch's work and mostBatchesOfElements at most,
// of which a batch's elements no piece before it held).
// A piece that would end past the drawing's time, at the slowest pace
// Cairo drew any path of the drawing, is not drawn: the drawing ends
// before it (a piece where shapes pile up costs Cairo more for
// each unit of work than the one before it, which may have held few).
class PieceDrawer {
public:
    PieceDrawer(Context& context, OVSVGGroupPieces& pieces, const std::vector<Path>& paths, bool fills,
                const OVSVGPathGroup::BatchLimits& limits, OVSVGTileWork& work)
        : context_(context), pieces_(pieces), paths_(paths), fills_(fills), limits_(limits), work_(work),
          batches_(firstBatches(work)) {}

    // The pieces that hold the device rows from `top` to `bottom`; whether
    // the drawing goes on after them.
    bool drawRows(double top, double bottom) {
        pieces_.restrictRows(top, bottom);
        // Read afresh: a piece's time is Cairo's alone, not the count's.
        work_.endsForTime();
        while (pieces_.cutNext({std::min(batches_, 1.0) * limits_.work,
                                std::min(batches_, OVSVGPathGroup::mostBatchesOfElements) * limits_.elements,
                                limits_.work, limits_.elements, std::min(batches_, 1.0) * limits_.elements,
                                OVSVGPathGroup::mostBatchesOfElements * limits_.elements})) {
            if (pieces_.steps().empty()) continue;
            const double pace = work_.mostSecondsPerWork() > 0 ? work_.mostSecondsPerWork() : 1e-9;
            if (work_.timeSpent() + pieces_.work() * pace > work_.timeLimit()) {
                work_.endForTime();
                leftOut_ = pieces_.elementsFromPiece();
                return false;
            }
            const double before = work_.timeSpent();
            {
                const SavedState piece(context_);
                context_.clipToDevicePixels(pieces_.rect());
                context_.beginPath();
                for (const OVSVGGroupPieces::Step& step : pieces_.steps()) append(context_, paths_, step);
                paint(context_, fills_);
            }
            const bool ended = work_.endsForTime();
            work_.cairoDrew(pieces_.work(), work_.timeSpent() - before);
            if (ended) {
                leftOut_ = pieces_.elementsAfterPiece();
                return false;
            }
            const double held = std::max(pieces_.work() / limits_.work, pieces_.elements() / limits_.elements);
            batches_ =
                std::min(OVSVGPathGroup::growthPerPiece * std::max(held, batches_), batchesInABatchsTime(work_, 1));
        }
        return true;
    }
    // Where the drawing ended, the path elements of which no piece drawn
    // drew anything.
    std::size_t leftOut() const { return leftOut_; }

private:
    Context& context_;
    OVSVGGroupPieces& pieces_;
    const std::vector<Path>& paths_;
    bool fills_;
    OVSVGPathGroup::BatchLimits limits_;
    OVSVGTileWork& work_;
    double batches_;
    std::size_t leftOut_ = 0;
};

// The rows of device pixels a group drawn through a layer of its own (an
// opacity) is drawn in at once: as many as hold the pixels of a tile of
// 512, or this many at least.
constexpr double kLayerPixels = 512 * 512;
constexpr double kLeastLayerRows = 64;

// Draws the group's share of `pieces`. A group that casts a shadow has its
// shadow drawn first, band by band from the pieces about each band, and is
// drawn over it in pieces, as one fill or stroke with a shadow draws it; a
// group drawn through a layer of its own (an opacity, a mask) goes into
// layers of rows, each composited once with what was drawn in it, so that
// no layer is larger than a tile's pixels or a few rows of a picture.
void drawInPieces(Context& context, OVSVGGroupPieces& pieces, const std::vector<Path>& paths, bool fills,
                  const OVSVGPathGroup::BatchLimits& limits, OVSVGTileWork& work) {
    const Rect extent = pieces.extent();
    if (extent.isNull()) return;
    PieceDrawer drawer(context, pieces, paths, fills, limits, work);
    const graphics::AffineTransform toUser = context.currentTransform().inverted();
    if (context.pathPasses() == 1) {
        if (!drawer.drawRows(extent.minY(), extent.maxY())) work.leaveOut(drawer.leftOut());
    } else if (!context.drawsThroughGroup()) {
        bool goesOn = true;
        context.drawShadowOf(
            extent, [&](const Rect& pixels) { goesOn = goesOn && drawer.drawRows(pixels.minY(), pixels.maxY()); });
        // Where it ends within the shadow, the group is left out whole.
        if (!goesOn) return work.leaveOut(pieces.elementsInTile());
        const SavedState shape(context);
        context.setShadow({}, 0, std::nullopt);
        if (!drawer.drawRows(extent.minY(), extent.maxY())) work.leaveOut(drawer.leftOut());
    } else {
        // Layers of whole rows of cells.
        const double cell = pieces.cellSide();
        const double least = std::max(kLeastLayerRows, std::ceil(kLayerPixels / std::max(1.0, extent.size.width)));
        const double rows = std::ceil(least / cell) * cell;
        for (double top = extent.minY(); top < extent.maxY(); top += rows) {
            const double bottom = std::min(extent.maxY(), top + rows);
            const SavedState stripe(context);
            context.clipToDevicePixels({extent.minX(), top, extent.size.width, bottom - top});
            TransparencyLayer layer(context, toUser.apply(extent));
            const bool goesOn = drawer.drawRows(top, bottom);
            layer.end();
            if (!goesOn) return work.leaveOut(drawer.leftOut());
        }
    }
}

// A subpath of the group's path `path` from element `start`, of `size`
// elements.
struct Subpath {
    std::uint32_t path = 0, start = 0, size = 0;
};

// Adds to `pieces` the subpaths the count admitted as `work` in all while
// the group might yet be painted at once, the work shared among them by
// their elements.
void addAdmitted(OVSVGGroupPieces& pieces, const std::vector<Subpath>& subpaths, const OVSVGGroupPieces::Work& work,
                 std::size_t elements) {
    if (elements == 0) return;
    const double share = 1.0 / double(elements);
    for (const Subpath& subpath : subpaths) {
        const double size = double(subpath.size);
        pieces.add(subpath.path, subpath.start, subpath.size,
                   {work.fixed * share * size, work.near * share * size, work.raster * share * size});
    }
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
    const SavedState saved(context);
    const double a = context.currentTransform().a;
    style_->setLineWidthScale((1 / a) * graphics::Screen::main()->scale());
    if (style_->layerIsDisabled()) return;
    applyStyle(context);
    const bool fills = !style_->fillIsDisabled() && style_->fillColor();
    const bool strokes = !fills && !style_->strokeIsDisabled() && style_->strokeColor();

    const graphics::LineCap cap = lineCapOf(style_->lineCap());
    const graphics::LineJoin join = lineJoinOf(style_->lineJoin());
    context.setLineCap(cap);
    context.setLineJoin(join);
    // The subpaths the count admits go to the context as one path, without
    // a copy of them, and are painted at once while they fit in what the
    // group's first piece may hold; past it, the group is drawn in pieces of
    // the tile, the drawing's time read between them (OVSVGGroupPieces).
    context.beginPath();
    work.beginPath(context.pathPasses(), strokes ? style_->lineWidth() * a : 0, cap, join,
                   std::min(style_->shadowRadius(), maximumShadowRadius));
    const BatchLimits limits = batchLimits(work.bound());
    // At once while it fits in what its first piece may hold.
    const double batches = firstBatches(work);
    const BatchLimits atOnce{batches * limits.elements, batches * limits.work};
    const graphics::AffineTransform toDevice = context.currentTransform();
    const double width = strokes ? style_->lineWidth() * mostStretch(toDevice) : 0;
    OVSVGGroupPieces pieces(toDevice.apply(context.clipBoundingBox()), toDevice, paths_, strokes,
                            strokes ? strokeReach(width, cap, join) : 0, nearReach(width, cap, join));
    const std::uint64_t workAtStart = work.work();
    std::size_t elements = 0;
    bool inPieces = false;
    // The subpaths admitted while the group may yet be painted at once, and
    // their work.
    std::vector<Subpath> admittedSubpaths;
    OVSVGGroupPieces::Work admitted;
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
            const std::size_t end = subpathEnd(all, start);
            const auto subpath = all.subspan(start, end - start);
            if (work.admit(subpath)) {
                const OVSVGTileWork::Share share = work.admittedWork();
                elements += subpath.size();
                if (!inPieces &&
                    (double(elements) > atOnce.elements || double(work.work() - workAtStart) > atOnce.work)) {
                    inPieces = true;
                    context.beginPath();
                    addAdmitted(pieces, admittedSubpaths, admitted, elements - subpath.size());
                }
                if (inPieces) {
                    pieces.add(std::uint32_t(index), std::uint32_t(start), std::uint32_t(subpath.size()),
                               work.admittedPoints(), work.admittedInk(), {share.fixed, share.near, share.raster});
                } else {
                    append(context, subpath);
                    admittedSubpaths.push_back(
                        {std::uint32_t(index), std::uint32_t(start), std::uint32_t(subpath.size())});
                    admitted.fixed += share.fixed, admitted.near += share.near, admitted.raster += share.raster;
                }
            }
            start = end;
        }
    }
    if (elements > 0 && (fills || strokes)) {
        if (inPieces) {
            drawInPieces(context, pieces, paths_, fills, limits, work);
        } else {
            work.readTime();
            const double before = work.timeSpent();
            paint(context, fills);
            work.endsForTime();
            work.cairoDrew(double(work.work() - workAtStart), work.timeSpent() - before);
        }
    }
    context.beginPath();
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
