/*
 * Turns the positioning state for one map into coloured path renderers for drawing over it. The
 * configured smoothing algorithm selects the picture: an ellipse with the raw fix, or the route
 * graph with particles, beacons and distance circles. The state is looked up in the context's hash
 * tables by the map's integer key, and positions and lengths in metres are scaled by the map's
 * units per metre. Nothing is cached or changed in the context, so each call gives a new list,
 * which is empty when there is nothing to show.
 */
#include "Classes/Diagnostics/OVVisualizerRenderers.h"

#include "Classes/Location/OVBeaconLocationProvider.h"
#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKRSSIModel.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Path.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>

#include <utarray.h>
#include <uthash.h>

namespace {

constexpr int kKalmanSmoothing = 2;
constexpr int kParticleSmoothing = 3;

// These sizes are in map points and are not scaled by units per metre, unlike the ellipse and the
// distance circles. The marks therefore keep their size whatever the map's scale.
constexpr double kLocatorFixSide = 20;
constexpr double kNodeRadius = 3;
constexpr double kParticleRadius = 1;
constexpr double kBeaconRadius = 6;
constexpr double kGraphLineWidth = 1;
constexpr unsigned kDistanceCircles = 3;
constexpr graphics::Color kDistanceColour = graphics::Color::rgba(0, 131 / 255.0, 117 / 255.0, 0.15);

// utarray_eltptr gives null for an index past the end, so callers stay below countOf. The cast
// only satisfies the macro; the element comes back const.
template <class T>
const T* itemAt(const UT_array* array, unsigned index) {
    return static_cast<const T*>(utarray_eltptr(const_cast<UT_array*>(array), index));
}

// A null array counts as empty, which lets the loops below skip it without a check of their own.
unsigned countOf(const UT_array* array) { return array ? utarray_len(array) : 0u; }

// A move to the centre, then a full turn around it.
void addCircle(graphics::Path& path, graphics::Point centre, double radius) {
    // The move starts a new subpath, so that circles gathered in one path are not joined to each
    // other by lines.
    path.moveTo(centre);
    path.addArc(centre, radius, 0, 2 * std::numbers::pi, true);
}

OVPathRendererPtr makeRenderer(graphics::Path path, std::optional<graphics::Color> fill, bool animates) {
    auto renderer = std::make_shared<OVPathRenderer>(std::make_shared<OVPathOverlay>());
    renderer->setPath(std::move(path));
    renderer->setFillColor(fill);
    // When `animates` is true the renderer's own default is left alone rather than set.
    if (!animates) renderer->setAnimates(false);
    return renderer;
}

// The uncertainty ellipse, then the raw locator fix.
void appendKalman(std::vector<OVPathRendererPtr>& renderers, const LKMapKalmanPair& pair, double units,
                  graphics::Point centre) {
    // The oval is centred on the origin so that the rotation turns it about its own middle; only
    // then is it moved to `centre`. The other order would swing it around the map's origin. The
    // axes are full lengths: 4 by 2 metres at 10 units per metre gives a rectangle from (-20,
    // -10), 40 wide and 20 high.
    const graphics::Rect oval{-pair.ellipseMajor * units / 2, -pair.ellipseMinor * units / 2, pair.ellipseMajor * units,
                              pair.ellipseMinor * units};
    // The angle turns the major axis from +x toward +y, as map points do.
    const auto placement =
        graphics::AffineTransform::concat(graphics::AffineTransform::makeRotation(pair.ellipseAngle),
                                          graphics::AffineTransform::makeTranslation(centre.x, centre.y));
    renderers.push_back(
        makeRenderer(graphics::Path::withEllipseInRect(oval).transformed(placement), graphics::Color::red(), false));
    const graphics::Point fix = CGPointFromLKPoint(pair.location.point, units);
    const graphics::Rect dot{fix.x - kLocatorFixSide / 2, fix.y - kLocatorFixSide / 2, kLocatorFixSide,
                             kLocatorFixSide};
    renderers.push_back(makeRenderer(graphics::Path::withEllipseInRect(dot), graphics::Color::green(), false));
}

// Segments and nodes share one path and one renderer. The stroke is what makes the segments
// visible, since a single line has no area to fill.
OVPathRendererPtr makeGraphRenderer(const LKGraph& graph, double units) {
    graphics::Path path;
    for (unsigned i = 0; i < countOf(graph.segments); ++i) {
        const auto* segment = itemAt<LKSegment>(graph.segments, i);
        path.moveTo(CGPointFromLKPoint(segment->pointA, units));
        path.lineTo(CGPointFromLKPoint(segment->pointB, units));
    }
    for (unsigned i = 0; i < countOf(graph.nodes); ++i)
        addCircle(path, CGPointFromLKPoint(itemAt<LKNode>(graph.nodes, i)->point, units), kNodeRadius);
    auto renderer = makeRenderer(std::move(path), graphics::Color::yellow(), false);
    renderer->setStrokeColor(graphics::Color::yellow());
    renderer->setLineWidth(kGraphLineWidth);
    return renderer;
}

// The particles, the beacons heard and the distance circles of the strongest.
void appendParticles(std::vector<OVPathRendererPtr>& renderers, const LKMapParticlePair& pair, double units) {
    graphics::Path particles;
    for (unsigned i = 0; i < countOf(pair.particles); ++i) {
        const auto* particle = itemAt<LKParticle>(pair.particles, i);
        addCircle(particles, CGPointFromLKPoint(LKPoint{particle->x, particle->y}, units), kParticleRadius);
    }
    // Added even when there are no particles, as is the beacon renderer below, so a pair that was
    // found gives at least two renderers.
    renderers.push_back(makeRenderer(std::move(particles), graphics::Color::red(), false));

    graphics::Path beacons;
    for (unsigned i = 0; i < countOf(pair.beacons); ++i)
        addCircle(beacons, CGPointFromLKPoint(itemAt<LKBeacon>(pair.beacons, i)->point, units), kBeaconRadius);
    renderers.push_back(makeRenderer(std::move(beacons), graphics::Color::green(), false));

    // Beacons and signal strengths are matched by index, so the shorter list sets the limit: five
    // beacons with two strengths give two circles. The first entries are taken as they stand,
    // without sorting.
    const unsigned circles = std::min({kDistanceCircles, countOf(pair.beacons), countOf(pair.rssi)});
    for (unsigned i = 0; i < circles; ++i) {
        graphics::Path circle;
        // The model turns a signal strength into metres; 2 metres at 10 units per metre give a
        // radius of 20.
        const double metres = LKDistanceForRSSI(*itemAt<double>(pair.rssi, i));
        addCircle(circle, CGPointFromLKPoint(itemAt<LKBeacon>(pair.beacons, i)->point, units), metres * units);
        // Each circle has a renderer of its own, so the translucent fills add up where circles
        // overlap.
        renderers.push_back(makeRenderer(std::move(circle), kDistanceColour, true));
    }
}

} // namespace

std::vector<OVPathRendererPtr> OVVisualizerRenderers(const LKContext* context, const LKMap* map,
                                                     const OVLocation& location) {
    std::vector<OVPathRendererPtr> renderers;
    if (!context || !context->config || !map) return renderers;
    const double units = map->unitsPerMeter;
    // uthash reads the key through a pointer, so it gets the address of this local copy.
    int key = map->integerKey;
    switch (context->config->smoothingAlgorithm) {
    case kKalmanSmoothing: {
        LKMapKalmanPair* pair = nullptr;
        // `pair` is null when the table is empty or has no entry for this map; the list then stays
        // empty.
        HASH_FIND_INT(context->kalmanPairs, &key, pair);
        if (pair) appendKalman(renderers, *pair, units, location.point());
        break;
    }
    case kParticleSmoothing: {
        // The graph belongs to the map, not to the pair, so it is shown even before any particles
        // exist for this map.
        if (map->routeGraph) renderers.push_back(makeGraphRenderer(*map->routeGraph, units));
        LKMapParticlePair* pair = nullptr;
        HASH_FIND_INT(context->particlePairs, &key, pair);
        if (pair) appendParticles(renderers, *pair, units);
        break;
    }
    // Any other algorithm has no picture here and gives an empty list.
    default: break;
    }
    return renderers;
}
