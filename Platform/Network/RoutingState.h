#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace net {

// What the kernel's rtnetlink messages tell about the way out of this
// machine: which links are up and which default routes there are.
//
// apply() reads received bytes (dump replies and change notices alike),
// trusting nothing in them: every length is checked against the bytes that
// are there, and the first message that does not fit ends the reading.
// Messages of other kinds are skipped. No system calls.
class RoutingState {
public:
    struct Reading {
        // A dump's closing message (NLMSG_DONE) or an error reply came.
        bool ended = false;
        // The errno of an error reply or of a closing message that carries
        // one (EPROTO for a code that is none); 0 otherwise.
        int error = 0;
        // The kernel's tables changed while it dumped them.
        bool interrupted = false;
        // The bytes stopped inside a message.
        bool malformed = false;
    };

    // The replies of one dump: the sequence number of its request and the
    // port that asked.
    struct Dump {
        std::uint32_t sequence = 0;
        std::uint32_t port = 0;
    };

    Reading apply(std::span<const std::uint8_t> bytes);
    // Reads only the replies of `dump`: any other message (a late reply of
    // an earlier dump, one sent to another port) is skipped.
    Reading apply(std::span<const std::uint8_t> bytes, const Dump& dump);
    void clear();

    // A unicast default route, IPv4 or IPv6, leaves over a link that is up
    // (administratively up and running).
    bool hasWayOut() const;

    std::size_t linkCount() const { return linksUp_.size(); }
    std::size_t defaultRouteCount() const { return defaultRoutes_.size(); }

private:
    struct Route {
        std::uint8_t family = 0;
        std::uint32_t table = 0;
        std::uint32_t priority = 0;
        std::string gateway;
        // The links of its next hops.
        std::vector<int> links;
        auto operator<=>(const Route&) const = default;
    };

    Reading readMessages(std::span<const std::uint8_t> bytes, const Dump* dump);
    void applyLink(std::uint16_t type, std::span<const std::uint8_t> payload);
    void applyRoute(std::uint16_t type, std::span<const std::uint8_t> payload);

    std::map<int, bool> linksUp_;
    std::set<Route> defaultRoutes_;
};

} // namespace net
