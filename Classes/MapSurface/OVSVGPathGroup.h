#pragma once

#include "Classes/MapSurface/OVSVGGroupPieces.h"
#include "Classes/MapSurface/OVSVGLayerStyle.h"
#include "Platform/Foundation/Coding.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace graphics {
class Context;
}
namespace ui {
class Layer;
}
class SVGDrawnLayer;
class OVSVGTileWork;

class OVSVGPathGroup;
using OVSVGPathGroupPtr = std::shared_ptr<OVSVGPathGroup>;

// One named layer of a floor plan, ready to draw: every shape path below
// the layer in map coordinates, and one style (taken from the shape that
// lends the layer its paint) that says, per drawing zoom level, how the group is filled
// or stroked.
//
// The frame is the union of the paths' bounding boxes (control points
// included), grown from the zero rectangle at the origin: it always holds
// the origin, and removing a path does not shrink it.
//
// No lock of its own: the owning map (OVSVGMap) draws and changes its
// groups under its group lock.
class OVSVGPathGroup : public foundation::Object, public foundation::Coding {
public:
    // The widest shadow blur a group draws, in points; a wider style radius
    // (a floor plan's client_shadow) is drawn at it. A tile blurs a surface
    // that reaches 1.5 radii past it on every side: at this radius less than
    // half a 256-point tile, while floor plans shade with a few points.
    static constexpr double maximumShadowRadius = 64;
    // A group is painted at once while the subpaths it draws fit in a
    // batch; past it, it is drawn in pieces of the tile (OVSVGGroupPieces),
    // so that a drawing can end in its time (OVSVGTileWork::endsForTime)
    // within a group whose single fill would take long: a batch is at most
    // this many path elements and this share of a tile's work, in a tile
    // or a picture of any size (more where a benchmark lifts the bound past
    // that of the largest picture).
    static constexpr double batchElements = 4096;
    static constexpr double batchShareOfTileWork = 1.0 / 8;
    // Until Cairo has drawn a path of the drawing, and its pace is known,
    // what a group hands it at once is this share of a batch at most; once
    // it has, what it draws in a batch's time, a batch at most. Each next
    // piece of a group holds what Cairo draws in a batch's time at the pace
    // it drew the last, up to this many times as much as the last held, so
    // that a piece where Cairo takes longer for each unit of work than in
    // those before (edges piled on one another) comes no more than a few
    // times past its time.
    static constexpr double firstShareOfBatch = 1.0 / 8;
    static constexpr double growthPerPiece = 4;
    // A piece holds a batch's work at most, so that the drawing ends within
    // about a batch of its time however far the count misses Cairo's time
    // for a part of the tile, and up to this many batches' path elements
    // where Cairo draws them in a batch's time (of them a batch at most
    // that no piece before it held).
    static constexpr double mostBatchesOfElements = 4;
    struct BatchLimits {
        double elements = 0, work = 0;
    };
    // The limits of a batch in a drawing that spends at most `bound`.
    static BatchLimits batchLimits(std::uint64_t bound);

    OVSVGPathGroup() = default;

    // An empty group with the default style.
    static OVSVGPathGroupPtr group();
    // The group of a top-level layer of a plan drawn as it was read: its
    // name, its paths (taken from it) and the style of its paint; no style
    // when it has no shape.
    static OVSVGPathGroupPtr fromDrawnLayer(SVGDrawnLayer& layer);
    // The group of the layer subtree under `layer` (a top-level layer of a
    // document's layer tree), walked breadth first: every shape layer's
    // path with a size, moved into map coordinates by the frame origins of
    // the layers above it, and the style of the first sublayer when that is
    // a shape layer, else of the first shape layer met. The same group as
    // the plan read without layers gives; the tree is left as it was.
    // nullptr for no layer. Main thread (layers live there).
    static OVSVGPathGroupPtr fromCALayer(const std::shared_ptr<ui::Layer>& layer);

    // Adds a copy of the path and grows the frame by its bounding box.
    void addPath(const graphics::Path& path);
    // Nothing for an index outside the paths.
    void removePathAtIndex(std::int32_t index);
    // Rebuilds the style's zoom-level records for this group's name, map
    // scale, map size and viewport; nothing without a style.
    void buildLimitations();

    // Draws the paths whose bounding box meets `rect` (map coordinates) as
    // one combined path, filled or else stroked as the style's record for
    // `zoomLevel` says; the context's graphics state is restored after.
    // The context must be the thread's current one.
    void drawGroupInContext(graphics::Context& context, const graphics::Rect& rect, std::int32_t zoomLevel);
    // The same with the context's clip as the rectangle.
    void drawGroupInContext(graphics::Context& context, std::int32_t zoomLevel);
    // The same as one group of a tile that spends `work`: the subpaths
    // that fit in what is left are drawn, and the rest are left out
    // (counted there), as is what lies past the drawing's time, read before
    // the group and after it or each of its pieces (see batchLimits).
    void drawGroupInContext(graphics::Context& context, const graphics::Rect& rect, std::int32_t zoomLevel,
                            OVSVGTileWork& work);

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    double mapScale() const { return mapScale_; }
    void setMapScale(double scale) { mapScale_ = scale; }
    double mapSize() const { return mapSize_; }
    void setMapSize(double size) { mapSize_ = size; }
    graphics::Size viewport() const { return viewport_; }
    void setViewport(graphics::Size viewport) { viewport_ = viewport; }
    const std::vector<graphics::Path>& paths() const { return paths_; }
    const std::shared_ptr<OVSVGLayerStyle>& style() const { return style_; }
    void setStyle(std::shared_ptr<OVSVGLayerStyle> style) { style_ = std::move(style); }
    graphics::Rect frame() const { return frame_; }
    const graphics::AffineTransform& transform() const { return transform_; }
    void setTransform(const graphics::AffineTransform& transform) { transform_ = transform; }

    // Whether two rectangles share a point; unlike Rect::intersects, a
    // line's zero-height box meets what it crosses.
    static bool meets(const graphics::Rect& a, const graphics::Rect& b);

    static const foundation::CodingClass& codingClass();
    std::string_view codingClassName() const override { return codingClass().name; }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;

private:
    static std::shared_ptr<foundation::Object> initWithCoder(foundation::KeyedUnarchiver& coder);
    void applyStyle(graphics::Context& context);

    std::string name_;
    double mapScale_ = 10.0;
    double mapSize_ = 0;
    graphics::Size viewport_;
    std::vector<graphics::Path> paths_;
    std::shared_ptr<OVSVGLayerStyle> style_;
    graphics::Rect frame_{0, 0, 0, 0};
    graphics::AffineTransform transform_ = graphics::AffineTransform::identity();
};
