#include "Classes/Core/REST/OVBasicAuthMiddleware.h"

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVServiceDomain.h"
#include "Platform/Foundation/Data.h"

namespace {

// Names outside ASCII go in as their UTF-8 bytes, as RFC 7617's UTF-8
// charset has it.
std::string basicHeader(const std::string& username, const std::string& password) {
    return "Basic " + foundation::Data::fromString(username + ":" + password).base64EncodedString();
}

std::string serviceHost() {
    if (const auto manager = OVEditorRequestManager::manager(); manager && manager->baseURL()) {
        if (const auto url = net::URL::fromString(*manager->baseURL()); url && !url->host().empty()) return url->host();
    }
    return OVServiceDomain::shared()->name;
}

} // namespace

OVBasicAuthMiddleware::OVBasicAuthMiddleware(std::string username, std::string password, std::string host,
                                             std::optional<std::string> path)
    : OVAuthenticationMiddleware(basicHeader(username, password), std::nullopt, std::move(host), std::move(path),
                                 Binding{.exactHost = true, .requiresSecureScheme = true}),
      username_(std::move(username)), password_(std::move(password)) {
    setOverrideExisting(true);
}

std::shared_ptr<OVBasicAuthMiddleware>
OVBasicAuthMiddleware::basicAuthMiddlewareWithUsername(const std::string& username, const std::string& password,
                                                       std::optional<std::string> path) {
    return basicAuthMiddlewareWithUsername(username, password, serviceHost(), std::move(path));
}

std::shared_ptr<OVBasicAuthMiddleware>
OVBasicAuthMiddleware::basicAuthMiddlewareWithUsername(const std::string& username, const std::string& password,
                                                       std::string host, std::optional<std::string> path) {
    return std::shared_ptr<OVBasicAuthMiddleware>(
        new OVBasicAuthMiddleware(username, password, std::move(host), std::move(path)));
}
