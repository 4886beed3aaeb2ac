/*
 * Owns the engine's result of one replay and writes its two position lists as JSON. JSON() hands
 * the actual and the calculated list to pathJSON, which turns each engine location into an
 * OVLocation with the app key and the replay's context. The destructor releases the result, so a
 * pointer got from result() is good only while this object lives.
 */
#include "Classes/Location/OVWalkthroughResult.h"

#include <nlohmann/json.hpp>

#include "Classes/Location/OVLocation.h"
#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocation.h"

#include <cstdlib>

OVWalkthroughResult::OVWalkthroughResult(OVEditorKeyPtr appKey, OVClientLocationDataPtr clientLocationData,
                                         LKWalkthroughResult* result, OVLKContextPtr context)
    : appKey_(std::move(appKey)), clientLocationData_(std::move(clientLocationData)), result_(result),
      context_(std::move(context)) {}

OVWalkthroughResult::~OVWalkthroughResult() {
    if (!result_) return;
    // The block itself goes back with free, so the constructor must be given a malloc'd result
    // that nothing else releases.
    LKWalkthroughResultDeinit(result_);
    std::free(result_);
}

namespace {

foundation::JSON pathJSON(const UT_array* locations, const OVEditorKeyPtr& appKey, const LKContext* context) {
    foundation::JSON path = foundation::JSON::array();
    if (!locations) return path;
    for (unsigned i = 0; i < utarray_len(locations); ++i) {
        const auto* engineLocation =
            static_cast<const LKLocation*>(utarray_eltptr(const_cast<UT_array*>(locations), i));
        OVLocationPtr location = OVLocation::locationWithLKLocation(*engineLocation, appKey, context, false);
        // A location that yields no OVLocation still takes a null slot, so entry i stays that of
        // engine location i.
        path.push_back(location ? location->JSON() : foundation::JSON());
    }
    return path;
}

} // namespace

foundation::JSON OVWalkthroughResult::JSON() const {
    // The replay's context, not a fresh one: the engine's map numbers in the
    // result are those of the context that computed it.
    const LKContext* context = context_.get();
    foundation::JSON json = foundation::JSON::object();
    json["actualPath"] = pathJSON(result_ ? result_->actual : nullptr, appKey_, context);
    json["calculatedPath"] = pathJSON(result_ ? result_->calculated : nullptr, appKey_, context);
    return json;
}
