/* A map's route graph in metres: walkable corridors as nodes joined by
   straight segments. Invariants the builder keeps: a node's and a segment's
   index equals its position in its array; a node lists the indices of the
   segments that end at it, in the order they were added; a segment's points
   and length agree with its end nodes. */
#ifndef DUZADOVEZEV_LKGRAPH_H
#define DUZADOVEZEV_LKGRAPH_H

#include "EmbeddedLibs/DuzadoveZev/LKGeometry.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LKNode {
    int index;
    LKPoint point;
    UT_array *segments; /* of int, ut_int_icd */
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
    UT_array *nodes;    /* of LKNode, LKNodeIcd */
    UT_array *segments; /* of LKSegment, LKSegmentIcd */
} LKGraph;

extern const UT_icd LKNodeIcd;
extern const UT_icd LKSegmentIcd;

void LKNodeInit(LKNode *node);
void LKNodeCopy(LKNode *destination, const LKNode *source);
void LKNodeDeinit(LKNode *node);

void LKGraphInit(LKGraph *graph);
void LKGraphCopy(LKGraph *destination, const LKGraph *source);
void LKGraphDeinit(LKGraph *graph);

#ifdef __cplusplus
}
#endif

#endif
