#pragma once

#include "Classes/Core/REST/OVRequestManagerMiddleware.h"
#include "Classes/Core/REST/OVRequestSender.h"
#include "Platform/Foundation/Mutex.h"

#include <any>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::int64_t kOVRequestRetryMiddlewareMaxRetryCount = 3;
// The longest an API call may take, from its first send to the result its
// callers hear, resends and the waits before them included. The editor
// service answers its JSON in well under a second and its largest pages
// (a 200-hit search page) in a few seconds even on a slow mobile link; 30 s
// still lets three quick server errors be resent after 2, 4 and 6 s, or a
// time-out of the first attempt (15 s) be resent once. Downloads that may
// take longer (floor plans, pictures) set their own whole-load time.
inline constexpr double kOVRequestRetryMiddlewareMaximumRequestDuration = 30;

// Sends a request again when it timed out or the server answered 500 or
// more: at most maxRetryCount times, after 2, 4, 6 ... seconds, on the main
// queue, through the request manager. The callers' completions see only the
// final result; a request whose retries are used up and that carries no
// error gets 8004.
//
// Only idempotent methods (GET, HEAD, PUT, DELETE, OPTIONS) are resent: a
// POST or PATCH could be applied twice. The bookkeeping follows one request
// and its resends (not every request for its URL): the preflight marks a
// new request with an identifier of its own, which the resends keep. The
// operation its callers hold (merged callers included) hears the final
// result; cancelling it, alone or with all the manager's operations, ends
// the request there: its callers hear 8005 once, and nothing more is sent.
// A caller who joins a resend on its way (an identical GET) holds that
// resend and waits with the request's callers once it fails: its cancel
// then ends its own wait alone, at once, and the request goes on for the
// others. Cancelled while it is on its way (its answer come in but not yet
// taken over included), the resend is cancelled for all who share it, as
// any request merged into is.
//
// The whole line is bounded in time: each attempt may load only for what is
// left of maximumRequestDuration() since the first send, or of the
// request's own time-out or whole-load time (resourceTimeoutInterval) when
// that is longer, and no resend is made that would start after it. A line
// that runs out ends with the last attempt's error, a time-out for a slow or
// trickling answer.
class OVRequestRetryMiddleware : public OVBlockMiddleware,
                                 public std::enable_shared_from_this<OVRequestRetryMiddleware> {
public:
    static constexpr const char* kIdentifier = "OVRequestRetryMiddleware";

    static std::shared_ptr<OVRequestRetryMiddleware> retryMiddlewareWithManager(const OVRequestSenderPtr& manager);
    static std::shared_ptr<OVRequestRetryMiddleware>
    retryMiddlewareWithMaxRetryCount(std::int64_t maxRetryCount, const OVRequestSenderPtr& manager);

    std::string identifier() const override { return kIdentifier; }

    std::int64_t maxRetryCount() const { return maxRetryCount_; }
    void setMaxRetryCount(std::int64_t count) { maxRetryCount_ = count; }
    // Seconds; see the class comment.
    double maximumRequestDuration() const { return maximumRequestDuration_; }
    void setMaximumRequestDuration(double seconds) { maximumRequestDuration_ = seconds; }
    // The request manager that resends. Held weakly: the manager owns its
    // chain.
    OVRequestSenderPtr manager() const;
    void setManager(const OVRequestSenderPtr& manager);

    // Keeps the operation of a request that may be resent before its
    // postflight runs, hands it over when the request is to be sent again,
    // and forgets the request once the postflight lets the result go on.
    bool runPostflight(const OVSessionOperationPtr& operation, const net::URLRequest& request, OVResponseObject& object,
                       net::URLResponsePtr& response, foundation::ErrorPtr& error) override;

    // Free-form values its users keep with the middleware (the resends keep
    // their own bookkeeping). Keys must hold text: an empty or blank key is
    // a programming error and throws.
    void setUserInfoValue(std::any value, const std::string& key);
    std::optional<std::any> userInfoValueForKey(const std::string& key) const;
    void removeUserInfoValueForKey(const std::string& key);

    // The requests it keeps bookkeeping for: each from its first result
    // until it ends (its last result gone on to its callers, or its resend
    // cancelled or stopped), however it ends.
    std::size_t requestsFollowed() const;

protected:
    Preflight defaultPreflight() const override;
    Postflight defaultPostflight() const override;

private:
    // One request and its resends, from its first result until it ends.
    struct Attempts {
        // Resends made so far.
        std::int64_t resends = 0;
        // Clock uptime after which no attempt may load.
        double deadline = 0;
        // The operation its callers hold, which the last resend answers;
        // none until its first result arrives.
        OVSessionOperationPtr origin;
        // The resend on its way, once sent.
        std::weak_ptr<OVSessionOperation> resend;
    };

    OVRequestRetryMiddleware(std::int64_t maxRetryCount, const OVRequestSenderPtr& manager);

    std::optional<net::URLRequest> prepare(net::URLRequest request);
    bool handleResult(const net::URLRequest& request, net::URLResponsePtr& response, foundation::ErrorPtr& error);
    // Sends the request again after `delay` as the line's resend number
    // `resend`.
    void scheduleResend(const net::URLRequest& request, double delay, std::int64_t resend);
    void followResend(const OVSessionOperationPtr& operation, const std::string& identifier, std::int64_t resend);
    // Ends the line of a request that was cancelled: no resend is sent, and
    // the one on its way is cancelled.
    void stop(const std::string& identifier);
    // Forgets the line unless it made a resend past number `resends` (-1:
    // whatever it made).
    void forgetUnlessResent(const std::string& identifier, std::int64_t resends);

    std::atomic<std::int64_t> maxRetryCount_;
    std::atomic<double> maximumRequestDuration_{kOVRequestRetryMiddlewareMaximumRequestDuration};
    mutable foundation::Mutex managerMutex_;
    std::weak_ptr<OVRequestSender> manager_ GUARDED_BY(managerMutex_);
    mutable foundation::Mutex stateMutex_;
    // By the identifier the preflight gives a new request.
    std::map<std::string, Attempts> attempts_ GUARDED_BY(stateMutex_);
    std::map<std::string, std::any> userInfo_ GUARDED_BY(stateMutex_);
};

using OVRequestRetryMiddlewarePtr = std::shared_ptr<OVRequestRetryMiddleware>;
