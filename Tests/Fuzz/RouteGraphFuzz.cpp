// libFuzzer target for the route graph: the editor service's routing answer
// read as OVRouteGraph, the engine graph built from it at the document's
// "units_per_meter" (16 when it has none), and the engine's graph queries
// on it: nearest segments and whether a move can be walked on the graph.
// Checks the graph invariants LKGraph.h states.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/RouteGraphFuzz -max_total_time=60 -timeout=10 build/fuzz/corpus/RouteGraph
//       Tests/Fuzz/corpus/RouteGraph

#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/Helpers/OVEngineRecordPtr.h"
#include "Classes/Location/OVRouteGraph.h"
#include "EmbeddedLibs/DuzadoveZev/LKConfig.h"
#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKGraph.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>
#include <utarray.h>

#include <cmath>
#include <cstring>

using foundation::JSON;
using fuzzing::check;

namespace {

// `utarray_eltptr` gives null for an index at or past the array's length, and the result is
// dereferenced here, so callers must keep `i` below `utarray_len(graph.nodes)`.
const LKNode& nodeAt(const LKGraph& graph, unsigned i) {
    return *static_cast<const LKNode*>(utarray_eltptr(graph.nodes, i));
}

const LKSegment& segmentAt(const LKGraph& graph, unsigned i) {
    return *static_cast<const LKSegment*>(utarray_eltptr(graph.segments, i));
}

// Compares bytes, not values: two NaN coordinates with the same bits count as equal, while 0.0 and
// -0.0 do not.
bool samePoint(LKPoint a, LKPoint b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Rebuilds each node's segment list from the segments alone, then compares it with the list the
// node stores. Segments 0 (nodes 0 to 1) and 1 (nodes 1 to 1) give node 1 the list 0, 1, 1, since
// a segment with both ends on one node is added twice.
void checkInvariants(const LKGraph& graph) {
    const unsigned nodes = utarray_len(graph.nodes);
    const unsigned segments = utarray_len(graph.segments);
    std::vector<std::vector<int>> ending(nodes);
    for (unsigned j = 0; j < segments; ++j) {
        const LKSegment& segment = segmentAt(graph, j);
        check(segment.index == static_cast<int>(j), "a segment's index is its position");
        // Has to come before the lookups below: both numbers index `graph.nodes` and `ending`. The
        // sign is tested before the cast, which would turn -1 into a huge unsigned value.
        check(segment.nodeA >= 0 && static_cast<unsigned>(segment.nodeA) < nodes && segment.nodeB >= 0 &&
                  static_cast<unsigned>(segment.nodeB) < nodes,
              "a segment joins nodes of the graph");
        const LKNode& a = nodeAt(graph, static_cast<unsigned>(segment.nodeA));
        const LKNode& b = nodeAt(graph, static_cast<unsigned>(segment.nodeB));
        check(samePoint(segment.pointA, a.point) && samePoint(segment.pointB, b.point), "a segment's points");
        const double length = LKLineDistance(LKLine{a.point, b.point});
        // NaN never equals itself, so a length that is NaN on both sides is accepted separately.
        check(segment.length == length || (std::isnan(segment.length) && std::isnan(length)), "a segment's length");
        ending[static_cast<unsigned>(segment.nodeA)].push_back(segment.index);
        ending[static_cast<unsigned>(segment.nodeB)].push_back(segment.index);
    }
    for (unsigned i = 0; i < nodes; ++i) {
        const LKNode& node = nodeAt(graph, i);
        check(node.index == static_cast<int>(i), "a node's index is its position");
        std::vector<int> listed;
        for (unsigned k = 0; k < utarray_len(node.segments); ++k)
            listed.push_back(*static_cast<const int*>(utarray_eltptr(node.segments, k)));
        // `ending` was filled in rising segment order, so this compares order and repeats as well
        // as membership.
        check(listed == ending[i], "a node lists the segments that end at it, in order");
    }
}

void query(const LKGraph& graph, const LKContext& context, const std::vector<LKPoint>& points) {
    // One cache serves the cached lookups and both loops of moves, so later queries meet the
    // entries earlier ones left. It starts null and is cleared at the end.
    LKSegmentCacheEntry* cache = nullptr;
    const unsigned segments = utarray_len(graph.segments);
    for (const LKPoint& point : points) {
        LKPoint projected;
        double distance = 0, along = 0;
        const LKSegment nearest =
            LKGraphNearestSegmentCached(&graph, &cache, point.x, point.y, &projected, &distance, &along);
        // -1 is allowed as the index; on a graph without segments it is the only value that
        // passes.
        check(nearest.index >= -1 && nearest.index < static_cast<int>(segments), "the nearest segment is one");
        LKGraphNearestSegment(&graph, point.x, point.y, &projected, &distance, &along);
    }
    // Written as `i + 1 < size` because `size() - 1` would wrap around for an empty list.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        LKGraphContainsLine(&graph, &cache, &context, LKLine{points[i], points[i + 1]});
    // Moves across the graph, from its first nodes to its last.
    const unsigned nodes = utarray_len(graph.nodes);
    // Pairs nodes from both ends: with 5 nodes the moves are 0 to 4, 1 to 3, 2 to 2 and 3 to 1. `i
    // < nodes` keeps `nodes - 1 - i` from wrapping.
    for (unsigned i = 0; i < 4 && i < nodes; ++i)
        LKGraphContainsLine(&graph, &cache, &context,
                            LKLine{nodeAt(graph, i).point, nodeAt(graph, nodes - 1 - i).point});
    LKSegmentCacheClear(&cache);
    check(cache == nullptr, "a cleared cache is empty");
}

} // namespace

ORVANE_FUZZ_TARGET(RouteGraph) {
    const auto json = fuzzing::jsonOf(data, size);
    if (!json) return 0;
    static const auto mapKey = OVEditorKey::keyForMap("m1", "app-1");
    const OVRouteGraph routeGraph(*json, mapKey);
    routeGraph.description();
    const double unitsPerMeter = ovd_numberForKey(*json, "units_per_meter").value_or(16);
    const OVLKGraphPtr graph = routeGraph.createLKGraphWithUnitsPerMeter(unitsPerMeter);
    check(graph != nullptr, "a graph for every document");
    checkInvariants(*graph);

    const OVLKContextPtr context = OVNewLKContext();
    LKDefaultConfig(context->config);
    std::vector<LKPoint> points;
    // Eight nodes at most, so sixteen points, which bounds the queries however large the graph is.
    for (unsigned i = 0; i < utarray_len(graph->nodes) && i < 8; ++i) {
        const LKPoint p = nodeAt(*graph, i).point;
        points.push_back(p);
        // A second point just off the node: (10, 20) also gives (10.5, 19.75).
        points.push_back(LKPoint{p.x + 0.5, p.y - 0.25});
    }
    query(*graph, *context, points);

    // The copy must satisfy the same invariants as its source, and is released separately from
    // `graph`.
    LKGraph copy;
    LKGraphCopy(&copy, graph.get());
    checkInvariants(copy);
    LKGraphDeinit(&copy);
    return 0;
}
