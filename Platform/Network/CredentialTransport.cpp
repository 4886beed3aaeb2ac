/*
 * Decides from a URL's scheme and host whether a credential may travel on it.
 */
#include "Platform/Network/CredentialTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

namespace net {

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost") return true;
    const std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

bool mayCarryCredentials(const URL& url) {
    const std::string host = url.host();
    if (host.empty()) return false;
    const std::string scheme = url.scheme();
    if (scheme == "https" || scheme == "wss") return true;
    return (scheme == "http" || scheme == "ws") && isLoopbackHost(host);
}

} // namespace net
