/*
 * Messages are assembled from the inside out as plain byte vectors: a fixed struct, then
 * attributes, goes into a body, and `message` puts the netlink header in front. Everything is
 * padded to four bytes, so finished messages can be joined into one buffer and still start
 * aligned. Sequence and port stay zero until `stamped` fills them in, which has to happen before
 * joining because it touches only the first header.
 */
#pragma once

// Builds rtnetlink messages as the kernel sends them, for the tests of the
// routing state and monitor.

#include <sys/socket.h>

#include <linux/if.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace routingtests {

using Bytes = std::vector<std::uint8_t>;

// Appends the bytes and then zeros up to the next multiple of four, so 5 bytes into an empty
// vector give 8. It rounds the size of the whole vector, not of the piece added.
inline void appendRaw(Bytes& bytes, const void* data, std::size_t size) {
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + size);
    bytes.resize((bytes.size() + 3) & ~std::size_t(3));
}

inline void appendAttribute(Bytes& bytes, std::uint16_t type, const void* data, std::size_t size) {
    // The length covers the 4-byte header and the data but not the padding: 5 bytes of data give
    // 9, though the attribute takes up 12. It has to fit in 16 bits.
    rtattr header{static_cast<std::uint16_t>(RTA_LENGTH(size)), type};
    appendRaw(bytes, &header, sizeof(header));
    appendRaw(bytes, data, size);
}

// A message of `type` whose payload is `body`.
inline Bytes message(std::uint16_t type, const Bytes& body, std::uint16_t flags = 0) {
    nlmsghdr header{};
    // Header and body together: a 16-byte body gives 32. The body goes in as it is, so callers
    // pass one already padded.
    header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(body.size()));
    header.nlmsg_type = type;
    header.nlmsg_flags = flags;
    Bytes bytes;
    appendRaw(bytes, &header, sizeof(header));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

inline Bytes link(std::uint16_t type, int index, unsigned flags, unsigned change = ~0u) {
    ifinfomsg info{};
    info.ifi_family = AF_UNSPEC;
    info.ifi_index = index;
    info.ifi_flags = flags;
    // The mask of flags the message speaks for. By default it is all of them; a request can narrow
    // it, for example to IFF_UP.
    info.ifi_change = change;
    Bytes body;
    appendRaw(body, &info, sizeof(info));
    return message(type, body);
}

inline constexpr unsigned kUp = IFF_UP | IFF_RUNNING | IFF_LOWER_UP;

// The defaults describe an IPv4 unicast default route over link 2.
struct RouteSpec {
    std::uint8_t family = AF_INET;
    std::uint8_t prefixLength = 0;
    std::uint8_t kind = RTN_UNICAST;
    int link = 2;
    std::uint32_t priority = 0;
    // Next hops of a multipath route in place of `link`: {link, rtnh flags}.
    std::vector<std::pair<int, unsigned char>> hops;
};

inline Bytes route(std::uint16_t type, const RouteSpec& spec) {
    rtmsg header{};
    header.rtm_family = spec.family;
    header.rtm_dst_len = spec.prefixLength;
    header.rtm_table = RT_TABLE_MAIN;
    header.rtm_protocol = RTPROT_BOOT;
    header.rtm_scope = RT_SCOPE_UNIVERSE;
    header.rtm_type = spec.kind;
    Bytes body;
    appendRaw(body, &header, sizeof(header));
    const std::uint32_t table = RT_TABLE_MAIN;
    appendAttribute(body, RTA_TABLE, &table, sizeof(table));
    if (spec.prefixLength > 0) {
        const std::uint8_t destination[16] = {10, 1, 2};
        appendAttribute(body, RTA_DST, destination, spec.family == AF_INET ? 4 : 16);
    }
    if (spec.priority > 0) appendAttribute(body, RTA_PRIORITY, &spec.priority, sizeof(spec.priority));
    // A route names either one outgoing link or a list of next hops, never both.
    if (spec.hops.empty()) {
        appendAttribute(body, RTA_OIF, &spec.link, sizeof(spec.link));
    } else {
        Bytes hops;
        for (const auto& [index, flags] : spec.hops) {
            rtnexthop hop{};
            // No attributes follow a hop, so its length is the bare struct and two hops make a
            // 16-byte payload.
            hop.rtnh_len = sizeof(hop);
            hop.rtnh_flags = flags;
            hop.rtnh_ifindex = index;
            appendRaw(hops, &hop, sizeof(hop));
        }
        appendAttribute(body, RTA_MULTIPATH, hops.data(), hops.size());
    }
    return message(type, body);
}

// The four zero bytes are the dump's status: it ended without an error.
inline Bytes done() { return message(NLMSG_DONE, Bytes(4, 0), NLM_F_MULTI); }

// An error reply carrying `code`: the kernel's are negative errnos.
inline Bytes errorReply(int code) {
    nlmsgerr reply{};
    reply.error = code;
    Bytes body;
    appendRaw(body, &reply, sizeof(reply));
    return message(NLMSG_ERROR, body);
}

// `message` as a reply of the dump `sequence` asked from `port`.
inline Bytes stamped(Bytes message, std::uint32_t sequence, std::uint32_t port, std::uint16_t flags = NLM_F_MULTI) {
    // The header is copied out and back because a byte vector promises no alignment for it.
    // `flags` replaces those already set, and since `message` is taken by value the caller's bytes
    // stay as they were.
    nlmsghdr header{};
    std::memcpy(&header, message.data(), sizeof(header));
    header.nlmsg_seq = sequence;
    header.nlmsg_pid = port;
    header.nlmsg_flags = flags;
    std::memcpy(message.data(), &header, sizeof(header));
    return message;
}

// A closing message that says why the dump ended early (a negative errno).
inline Bytes doneWithError(int code) {
    Bytes body(sizeof(code));
    std::memcpy(body.data(), &code, sizeof(code));
    return message(NLMSG_DONE, body, NLM_F_MULTI);
}

inline Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace routingtests
