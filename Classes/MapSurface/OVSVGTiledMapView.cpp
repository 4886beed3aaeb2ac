/*
 * Fetches a map's floor plan and sets up a tiled layer that draws it. A successful load scales the
 * plan, stores it under svgMapMutex_ and configures the tiles if the view is in a window; moves
 * between windows and layout passes configure them again from the delegate's view port. Loading
 * and set-up belong to the main thread, while tiles are drawn on worker threads that reach the
 * plan through svgMap().
 */
#include "Classes/MapSurface/OVSVGTiledMapView.h"

#include "Classes/Core/Logging/OVLog.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Screen.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Levels of detail from the whole map inside the view port (t halvings)
// up to three magnifications.
constexpr std::size_t kMagnifiedLevels = 3;

// The longer side ratio decides: a 3000 by 1000 map in a 1000 by 1000 view port has ratio 3, log2
// of about 1.58, so 2 halvings and 2 + 3 + 1 = 6 levels. A map that already fits, or a ratio that
// is not finite, needs no halving and gets 4.
std::size_t levelsOfDetailFor(graphics::Size map, graphics::Size viewport) {
    const double ratio = std::max(map.width / viewport.width, map.height / viewport.height);
    const double halvings = std::isfinite(ratio) && ratio > 0 ? std::max(0.0, std::ceil(std::log2(ratio))) : 0.0;
    return static_cast<std::size_t>(std::min(halvings, 60.0)) + kMagnifiedLevels + 1;
}

// Map units per metre, from the record's size in map units and in metres.
double mapScaleOf(const OVMap& map) {
    // A zero metre width gives infinity or NaN here, and the record's own units per metre are used
    // instead.
    const double scale = map.size().width / map.meterSize().width;
    return std::isfinite(scale) && scale > 0 ? scale : map.unitsPerMeter();
}

} // namespace

std::shared_ptr<OVSVGTiledMapView> OVSVGTiledMapView::create(OVMapPtr map) {
    // Loading takes a weak pointer to the view, which exists only once a shared pointer owns it,
    // so it cannot start in the constructor.
    auto view = std::make_shared<OVSVGTiledMapView>(std::move(map));
    view->startLoading();
    return view;
}

// The base class is initialised before map_, so the frame is read from the map before the pointer
// is moved away.
OVSVGTiledMapView::OVSVGTiledMapView(OVMapPtr map)
    : ui::View(graphics::Rect{{0, 0}, map ? map->size() : graphics::Size{}}, std::make_shared<ui::TiledLayer>()),
      map_(std::move(map)) {
    setBackgroundColor(graphics::Color::clear());
}

OVSVGTiledMapView::~OVSVGTiledMapView() { planReading_.request_stop(); }

ui::TiledLayer& OVSVGTiledMapView::tiledLayer() const { return static_cast<ui::TiledLayer&>(*layer()); }

OVSVGMapPtr OVSVGTiledMapView::svgMap() const {
    foundation::MutexLock lock(svgMapMutex_);
    return svgMap_;
}

// ---- Loading

void OVSVGTiledMapView::startLoading() {
    foundation::assertMainThread();
    const std::string url = map_ && map_->svgURL() ? map_->svgURL()->absoluteString() : std::string();
    std::weak_ptr<OVSVGTiledMapView> weakSelf = sharedSelf<OVSVGTiledMapView>();
    svgMapRequest_ = OVSVGMap::requestForMapWithURL(
        url,
        [weakSelf](const OVSVGMapPtr& svgMap, const foundation::ErrorPtr& error) {
            const auto self = weakSelf.lock();
            // An answer that was already on its way when the load was cancelled is dropped here.
            if (!self || self->loadCancelled_) return;
            if (svgMap) return self->svgMapRequestComplete(svgMap);
            OVLogError("%@", error);
            if (const auto delegate = self->delegate_.lock()) delegate->SVGTiledMapView(*self, error);
        },
        planReading_.get_token());
}

void OVSVGTiledMapView::cancelLoad() {
    foundation::assertMainThread();
    loadCancelled_ = true;
    planReading_.request_stop();
    if (svgMapRequest_) svgMapRequest_->cancel();
}

void OVSVGTiledMapView::svgMapRequestComplete(OVSVGMapPtr svgMap) {
    // Both scales are set before the plan is stored, so no tile thread can draw it unscaled.
    svgMap->setZoomScalar(static_cast<double>(map_->zoomScalar()));
    svgMap->setMapScale(mapScaleOf(*map_));
    {
        // The lock ends before setupTiledLayer, which takes it again through svgMap().
        foundation::MutexLock lock(svgMapMutex_);
        svgMap_ = std::move(svgMap);
    }
    if (window()) setupTiledLayer();
    if (const auto delegate = delegate_.lock()) delegate->SVGTiledMapViewDidLoad(*this);
}

// ---- Tiles

void OVSVGTiledMapView::setupTiledLayer() {
    foundation::assertMainThread();
    const auto plan = svgMap();
    const auto delegate = delegate_.lock();
    if (!plan || !delegate) return;
    const graphics::Size viewport = delegate->viewportSizeForSVGTiledMapView(*this);
    // Written as negated comparisons so that a NaN side is turned away too.
    if (!(viewport.width >= 0.001) || !(viewport.height >= 0.001)) return;
    // Compared before setViewport overwrites the old value, so that layout passes with an
    // unchanged view port do not redraw every tile.
    const bool viewportChanged = plan->viewport() != viewport;
    plan->setViewport(viewport);

    ui::TiledLayer& tiles = tiledLayer();
    const double screenScale = graphics::Screen::main()->scale();
    tiles.setContentsScale(1.0);
    tiles.setTileSize({256 * screenScale, 256 * screenScale});
    tiles.setLevelsOfDetail(levelsOfDetailFor(map_->size(), viewport));
    tiles.setLevelsOfDetailBias(kMagnifiedLevels);
    // Tiles drawn for another view port (or none) are stale.
    if (viewportChanged) tiles.setNeedsDisplay();
}

void OVSVGTiledMapView::didMoveToWindow() {
    ui::View::didMoveToWindow();
    if (window() && svgMap()) setupTiledLayer();
}

void OVSVGTiledMapView::layoutSubviews() {
    ui::View::layoutSubviews();
    if (svgMap()) setupTiledLayer();
}

void OVSVGTiledMapView::drawRect(const graphics::Rect& rect) {
    // The local pointer keeps the plan alive for the whole tile, without holding the lock while
    // drawing.
    const auto plan = svgMap();
    const auto context = graphics::Context::current();
    if (!plan || !context) return;
    plan->drawToContext(*context, rect);
}
