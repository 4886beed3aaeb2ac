/*
 * Builds the HTTP Basic header value once, at construction, and hands it to the base class with a
 * strict binding to one origin. The matching and the writing of the header are the base class's;
 * this code only settles which origin counts, either the caller's or the one serviceOrigin() finds
 * when the middleware is created.
 */
#include "Classes/Core/REST/OVBasicAuthMiddleware.h"

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVServiceDomain.h"
#include "Platform/Foundation/Data.h"

namespace {

// Names outside ASCII go in as their UTF-8 bytes, as RFC 7617's UTF-8
// charset has it.
std::string basicHeader(const std::string& username, const std::string& password) {
    // "a" and "b" are joined to "a:b" and give "Basic YTpi".
    return "Basic " + foundation::Data::fromString(username + ":" + password).base64EncodedString();
}

// None when the domain is no host name: the middleware then matches nothing.
std::optional<net::URL> serviceOrigin() {
    // A base URL that does not parse, or has no host, falls through to the service's domain.
    if (const auto manager = OVEditorRequestManager::manager(); manager && manager->baseURL()) {
        if (auto url = net::URL::fromString(*manager->baseURL()); url && !url->host().empty()) return url;
    }
    return net::URL::fromString("https://" + OVServiceDomain::shared()->name);
}

} // namespace

OVBasicAuthMiddleware::OVBasicAuthMiddleware(std::string username, std::string password,
                                             const std::optional<net::URL>& origin, std::optional<std::string> path)
    : OVAuthenticationMiddleware(
          basicHeader(username, password), std::nullopt, origin ? origin->host() : "", std::move(path),
          Binding{.exactHost = true, .requiresSecureScheme = true, .origin = origin ? origin->origin() : ""}),
      username_(std::move(username)), password_(std::move(password)) {
    setOverrideExisting(true);
}

std::shared_ptr<OVBasicAuthMiddleware>
OVBasicAuthMiddleware::basicAuthMiddlewareWithUsername(const std::string& username, const std::string& password,
                                                       std::optional<std::string> path) {
    // The origin is looked up here once; a later change of the manager's base URL does not move an
    // existing middleware to the new origin.
    return std::shared_ptr<OVBasicAuthMiddleware>(
        new OVBasicAuthMiddleware(username, password, serviceOrigin(), std::move(path)));
}

std::shared_ptr<OVBasicAuthMiddleware>
OVBasicAuthMiddleware::basicAuthMiddlewareWithUsername(const std::string& username, const std::string& password,
                                                       const net::URL& origin, std::optional<std::string> path) {
    return std::shared_ptr<OVBasicAuthMiddleware>(
        new OVBasicAuthMiddleware(username, password, origin, std::move(path)));
}
