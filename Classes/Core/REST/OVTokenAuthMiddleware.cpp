/*
 * Builds middlewares that authenticate with a token. The Token and Bearer factories differ only in
 * the prefix and in whether they take secondary headers; all of them end in
 * tokenAuthMiddlewareWithPrefix, which composes the header value and fixes the binding. The
 * constructor hands these to the base class and keeps the bare token beside them.
 */
#include "Classes/Core/REST/OVTokenAuthMiddleware.h"

#include "Classes/Core/REST/OVServiceDomain.h"

// The domain is read from OVServiceDomain::shared() at construction, so a host that sets its own
// must install it before building the middleware.
OVTokenAuthMiddleware::OVTokenAuthMiddleware(std::optional<std::string> header, std::string token,
                                             std::optional<Headers> secondaryHeaders, std::optional<std::string> path,
                                             Binding binding)
    : OVAuthenticationMiddleware(std::move(header), std::move(secondaryHeaders), OVServiceDomain::shared()->name,
                                 std::move(path), binding),
      token_(std::move(token)) {}

std::shared_ptr<OVTokenAuthMiddleware>
OVTokenAuthMiddleware::tokenAuthMiddlewareWithPrefix(const std::string& prefix, const std::optional<std::string>& token,
                                                     std::optional<Headers> secondaryHeaders,
                                                     std::optional<std::string> path) {
    // Prefix "Bearer" and token "abc" give "Bearer abc". No token gives an empty string, not a
    // lone prefix, while a token that is present but empty still gives "Bearer " with its trailing
    // space.
    auto header = token ? prefix + " " + *token : std::string();
    // A secure scheme is required because a token sent over plain HTTP could be read on the way.
    const Binding binding{.exactHost = false, .requiresSecureScheme = true};
    return std::shared_ptr<OVTokenAuthMiddleware>(new OVTokenAuthMiddleware(
        std::move(header), token.value_or(""), std::move(secondaryHeaders), std::move(path), binding));
}

std::shared_ptr<OVTokenAuthMiddleware>
OVTokenAuthMiddleware::tokenAuthMiddlewareWithToken(const std::optional<std::string>& token,
                                                    std::optional<std::string> path) {
    return tokenAuthMiddlewareWithPrefix("Token", token, std::nullopt, std::move(path));
}

std::shared_ptr<OVTokenAuthMiddleware>
OVTokenAuthMiddleware::bearerTokenAuthMiddlewareWithToken(const std::optional<std::string>& token,
                                                          std::optional<std::string> path) {
    return tokenAuthMiddlewareWithPrefix("Bearer", token, std::nullopt, std::move(path));
}

std::shared_ptr<OVTokenAuthMiddleware> OVTokenAuthMiddleware::bearerTokenAuthMiddlewareWithToken(
    const std::optional<std::string>& token, std::optional<Headers> secondaryHeaders, std::optional<std::string> path) {
    return tokenAuthMiddlewareWithPrefix("Bearer", token, std::move(secondaryHeaders), std::move(path));
}
