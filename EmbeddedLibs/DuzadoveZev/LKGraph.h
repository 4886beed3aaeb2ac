/* A map's route graph in metres: walkable corridors as nodes joined by
   straight segments. Invariants the builder keeps: a node's and a segment's
   index equals its position in its array; a node lists the indices of the
   segments that end at it, in the order they were added; a segment's points
   and length agree with its end nodes. */
#ifndef DUZADOVEZEV_LKGRAPH_H
#define DUZADOVEZEV_LKGRAPH_H

#include "EmbeddedLibs/DuzadoveZev/LKGeometry.h"

#include <stdbool.h>
#include <uthash.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LKNode {
    int index;
    LKPoint point;
    UT_array* segments; /* of int, ut_int_icd */
} LKNode;

typedef struct LKSegment {
    int index;
    int nodeA;
    int nodeB;
    LKPoint pointA;
    LKPoint pointB;
    double length;
} LKSegment;

typedef struct LKGraph {
    UT_array* nodes;    /* of LKNode, LKNodeIcd */
    UT_array* segments; /* of LKSegment, LKSegmentIcd */
} LKGraph;

/* Entry of a nearest-segment cache: a uthash table keyed by the 16 raw bytes
   of cell, so -0 and +0 are different cells. The caller owns the table: it
   starts as NULL and is released with LKSegmentCacheClear. */
typedef struct LKSegmentCacheEntry {
    double cell[2];    /* the first queried position, each coordinate rounded half away from zero */
    int candidates[5]; /* the five segments nearest to that position, nearest first; -1 when fewer */
    UT_hash_handle hh;
} LKSegmentCacheEntry;

struct LKContext;

extern const UT_icd LKNodeIcd;
extern const UT_icd LKSegmentIcd;

void LKNodeInit(LKNode* node);
void LKNodeCopy(LKNode* destination, const LKNode* source);
void LKNodeDeinit(LKNode* node);

void LKGraphInit(LKGraph* graph);
void LKGraphCopy(LKGraph* destination, const LKGraph* source);
void LKGraphDeinit(LKGraph* graph);

/* Nearest of count segments to (x, y). Returns a copy of it, or a zeroed
   segment with index -1 when the list is empty or no distance is a number.
   Among equal distances the earlier segment wins. Outputs (each may be NULL):
   the closest point on the segment, its distance, its distance from pointA,
   and the indices of the five nearest segments, nearest first, -1 where
   fewer. */
LKSegment LKGraphNearestSegment2(const LKSegment* segments, int count, double x, double y, LKPoint* projected,
                                 double* distance, double* along, int nearest[5]);
/* As LKGraphNearestSegment2 over the whole graph, through the cache: the
   first query in a one-metre cell searches every segment and stores the
   five nearest; every later query in that cell chooses among those five. */
LKSegment LKGraphNearestSegmentCached(const LKGraph* graph, LKSegmentCacheEntry** cache, double x, double y,
                                      LKPoint* projected, double* distance, double* along);
/* As LKGraphNearestSegment2 over the whole graph, without a cache. */
LKSegment LKGraphNearestSegment(const LKGraph* graph, double x, double y, LKPoint* projected, double* distance,
                                double* along);
/* Releases every entry of the cache and leaves it NULL. */
void LKSegmentCacheClear(LKSegmentCacheEntry** cache);
/* Whether goal can be reached from start along segments whose lengths add
   up to at most budget, without passing a node listed in path (an array of
   int, left as it is); the goal itself may be listed. Time grows with the
   graph's size times the logarithm of it, whatever its shape. */
bool LKDistanceBetweenNodes(const LKGraph* graph, int start, int goal, UT_array* path, double budget);
/* Whether the move along line can be walked on the graph: both ends lie
   within particleGraphMaxDistance of a segment and a way along the graph
   from the first end's projection to the second's is at most
   particleGraphMaxRatio times the move's length. */
bool LKGraphContainsLine(const LKGraph* graph, LKSegmentCacheEntry** cache, const struct LKContext* context,
                         LKLine line);

#ifdef __cplusplus
}
#endif

#endif
