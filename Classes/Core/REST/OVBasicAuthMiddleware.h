#pragma once

#include "Classes/Core/REST/OVAuthenticationMiddleware.h"
#include "Platform/Network/URL.h"

// Sends HTTP Basic credentials to exactly one origin: the scheme, host and
// port of the editor service (no subdomains, no other port), and only over
// https or plain http to a loopback host. Replaces an "Authorization"
// header already on the request.
class OVBasicAuthMiddleware : public OVAuthenticationMiddleware {
public:
    static constexpr const char* kIdentifier = "OVBasicAuthMiddleware";

    // Bound to the origin of the shared request manager's base URL, or to
    // https on the service's domain when there is no such URL.
    static std::shared_ptr<OVBasicAuthMiddleware> basicAuthMiddlewareWithUsername(const std::string& username,
                                                                                  const std::string& password,
                                                                                  std::optional<std::string> path);
    // Bound to the scheme, host and port of `origin`.
    static std::shared_ptr<OVBasicAuthMiddleware> basicAuthMiddlewareWithUsername(const std::string& username,
                                                                                  const std::string& password,
                                                                                  const net::URL& origin,
                                                                                  std::optional<std::string> path);

    std::string identifier() const override { return kIdentifier; }
    const std::string& username() const { return username_; }
    const std::string& password() const { return password_; }

private:
    OVBasicAuthMiddleware(std::string username, std::string password, const std::optional<net::URL>& origin,
                          std::optional<std::string> path);

    const std::string username_;
    const std::string password_;
};

using OVBasicAuthMiddlewarePtr = std::shared_ptr<OVBasicAuthMiddleware>;
