// libFuzzer target for the rtnetlink messages the routing monitor reads.
// Any bytes are read without reading past them; a way out needs a route
// and a link; reading the same bytes again changes nothing, since each
// message sets or removes one link or route.

#include "Platform/Network/RoutingState.h"
#include "Tests/Fuzz/FuzzTarget.h"

ORVANE_FUZZ_TARGET(RoutingState) {
    using fuzzing::check;
    net::RoutingState state;
    const std::span<const std::uint8_t> bytes(data, size);
    const auto reading = state.apply(bytes);
    const bool wayOut = state.hasWayOut();
    if (wayOut) check(state.linkCount() > 0 && state.defaultRouteCount() > 0, "a way out has a link and a route");
    const auto links = state.linkCount();
    const auto routes = state.defaultRouteCount();
    const auto again = state.apply(bytes);
    check(state.hasWayOut() == wayOut && state.linkCount() == links && state.defaultRouteCount() == routes,
          "the same messages again change nothing");
    check(again.malformed == reading.malformed && again.ended == reading.ended && again.error == reading.error,
          "the same bytes read alike");
    return 0;
}
