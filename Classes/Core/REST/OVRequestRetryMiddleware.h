#pragma once

#include "Classes/Core/REST/OVRequestManagerMiddleware.h"
#include "Platform/Foundation/DispatchQueue.h"

#include <any>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class OVEditorRequestManager;

inline constexpr std::int64_t kOVRequestRetryMiddlewareMaxRetryCount = 3;

// Sends a request again when it timed out or the server answered 500 or
// more: at most maxRetryCount times, after 2, 4, 6 ... seconds, on the main
// queue, through the request manager. The callers' completions see only the
// final result; a request whose retries are used up and that carries no
// error gets 8004.
//
// Only idempotent methods (GET, HEAD, PUT, DELETE, OPTIONS) are resent: a
// POST or PATCH could be applied twice. The bookkeeping follows one request
// and its resends (not every request for its URL): the preflight marks a
// new request with an identifier of its own, which the resends keep, and
// every completion of the original operation (merged callers included) is
// carried to the resend.
class OVRequestRetryMiddleware : public OVBlockMiddleware,
                                 public std::enable_shared_from_this<OVRequestRetryMiddleware> {
public:
    static constexpr const char* kIdentifier = "OVRequestRetryMiddleware";

    static std::shared_ptr<OVRequestRetryMiddleware>
    retryMiddlewareWithManager(const std::shared_ptr<OVEditorRequestManager>& manager);
    static std::shared_ptr<OVRequestRetryMiddleware>
    retryMiddlewareWithMaxRetryCount(std::int64_t maxRetryCount,
                                     const std::shared_ptr<OVEditorRequestManager>& manager);
    // The shared request manager at this moment, and the default count.
    static std::shared_ptr<OVRequestRetryMiddleware> create();

    std::string identifier() const override { return kIdentifier; }

    std::int64_t maxRetryCount() const { return maxRetryCount_; }
    void setMaxRetryCount(std::int64_t count) { maxRetryCount_ = count; }
    // Held weakly: the manager owns its chain.
    std::shared_ptr<OVEditorRequestManager> manager() const;
    void setManager(const std::shared_ptr<OVEditorRequestManager>& manager);

    // The bookkeeping. Keys must hold text (an empty or blank key is a
    // programming error and throws); each access is a barrier on the
    // middleware's own queue.
    void setUserInfoValue(std::any value, const std::string& key);
    std::optional<std::any> userInfoValueForKey(const std::string& key) const;
    void removeUserInfoValueForKey(const std::string& key);

    // The key under which the request manager keeps a request's completions
    // for the resends.
    static std::string completionKeyForRequest(const net::URLRequest& request);

protected:
    Preflight defaultPreflight() const override;
    Postflight defaultPostflight() const override;

private:
    OVRequestRetryMiddleware(std::int64_t maxRetryCount, const std::shared_ptr<OVEditorRequestManager>& manager);

    std::optional<net::URLRequest> prepare(net::URLRequest request);
    bool handleResult(const net::URLRequest& request, net::URLResponsePtr& response, foundation::ErrorPtr& error);
    void scheduleResend(const net::URLRequest& request, double delay);

    std::atomic<std::int64_t> maxRetryCount_;
    // Guards: manager_.
    mutable std::mutex managerMutex_;
    std::weak_ptr<OVEditorRequestManager> manager_;
    std::map<std::string, std::any> userInfo_;
    foundation::DispatchQueuePtr readWriteQ_;
};

using OVRequestRetryMiddlewarePtr = std::shared_ptr<OVRequestRetryMiddleware>;
