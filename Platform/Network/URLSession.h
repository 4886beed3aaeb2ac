#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Network/Progress.h"
#include "Platform/Network/URLCache.h"
#include "Platform/Network/URLRequest.h"
#include "Platform/Network/URLResponse.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace net {

class URLSession;

struct URLSessionConfiguration {
    URLCachePtr urlCache; // none: no caching
    bool waitsForConnectivity = false;
    double timeoutIntervalForRequest = 60;      // seconds without progress
    double timeoutIntervalForResource = 604800; // seconds for the whole transfer
    // The most body bytes (after inflation) a response may have, unless its
    // request sets its own: room for the largest JSON answers.
    std::int64_t maximumResponseBodyLength = 32 * 1024 * 1024;
    std::map<std::string, std::string> httpAdditionalHeaders;

    static URLSessionConfiguration defaultSessionConfiguration() { return {}; }
};

enum class URLSessionTaskState { Running = 0, Suspended = 1, Canceling = 2, Completed = 3 };

// One HTTP exchange of a session. Created suspended; resume() starts it.
class URLSessionDataTask : public foundation::Object {
public:
    ~URLSessionDataTask() override;

    std::uint64_t taskIdentifier() const { return identifier_; }
    // The request the task was created with, and the one it runs now (they
    // differ after a redirect).
    const URLRequest& originalRequest() const { return original_; }
    URLRequest currentRequest() const;
    URLResponsePtr response() const;
    foundation::ErrorPtr error() const;
    URLSessionTaskState state() const;
    const std::shared_ptr<Progress>& progress() const { return progress_; }
    // Body bytes (after inflation) the task has taken in from the network
    // so far, over all its responses, including the part of a redirect's
    // body it read before dropping it.
    std::int64_t countOfBytesReceived() const { return bytesReceived_.load(); }

    void resume();
    // Stops the task; it completes with URLErrorCancelled unless it had
    // already completed.
    void cancel();

    std::string description() const override;

private:
    friend class URLSession;
    URLSessionDataTask(std::weak_ptr<URLSession> session, std::uint64_t identifier, URLRequest request);

    std::weak_ptr<URLSession> session_;
    const std::uint64_t identifier_;
    const URLRequest original_;
    std::shared_ptr<Progress> progress_ = std::make_shared<Progress>();
    std::atomic<std::int64_t> bytesReceived_{0};

    mutable foundation::Mutex mutex_;
    URLRequest current_ GUARDED_BY(mutex_);
    URLResponsePtr response_ GUARDED_BY(mutex_);
    foundation::ErrorPtr error_ GUARDED_BY(mutex_);
    URLSessionTaskState state_ GUARDED_BY(mutex_) = URLSessionTaskState::Suspended;
};

using URLSessionDataTaskPtr = std::shared_ptr<URLSessionDataTask>;

// An authentication challenge: the session asks its delegate before it
// talks to an HTTPS host. Peers are always verified; the delegate can only
// let the connection go on or cancel it.
struct URLAuthenticationChallenge {
    std::string host;
    int port = 443;
    std::string authenticationMethod = "NSURLAuthenticationMethodServerTrust";
};

enum class URLSessionAuthChallengeDisposition {
    UseCredential = 0,
    PerformDefaultHandling = 1,
    CancelAuthenticationChallenge = 2,
    RejectProtectionSpace = 3,
};

// What a session tells its delegate, on the session's delegate queue. The
// calls for one task come one at a time, in order (its bytes, then its
// completion); calls for different tasks may run side by side when the
// queue is concurrent. Every member has a default.
class URLSessionDelegate {
public:
    virtual ~URLSessionDelegate() = default;

    virtual void didReceiveData(URLSession& session, URLSessionDataTask& task, const foundation::Data& data);
    virtual void didCompleteWithError(URLSession& session, URLSessionDataTask& task, foundation::ErrorPtr error);
    // Calls completion with the request to follow (the proposed one by
    // default), or nullopt to stop at the redirect response.
    virtual void willPerformHTTPRedirection(URLSession& session, URLSessionDataTask& task,
                                            const HTTPURLResponse& response, const URLRequest& newRequest,
                                            std::function<void(std::optional<URLRequest>)> completion);
    virtual void didReceiveChallenge(URLSession& session, const URLAuthenticationChallenge& challenge,
                                     std::function<void(URLSessionAuthChallengeDisposition)> completion);
    virtual void taskIsWaitingForConnectivity(URLSession& session, URLSessionDataTask& task);
    virtual void didBecomeInvalidWithError(URLSession& session, foundation::ErrorPtr error);
};

// HTTP over libcurl's multi interface, on a thread of the session's own.
//
// - Time-outs: a task fails with URLErrorTimedOut when a transfer receives
//   nothing, or less than a byte a second, for its request time-out, or
//   when it runs longer than the resource time-out; all are measured on the
//   foundation Clock.
// - The session keeps its delegate until it is invalidated.
// - Bodies are inflated (gzip, deflate) before the delegate sees them. A
//   body longer than the request's maximum (counted after inflation) ends
//   the task with URLErrorDataLengthExceedsMaximum; header sections past
//   256 KiB, an unreadable status line and a malformed Content-Length end
//   it with URLErrorBadServerResponse.
// - Redirects are offered to the delegate; a redirect to another host or
//   port, or from https to http, drops the Authorization, Cookie and
//   Proxy-Authorization headers of the new request. A redirect's body is
//   never read: a delegate that stops at the redirect gets its response
//   without a body.
// - With waitsForConnectivity, a task that cannot reach the network is
//   reported as waiting and tried again until its resource time-out.
// - With a URL cache, requests follow their cache policy (see URLCachePolicy).
// - Destroying the session stops its thread; tasks still running end as
//   cancelled, without further delegate calls.
class URLSession : public std::enable_shared_from_this<URLSession> {
public:
    static std::shared_ptr<URLSession> create(URLSessionConfiguration configuration,
                                              std::shared_ptr<URLSessionDelegate> delegate,
                                              foundation::OperationQueuePtr delegateQueue);
    ~URLSession();

    const URLSessionConfiguration& configuration() const { return configuration_; }
    const foundation::OperationQueuePtr& delegateQueue() const { return delegateQueue_; }
    std::shared_ptr<URLSessionDelegate> delegate() const;

    URLSessionDataTaskPtr dataTaskWithRequest(const URLRequest& request);

    // The request that a redirect with HTTP `status` from `current` to
    // `target` proposes to the delegate: the method and body the status
    // calls for, and no credentials where they would leave their origin.
    static URLRequest proposedRedirectRequest(const URLRequest& current, const URL& target, int status);

    // Cancels every task, then tells the delegate the session became
    // invalid and lets it go. A session that is invalid makes no new tasks
    // run: they complete with URLErrorCancelled.
    void invalidateAndCancel();
    // Lets running tasks finish, then invalidates.
    void finishTasksAndInvalidate();
    bool isInvalidated() const;

    struct Engine;

private:
    URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
               foundation::OperationQueuePtr delegateQueue);
    friend class URLSessionDataTask;
    void resumeTask(const URLSessionDataTaskPtr& task);
    void cancelTask(const URLSessionDataTaskPtr& task);

    URLSessionConfiguration configuration_;
    foundation::OperationQueuePtr delegateQueue_;
    std::shared_ptr<Engine> engine_; // shared with clock alarms and delegate operations
};

using URLSessionPtr = std::shared_ptr<URLSession>;

} // namespace net
