// Small owners and builders for the engine's C records in tests.
#pragma once

#include "EmbeddedLibs/DuzadoveZev/DuzadoveZev.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

namespace lktest {

// The element type is not checked, so T must be the type the array holds, and i must be below the
// array's length: utarray_eltptr gives null past the end and that null would be dereferenced. The
// reference points into the array's own storage, so a later push that makes the array grow can
// leave it dangling.
template <class T>
T& item(const UT_array* array, unsigned i) {
    return *static_cast<T*>(utarray_eltptr(const_cast<UT_array*>(array), i));
}

inline unsigned count(const UT_array* array) { return array ? utarray_len(array) : 0u; }

// The RSSI whose LKDistanceForRSSI is exactly d (the branch below -53 dBm).
inline double rssiForExactDistance(double d) {
    // Solves 0.011 r² + 1.166 r + 32.257 = d for r and takes the smaller root, left of the
    // parabola's lowest point at -53. For d = 5, c is 27.257 and the root is about -71.2 dBm. A d
    // below about 1.36 has no real root and gives NaN.
    double a = 0.011, b = 1.166, c = 32.257 - d;
    return (-b - std::sqrt(b * b - 4 * a * c)) / (2 * a);
}

// Owns an LKLog by value and fills it through chained calls. utarray_push_back copies as many
// bytes as the array's element size says, so the appender used must match the kind given to the
// constructor.
struct Log {
    explicit Log(int kind, double start = 0, double duration = 0) {
        LKLogInit(&log, kind);
        log.start = start;
        log.duration = duration;
    }
    ~Log() { LKLogDeinit(&log); }
    // A copy would hold the same items pointer, and both destructors would release it.
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    Log& signal(double t, uint32_t majorMinor, double rssi) {
        LKSignal s{t, majorMinor, rssi};
        utarray_push_back(log.items, &s);
        return *this;
    }
    Log& motion(double t, double acceleration, double heading = 0) {
        LKMotion m{t, acceleration, 0, 0, heading};
        utarray_push_back(log.items, &m);
        return *this;
    }
    Log& path(double t, double x, double y, int map) {
        LKPathPoint p{t, {x, y}, map};
        utarray_push_back(log.items, &p);
        return *this;
    }
    unsigned size() const { return count(log.items); }
    LKLog* get() { return &log; }

    LKLog log{};
};

// Releases a log returned on the heap by the engine.
struct HeapLog {
    explicit HeapLog(LKLog* l) : log(l) {}
    ~HeapLog() {
        // The contents go first, while the record that points to them still exists; then the
        // record itself is freed.
        LKLogDeinit(log);
        std::free(log);
    }
    HeapLog(const HeapLog&) = delete;
    HeapLog& operator=(const HeapLog&) = delete;
    LKLog* operator->() const { return log; }
    LKLog* log;
};

// Takes over an array made with utarray_new and frees it at the end of the scope, also when a
// failed assertion leaves a test early.
struct Array {
    explicit Array(UT_array* a) : array(a) {}
    ~Array() { utarray_free(array); }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    unsigned size() const { return count(array); }
    UT_array* array;
};

inline void addPolygon(UT_array* polygons, std::initializer_list<LKPoint> points) {
    // Creates the element inside the array and then fills it in place, so no temporary polygon has
    // to hand over its points. The pointer from utarray_back is good only until the array grows
    // again.
    utarray_extend_back(polygons);
    LKPolygon* polygon = static_cast<LKPolygon*>(utarray_back(polygons));
    for (LKPoint p : points) utarray_push_back(polygon->points, &p);
}

struct Polygon {
    Polygon(std::initializer_list<LKPoint> points) {
        LKPolygonInit(&polygon);
        for (LKPoint p : points) utarray_push_back(polygon.points, &p);
    }
    ~Polygon() { LKPolygonDeinit(&polygon); }
    Polygon(const Polygon&) = delete;
    Polygon& operator=(const Polygon&) = delete;
    LKPolygon polygon{};
};

struct Context {
    Context() { LKContextInit(&context); }
    ~Context() { LKContextDeinit(&context); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Adds a map and returns its index; beacons are (majorMinor, x, y).
    unsigned addMap(int integerKey, std::initializer_list<LKBeacon> beacons, const char* key = nullptr) {
        utarray_extend_back(context.maps);
        LKMap* m = static_cast<LKMap*>(utarray_back(context.maps));
        m->integerKey = integerKey;
        m->unitsPerMeter = 16;
        if (key) m->key = strdup(key);
        for (LKBeacon b : beacons) {
            // b is a copy, so whatever map the caller put in the beacon is overridden here without
            // touching the caller's list.
            b.map = integerKey;
            utarray_push_back(m->beacons, &b);
            // The extent only ever grows: beacons at (3, 4) and (10, 2) raise maxX to at least 10
            // and maxY to at least 4.
            if (b.point.x > m->maxX) m->maxX = b.point.x;
            if (b.point.y > m->maxY) m->maxY = b.point.y;
        }
        return utarray_len(context.maps) - 1;
    }
    // Takes the position returned by addMap, not the integerKey. Fetch the pointer again after
    // adding another map, since the maps may have moved.
    LKMap* map(unsigned index) { return &item<LKMap>(context.maps, index); }
    LKConfig& config() { return *context.config; }
    LKContext* get() { return &context; }

    LKContext context{};
};

// A route graph filled as the location services fill one: nodes by position,
// segments by their end nodes.
struct Graph {
    Graph() { LKGraphInit(&graph); }
    ~Graph() { LKGraphDeinit(&graph); }
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    Graph& node(double x, double y) {
        utarray_extend_back(graph.nodes);
        LKNode* n = static_cast<LKNode*>(utarray_back(graph.nodes));
        // Nodes are numbered from 0 in the order they are added, and segment() looks them up by
        // this number.
        n->index = static_cast<int>(utarray_len(graph.nodes)) - 1;
        n->point = {x, y};
        return *this;
    }
    // Both nodes must have been added before. The segment's index is also pushed to each end node,
    // so that a search can go from a node to its segments. With a equal to b this makes a segment
    // of no length, listed twice at its node.
    Graph& segment(int a, int b) {
        LKSegment s{};
        s.index = static_cast<int>(utarray_len(graph.segments));
        s.nodeA = a;
        s.nodeB = b;
        s.pointA = item<LKNode>(graph.nodes, static_cast<unsigned>(a)).point;
        s.pointB = item<LKNode>(graph.nodes, static_cast<unsigned>(b)).point;
        s.length = LKPointDistance(s.pointA, s.pointB);
        utarray_push_back(graph.segments, &s);
        utarray_push_back(item<LKNode>(graph.nodes, static_cast<unsigned>(a)).segments, &s.index);
        utarray_push_back(item<LKNode>(graph.nodes, static_cast<unsigned>(b)).segments, &s.index);
        return *this;
    }
    // Gives the map a copy of the graph.
    void attachTo(LKMap* map) const {
        // The map gets its own heap record, so the Graph may go out of scope before the map does.
        // The map must not hold a graph yet, because the pointer is simply overwritten.
        map->routeGraph = static_cast<LKGraph*>(calloc(1, sizeof(LKGraph)));
        LKGraphCopy(map->routeGraph, &graph);
    }
    LKGraph* get() { return &graph; }

    LKGraph graph{};
};

} // namespace lktest
