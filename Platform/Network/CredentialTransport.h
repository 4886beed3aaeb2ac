#pragma once

#include "Platform/Network/URL.h"

#include <string_view>

namespace net {

// The one rule for where a credential (a password, a token, an
// Authorization header) may travel: over TLS (https, wss) to any host, or in
// the clear (http, ws) only to this machine. Judge it on the URL of the
// request the credential actually goes on, not on a configuration that
// produced it.
bool mayCarryCredentials(const URL& url);

// "localhost", an IPv4 address in 127.0.0.0/8 or the IPv6 loopback address
// (also IPv4-mapped), as URL::host() gives them: lower-cased, IPv6 without
// brackets. Names that only start like an address ("127.0.0.1.example")
// are not loopback.
bool isLoopbackHost(std::string_view host);

} // namespace net
