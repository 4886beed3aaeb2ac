/*
 * Tests the route graph: finding the segments nearest to a point, with and without a cache,
 * searching for a way between two nodes within a length budget, and deciding whether a move can be
 * walked along the corridors. The graphs are built node by node, and each segment names nodes
 * already added, so indices follow from the order of the calls. The walkable check builds on the
 * other two ideas, since it compares the way through the graph with the straight line. Several
 * cases sit exactly on a limit or a tie, because the choice between "less" and "less or equal" is
 * part of what is tested.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

using lktest::Graph;

namespace {

// Holds the head of a uthash table, which must start as null to mean empty. The engine gets the
// address of the head, since adding the first entry changes it.
struct SegmentCache {
    ~SegmentCache() { LKSegmentCacheClear(&entries); }
    unsigned size() const { return HASH_COUNT(entries); }
    LKSegmentCacheEntry* entries = nullptr;
};

TEST(Graph, NearestSegments) {
    // Seven parallel corridors y = 0 .. 6 from x = 0 to 10, then a point-like
    // segment at (20, 20).
    Graph g;
    // Every round adds two nodes, so corridor k runs between nodes 2k and 2k + 1 and has segment
    // index k. Node 14 then carries segment 7.
    for (int k = 0; k < 7; ++k) g.node(0, k).node(10, k).segment(2 * k, 2 * k + 1);
    g.node(20, 20).segment(14, 14);
    // Used below as a plain C array, of which each case looks at the first count segments. It is
    // taken after the last push, because growth could move the storage.
    const LKSegment* all = &lktest::item<LKSegment>(g.graph.segments, 0);

    // For (4, 1.5), segments 1 and 2 are both 0.5 away and segment 0 is 1.5 away, hence the order
    // 1, 2, 0; unused places hold -1. For (13, 4) the projection stops at (10, 0), which gives the
    // distance 5 and 10 along the segment. A NaN distance wins no comparison, so that case ends
    // like the empty list.
    struct Case {
        int count;
        LKPoint p;
        int index;
        LKPoint projected;
        double distance, along;
        std::vector<int> nearest;
        const char* what;
    } cases[] = {
        {3, {5, 0.5}, 0, {5, 0}, 0.5, 5, {0, 1, 2, -1, -1}, "fewer than five segments"},
        {7, {5, -1}, 0, {5, 0}, 1, 5, {0, 1, 2, 3, 4}, "only the five nearest are kept"},
        {3, {4, 1.5}, 1, {4, 1}, 0.5, 4, {1, 2, 0, -1, -1}, "a tie keeps the earlier segment ahead"},
        {1, {13, 4}, 0, {10, 0}, 5, 10, {0, -1, -1, -1, -1}, "projection clamped to the end"},
        {8, {21, 20}, 7, {20, 20}, 1, 0, {7, 6, 5, 4, 3}, "segment of no length"},
        {0, {5, 0}, -1, {0, 0}, DBL_MAX, 0, {-1, -1, -1, -1, -1}, "empty list"},
        {3, {NAN, 0}, -1, {0, 0}, DBL_MAX, 0, {-1, -1, -1, -1, -1}, "no distance is a number"},
    };
    for (const Case& c : cases) {
        // These start without values, so the function has to set all of them even when it finds no
        // segment.
        LKPoint projected;
        double distance, along;
        int nearest[5];
        LKSegment s = LKGraphNearestSegment2(all, c.count, c.p.x, c.p.y, &projected, &distance, &along, nearest);
        EXPECT_EQ(s.index, c.index) << c.what;
        EXPECT_EQ(projected.x, c.projected.x) << c.what;
        EXPECT_EQ(projected.y, c.projected.y) << c.what;
        EXPECT_DOUBLE_EQ(distance, c.distance) << c.what;
        EXPECT_DOUBLE_EQ(along, c.along) << c.what;
        EXPECT_EQ(std::vector<int>(nearest, nearest + 5), c.nearest) << c.what;
    }
    LKSegment whole = LKGraphNearestSegment(g.get(), 5, -1, nullptr, nullptr, nullptr);
    EXPECT_EQ(whole.index, 0);
}

TEST(Graph, CacheAnswersFromTheFirstQueryOfACell) {
    // Five point-like segments right of the cell (5, 5) and a sixth to its
    // lower left: for (5.4, 5.4) the five are nearer, for (4.6, 4.6) the sixth.
    Graph g;
    // The five segments share one position, 1.1 away from (5.4, 5.4). The sixth is about 1.97 away
    // from there, so it drops out of the five candidates kept for the cell.
    for (int k = 0; k < 5; ++k) g.node(6.5, 5.4).segment(k, k);
    g.node(3.6, 4.6).segment(5, 5);
    SegmentCache cache;
    double distance;
    EXPECT_EQ(LKGraphNearestSegmentCached(g.get(), &cache.entries, 5.4, 5.4, nullptr, &distance, nullptr).index, 0);
    EXPECT_EQ(LKGraphNearestSegment(g.get(), 4.6, 4.6, nullptr, nullptr, nullptr).index, 5);
    // 4.6 rounds to 5 like 5.4, so the stored candidates answer and the nearer segment 5 is not
    // seen. The distance is still worked out for the new point: 6.5 - 4.6 = 1.9 and 5.4 - 4.6 =
    // 0.8.
    LKSegment cached = LKGraphNearestSegmentCached(g.get(), &cache.entries, 4.6, 4.6, nullptr, &distance, nullptr);
    EXPECT_EQ(cached.index, 0);
    EXPECT_DOUBLE_EQ(distance, std::hypot(1.9, 0.8));
    EXPECT_EQ(cache.size(), 1u);
    std::vector<int> candidates(cache.entries->candidates, cache.entries->candidates + 5);
    EXPECT_EQ(candidates, (std::vector<int>{0, 1, 2, 3, 4}));

    // Halves round away from zero; -0.3 and +0.3 give -0 and +0, two cells.
    for (double x : {-0.3, 0.3, 0.2, 5.5, 6.4})
        LKGraphNearestSegmentCached(g.get(), &cache.entries, x, 0, nullptr, nullptr, nullptr);
    // The five queries open three new cells: -0, then +0 shared by 0.3 and 0.2, then 6 shared by
    // 5.5 and 6.4. With the cell from before that makes four.
    EXPECT_EQ(cache.size(), 4u);
}

TEST(Graph, NodeSearchWithinABudget) {
    // 0 -3- 1 -4- 2, and 3 alone.
    Graph g;
    g.node(0, 0).node(3, 0).node(7, 0).node(50, 50).segment(0, 1).segment(1, 2);
    // path lists nodes the search may not pass through. The way from 0 to 2 is 3 + 4 = 7 long, and
    // the budget includes its limit. Standing on the goal costs 0, which a budget of 0 allows and
    // one of -0.1 does not.
    struct Case {
        int start, goal;
        std::vector<int> path;
        double budget;
        bool reached;
        const char* what;
    } cases[] = {
        {0, 2, {}, 7, true, "exactly the budget"},   {2, 0, {}, 7, true, "backwards"},
        {0, 2, {}, 6.9, false, "budget short"},      {0, 0, {}, 0, true, "start is the goal"},
        {0, 0, {}, -0.1, false, "negative budget"},  {0, 2, {1}, 100, false, "way barred"},
        {0, 3, {}, 100, false, "unconnected"},       {9, 0, {}, 100, false, "no such start node"},
        {0, 9, {}, 100, false, "no such goal node"},
    };
    for (const Case& c : cases) {
        UT_array* list;
        utarray_new(list, &ut_int_icd);
        lktest::Array path(list);
        for (int n : c.path) utarray_push_back(path.array, &n);
        EXPECT_EQ(LKDistanceBetweenNodes(g.get(), c.start, c.goal, path.array, c.budget), c.reached) << c.what;
        // The search must hand the list back with as many entries as it got.
        EXPECT_EQ(path.size(), c.path.size()) << c.what;
    }
    // Without a list the answer is no, even where start and goal are the same node.
    EXPECT_FALSE(LKDistanceBetweenNodes(g.get(), 0, 0, nullptr, 1));
}

// A cluster of corridors that all meet at one point offers more ways through
// it than any search can try one by one; a long corridor is deeper than any
// stack. Both answer at once.
TEST(Graph, NodeSearchOnDenseAndLongGraphs) {
    constexpr int kCluster = 16;
    Graph dense;
    // All 16 nodes share one point, so the segments between them have length 0 and the budget
    // never cuts a branch off.
    for (int i = 0; i < kCluster; ++i) dense.node(0, 0);
    for (int a = 0; a < kCluster; ++a)
        for (int b = a + 1; b < kCluster; ++b) dense.segment(a, b);
    // Nodes 16 and 17 are joined to each other but not to the cluster, so the first search can
    // fail only after it has exhausted the cluster.
    dense.node(100, 0).node(101, 0).segment(kCluster, kCluster + 1);
    UT_array* list;
    utarray_new(list, &ut_int_icd);
    lktest::Array path(list);
    const int barred = 1;
    utarray_push_back(path.array, &barred);
    EXPECT_FALSE(LKDistanceBetweenNodes(dense.get(), 0, kCluster, path.array, 1000)) << "out of the cluster";
    EXPECT_TRUE(LKDistanceBetweenNodes(dense.get(), 0, kCluster - 1, path.array, 0)) << "through the cluster";
    // Barring a node forbids passing through it, not ending at it.
    EXPECT_TRUE(LKDistanceBetweenNodes(dense.get(), 0, barred, path.array, 0)) << "the goal may be listed";
    EXPECT_EQ(path.size(), 1u);

    constexpr int kLength = 300000;
    Graph corridor;
    for (int i = 0; i < kLength; ++i) corridor.node(i, 0);
    for (int i = 1; i < kLength; ++i) corridor.segment(i - 1, i);
    // Node 1 lies on the only way along the corridor and would block it if it stayed barred.
    utarray_clear(path.array);
    // The 299999 segments of length 1 use up exactly this budget; one less stops short of the last
    // node.
    EXPECT_TRUE(LKDistanceBetweenNodes(corridor.get(), 0, kLength - 1, path.array, kLength - 1));
    EXPECT_FALSE(LKDistanceBetweenNodes(corridor.get(), 0, kLength - 1, path.array, kLength - 2));
}

TEST(Graph, WalkableMoves) {
    // A U of corridors: (0,0) - (10,0) - (10,3) - (0,3).
    Graph g;
    g.node(0, 0).node(10, 0).node(10, 3).node(0, 3).segment(0, 1).segment(1, 2).segment(2, 3);
    Graph none;
    lktest::Context context; // particleGraphMaxRatio 2, particleGraphMaxDistance 2
    // The way along the graph is measured between the projections of both ends and compared with
    // the straight move. From (8, 0) to (10, 2) it is 2 + 2 = 4 against 2.83, below the ratio of
    // 2. Across the U it is 9 + 3 + 9 = 21 against 3. The point (5, 1.6) is 1.4 from the upper
    // corridor and 1.6 from the lower, so it lands on the upper one, a way of 13 for a move of
    // 1.6.
    struct Case {
        LKGraph* graph;
        LKLine move;
        bool walkable;
        const char* what;
    } cases[] = {
        {g.get(), {{2, 0.5}, {5, -0.5}}, true, "along one segment"},
        {g.get(), {{8, 0}, {10, 2}}, true, "round the corner: 4 m for 2.8 m"},
        {g.get(), {{1, 0}, {1, 3}}, false, "across the U: 21 m for 3 m"},
        {g.get(), {{5, -2}, {6, -2}}, true, "ends exactly 2 m from the graph"},
        {g.get(), {{5, -2.000001}, {6, -2}}, false, "an end a hair farther"},
        {g.get(), {{10, 0}, {10, 0}}, true, "no move, on a node"},
        {g.get(), {{5, 0}, {5, 0}}, false, "no move, inside a segment"},
        {g.get(), {{5, 0}, {5, 1.6}}, false, "the second end nears another segment"},
        {none.get(), {{0, 0}, {1, 0}}, false, "graph without segments"},
    };
    for (const Case& c : cases) {
        // A new cache for every case, since an entry is found by its cell and would otherwise
        // answer with segments of an earlier case or graph.
        SegmentCache cache;
        EXPECT_EQ(LKGraphContainsLine(c.graph, &cache.entries, context.get(), c.move), c.walkable) << c.what;
    }
}

} // namespace
