/*
 * Fetches a map's routing network and turns its flat number arrays into an engine graph. The
 * request's completion wraps the answer, unparsed, together with the map key it was asked for; the
 * arrays are read when an engine graph is built. Nodes are created before segments, because a
 * segment copies its end points from them and registers its number in both.
 */
#include "Classes/Location/OVRouteGraph.h"

#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVDictionaryCompletion.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVRequestBuilding.h"
#include "EmbeddedLibs/DuzadoveZev/LKGraph.h"
#include "Platform/Foundation/Format.h"

#include <nlohmann/json.hpp>
#include <utarray.h>

namespace {

// The flat number array at `key` of a dictionary; empty for anything else.
const foundation::JSON& flatArray(const foundation::JSON* dictionary, const char* key) {
    // Static, because callers keep the returned reference after the call ends.
    static const foundation::JSON empty = foundation::JSON::array();
    if (!dictionary) return empty;
    const foundation::JSON* array = ovd_arrayForKey(*dictionary, key);
    return array ? *array : empty;
}

// An element that is not a number reads as 0.
double numberAt(const foundation::JSON& array, std::size_t index) {
    // The index must lie inside the array, as this access has no bounds check; callers stay below
    // twice the number of whole pairs.
    const foundation::JSON& element = array[index];
    return element.is_number() ? element.get<double>() : 0.0;
}

// Node numbers as 64-bit integers, so huge values stay invalid rather than
// wrapping onto a real node.
long long nodeNumberAt(const foundation::JSON& array, std::size_t index) {
    const foundation::JSON& element = array[index];
    if (element.is_number_integer()) return element.get<long long>();
    if (element.is_number_float()) {
        const double value = element.get<double>();
        // Tested before the cast, since converting a double outside the integer's range is
        // undefined. The negated form also turns NaN into -1, which the caller rejects as a node
        // number. Fractions are cut towards zero, so 2.9 names node 2.
        if (!(value > -9.0e18 && value < 9.0e18)) return -1;
        return static_cast<long long>(value);
    }
    return 0;
}

} // namespace

OVRouteGraph::OVRouteGraph(const foundation::JSON& json, const std::shared_ptr<const OVEditorKey>& mapKey)
    : json_(std::make_shared<const foundation::JSON>(json)), mapKey_(mapKey ? mapKey->copy() : nullptr) {}

std::string OVRouteGraph::description() const {
    return foundation::stringWithFormat("<OVRouteGraph map=%@>", mapKey_ ? mapKey_->path() : std::string("(none)"));
}

OVSessionOperationPtr OVRouteGraph::getGraphForMapKey(const std::shared_ptr<const OVEditorKey>& mapKey, Success success,
                                                      Failure failure) {
    auto manager = OVEditorRequestManager::manager();
    if (!manager || !mapKey || !mapKey->parent()) return nullptr;
    // The completion holds its own copy, so the graph carries the key as it was when the request
    // was made.
    auto key = mapKey->copy();
    auto request = manager->GET(foundation::stringWithFormat("api/locations/%@/maps/%@/routing",
                                                             OVPathSegment(mapKey->parent()->identifier()),
                                                             OVPathSegment(mapKey->identifier())),
                                nullptr);
    return manager->sendRequest(
        request, true, true,
        OVDictionaryCompletion("routing", std::move(failure),
                               [key, success = std::move(success)](const foundation::JSON& json) {
                                   if (success) success(std::make_shared<OVRouteGraph>(json, key));
                               }));
}

// unitsPerMeter must not be zero, as every coordinate is divided by it: at 50 units per metre, x =
// 100 becomes 2 m.
OVLKGraphPtr OVRouteGraph::createLKGraphWithUnitsPerMeter(double unitsPerMeter) const {
    const foundation::JSON* data = ovd_dictionaryForKey(*json_, "data");
    const foundation::JSON* graphJSON = data ? ovd_dictionaryForKey(*data, "graph") : nullptr;
    const foundation::JSON& nodes = flatArray(graphJSON, "nodes");
    const foundation::JSON& segments = flatArray(graphJSON, "segments");

    OVLKGraphPtr graph = OVNewLKGraph();

    // A trailing number without a partner is ignored: five numbers give two nodes.
    const std::size_t nodeCount = nodes.size() / 2;
    for (std::size_t i = 0; i < nodeCount; ++i) {
        // Extending in place lets the array initialise the new element before its fields are set.
        // The pointer taken next holds until the array grows again, so it is fetched anew in each
        // round.
        utarray_extend_back(graph->nodes);
        auto* node = static_cast<LKNode*>(utarray_back(graph->nodes));
        node->index = static_cast<int>(i);
        node->point = LKPoint{numberAt(nodes, 2 * i) / unitsPerMeter, numberAt(nodes, 2 * i + 1) / unitsPerMeter};
    }

    // With three nodes and segments [0, 1, 1, 9, 1, 2], the pair (1, 9) is skipped and (1, 2)
    // becomes segment 1, not 2.
    const std::size_t pairCount = segments.size() / 2;
    for (std::size_t j = 0; j < pairCount; ++j) {
        const long long a = nodeNumberAt(segments, 2 * j);
        const long long b = nodeNumberAt(segments, 2 * j + 1);
        // The sign is checked first, because a negative number cast to unsigned would become a
        // huge one.
        if (a < 0 || static_cast<unsigned long long>(a) >= nodeCount) {
            OVLogError("we expect node a to not be nil");
            continue;
        }
        if (b < 0 || static_cast<unsigned long long>(b) >= nodeCount) {
            OVLogError("we expect node b to not be nil");
            continue;
        }
        // Numbered by position in the segment array: skipped pairs leave no gap.
        const int number = static_cast<int>(utarray_len(graph->segments));
        // The node array no longer grows here, so both node pointers stay valid while the segment
        // is built.
        auto* nodeA = static_cast<LKNode*>(utarray_eltptr(graph->nodes, static_cast<unsigned>(a)));
        utarray_push_back(nodeA->segments, &number);
        auto* nodeB = static_cast<LKNode*>(utarray_eltptr(graph->nodes, static_cast<unsigned>(b)));
        utarray_push_back(nodeB->segments, &number);
        // The end points are already scaled, so the segment's length comes out in metres too.
        LKSegment segment{number,       static_cast<int>(a), static_cast<int>(b),
                          nodeA->point, nodeB->point,        LKLineDistance(LKLine{nodeA->point, nodeB->point})};
        utarray_push_back(graph->segments, &segment);
    }
    return graph;
}
