#pragma once

#include "Classes/MapSurface/OVSVGPathGroup.h"
#include "Platform/Foundation/Coding.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace graphics {
class Context;
}
namespace ui {
class Layer;
}
class OVSessionOperation;
class SVGDrawnLayer;
class OVSVGMap;
using OVSVGMapPtr = std::shared_ptr<OVSVGMap>;

// The drawing zoom level (0 zoomed in … about 16.8 zoomed out) of a tile
// whose drawing scale is `x`: the Hill curve of OVHillCurve.h.
double OV_hill2d(double x);

// The drawable floor plan of one map: one OVSVGPathGroup per named
// top-level layer of the SVG, in drawing order. Any rectangle
// of it is drawn at the drawing zoom level its scale calls for.
//
// Map coordinates are the SVG's units. Tiles are drawn from worker threads
// (several at once); every group is drawn and changed under the map's group
// lock, which a tile holds from its first group to its last, so tiles of one
// map are drawn one at a time. A fetched plan is parsed on the floor-plan
// reading queue, off the main thread, newest first, unless no one waits for
// it any more; fetching, the completions and the setters run on the main
// thread.
class OVSVGMap : public foundation::Object, public foundation::Coding {
public:
    using Completion = std::function<void(const OVSVGMapPtr& map, const foundation::ErrorPtr& error)>;

    OVSVGMap() = default;
    explicit OVSVGMap(const graphics::Rect& rect);

    // The most bytes (after inflation) a fetched plan may have. A plan of
    // rooms keeps about five times its bytes in its groups and peaks below
    // seven times while it is read, so that one this large stays under half
    // a gigabyte; countless tiny shapes are held near 300 MB by the reader's
    // element bound (OV_SVGParser::maximumElements says what drawing adds),
    // and dense path data near 450 MB by its bound of path elements. An
    // API answer keeps the URL session's 32 MiB.
    static constexpr std::int64_t kMaximumPlanLength = 64 * 1024 * 1024;

    // Fetches the SVG at `url` through the shared REST client (as an image
    // request, cache allowed, of at most kMaximumPlanLength bytes, loading as
    // long as its bytes keep arriving) and parses it off the main thread
    // (loadMapWithSVGData, with `stop`). The completion (main queue)
    // gets the map, or no map and the request's error, or no map and a
    // parse error (CocoaErrorDomain 3840, its description saying why) when
    // the answer is not a floor plan that can be read or one that would
    // draw nothing. nullptr, with the completion called with the client's
    // error, when there is no client.
    static std::shared_ptr<OVSessionOperation> requestForMapWithURL(const std::string& url, Completion completion,
                                                                    std::stop_token stop = {});

    // A map from SVG bytes; empty (no groups, zero size) when they cannot
    // be read. A plan without a named top-level layer gives a map without
    // groups, which would draw nothing: that is logged as an error. In both
    // cases the error (when asked for) says why, with the line of an XML
    // error. A parse asked to stop through `stop` ends at the next chunk of
    // bytes, with an empty map and an error saying so. Each shape becomes
    // its path as soon as it has been read, and each named top-level layer
    // its group, so the elements of the whole plan are never held at once;
    // no layers are made, and any thread may parse, side by side with
    // other parses. The reader's bounds (names, attributes, depth, time,
    // geometry: OV_SVGParser) refuse a plan that would take it long.
    static OVSVGMapPtr mapWithSVGData(const foundation::Data& data, foundation::ErrorPtr* error = nullptr,
                                      std::stop_token stop = {});
    // mapWithSVGData on the floor-plan reading queue (serial, off the main
    // thread); the completion gets the map, or no map and the error that
    // mapWithSVGData gives, on the main queue. Of the plans waiting to be
    // read, the one asked for last is read first (one fetched with
    // requestForMapWithURL: when its fetch began). A plan asked to stop
    // through `stop` is not read, or no further, and its completion is not
    // called.
    static void loadMapWithSVGData(foundation::Data data, Completion completion, std::stop_token stop = {});

    // Replaces the groups with one per named top-level layer under `root`
    // (a document's layerTree()), each made by OVSVGPathGroup::fromCALayer
    // with the map's transform: the groups reading the plan's bytes gives.
    // No root leaves no groups. Main thread.
    void buildGroupsFromLayerTree(const std::shared_ptr<ui::Layer>& root);

    // Stored, then handed to every group (scale and viewport rebuild their
    // zoom-level records).
    void setMapScale(double mapScale);
    void setViewport(graphics::Size viewport);
    void setTransform(const graphics::AffineTransform& transform);
    double mapScale() const;
    graphics::Size viewport() const;
    graphics::AffineTransform transform() const;
    // A per-map divisor of the drawing scale.
    double zoomScalar() const;
    void setZoomScalar(double zoomScalar);
    graphics::Size size() const { return size_; }
    // A copy of the groups, in drawing order.
    std::vector<OVSVGPathGroupPtr> groups() const;

    // Draws the part of the map inside `rect` (map coordinates) into
    // `context` (the thread's current one), every group at the drawing zoom
    // level of the context's scale. Never throws: a group that fails to
    // draw is logged and skipped. The drawing takes at most the work of a
    // tile (OVSVGTileWork), or of the tiles a larger picture covers, and at
    // most twice the processor time that work stands for (a plan the count
    // misses): past either, the subpaths left are not drawn, and the first
    // drawing of the map that leaves some out logs an error saying which.
    void drawToContext(graphics::Context& context, const graphics::Rect& rect);
    // With the context's clip as the rectangle.
    void drawToContext(graphics::Context& context);
    // The drawing zoom level a context of horizontal scale `a` (device
    // pixels per map unit) gets.
    std::int32_t zoomLevelForContextScale(double a) const;

    // A keyed archive of the map, and the map read back from one (groups,
    // styles and colours only; anything else in the data fails the read).
    std::optional<foundation::Data> cacheData() const;
    static OVSVGMapPtr mapWithCacheData(const std::optional<foundation::Data>& data);

    static const foundation::CodingClass& codingClass();
    std::string_view codingClassName() const override { return codingClass().name; }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;

private:
    // Queues `data` for reading, ordered among the waiting plans by `asked`;
    // the bytes are shared with the answer they came in, not copied.
    static void read(std::shared_ptr<const foundation::Data> data, Completion completion, std::stop_token stop,
                     std::uint64_t asked);
    static std::shared_ptr<foundation::Object> initWithCoder(foundation::KeyedUnarchiver& coder);
    void forEachGroup(const std::function<void(OVSVGPathGroup&)>& change);
    // Appends the group of a named top-level layer; an unnamed one is not
    // drawn.
    void addGroup(SVGDrawnLayer& layer);
    void removeGroups();

    // Guards: groups_ (and the drawing and changing of the groups in it),
    // mapScale_, zoomScalar_, viewport_, transform_. size_ is set before
    // the map is shared.
    mutable foundation::Mutex groupLock_;
    std::vector<OVSVGPathGroupPtr> groups_ GUARDED_BY(groupLock_);
    double mapScale_ GUARDED_BY(groupLock_) = 10.0;
    double zoomScalar_ GUARDED_BY(groupLock_) = 1.0;
    graphics::Size viewport_ GUARDED_BY(groupLock_);
    graphics::Size size_;
    graphics::AffineTransform transform_ GUARDED_BY(groupLock_) = graphics::AffineTransform::identity();
    // Whether a tile left path elements out for the work it may take (the
    // first such tile is logged).
    bool toldOfWorkLeftOut_ GUARDED_BY(groupLock_) = false;
};
