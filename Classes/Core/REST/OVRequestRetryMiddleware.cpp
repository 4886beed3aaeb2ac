#include "Classes/Core/REST/OVRequestRetryMiddleware.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVMiddlewareChecks.h"
#include "EmbeddedLibs/OVSessionOperation/URLResponseHelpers.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Network/URLError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace {

// The least time an attempt is given to load, when its line has (nearly)
// none left by the time it is sent.
constexpr double kShortestAttempt = 0.1;

// Marks a request and its resends as one line of attempts, and gives the
// clock uptime after which no attempt of the line may load.
constexpr const char* kRetryIdentifierProperty = "OVRequestRetryIdentifier";
constexpr const char* kRetryDeadlineProperty = "OVRequestRetryDeadline";
// Marks a resend, which never starts a line of its own.
constexpr const char* kResendProperty = "OVRequestRetryResend";

std::string newRetryIdentifier() {
    static std::atomic<std::uint64_t> next{0};
    return "retry-" + std::to_string(++next);
}

std::string retryIdentifier(const net::URLRequest& request) {
    return request.propertyForKey(kRetryIdentifierProperty).value_or(request.url().absoluteString());
}

void setDeadline(net::URLRequest& request, double deadline) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, deadline);
    request.setProperty(std::string(text, written.ptr), kRetryDeadlineProperty);
}

std::optional<double> deadlineOf(const net::URLRequest& request) {
    const auto text = request.propertyForKey(kRetryDeadlineProperty);
    double deadline = 0;
    if (!text || std::from_chars(text->data(), text->data() + text->size(), deadline).ec != std::errc())
        return std::nullopt;
    return deadline;
}

// The methods whose requests may be sent again. A constant, not a set:
// postflights run on the request manager's workers, which may still be
// finishing requests while the process exits and its statics are destroyed.
constexpr std::array<std::string_view, 5> kIdempotentMethods{"GET", "HEAD", "PUT", "DELETE", "OPTIONS"};

bool isIdempotent(const std::string& method) {
    return std::ranges::find(kIdempotentMethods, method) != kIdempotentMethods.end();
}

double uptime() { return foundation::Clock::current()->uptime(); }

bool hasCode(const foundation::ErrorPtr& error, const char* domain, long code) {
    return error && error->domain() == domain && error->code() == code;
}

} // namespace

OVRequestRetryMiddleware::OVRequestRetryMiddleware(std::int64_t maxRetryCount, const OVRequestSenderPtr& manager)
    : maxRetryCount_(maxRetryCount), manager_(manager) {}

OVRequestRetryMiddlewarePtr OVRequestRetryMiddleware::retryMiddlewareWithManager(const OVRequestSenderPtr& manager) {
    return retryMiddlewareWithMaxRetryCount(kOVRequestRetryMiddlewareMaxRetryCount, manager);
}

OVRequestRetryMiddlewarePtr
OVRequestRetryMiddleware::retryMiddlewareWithMaxRetryCount(std::int64_t maxRetryCount,
                                                           const OVRequestSenderPtr& manager) {
    return OVRequestRetryMiddlewarePtr(new OVRequestRetryMiddleware(maxRetryCount, manager));
}

OVRequestSenderPtr OVRequestRetryMiddleware::manager() const {
    foundation::MutexLock lock(managerMutex_);
    return manager_.lock();
}

void OVRequestRetryMiddleware::setManager(const OVRequestSenderPtr& manager) {
    foundation::MutexLock lock(managerMutex_);
    manager_ = manager;
}

// MARK: - User info

void OVRequestRetryMiddleware::setUserInfoValue(std::any value, const std::string& key) {
    if (!ov_isStringWithAnyText(key))
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "Invalid parameter not satisfying: ov_isStringWithAnyText(key)");
    foundation::MutexLock lock(stateMutex_);
    userInfo_[key] = std::move(value);
}

std::optional<std::any> OVRequestRetryMiddleware::userInfoValueForKey(const std::string& key) const {
    if (!ov_isStringWithAnyText(key)) return std::nullopt;
    foundation::MutexLock lock(stateMutex_);
    auto found = userInfo_.find(key);
    if (found == userInfo_.end()) return std::nullopt;
    return found->second;
}

void OVRequestRetryMiddleware::removeUserInfoValueForKey(const std::string& key) {
    foundation::MutexLock lock(stateMutex_);
    userInfo_.erase(key);
}

// MARK: - Blocks

OVRequestManagerMiddleware::Preflight OVRequestRetryMiddleware::defaultPreflight() const {
    std::weak_ptr<OVRequestRetryMiddleware> weak =
        std::const_pointer_cast<OVRequestRetryMiddleware>(shared_from_this());
    return [weak](net::URLRequest request) -> std::optional<net::URLRequest> {
        auto self = weak.lock();
        return self ? self->prepare(std::move(request)) : std::optional<net::URLRequest>(std::move(request));
    };
}

OVRequestManagerMiddleware::Postflight OVRequestRetryMiddleware::defaultPostflight() const {
    std::weak_ptr<OVRequestRetryMiddleware> weak =
        std::const_pointer_cast<OVRequestRetryMiddleware>(shared_from_this());
    return [weak](const net::URLRequest& request, OVResponseObject&, net::URLResponsePtr& response,
                  foundation::ErrorPtr& error) {
        auto self = weak.lock();
        return self ? self->handleResult(request, response, error) : true;
    };
}

// The entry of a request is made when its first result comes: a request
// that never gets one (cancelled, stopped by a preflight, merged into
// another) leaves nothing behind. It goes when the result goes on to the
// callers, when no resend follows a result taken over, or when the request
// is cancelled.
bool OVRequestRetryMiddleware::runPostflight(const OVSessionOperationPtr& operation, const net::URLRequest& request,
                                             OVResponseObject& object, net::URLResponsePtr& response,
                                             foundation::ErrorPtr& error) {
    const auto identifier = request.propertyForKey(kRetryIdentifierProperty);
    if (!identifier) return OVRequestManagerMiddleware::runPostflight(operation, request, object, response, error);
    std::int64_t resends = 0;
    OVSessionOperationPtr origin;
    {
        foundation::MutexLock lock(stateMutex_);
        auto found = attempts_.find(*identifier);
        if (found == attempts_.end()) {
            // The resend of a request cancelled as it came back: its result
            // goes no further than the cancelled callers.
            if (request.propertyForKey(kResendProperty)) return true;
            found = attempts_
                        .try_emplace(*identifier,
                                     Attempts{.deadline = deadlineOf(request).value_or(0), .origin = operation})
                        .first;
        }
        resends = found->second.resends;
        origin = found->second.origin;
    }
    const bool goesOn = OVRequestManagerMiddleware::runPostflight(operation, request, object, response, error);
    if (!goesOn && origin && origin == operation) {
        const std::weak_ptr<OVRequestRetryMiddleware> weak = shared_from_this();
        origin->handOver([weak, identifier = *identifier] {
            if (const auto self = weak.lock()) self->stop(identifier);
        });
    } else if (!goesOn && origin) {
        // A resend taken over answers none of its callers: those who joined
        // it on its way (an identical request) wait with the request's own
        // from now on, and the one that sent it, which would have handed its
        // result to them, is let go. One joining from now on is turned away.
        // The resend stays handed over until they are answered: it is the
        // operation they hold, whose cancel ends their wait, and theirs only.
        for (const auto& caller : operation->takeJoinedCallers())
            if (!origin->addCallerIfUnanswered(caller))
                foundation::DispatchQueue::main()->async([caller] {
                    caller->answer(OVResponseObject(), nullptr, OVSessionOperation::operationCancelledError());
                });
        operation->handOver(nullptr);
    }
    forgetUnlessResent(*identifier, goesOn ? -1 : resends);
    return goesOn;
}

// A new request starts its own count and time; a resend keeps those of its
// line and may load only for the time the line has left.
std::optional<net::URLRequest> OVRequestRetryMiddleware::prepare(net::URLRequest request) {
    const double now = uptime();
    if (!request.propertyForKey(kRetryIdentifierProperty)) {
        request.setProperty(newRetryIdentifier(), kRetryIdentifierProperty);
        const double duration = std::max({maximumRequestDuration_.load(), request.timeoutInterval().value_or(0),
                                          request.resourceTimeoutInterval().value_or(0)});
        request.setResourceTimeoutInterval(duration);
        setDeadline(request, now + duration);
        return request;
    }
    if (const auto deadline = deadlineOf(request))
        request.setResourceTimeoutInterval(std::max(*deadline - now, kShortestAttempt));
    return request;
}

bool OVRequestRetryMiddleware::handleResult(const net::URLRequest& request, net::URLResponsePtr& response,
                                            foundation::ErrorPtr& error) {
    bool timedOut = false;
    if (error) {
        if (isOperationCancelled(error)) return true;
        timedOut = hasCode(error, net::URLErrorDomain, net::URLErrorTimedOut);
        if (hasCode(error, net::URLErrorDomain, net::URLErrorNotConnectedToInternet)) return true;
    }
    if (response && !dynamic_cast<const net::HTTPURLResponse*>(response.get())) {
        OVLogWarn("Response was not of type `NSHTTPURLResponse`. Unable to process further");
        return true;
    }
    if (!isIdempotent(request.httpMethod())) return true;
    const auto* http = dynamic_cast<const net::HTTPURLResponse*>(response.get());
    bool retryable = timedOut || (http && !hasSuccessStatus(*http) && http->statusCode() >= 500);
    if (!retryable) return true;

    foundation::MutexLock lock(stateMutex_);
    auto found = attempts_.find(retryIdentifier(request));
    if (found == attempts_.end()) {
        lock.unlock();
        // A resend's line ends when its request is cancelled.
        if (!request.propertyForKey(kResendProperty))
            OVLogWarn("No entry found for (%@) our userInfo", request.url().absoluteString());
        return true;
    }
    const double delay = static_cast<double>(found->second.resends + 1) * 2;
    const bool resendsLeft = found->second.resends < maxRetryCount_;
    if (resendsLeft && uptime() + delay < found->second.deadline) {
        const std::int64_t resend = ++found->second.resends;
        lock.unlock();
        scheduleResend(request, delay, resend);
        return false;
    }
    lock.unlock();
    if (resendsLeft)
        OVLogWarn("Not sending %@ again: a resend in %g s would start after the %g s the request may take",
                  foundation::JSON(request.url().absoluteString()), delay, maximumRequestDuration_.load());
    if (!error) error = ErrorHelpers::_internalNetworkMaxmimumRetriesReached();
    return true;
}

void OVRequestRetryMiddleware::scheduleResend(const net::URLRequest& request, double delay, std::int64_t resend) {
    auto self = shared_from_this();
    foundation::DispatchQueue::main()->asyncAfter(delay, [self, request, resend] {
        const auto identifier = retryIdentifier(request);
        OVSessionOperationPtr origin;
        {
            foundation::MutexLock lock(self->stateMutex_);
            const auto found = self->attempts_.find(identifier);
            // Gone when the request was cancelled: nothing is sent.
            if (found == self->attempts_.end()) return;
            origin = found->second.origin;
        }
        // Its callers heard the end already: a caller who shared the last
        // resend cancelled it as its answer came in.
        if (origin && origin->isAnswered()) {
            self->forgetUnlessResent(identifier, -1);
            return;
        }
        auto manager = self->manager();
        if (!origin || origin->completions().empty() || !manager) {
            OVLogWarn("lost a completion block in OVRequestRetryMiddleware 🔭");
            self->forgetUnlessResent(identifier, -1);
            return;
        }
        auto resent = request;
        resent.setProperty(std::to_string(resend), kResendProperty);
        auto operation =
            manager->sendRequest(resent, [origin](const OVResponseObject& object, const net::URLResponsePtr& response,
                                                  const foundation::ErrorPtr& error) {
                origin->callCompletionsAndFinishWithResponse(response, object, error);
            });
        self->followResend(operation, identifier, resend);
        // Cancelled while it was being sent, before its line knew the resend.
        if (operation && origin->isCancelled()) operation->cancel();
    });
}

// However the resend ends (its result gone on, cancelled, taken over by
// another middleware, or stopped by a preflight), its line is forgotten
// then unless it was sent again.
void OVRequestRetryMiddleware::followResend(const OVSessionOperationPtr& operation, const std::string& identifier,
                                            std::int64_t resend) {
    if (!operation) {
        forgetUnlessResent(identifier, resend);
        return;
    }
    {
        foundation::MutexLock lock(stateMutex_);
        const auto found = attempts_.find(identifier);
        if (found != attempts_.end()) found->second.resend = operation;
    }
    const std::weak_ptr<OVRequestRetryMiddleware> weak = shared_from_this();
    const auto ended = [weak, identifier, resend] {
        if (const auto self = weak.lock()) self->forgetUnlessResent(identifier, resend);
    };
    operation->setCompletionBlock(ended);
    // One that ended before the block was set never runs it.
    if (operation->isFinished()) ended();
}

void OVRequestRetryMiddleware::stop(const std::string& identifier) {
    OVSessionOperationPtr resend;
    {
        foundation::MutexLock lock(stateMutex_);
        const auto found = attempts_.find(identifier);
        if (found == attempts_.end()) return;
        resend = found->second.resend.lock();
        attempts_.erase(found);
    }
    if (resend) resend->cancel();
}

void OVRequestRetryMiddleware::forgetUnlessResent(const std::string& identifier, std::int64_t resends) {
    foundation::MutexLock lock(stateMutex_);
    const auto found = attempts_.find(identifier);
    if (found != attempts_.end() && (resends < 0 || found->second.resends == resends)) attempts_.erase(found);
}

std::size_t OVRequestRetryMiddleware::requestsFollowed() const {
    foundation::MutexLock lock(stateMutex_);
    return attempts_.size();
}
