/*
 * Decides whether a response redirects, where to, and what the next request looks like. The calls
 * build on each other: isRedirect picks the response, target resolves its Location,
 * proposedRequest derives the request, and exposesBody checks the one that is finally chosen. The
 * class keeps no state; the caller counts the redirects.
 */
#include "Platform/Network/URLRedirectPolicy.h"

#include "Platform/Network/CredentialTransport.h"

#include <initializer_list>
#include <strings.h>
#include <vector>

namespace net {

namespace {

// Matching names are collected first, because removing a field while iterating over the request's
// own map would invalidate the iterator.
void removeHeaderFields(URLRequest& request, std::initializer_list<const char*> names) {
    std::vector<std::string> doomed;
    for (const auto& [field, value] : request.allHTTPHeaderFields())
        for (const char* name : names)
            if (strcasecmp(field.c_str(), name) == 0) doomed.push_back(field);
    for (const auto& field : doomed) request.setValue(std::nullopt, field);
}

} // namespace

bool URLRedirectPolicy::isRedirect(const HTTPURLResponse& response) {
    const int status = response.statusCode();
    const bool redirectStatus = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    return redirectStatus && response.valueForHTTPHeaderField("Location");
}

std::optional<URL> URLRedirectPolicy::target(const HTTPURLResponse& response, const URL& from) {
    auto location = response.valueForHTTPHeaderField("Location");
    if (!location) return std::nullopt;
    auto target = URL::fromString(*location, from);
    if (!target || !target->isAbsolute()) return std::nullopt;
    return target;
}

URLRequest URLRedirectPolicy::proposedRequest(const URLRequest& current, const URL& target, int status) {
    URLRequest next = current;
    next.setURL(target);
    const std::string& method = current.httpMethod();
    // After a 303 a PUT becomes a GET and a HEAD stays; after a 302 a POST becomes a GET, but a
    // PUT keeps its method and body. A 307 or 308 changes neither.
    bool becomesGet = status == 303 ? method != "HEAD" : (status == 301 || status == 302) && method == "POST";
    if (becomesGet) {
        next.setHTTPMethod("GET");
        next.setHTTPBody(std::nullopt);
        removeHeaderFields(next, {"Content-Type", "Content-Length"});
    }
    const URL& from = current.url();
    // The scheme test matters when the port is explicit: https to http on one host with port 8080
    // in both URLs passes the first two comparisons.
    if (target.host() != from.host() || target.effectivePort() != from.effectivePort() ||
        (from.scheme() == "https" && target.scheme() == "http"))
        removeHeaderFields(next, {"Authorization", "Cookie", "Proxy-Authorization"});
    return next;
}

bool URLRedirectPolicy::exposesBody(const URLRequest& current, const URLRequest& next) {
    const auto& body = next.httpBody();
    if (!body || body->length() == 0) return false;
    return mayCarryCredentials(current.url()) && !mayCarryCredentials(next.url());
}

} // namespace net
