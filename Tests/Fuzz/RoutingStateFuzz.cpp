// libFuzzer target for the rtnetlink messages the routing monitor reads.
// Any bytes are read without reading past them; a way out needs a route
// and a link; reading the same bytes again changes nothing, since each
// message sets or removes one link or route. Read as the replies of one
// dump (the first message's), only that dump's replies count: no other
// message can end it or make it malformed.

#include "Platform/Network/RoutingState.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <linux/netlink.h>

#include <cstring>

namespace {

void checkRereadChangesNothing(net::RoutingState& state, std::span<const std::uint8_t> bytes,
                               const net::RoutingState::Reading& reading, const net::RoutingState::Dump* dump) {
    using fuzzing::check;
    const bool wayOut = state.hasWayOut();
    if (wayOut) check(state.linkCount() > 0 && state.defaultRouteCount() > 0, "a way out has a link and a route");
    const auto links = state.linkCount();
    const auto routes = state.defaultRouteCount();
    const auto again = dump ? state.apply(bytes, *dump) : state.apply(bytes);
    check(state.hasWayOut() == wayOut && state.linkCount() == links && state.defaultRouteCount() == routes,
          "the same messages again change nothing");
    check(again.malformed == reading.malformed && again.ended == reading.ended && again.error == reading.error,
          "the same bytes read alike");
}

} // namespace

ORVANE_FUZZ_TARGET(RoutingState) {
    using fuzzing::check;
    const std::span<const std::uint8_t> bytes(data, size);
    net::RoutingState state;
    const auto reading = state.apply(bytes);
    checkRereadChangesNothing(state, bytes, reading, nullptr);

    nlmsghdr first{};
    if (size < sizeof(first)) return 0;
    std::memcpy(&first, data, sizeof(first));
    const net::RoutingState::Dump dump{first.nlmsg_seq, first.nlmsg_pid};
    net::RoutingState replies;
    const auto ofDump = replies.apply(bytes, dump);
    checkRereadChangesNothing(replies, bytes, ofDump, &dump);
    check(!ofDump.malformed || reading.malformed, "the replies of one dump are read like all the messages");
    check(!ofDump.ended || reading.ended, "only a closing message of the dump ends it");
    return 0;
}
