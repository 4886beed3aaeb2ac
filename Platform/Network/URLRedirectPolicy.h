#pragma once

#include "Platform/Network/URL.h"
#include "Platform/Network/URLRequest.h"
#include "Platform/Network/URLResponse.h"

#include <optional>

namespace net {

// Which redirects a session follows, and the request each one proposes to
// the session's delegate.
class URLRedirectPolicy {
public:
    // The redirects one task follows; the next ends it with
    // URLErrorHTTPTooManyRedirects.
    static constexpr int kMaximumRedirects = 16;

    // Whether `response` sends the task on: a 301, 302, 303, 307 or 308
    // with a Location field. The body of such a response is never read.
    static bool isRedirect(const HTTPURLResponse& response);
    // The Location of a redirect resolved against `from`; nullopt when that
    // is no absolute URL, and the redirect is then the task's answer.
    static std::optional<URL> target(const HTTPURLResponse& response, const URL& from);
    // The request that a redirect with HTTP `status` from `current` to
    // `target` proposes: a 303 turns every method but HEAD into a GET, a
    // 301 or 302 turns a POST into one, and that GET goes without the body
    // and its Content-Type and Content-Length; a redirect to another host
    // or port, or from https to http, drops the Authorization, Cookie and
    // Proxy-Authorization fields.
    static URLRequest proposedRequest(const URLRequest& current, const URL& target, int status);
    // Whether following `next` would carry the body of `current` out of the
    // protection it had: from where credentials may travel (TLS, or this
    // machine) to where they may not (mayCarryCredentials). A body often
    // holds a password, so the session ends such a redirect with
    // URLErrorAppTransportSecurityRequiresSecureConnection instead.
    static bool exposesBody(const URLRequest& current, const URLRequest& next);
};

} // namespace net
