#pragma once

// Owners of the positioning engine's heap records at the kit's boundary.
//
// The engine's records follow its C convention: a record owns what its Init
// or Copy made, its Deinit frees that, and whoever allocated the record frees
// the record itself. The kit never does that by hand: every engine record it
// allocates, returns or keeps is held by one of these owners from the moment
// it exists, so an early return cannot leak it and nothing frees it twice.
// The records come from the engine's allocator (LKAllocate), under its one
// rule for running out of memory (EmbeddedLibs/DuzadoveZev/LKMemory.h). A
// record handed on to an engine record that owns it (a map's route graph)
// leaves its owner with release().

#include <memory>

struct LKContext;
struct LKGraph;
struct LKLog;
struct LKPolygon;

// Releases a heap engine record: the record's Deinit, then free(); nothing
// for null. Defined for the records below.
template <class Record>
struct OVEngineRecordDeleter {
    void operator()(Record* record) const;
};
template <>
void OVEngineRecordDeleter<LKContext>::operator()(LKContext* record) const;
template <>
void OVEngineRecordDeleter<LKGraph>::operator()(LKGraph* record) const;
template <>
void OVEngineRecordDeleter<LKLog>::operator()(LKLog* record) const;
template <>
void OVEngineRecordDeleter<LKPolygon>::operator()(LKPolygon* record) const;

template <class Record>
using OVEngineRecordPtr = std::unique_ptr<Record, OVEngineRecordDeleter<Record>>;
using OVLKContextPtr = OVEngineRecordPtr<LKContext>;
using OVLKGraphPtr = OVEngineRecordPtr<LKGraph>;
using OVLKLogPtr = OVEngineRecordPtr<LKLog>;
using OVPolygonPtr = OVEngineRecordPtr<LKPolygon>;

// New heap records, initialised: LKContextInit (engine defaults, no maps),
// LKGraphInit, LKLogInit with the kind, LKPolygonInit.
OVLKContextPtr OVNewLKContext();
OVLKGraphPtr OVNewLKGraph();
OVLKLogPtr OVNewLKLog(int kind);
OVPolygonPtr OVNewLKPolygon();
// A new heap deep copy (LKContextCopy) of the context.
OVLKContextPtr OVCopyLKContext(const LKContext& context);
