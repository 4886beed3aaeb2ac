/*
 * Finds the segments nearest to a position and decides whether a straight move can be followed
 * along a route graph. Both ends of a move are projected onto their nearest segments, optionally
 * through a cache of candidates, and a search with a length budget then tries to join the two
 * projections. Nodes, segments and cache entries refer to each other by array position, so a cache
 * is valid for one graph only and must be cleared when that graph changes.
 */
#include "EmbeddedLibs/DuzadoveZev/LKGraph.h"

#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"

#include <cfloat>
#include <cmath>
#include <queue>
#include <utility>
#include <vector>

namespace {

// Must match the array length of five in LKSegmentCacheEntry and in the nearest parameter, because
// searchList writes this many indices.
constexpr int kSlots = 5;

// The nearest segments found so far, nearest first.
struct Slots {
    LKSegment segment[kSlots];
    LKPoint projected[kSlots];
    double distance[kSlots];

    // An empty slot has index -1 and the largest finite distance, so an ordinary distance
    // displaces it and an unused slot stays recognisable.
    Slots() {
        for (int k = 0; k < kSlots; ++k) {
            segment[k] = LKSegment{};
            segment[k].index = -1;
            projected[k] = LKPoint{0, 0};
            distance[k] = DBL_MAX;
        }
    }

    // The segment takes the first slot that is strictly farther; the slots
    // behind it move down and the last falls out.
    void offer(const LKSegment& candidate, LKPoint point, double d) {
        for (int k = 0; k < kSlots; ++k) {
            // Equal distances do not displace a slot, so the earlier segment stays ahead: offering
            // 3 to slots holding 1, 3, 5 gives 1, 3, 3, 5. A not-a-number distance fails the
            // comparison at every slot and is dropped.
            if (!(distance[k] > d)) continue;
            // Moving from the back keeps each entry from being overwritten before it has been
            // moved.
            for (int m = kSlots - 1; m > k; --m) {
                segment[m] = segment[m - 1];
                projected[m] = projected[m - 1];
                distance[m] = distance[m - 1];
            }
            segment[k] = candidate;
            projected[k] = point;
            distance[k] = d;
            return;
        }
    }
};

LKSegment searchList(const LKSegment* segments, int count, double x, double y, LKPoint* projected, double* distance,
                     double* along, int* nearest) {
    Slots slots;
    LKPoint p{x, y};
    for (int i = 0; i < count; ++i) {
        LKPoint q = LKLineClosestPoint(LKLine{segments[i].pointA, segments[i].pointB}, p);
        slots.offer(segments[i], q, LKPointDistance(p, q));
    }
    if (projected) *projected = slots.projected[0];
    if (distance) *distance = slots.distance[0];
    // When nothing was found, the distance output is DBL_MAX and this one is 0, so callers have to
    // test the index for -1.
    if (along) *along = LKPointDistance(slots.segment[0].pointA, slots.projected[0]);
    if (nearest)
        for (int k = 0; k < kSlots; ++k) nearest[k] = slots.segment[k].index;
    return slots.segment[0];
}

// The null result lets callers skip an index that the graph does not have, whether it came from a
// node's list or from a cache entry.
const LKSegment* segmentAt(const LKGraph* graph, int index) {
    if (index < 0 || static_cast<unsigned>(index) >= lk::length(graph->segments)) return nullptr;
    return lk::at<LKSegment>(graph->segments, static_cast<unsigned>(index));
}

const LKNode* nodeAt(const LKGraph* graph, int index) {
    if (index < 0 || static_cast<unsigned>(index) >= lk::length(graph->nodes)) return nullptr;
    return lk::at<LKNode>(graph->nodes, static_cast<unsigned>(index));
}

const LKSegment* allSegments(const LKGraph* graph) {
    // An empty utarray may have no storage yet, so no element address is formed for it.
    return lk::length(graph->segments) ? lk::at<LKSegment>(graph->segments, 0) : nullptr;
}

void nodeInit(void* element) { LKNodeInit(static_cast<LKNode*>(element)); }
void nodeCopy(void* destination, const void* source) {
    LKNodeCopy(static_cast<LKNode*>(destination), static_cast<const LKNode*>(source));
}
void nodeDeinit(void* element) { LKNodeDeinit(static_cast<LKNode*>(element)); }

} // namespace

extern "C" {

const UT_icd LKNodeIcd = {sizeof(LKNode), nodeInit, nodeCopy, nodeDeinit};
const UT_icd LKSegmentIcd = {sizeof(LKSegment), nullptr, nullptr, nullptr};

void LKNodeInit(LKNode* node) {
    *node = LKNode{};
    node->segments = lk::newArray(&ut_int_icd);
}

void LKNodeCopy(LKNode* destination, const LKNode* source) {
    // When utarray calls this to copy an element, the destination is raw array storage, so its old
    // contents must not be read or freed.
    destination->index = source->index;
    destination->point = source->point;
    destination->segments = lk::copyArray(source->segments, &ut_int_icd);
}

void LKNodeDeinit(LKNode* node) { lk::freeArray(node->segments); }

void LKGraphInit(LKGraph* graph) {
    graph->nodes = lk::newArray(&LKNodeIcd);
    graph->segments = lk::newArray(&LKSegmentIcd);
}

void LKGraphCopy(LKGraph* destination, const LKGraph* source) {
    destination->nodes = lk::copyArray(source->nodes, &LKNodeIcd);
    destination->segments = lk::copyArray(source->segments, &LKSegmentIcd);
}

void LKGraphDeinit(LKGraph* graph) {
    lk::freeArray(graph->nodes);
    lk::freeArray(graph->segments);
}

LKSegment LKGraphNearestSegment2(const LKSegment* segments, int count, double x, double y, LKPoint* projected,
                                 double* distance, double* along, int nearest[5]) {
    return searchList(segments, segments ? count : 0, x, y, projected, distance, along, nearest);
}

LKSegment LKGraphNearestSegmentCached(const LKGraph* graph, LKSegmentCacheEntry** cache, double x, double y,
                                      LKPoint* projected, double* distance, double* along) {
    if (!cache) return LKGraphNearestSegment(graph, x, y, projected, distance, along);
    double cell[2] = {std::round(x), std::round(y)};
    LKSegmentCacheEntry* entry = nullptr;
    HASH_FIND(hh, *cache, cell, sizeof cell, entry);
    if (entry) {
        LKSegment candidates[kSlots];
        int count = 0;
        // The stored candidates are measured again from the actual position, so the projection and
        // distances belong to this query and not to the one that filled the cell. An entry without
        // candidates gives the same not-found result as an empty graph.
        for (int k = 0; k < kSlots && entry->candidates[k] != -1; ++k)
            if (const LKSegment* segment = graph ? segmentAt(graph, entry->candidates[k]) : nullptr)
                candidates[count++] = *segment;
        return searchList(candidates, count, x, y, projected, distance, along, nullptr);
    }
    entry = lk::newZeroed<LKSegmentCacheEntry>();
    entry->cell[0] = cell[0];
    entry->cell[1] = cell[1];
    int count = graph ? static_cast<int>(lk::length(graph->segments)) : 0;
    LKSegment found =
        searchList(graph ? allSegments(graph) : nullptr, count, x, y, projected, distance, along, entry->candidates);
    // uthash refers to the key inside the entry, so cell must be filled before this call and stay
    // unchanged while the entry is in the table.
    HASH_ADD(hh, *cache, cell, sizeof entry->cell, entry);
    return found;
}

LKSegment LKGraphNearestSegment(const LKGraph* graph, double x, double y, LKPoint* projected, double* distance,
                                double* along) {
    int count = graph ? static_cast<int>(lk::length(graph->segments)) : 0;
    return searchList(graph ? allSegments(graph) : nullptr, count, x, y, projected, distance, along, nullptr);
}

void LKSegmentCacheClear(LKSegmentCacheEntry** cache) {
    if (!cache) return;
    LKSegmentCacheEntry *entry, *next;
    HASH_ITER(hh, *cache, entry, next) {
        HASH_DEL(*cache, entry);
        std::free(entry);
    }
}

// A search for the way that leaves the most budget at each node (the
// shortest way, with the budget spent segment by segment as a walk spends
// it). Trying every way instead takes time exponential in the graph, which a
// cluster of short segments makes endless, and recursing along a way
// overflows the stack on a long corridor.
bool LKDistanceBetweenNodes(const LKGraph* graph, int start, int goal, UT_array* path, double budget) {
    if (!path || !graph || budget < 0) return false;
    // Answered before the listed nodes are read, so it holds even for a listed start.
    // LKGraphContainsLine relies on this when its two segments share a node.
    if (start == goal) return true;
    if (!nodeAt(graph, start)) return false;
    const int count = static_cast<int>(lk::length(graph->nodes));
    std::vector<bool> barred(static_cast<std::size_t>(count), false);
    for (unsigned i = 0; i < lk::length(path); ++i) {
        const int node = *lk::at<int>(path, i);
        if (node == start) return false;
        if (node >= 0 && node < count) barred[static_cast<std::size_t>(node)] = true;
    }
    // No budget to compare against: every way fits.
    if (std::isnan(budget)) budget = INFINITY;

    // Holds the most budget known to remain on reaching each node; minus infinity marks a node not
    // reached yet.
    std::vector<double> left(static_cast<std::size_t>(count), -INFINITY);
    left[static_cast<std::size_t>(start)] = budget;
    std::priority_queue<std::pair<double, int>> queue; // most budget left first
    queue.emplace(budget, start);
    while (!queue.empty()) {
        const auto [remaining, index] = queue.top();
        queue.pop();
        // A queued pair cannot be updated in place, so an improved node is queued again and its
        // older pair is skipped here. With budget 5 and lengths A-B 3, A-C 1 and C-B 1, B is first
        // queued with 2 left, then with 3 by way of C, and the pair with 2 is dropped.
        if (remaining < left[static_cast<std::size_t>(index)]) continue; // reached with more since
        const LKNode* node = nodeAt(graph, index);
        for (unsigned i = 0; i < lk::length(node->segments); ++i) {
            const LKSegment* segment = segmentAt(graph, *lk::at<int>(node->segments, i));
            if (!segment) continue;
            const int next = segment->nodeA == index ? segment->nodeB : segment->nodeA;
            const double after = remaining - segment->length;
            // Spending the budget exactly is allowed. The negated test also rejects a not-a-number
            // remainder.
            if (!(after >= 0)) continue;
            // Tested before the barred nodes, so that a listed goal can still be reached. Any way
            // within the budget is enough, so the search stops at the first.
            if (next == goal) return true;
            if (next < 0 || next >= count || barred[static_cast<std::size_t>(next)]) continue;
            // The comparison is strict so that the search ends: going round a loop of zero-length
            // segments, or walking with an infinite budget, leaves no more than before and queues
            // nothing.
            if (!(after > left[static_cast<std::size_t>(next)])) continue;
            left[static_cast<std::size_t>(next)] = after;
            queue.emplace(after, next);
        }
    }
    return false;
}

bool LKGraphContainsLine(const LKGraph* graph, LKSegmentCacheEntry** cache, const LKContext* context, LKLine line) {
    if (!graph || !context || !context->config) return false;
    const LKConfig* config = context->config;
    double maxLen = LKLineDistance(line) * config->particleGraphMaxRatio;
    LKPoint q1, q2;
    double d1, d2, a1, a2;
    LKSegment s1 = LKGraphNearestSegmentCached(graph, cache, line.a.x, line.a.y, &q1, &d1, &a1);
    if (s1.index == -1 || d1 > config->particleGraphMaxDistance) return false;
    LKSegment s2 = LKGraphNearestSegmentCached(graph, cache, line.b.x, line.b.y, &q2, &d2, &a2);
    if (s2.index == -1 || d2 > config->particleGraphMaxDistance) return false;
    // On a shared segment the way is the stretch between the two projections, so no search is
    // needed.
    if (s1.index == s2.index && LKPointDistance(q1, q2) < maxLen) return true;

    // Leave the first segment by one end, with its other end barred, and
    // arrive at either end of the second; the budget pays for the stretches
    // of both segments between the projections and those ends.
    lk::OwnedArray path(lk::newArray(&ut_int_icd));
    struct Way {
        int node, barred;
        double stretch;
    } ways[2] = {
        {s1.nodeA, s1.nodeB, a1},
        {s1.nodeB, s1.nodeA, s1.length - a1},
    };
    for (const Way& way : ways) {
        // The array is reused for both ways and must hold just the one barred node, which keeps
        // the search from passing back through the first segment's other end.
        utarray_clear(path.array);
        utarray_push_back(path.array, &way.barred);
        // With maxLen 6, a first segment of length 5, a1 = 2 and a2 = 1, leaving by nodeA costs 2
        // and leaving by nodeB costs 3, so the searches for s2.nodeA get budgets of 3 and 2. A
        // budget that is already negative makes the search return false at once.
        if (LKDistanceBetweenNodes(graph, way.node, s2.nodeA, path.array, maxLen - way.stretch - a2) ||
            LKDistanceBetweenNodes(graph, way.node, s2.nodeB, path.array, maxLen - way.stretch - (s2.length - a2)))
            return true;
    }
    return false;
}

} // extern "C"
