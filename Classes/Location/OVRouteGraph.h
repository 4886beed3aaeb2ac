#pragma once

#include "Classes/Core/Helpers/OVEngineRecordPtr.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"

#include <functional>
#include <memory>

class OVRouteGraph;
using OVRouteGraphPtr = std::shared_ptr<OVRouteGraph>;

// A floor map's walkable network as the editor service serves it for
// routing ({"data": {"graph": {"nodes": [x0, y0, …], "segments": [a0, b0,
// …]}}}, map units), and the positioning engine's graph built from it.
// Main thread.
class OVRouteGraph : public foundation::Object {
public:
    using Success = std::function<void(const OVRouteGraphPtr& graph)>;
    using Failure = std::function<void(const foundation::ErrorPtr& error)>;

    OVRouteGraph(const foundation::JSON& json, const std::shared_ptr<const OVEditorKey>& mapKey);

    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    const foundation::JSON& JSON() const { return *json_; }

    // GET "api/locations/<location>/maps/<map>/routing" (each identifier one
    // percent-encoded path segment) through the shared REST client,
    // duplicates and the cache allowed. Completions on the main queue; an
    // answer that is not a JSON dictionary fails. Null without a shared
    // client or without the map key's parent.
    static OVSessionOperationPtr getGraphForMapKey(const std::shared_ptr<const OVEditorKey>& mapKey, Success success,
                                                   Failure failure);

    // A new engine graph in metres for the caller. Node i is pair i of
    // "nodes"; a segment pair naming a missing node is logged and skipped.
    // Segments are numbered by their position in the engine's segment array,
    // so a skipped pair leaves no gap and every segment number indexes its
    // own segment.
    OVLKGraphPtr createLKGraphWithUnitsPerMeter(double unitsPerMeter) const;

    std::string description() const override;

private:
    std::shared_ptr<const foundation::JSON> json_;
    OVEditorKeyPtr mapKey_;
};
