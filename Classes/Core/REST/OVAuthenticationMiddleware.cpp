/*
 * Decides whether a request is one this middleware serves and, if so, puts the configured header
 * fields on it. The manager asks for the preflight and calls it with a request; the closure leads
 * to authorize(), which asks matches() and then writes the fields. Host, scheme, origin and path
 * are tested one after the other, and one failed test leaves the request as it came. The
 * configuration is constant after construction; only the override flag (atomic) and the stored
 * preflight (under its mutex) can change while requests are being sent.
 */
#include "Classes/Core/REST/OVAuthenticationMiddleware.h"

#include "Platform/Network/CredentialTransport.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kAuthorizationHeader = "Authorization";

// Lower-cased, without the brackets of an IPv6 literal.
std::string normalizedHost(std::string_view host) {
    // "[::1]" becomes "::1", so a host matches whichever way either side writes it. The size test
    // keeps a lone "[" away from substr with a wrapped length.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string result(host);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool hostMatches(const std::string& requestHost, const std::string& host, bool exact) {
    // An empty host on either side matches nothing. OVBasicAuthMiddleware relies on this: it
    // passes "" when it has no origin to bind to.
    if (requestHost.empty() || host.empty()) return false;
    if (requestHost == host) return true;
    // The added dot keeps "badexample.org" from passing as a subdomain of "example.org". The
    // length test asks for at least one character before that dot: "a.example.org" (13 > 12)
    // passes, ".example.org" (12 > 12) does not.
    return !exact && requestHost.size() > host.size() + 1 && requestHost.ends_with("." + host);
}

// Empty segments are dropped, so "/v1//api/" gives "v1" and "api". The views point into the
// caller's text, which must outlive the result.
std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> result;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto segment = path.substr(0, slash);
        if (!segment.empty()) result.push_back(segment);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return result;
}

bool pathMatches(const std::string& requestPath, const std::string& path) {
    const auto wanted = segments(path);
    const auto actual = segments(requestPath);
    // The segments must be adjacent and in order: "api/v2" is found in "/x/api/v2/y" but not in
    // "/api/v1/v2". The comparison is case-sensitive, unlike that of hosts.
    return std::search(actual.begin(), actual.end(), wanted.begin(), wanted.end()) != actual.end();
}

} // namespace

OVAuthenticationMiddleware::OVAuthenticationMiddleware(std::optional<std::string> header,
                                                       std::optional<Headers> secondaryHeaders,
                                                       std::optional<std::string> host, std::optional<std::string> path,
                                                       Binding binding)
    : authenticationHeader_(std::move(header)), secondaryHeaders_(std::move(secondaryHeaders)), host_(std::move(host)),
      path_(std::move(path)), binding_(std::move(binding)) {}

std::shared_ptr<OVAuthenticationMiddleware> OVAuthenticationMiddleware::authenticationMiddlewareWithHeader(
    std::optional<std::string> header, std::optional<std::string> host, std::optional<std::string> path) {
    return authenticationMiddlewareWithHeader(std::move(header), std::nullopt, std::move(host), std::move(path));
}

std::shared_ptr<OVAuthenticationMiddleware> OVAuthenticationMiddleware::authenticationMiddlewareWithHeader(
    std::optional<std::string> header, std::optional<Headers> secondaryHeaders, std::optional<std::string> host,
    std::optional<std::string> path) {
    // The constructor is protected, which rules out make_shared. The object must be owned by a
    // shared_ptr, or weak_from_this() in preflight() would have nothing to refer to. The default
    // Binding admits subdomains, any scheme and any origin.
    return std::shared_ptr<OVAuthenticationMiddleware>(new OVAuthenticationMiddleware(
        std::move(header), std::move(secondaryHeaders), std::move(host), std::move(path), Binding{}));
}

OVRequestManagerMiddleware::Preflight OVAuthenticationMiddleware::preflight() const {
    foundation::MutexLock lock(preflightMutex_);
    if (!preflight_) {
        // The closure is stored in the middleware itself, so a strong reference here would form a
        // cycle and keep the object alive for good.
        preflight_ = [weak = weak_from_this()](net::URLRequest request) -> std::optional<net::URLRequest> {
            const auto self = weak.lock();
            return self ? self->authorize(std::move(request)) : std::move(request);
        };
    }
    return preflight_;
}

void OVAuthenticationMiddleware::setPreflight(Preflight preflight) {
    foundation::MutexLock lock(preflightMutex_);
    // Storing an empty function brings the default back, as the next preflight() then builds it
    // again. A function that is set takes the place of authorize() altogether.
    preflight_ = std::move(preflight);
}

bool OVAuthenticationMiddleware::matches(const net::URL& url) const {
    const auto requestHost = normalizedHost(url.host());
    if (host_ && !hostMatches(requestHost, normalizedHost(*host_), binding_.exactHost)) return false;
    if (binding_.requiresSecureScheme && !net::mayCarryCredentials(url)) return false;
    if (binding_.origin && url.origin() != *binding_.origin) return false;
    return !path_ || pathMatches(url.path(), *path_);
}

net::URLRequest OVAuthenticationMiddleware::authorize(net::URLRequest request) const {
    if (!authenticationHeader_ || !matches(request.url())) return request;
    // Read once, so that all fields of one request follow the same setting even if another thread
    // changes the flag meanwhile.
    const bool override = overrideExisting();
    if (override || !request.valueForHTTPHeaderField(kAuthorizationHeader))
        request.setValue(*authenticationHeader_, kAuthorizationHeader);
    if (secondaryHeaders_) {
        // Each field is judged by itself: without override, a field the request already has stays
        // while its absent neighbours are added. These fields go out only together with an
        // authentication header, since the first line of the method returns when there is none.
        for (const auto& [name, value] : *secondaryHeaders_)
            if (override || !request.valueForHTTPHeaderField(name)) request.setValue(value, name);
    }
    return request;
}

std::string OVAuthenticationMiddleware::description() const {
    return "<" + identifier() + " host: " + host_.value_or("(none)") + " path: " + path_.value_or("(none)") + ">";
}
