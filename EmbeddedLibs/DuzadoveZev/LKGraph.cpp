#include "EmbeddedLibs/DuzadoveZev/LKGraph.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"

namespace {

void nodeInit(void *element) { LKNodeInit(static_cast<LKNode *>(element)); }
void nodeCopy(void *destination, const void *source) {
    LKNodeCopy(static_cast<LKNode *>(destination), static_cast<const LKNode *>(source));
}
void nodeDeinit(void *element) { LKNodeDeinit(static_cast<LKNode *>(element)); }

} // namespace

extern "C" {

const UT_icd LKNodeIcd = {sizeof(LKNode), nodeInit, nodeCopy, nodeDeinit};
const UT_icd LKSegmentIcd = {sizeof(LKSegment), nullptr, nullptr, nullptr};

void LKNodeInit(LKNode *node) {
    *node = LKNode{};
    node->segments = lk::newArray(&ut_int_icd);
}

void LKNodeCopy(LKNode *destination, const LKNode *source) {
    destination->index = source->index;
    destination->point = source->point;
    destination->segments = lk::copyArray(source->segments, &ut_int_icd);
}

void LKNodeDeinit(LKNode *node) { lk::freeArray(node->segments); }

void LKGraphInit(LKGraph *graph) {
    graph->nodes = lk::newArray(&LKNodeIcd);
    graph->segments = lk::newArray(&LKSegmentIcd);
}

void LKGraphCopy(LKGraph *destination, const LKGraph *source) {
    destination->nodes = lk::copyArray(source->nodes, &LKNodeIcd);
    destination->segments = lk::copyArray(source->segments, &LKSegmentIcd);
}

void LKGraphDeinit(LKGraph *graph) {
    lk::freeArray(graph->nodes);
    lk::freeArray(graph->segments);
}

} // extern "C"
