/*
 * Turns rtnetlink messages into two tables, link states by interface index and a set of default
 * routes, and answers from them whether there is a way out. Both apply() overloads go through
 * readMessages(), which walks the buffer one message at a time and hands link and route payloads
 * to applyLink() and applyRoute(). The tables persist between calls, so change notices build on an
 * earlier dump until clear() empties them. hasWayOut() joins the two tables on the link index.
 */
#include "Platform/Network/RoutingState.h"

#include <sys/socket.h>

#include <linux/if.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace net {

namespace {

// Netlink pads its items to 4 bytes: 5 becomes 8, while 8 stays 8.
constexpr std::size_t align4(std::size_t length) { return (length + 3) & ~std::size_t(3); }

// Copies the bytes because a received buffer need not be aligned for T. The caller must have
// checked that sizeof(T) bytes are there.
template <class T>
T read(std::span<const std::uint8_t> bytes) {
    T value{};
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

// The bytes after `length` rounded up to 4, or none when the rounding
// goes past the end.
std::span<const std::uint8_t> after(std::span<const std::uint8_t> bytes, std::size_t length) {
    const std::size_t step = align4(length);
    // The last item may come without its padding: a length of 6 in a 6-byte span rounds up to 8,
    // and subspan(8) would be undefined.
    return step >= bytes.size() ? std::span<const std::uint8_t>() : bytes.subspan(step);
}

// `value` is a view into the received bytes and lives no longer than they do.
struct Attribute {
    std::uint16_t type;
    std::span<const std::uint8_t> value;
};

// The attributes (struct rtattr) that fit in `bytes`.
std::vector<Attribute> attributes(std::span<const std::uint8_t> bytes) {
    std::vector<Attribute> found;
    while (bytes.size() >= sizeof(rtattr)) {
        const auto header = read<rtattr>(bytes);
        // The length includes the header. A smaller one would make the subtraction below wrap
        // around, and a length of 0 would keep the loop on the same attribute forever.
        if (header.rta_len < sizeof(rtattr) || header.rta_len > bytes.size()) break;
        found.push_back({header.rta_type, bytes.subspan(sizeof(rtattr), header.rta_len - sizeof(rtattr))});
        bytes = after(bytes, header.rta_len);
    }
    return found;
}

std::uint32_t u32(std::span<const std::uint8_t> value) {
    return value.size() >= sizeof(std::uint32_t) ? read<std::uint32_t>(value) : 0;
}

// The links of the usable hops of a multipath route (struct rtnexthop list).
std::vector<int> nextHopLinks(std::span<const std::uint8_t> bytes) {
    std::vector<int> links;
    while (bytes.size() >= sizeof(rtnexthop)) {
        const auto hop = read<rtnexthop>(bytes);
        if (hop.rtnh_len < sizeof(rtnexthop) || hop.rtnh_len > bytes.size()) break;
        // rtnh_len also covers the attributes nested in the hop, so the step below passes over
        // them.
        if ((hop.rtnh_flags & (RTNH_F_DEAD | RTNH_F_LINKDOWN)) == 0) links.push_back(hop.rtnh_ifindex);
        bytes = after(bytes, hop.rtnh_len);
    }
    return links;
}

bool allZero(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}

// The errno an error reply or a closing message carries: the kernel sends a
// negative errno, 0 for none; any other code is no errno at all.
int errorCode(std::span<const std::uint8_t> payload) {
    const int code = read<int>(payload);
    if (code == 0) return 0;
    // INT_MIN is left out because negating it overflows. A code of -16 gives 16, and 5 gives
    // EPROTO.
    return code < 0 && code > INT_MIN ? -code : EPROTO;
}

} // namespace

RoutingState::Reading RoutingState::apply(std::span<const std::uint8_t> bytes) { return readMessages(bytes, nullptr); }

RoutingState::Reading RoutingState::apply(std::span<const std::uint8_t> bytes, const Dump& dump) {
    return readMessages(bytes, &dump);
}

RoutingState::Reading RoutingState::readMessages(std::span<const std::uint8_t> bytes, const Dump* dump) {
    Reading reading;
    while (!bytes.empty()) {
        if (bytes.size() < sizeof(nlmsghdr)) {
            reading.malformed = true;
            break;
        }
        const auto header = read<nlmsghdr>(bytes);
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > bytes.size()) {
            reading.malformed = true;
            break;
        }
        const auto payload = bytes.subspan(sizeof(nlmsghdr), header.nlmsg_len - sizeof(nlmsghdr));
        // Advancing before the filter lets `continue` move on to the next message.
        bytes = after(bytes, header.nlmsg_len);
        // This comes before flags and types are looked at, so the closing message of an earlier
        // dump cannot end this one.
        if (dump && (header.nlmsg_seq != dump->sequence || header.nlmsg_pid != dump->port)) continue;
        if (header.nlmsg_flags & NLM_F_DUMP_INTR) reading.interrupted = true;
        switch (header.nlmsg_type) {
        case NLMSG_DONE:
            reading.ended = true;
            // A dump the kernel could not finish says why here.
            if (payload.size() >= sizeof(int))
                if (const int error = errorCode(payload); error != 0) reading.error = error;
            break;
        case NLMSG_ERROR:
            reading.ended = true;
            if (payload.size() < sizeof(int)) {
                reading.malformed = true;
                break;
            }
            // Code 0 is an acknowledgement: it ends the reading's wait but leaves the error at 0.
            if (const int error = errorCode(payload); error != 0) reading.error = error;
            break;
        case RTM_NEWLINK:
        case RTM_DELLINK: applyLink(header.nlmsg_type, payload); break;
        case RTM_NEWROUTE:
        case RTM_DELROUTE: applyRoute(header.nlmsg_type, payload); break;
        default: break;
        }
    }
    return reading;
}

void RoutingState::applyLink(std::uint16_t type, std::span<const std::uint8_t> payload) {
    if (payload.size() < sizeof(ifinfomsg)) return;
    const auto link = read<ifinfomsg>(payload);
    if (type == RTM_DELLINK) {
        linksUp_.erase(link.ifi_index);
        return;
    }
    // A link that is down stays in the map as false, so linkCount() includes it.
    linksUp_[link.ifi_index] = (link.ifi_flags & IFF_UP) && (link.ifi_flags & IFF_RUNNING);
}

void RoutingState::applyRoute(std::uint16_t type, std::span<const std::uint8_t> payload) {
    if (payload.size() < sizeof(rtmsg)) return;
    const auto message = read<rtmsg>(payload);
    if (message.rtm_family != AF_INET && message.rtm_family != AF_INET6) return;
    // A prefix length of 0 marks a default route. Other types, such as blackhole or unreachable,
    // lead nowhere.
    if (message.rtm_dst_len != 0 || message.rtm_type != RTN_UNICAST) return;
    // rtm_table has only 8 bits, so RTA_TABLE, when present, replaces it with the full 32-bit
    // number.
    Route route{message.rtm_family, message.rtm_table, 0, {}, {}};
    for (const Attribute& attribute : attributes(after(payload, sizeof(rtmsg)))) {
        switch (attribute.type) {
        case RTA_DST:
            if (!allZero(attribute.value)) return;
            break;
        case RTA_TABLE: route.table = u32(attribute.value); break;
        case RTA_PRIORITY: route.priority = u32(attribute.value); break;
        case RTA_GATEWAY: route.gateway.assign(attribute.value.begin(), attribute.value.end()); break;
        case RTA_OIF:
            if (attribute.value.size() >= sizeof(int)) route.links.push_back(read<int>(attribute.value));
            break;
        case RTA_MULTIPATH: {
            const auto links = nextHopLinks(attribute.value);
            route.links.insert(route.links.end(), links.begin(), links.end());
            break;
        }
        default: break;
        }
    }
    // Routes compare by all their fields, so a deletion removes only an entry with the same table,
    // priority, gateway and links.
    if (type == RTM_DELROUTE) defaultRoutes_.erase(route);
    else defaultRoutes_.insert(route);
}

void RoutingState::clear() {
    linksUp_.clear();
    defaultRoutes_.clear();
}

bool RoutingState::hasWayOut() const {
    for (const Route& route : defaultRoutes_) {
        for (const int link : route.links) {
            // A link not in the table counts as down, and a route without links never counts.
            const auto found = linksUp_.find(link);
            if (found != linksUp_.end() && found->second) return true;
        }
    }
    return false;
}

} // namespace net
