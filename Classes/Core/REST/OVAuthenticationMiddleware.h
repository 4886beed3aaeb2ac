#pragma once

#include "Classes/Core/REST/OVRequestManagerMiddleware.h"
#include "Platform/Foundation/Mutex.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// Puts an "Authorization" header, and optional further headers, on requests
// whose host and path match.
//
// Host test: a request matches when its host is the middleware's host or a
// subdomain of it (case-insensitive); a request without a host never matches
// a middleware that has one. Path test: the middleware's path segments
// appear as consecutive whole segments of the request's path ("api" matches
// "/v1/api/maps", not "/apix/maps"). No host or no path matches everything.
//
// Headers already on the request stay unless overrideExisting() is set.
// The preflight is created on its first read and holds the middleware
// weakly; once the middleware is gone it passes requests on unchanged.
class OVAuthenticationMiddleware : public OVBlockMiddleware,
                                   public std::enable_shared_from_this<OVAuthenticationMiddleware> {
public:
    using Headers = std::map<std::string, std::string>;
    static constexpr const char* kIdentifier = "OVAuthenticationMiddleware";

    static std::shared_ptr<OVAuthenticationMiddleware>
    authenticationMiddlewareWithHeader(std::optional<std::string> header, std::optional<std::string> host,
                                       std::optional<std::string> path);
    static std::shared_ptr<OVAuthenticationMiddleware>
    authenticationMiddlewareWithHeader(std::optional<std::string> header, std::optional<Headers> secondaryHeaders,
                                       std::optional<std::string> host, std::optional<std::string> path);

    std::string identifier() const override { return kIdentifier; }
    Preflight preflight() const override;
    void setPreflight(Preflight preflight) override;
    std::optional<std::optional<std::string>> path() const override { return path_; }

    // The whole "Authorization" value; none: the middleware changes nothing.
    const std::optional<std::string>& authenticationHeader() const { return authenticationHeader_; }
    const std::optional<Headers>& secondaryHeaders() const { return secondaryHeaders_; }
    const std::optional<std::string>& host() const { return host_; }
    bool overrideExisting() const { return overrideExisting_; }
    void setOverrideExisting(bool override) { overrideExisting_ = override; }

    // Class, host and path; never a credential.
    std::string description() const;

protected:
    // How strictly a request must match before it gets the credentials.
    struct Binding {
        bool exactHost = false;            // no subdomains of the host
        bool requiresSecureScheme = false; // net::mayCarryCredentials of the request's URL
        // The scheme, host and port (net::URL::origin()) a request must
        // have; none: any.
        std::optional<std::string> origin;
    };

    OVAuthenticationMiddleware(std::optional<std::string> header, std::optional<Headers> secondaryHeaders,
                               std::optional<std::string> host, std::optional<std::string> path, Binding binding);

private:
    bool matches(const net::URL& url) const;
    net::URLRequest authorize(net::URLRequest request) const;

    const std::optional<std::string> authenticationHeader_;
    const std::optional<Headers> secondaryHeaders_;
    const std::optional<std::string> host_;
    const std::optional<std::string> path_;
    const Binding binding_;
    std::atomic<bool> overrideExisting_{false};

    mutable foundation::Mutex preflightMutex_;
    mutable Preflight preflight_ GUARDED_BY(preflightMutex_);
};

using OVAuthenticationMiddlewarePtr = std::shared_ptr<OVAuthenticationMiddleware>;
