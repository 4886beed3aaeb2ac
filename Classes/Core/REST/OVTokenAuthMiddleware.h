#pragma once

#include "Classes/Core/REST/OVAuthenticationMiddleware.h"

// Sends "<prefix> <token>" to the editor service's domain and its
// subdomains, "Token" and "Bearer" alike only over https (or plain http to a
// loopback host): a configuration without TLS does not put the application
// token on the wire in the clear.
class OVTokenAuthMiddleware : public OVAuthenticationMiddleware {
public:
    static constexpr const char* kIdentifier = "OVTokenAuthMiddleware";

    // Without a token the header is the empty string.
    static std::shared_ptr<OVTokenAuthMiddleware> tokenAuthMiddlewareWithPrefix(const std::string& prefix,
                                                                                const std::optional<std::string>& token,
                                                                                std::optional<Headers> secondaryHeaders,
                                                                                std::optional<std::string> path);
    static std::shared_ptr<OVTokenAuthMiddleware> tokenAuthMiddlewareWithToken(const std::optional<std::string>& token,
                                                                               std::optional<std::string> path);
    static std::shared_ptr<OVTokenAuthMiddleware>
    bearerTokenAuthMiddlewareWithToken(const std::optional<std::string>& token, std::optional<std::string> path);
    static std::shared_ptr<OVTokenAuthMiddleware>
    bearerTokenAuthMiddlewareWithToken(const std::optional<std::string>& token, std::optional<Headers> secondaryHeaders,
                                       std::optional<std::string> path);

    std::string identifier() const override { return kIdentifier; }
    // The token given, or "" when there was none.
    const std::string& token() const { return token_; }

private:
    OVTokenAuthMiddleware(std::optional<std::string> header, std::string token, std::optional<Headers> secondaryHeaders,
                          std::optional<std::string> path, Binding binding);

    const std::string token_;
};

using OVTokenAuthMiddlewarePtr = std::shared_ptr<OVTokenAuthMiddleware>;
