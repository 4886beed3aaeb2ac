/*
 * Creates and frees engine records: a factory puts a zero-filled block under its owner and then
 * runs Init or Copy on it, and the owner's deleter later runs the matching Deinit before freeing
 * the block. The engine headers are needed here because sizeof and the Deinit calls work on the
 * full types, which the header only declares.
 */
#include "Classes/Core/Helpers/OVEngineRecordPtr.h"

#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKGeometry.h"
#include "EmbeddedLibs/DuzadoveZev/LKGraph.h"
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"
#include "EmbeddedLibs/DuzadoveZev/LKMemory.h"

#include <cstdlib>

namespace {

// Record is deduced from both arguments, so pairing a record with another type's Deinit does not
// compile. Deinit has to run first, since it reads the record to find what it owns.
template <class Record>
void release(Record* record, void (*deinit)(Record*)) {
    if (!record) return;
    deinit(record);
    std::free(record);
}

// A zero-filled record from the engine's allocator, owned before its Init
// runs (Deinit of a zero-filled record frees nothing).
template <class Record>
OVEngineRecordPtr<Record> allocate() {
    return OVEngineRecordPtr<Record>(static_cast<Record*>(LKAllocate(sizeof(Record))));
}

} // namespace

template <>
void OVEngineRecordDeleter<LKContext>::operator()(LKContext* record) const {
    release(record, LKContextDeinit);
}

template <>
void OVEngineRecordDeleter<LKGraph>::operator()(LKGraph* record) const {
    release(record, LKGraphDeinit);
}

template <>
void OVEngineRecordDeleter<LKLog>::operator()(LKLog* record) const {
    release(record, LKLogDeinit);
}

template <>
void OVEngineRecordDeleter<LKPolygon>::operator()(LKPolygon* record) const {
    release(record, LKPolygonDeinit);
}

OVLKContextPtr OVNewLKContext() {
    auto context = allocate<LKContext>();
    LKContextInit(context.get());
    return context;
}

OVLKGraphPtr OVNewLKGraph() {
    auto graph = allocate<LKGraph>();
    LKGraphInit(graph.get());
    return graph;
}

OVLKLogPtr OVNewLKLog(int kind) {
    auto log = allocate<LKLog>();
    LKLogInit(log.get(), kind);
    return log;
}

OVPolygonPtr OVNewLKPolygon() {
    auto polygon = allocate<LKPolygon>();
    LKPolygonInit(polygon.get());
    return polygon;
}

OVLKContextPtr OVCopyLKContext(const LKContext& context) {
    auto copy = allocate<LKContext>();
    // The copy fills the zero-filled record directly; no LKContextInit runs before it, so there
    // are no defaults to release first.
    LKContextCopy(copy.get(), &context);
    return copy;
}
