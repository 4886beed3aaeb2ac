#pragma once

#include "EmbeddedLibs/OVSessionOperation/OVResponseObject.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Network/URLRequest.h"
#include "Platform/Network/URLResponse.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A link of the REST client's middleware chain.
//
// The preflight receives the request being prepared and returns the request
// to send, or nullopt to cancel the send. The postflight receives the
// request as sent and the three result slots (object, response, error),
// which it may replace; it answers true to let the chain go on and false to
// take the request over (the client then calls no completion for it).
//
// The request manager runs a link's postflight through runPostflight, the
// same way for every link.
class OVRequestManagerMiddleware {
public:
    using Preflight = std::function<std::optional<net::URLRequest>(net::URLRequest request)>;
    using Postflight = std::function<bool(const net::URLRequest& request, OVResponseObject& object,
                                          net::URLResponsePtr& response, foundation::ErrorPtr& error)>;

    virtual ~OVRequestManagerMiddleware() = default;

    // The name of the middleware's class.
    virtual std::string identifier() const = 0;

    virtual Preflight preflight() const = 0;
    virtual void setPreflight(Preflight preflight) = 0;
    virtual Postflight postflight() const = 0;
    virtual void setPostflight(Postflight postflight) = 0;

    // Passes a result through the postflight; no postflight counts as true.
    // `operation` is the one whose result it is, which holds the callers
    // waiting for it. A link that may take a request over keeps it here, to
    // hand its callers the final result itself (and hands it over, so that
    // a cancel reaches what it sends later); the others ignore it.
    virtual bool runPostflight(const OVSessionOperationPtr& operation, const net::URLRequest& request,
                               OVResponseObject& object, net::URLResponsePtr& response, foundation::ErrorPtr& error);

    // The path a middleware serves, for those that have one (authorization
    // middlewares); nullopt for those without the property.
    virtual std::optional<std::optional<std::string>> path() const { return std::nullopt; }
};

using OVRequestManagerMiddlewarePtr = std::shared_ptr<OVRequestManagerMiddleware>;

// A middleware made of its two blocks. A subclass may give default blocks,
// installed on the first read when none is set (and again after the block
// was set to none).
class OVBlockMiddleware : public OVRequestManagerMiddleware {
public:
    Preflight preflight() const override;
    void setPreflight(Preflight preflight) override;
    Postflight postflight() const override;
    void setPostflight(Postflight postflight) override;

protected:
    virtual Preflight defaultPreflight() const { return nullptr; }
    virtual Postflight defaultPostflight() const { return nullptr; }

private:
    mutable foundation::Mutex mutex_;
    mutable Preflight preflight_ GUARDED_BY(mutex_);
    mutable Postflight postflight_ GUARDED_BY(mutex_);
};
