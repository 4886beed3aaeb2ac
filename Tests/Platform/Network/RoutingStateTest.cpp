/*
 * Feeds hand-built rtnetlink messages to net::RoutingState, with no socket or thread involved, and
 * checks both the state and the report. The messages are joined into one buffer, some of them
 * damaged or stamped for another dump, and given to apply(). What apply() took in shows in
 * hasWayOut() and defaultRouteCount(); the reading it returns tells whether the bytes were
 * malformed and whether a dump ended, failed or was interrupted. Table-driven cases each get a new
 * RoutingState, so nothing one case applied can count in the next.
 */
#include "Platform/Network/RoutingState.h"

#include "Tests/Platform/Network/RoutingMessages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstddef>

namespace {

using namespace routingtests;

struct Case {
    const char* name;
    Bytes bytes;
    bool wayOut;
    bool malformed = false;
};

// Leaves the length in the message's header as it was, so the header claims more bytes than
// remain. `by` must not exceed the size, or the unsigned subtraction wraps round.
Bytes truncated(Bytes bytes, std::size_t by) {
    bytes.resize(bytes.size() - by);
    return bytes;
}

// nlmsg_len is the first field of nlmsghdr, so overwriting the first four bytes changes the
// claimed length and leaves the content alone. 0xFFFF then runs past the buffer, and 8 is less
// than the 16-byte header.
Bytes withLength(Bytes bytes, std::uint32_t length) {
    std::memcpy(bytes.data(), &length, sizeof(length));
    return bytes;
}

// The way out is a unicast default route over a link that is up; anything
// short of that, and bytes that do not hold whole messages, are no way out.
TEST(RoutingState, AWayOutIsADefaultRouteOverALinkThatIsUp) {
    const Bytes up = link(RTM_NEWLINK, 2, kUp);
    const Bytes defaultRoute = route(RTM_NEWROUTE, {});
    // The route built with no options goes over link 2, the link `up` describes. Where a damaged
    // message follows `up`, no way out is expected because the route is not taken in; after the
    // length of 8, even the whole route behind it is not read.
    const Case cases[] = {
        {"default route over a link that is up", joined({up, defaultRoute, done()}), true},
        {"the route before its link", joined({defaultRoute, up}), true},
        {"IPv6 default route", joined({up, route(RTM_NEWROUTE, {.family = AF_INET6})}), true},
        {"link administratively down", joined({link(RTM_NEWLINK, 2, 0), defaultRoute}), false},
        {"link up without carrier", joined({link(RTM_NEWLINK, 2, IFF_UP), defaultRoute}), false},
        {"link goes down", joined({up, defaultRoute, link(RTM_NEWLINK, 2, IFF_UP | IFF_LOWER_UP)}), false},
        {"link removed", joined({up, defaultRoute, link(RTM_DELLINK, 2, kUp)}), false},
        {"default route over another link", joined({up, route(RTM_NEWROUTE, {.link = 3})}), false},
        {"no default route", joined({up, route(RTM_NEWROUTE, {.prefixLength = 24})}), false},
        {"unreachable default route", joined({up, route(RTM_NEWROUTE, {.kind = RTN_UNREACHABLE})}), false},
        {"default route removed", joined({up, defaultRoute, route(RTM_DELROUTE, {})}), false},
        {"one of two default routes removed",
         joined({up, route(RTM_NEWROUTE, {.priority = 100}), defaultRoute, route(RTM_DELROUTE, {})}), true},
        {"multipath with one live hop", joined({up, route(RTM_NEWROUTE, {.hops = {{3, 0}, {2, 0}}})}), true},
        {"multipath whose only hop on an up link is dead",
         joined({up, route(RTM_NEWROUTE, {.hops = {{2, RTNH_F_DEAD}, {3, 0}}})}), false},
        {"nothing", {}, false},
        {"route cut short", joined({up, truncated(defaultRoute, 4)}), false, true},
        {"header cut short", joined({up, truncated(defaultRoute, defaultRoute.size() - 10)}), false, true},
        {"length past the bytes", joined({up, withLength(defaultRoute, 0xFFFF)}), false, true},
        {"length shorter than a header", joined({up, withLength(defaultRoute, 8), defaultRoute}), false, true},
        {"garbage", Bytes(64, 0xA5), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        net::RoutingState state;
        const auto reading = state.apply(c.bytes);
        EXPECT_EQ(state.hasWayOut(), c.wayOut);
        EXPECT_EQ(reading.malformed, c.malformed);
    }
}

// An attribute whose length runs past its message is not read: the route
// stays without a link rather than taking one from the next message.
TEST(RoutingState, AnAttributeRunningPastItsMessageIsNotRead) {
    Bytes lying = route(RTM_NEWROUTE, {});
    // The last attribute is RTA_OIF: claim 64 bytes of value.
    const std::uint16_t length = 64;
    // The attribute is 8 bytes, a 4-byte rtattr header and a 4-byte link index, so its rta_len
    // sits 8 bytes from the end.
    std::memcpy(lying.data() + lying.size() - 8, &length, sizeof(length));
    net::RoutingState state;
    // The second link message gives the overlong attribute real bytes to run into, so a reader
    // that checked against the buffer's end and not the message's would be caught.
    state.apply(joined({link(RTM_NEWLINK, 2, kUp), lying, link(RTM_NEWLINK, 2, kUp)}));
    // The route still counts as a default route; it just has no link to go over.
    EXPECT_EQ(state.defaultRouteCount(), 1u);
    EXPECT_FALSE(state.hasWayOut());
}

// A dump ends with NLMSG_DONE or an error reply; a dump the kernel's
// changes interrupted says so.
TEST(RoutingState, TellsHowADumpEnded) {
    net::RoutingState state;
    auto reading = state.apply(joined({link(RTM_NEWLINK, 2, kUp), done()}));
    EXPECT_TRUE(reading.ended);
    EXPECT_EQ(reading.error, 0);
    EXPECT_FALSE(reading.interrupted);

    // Each pair is the code in the reply and the error expected. The kernel sends negated errno
    // values, so -EBUSY reads as EBUSY and 0 as success. A positive code is invalid, and INT_MIN
    // has no positive counterpart in an int; both become EPROTO.
    const std::pair<int, int> replies[] = {{-EBUSY, EBUSY}, {0, 0}, {EBUSY, EPROTO}, {INT_MIN, EPROTO}};
    for (const auto& [code, error] : replies) {
        SCOPED_TRACE(code);
        reading = state.apply(errorReply(code));
        EXPECT_TRUE(reading.ended);
        EXPECT_EQ(reading.error, error);
    }

    reading = state.apply(doneWithError(-EMSGSIZE));
    EXPECT_TRUE(reading.ended);
    EXPECT_EQ(reading.error, EMSGSIZE) << "a dump the kernel could not finish";

    Bytes interrupted = link(RTM_NEWLINK, 3, kUp);
    const std::uint16_t flags = NLM_F_MULTI | NLM_F_DUMP_INTR;
    std::memcpy(interrupted.data() + offsetof(nlmsghdr, nlmsg_flags), &flags, sizeof(flags));
    reading = state.apply(interrupted);
    EXPECT_TRUE(reading.interrupted);
    EXPECT_FALSE(reading.ended);
}

// Read as the replies of one dump, the messages of another (a late reply of
// an earlier dump, a reply sent to another port) change nothing and end
// nothing.
TEST(RoutingState, ReadsOnlyTheRepliesOfItsDump) {
    const net::RoutingState::Dump dump{7, 4242};
    const auto ofDump = [&](const Bytes& message) { return stamped(message, dump.sequence, dump.port); };
    const Bytes wayOut = joined({ofDump(link(RTM_NEWLINK, 2, kUp)), ofDump(route(RTM_NEWROUTE, {}))});
    struct DumpCase {
        const char* name;
        Bytes bytes;
        bool ended;
        int error;
    };
    // The stray messages differ from the dump in one value each, sequence 6 for 7 or port 99 for
    // 4242, so both must match for a message to count.
    const DumpCase cases[] = {
        {"its own replies", joined({wayOut, ofDump(done())}), true, 0},
        {"an earlier dump's link down and end",
         joined({wayOut, stamped(link(RTM_NEWLINK, 2, 0), 6, dump.port), stamped(done(), 6, dump.port)}), false, 0},
        {"another port's route removed and error",
         joined({wayOut, stamped(route(RTM_DELROUTE, {}), 7, 99), stamped(errorReply(-EBUSY), 7, 99)}), false, 0},
        {"its own end, carrying an error", joined({wayOut, ofDump(doneWithError(-EMSGSIZE))}), true, EMSGSIZE},
    };
    for (const DumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        net::RoutingState state;
        const auto reading = state.apply(c.bytes, dump);
        // Holds in the last case too: an error at the dump's end does not undo the link and route
        // read before it.
        EXPECT_TRUE(state.hasWayOut());
        EXPECT_EQ(reading.ended, c.ended);
        EXPECT_EQ(reading.error, c.error);
        EXPECT_FALSE(reading.malformed);
    }
}

} // namespace
