#pragma once

#include "Classes/Core/REST/OVAuthenticationMiddleware.h"

// Sends HTTP Basic credentials to exactly one host (no subdomains), over
// https or plain http to a loopback host. Replaces an "Authorization"
// header already on the request.
class OVBasicAuthMiddleware : public OVAuthenticationMiddleware {
public:
    static constexpr const char* kIdentifier = "OVBasicAuthMiddleware";

    // Bound to the host of the shared request manager's base URL, or to the
    // service's domain when there is no such host.
    static std::shared_ptr<OVBasicAuthMiddleware> basicAuthMiddlewareWithUsername(const std::string& username,
                                                                                  const std::string& password,
                                                                                  std::optional<std::string> path);
    static std::shared_ptr<OVBasicAuthMiddleware> basicAuthMiddlewareWithUsername(const std::string& username,
                                                                                  const std::string& password,
                                                                                  std::string host,
                                                                                  std::optional<std::string> path);

    std::string identifier() const override { return kIdentifier; }
    const std::string& username() const { return username_; }
    const std::string& password() const { return password_; }

private:
    OVBasicAuthMiddleware(std::string username, std::string password, std::string host,
                          std::optional<std::string> path);

    const std::string username_;
    const std::string password_;
};

using OVBasicAuthMiddlewarePtr = std::shared_ptr<OVBasicAuthMiddleware>;
