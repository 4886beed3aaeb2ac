#include "Classes/Core/REST/OVRequestRetryMiddleware.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVMiddlewareChecks.h"
#include "EmbeddedLibs/OVSessionOperation/URLResponseHelpers.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Network/URLError.h"

#include <set>
#include <vector>

namespace {

// Marks a request and its resends as one line of attempts.
constexpr const char* kRetryIdentifierProperty = "OVRequestRetryIdentifier";

std::string newRetryIdentifier() {
    static std::atomic<std::uint64_t> next{0};
    return "retry-" + std::to_string(++next);
}

std::string retryIdentifier(const net::URLRequest& request) {
    return request.propertyForKey(kRetryIdentifierProperty).value_or(request.url().absoluteString());
}

bool isIdempotent(const std::string& method) {
    static const std::set<std::string> idempotent{"GET", "HEAD", "PUT", "DELETE", "OPTIONS"};
    return idempotent.contains(method);
}

bool hasCode(const foundation::ErrorPtr& error, const char* domain, long code) {
    return error && error->domain() == domain && error->code() == code;
}

} // namespace

OVRequestRetryMiddleware::OVRequestRetryMiddleware(std::int64_t maxRetryCount,
                                                   const std::shared_ptr<OVEditorRequestManager>& manager)
    : maxRetryCount_(maxRetryCount), manager_(manager),
      readWriteQ_(
          foundation::DispatchQueue::create("OVRequestRetryMiddleware", foundation::DispatchQueue::Kind::Concurrent)) {}

OVRequestRetryMiddlewarePtr
OVRequestRetryMiddleware::retryMiddlewareWithManager(const std::shared_ptr<OVEditorRequestManager>& manager) {
    return retryMiddlewareWithMaxRetryCount(kOVRequestRetryMiddlewareMaxRetryCount, manager);
}

OVRequestRetryMiddlewarePtr
OVRequestRetryMiddleware::retryMiddlewareWithMaxRetryCount(std::int64_t maxRetryCount,
                                                           const std::shared_ptr<OVEditorRequestManager>& manager) {
    return OVRequestRetryMiddlewarePtr(new OVRequestRetryMiddleware(maxRetryCount, manager));
}

OVRequestRetryMiddlewarePtr OVRequestRetryMiddleware::create() {
    return retryMiddlewareWithManager(OVEditorRequestManager::manager());
}

std::shared_ptr<OVEditorRequestManager> OVRequestRetryMiddleware::manager() const {
    std::lock_guard lock(managerMutex_);
    return manager_.lock();
}

void OVRequestRetryMiddleware::setManager(const std::shared_ptr<OVEditorRequestManager>& manager) {
    std::lock_guard lock(managerMutex_);
    manager_ = manager;
}

// MARK: - Bookkeeping

void OVRequestRetryMiddleware::setUserInfoValue(std::any value, const std::string& key) {
    if (!ov_isStringWithAnyText(key))
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "Invalid parameter not satisfying: ov_isStringWithAnyText(key)");
    readWriteQ_->barrierSync([&] { userInfo_[key] = std::move(value); });
}

std::optional<std::any> OVRequestRetryMiddleware::userInfoValueForKey(const std::string& key) const {
    if (!ov_isStringWithAnyText(key)) return std::nullopt;
    std::optional<std::any> value;
    readWriteQ_->barrierSync([&] {
        auto found = userInfo_.find(key);
        if (found != userInfo_.end()) value = found->second;
    });
    return value;
}

void OVRequestRetryMiddleware::removeUserInfoValueForKey(const std::string& key) {
    readWriteQ_->barrierSync([&] { userInfo_.erase(key); });
}

std::string OVRequestRetryMiddleware::completionKeyForRequest(const net::URLRequest& request) {
    return "_originalCompletion:" + retryIdentifier(request);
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

// A new request starts its own count; a resend keeps the count of its line.
std::optional<net::URLRequest> OVRequestRetryMiddleware::prepare(net::URLRequest request) {
    if (!request.propertyForKey(kRetryIdentifierProperty)) {
        auto identifier = newRetryIdentifier();
        request.setProperty(identifier, kRetryIdentifierProperty);
        setUserInfoValue(std::int64_t{0}, identifier);
    }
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
    const auto identifier = retryIdentifier(request);
    if (!isIdempotent(request.httpMethod())) {
        removeUserInfoValueForKey(identifier);
        return true;
    }
    const auto* http = dynamic_cast<const net::HTTPURLResponse*>(response.get());
    bool retryable = timedOut || (http && !hasSuccessStatus(*http) && http->statusCode() >= 500);
    if (retryable) {
        auto counter = userInfoValueForKey(identifier);
        if (!counter) {
            OVLogWarn("No entry found for (%@) our userInfo", request.url().absoluteString());
            return true;
        }
        auto resends = std::any_cast<std::int64_t>(*counter);
        if (resends < maxRetryCount_) {
            setUserInfoValue(resends + 1, identifier);
            scheduleResend(request, static_cast<double>(resends + 1) * 2);
            return false;
        }
        if (!error) error = ErrorHelpers::_internalNetworkMaxmimumRetriesReached();
    }
    removeUserInfoValueForKey(identifier);
    removeUserInfoValueForKey(completionKeyForRequest(request));
    return true;
}

void OVRequestRetryMiddleware::scheduleResend(const net::URLRequest& request, double delay) {
    auto self = shared_from_this();
    foundation::DispatchQueue::main()->asyncAfter(delay, [self, request] {
        auto stored = self->userInfoValueForKey(completionKeyForRequest(request));
        auto manager = self->manager();
        if (!stored || !manager) {
            OVLogWarn("lost a completion block in OVRequestRetryMiddleware 🔭");
            return;
        }
        auto completions = std::any_cast<std::vector<OVRequestCompletion>>(*stored);
        manager->sendRequest(request, [completions](const OVResponseObject& object, const net::URLResponsePtr& response,
                                                    const foundation::ErrorPtr& error) {
            for (const auto& completion : completions) completion(object, response, error);
        });
    });
}
