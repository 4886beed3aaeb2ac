/*
 * Sends requests through a chain of middlewares and returns their results to the callers.
 * sendRequest() runs the preflights over a copy of the request, wraps the result in a session
 * operation and queues it; the session's reports come back through SessionDelegate, are matched to
 * the operation by task identifier, and runChain() passes the finished response through the
 * postflights before the completions are called. The middleware list, the session, the sent
 * operations and the handed-over operations each have a mutex of their own. Managers are made
 * through create(), because both the retry middleware and the session delegate need a shared_ptr
 * to refer to.
 */
#include "Classes/Core/REST/OVEditorRequestManager.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVContentTypeFilterMiddleware.h"
#include "Classes/Core/REST/OVEditorErrorParserMiddleware.h"
#include "Classes/Core/REST/OVEmptyDataFilterMiddleware.h"
#include "Classes/Core/REST/OVJSONMiddleware.h"
#include "Classes/Core/REST/OVRequestRetryMiddleware.h"
#include "Classes/Core/REST/OVSuccessFilterMiddleware.h"
#include "EmbeddedLibs/OVSessionOperation/URLRequestHelpers.h"

#include <string_view>
#include <vector>

namespace {

// 50 * 1024 * 1024, and 200 * 1024 * 1024 for the disk below.
constexpr std::size_t kCacheMemoryCapacity = 52'428'800;
constexpr std::size_t kCacheDiskCapacity = 209'715'200;
constexpr const char* kCacheDiskPath = "shared_cache";

// Set on a confined request: the origin its credentials belong to (empty
// until it is sent), and the names of the header fields the middleware chain
// added or changed for that origin, separated by "\n" (no field name holds one).
constexpr const char* kConfinedOriginProperty = "OVConfinedCredentialOrigin";
constexpr const char* kConfinedFieldsProperty = "OVConfinedCredentialFields";

// Reverses the joining done in confineCredentials(): "A\nB" gives "A" and "B", and a missing
// property gives an empty list. `property` is a named local because `list` is only a view into it.
std::vector<std::string> confinedFields(const net::URLRequest& request) {
    std::vector<std::string> names;
    const std::string property = request.propertyForKey(kConfinedFieldsProperty).value_or("");
    std::string_view list = property;
    while (!list.empty()) {
        const auto end = list.find('\n');
        names.emplace_back(list.substr(0, end));
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    }
    return names;
}

// The request a redirect proposes, without the chain's fields of a confined
// request once it leaves their origin.
net::URLRequest confinedRedirect(net::URLRequest proposed) {
    const auto origin = proposed.propertyForKey(kConfinedOriginProperty);
    if (!origin || proposed.url().origin() == *origin) return proposed;
    for (const auto& name : confinedFields(proposed)) proposed.setValue(std::nullopt, name);
    return proposed;
}

// A cancel of the host's, or the manager's end, which no caller asked for:
// every caller of a session operation hears 8005, even the one who sent a
// request not yet started.
void cancelForItsCallers(const foundation::OperationPtr& operation) {
    if (const auto session = std::dynamic_pointer_cast<OVSessionOperation>(operation))
        session->cancelAnsweringEveryCaller();
    else operation->cancel();
}

// The body is not compared; sendRequest() looks for a match only for GET requests.
bool sameRequest(const net::URLRequest& a, const net::URLRequest& b) {
    return a.httpMethod() == b.httpMethod() && a.url() == b.url() &&
           a.allHTTPHeaderFields() == b.allHTTPHeaderFields() && a.cachePolicy() == b.cachePolicy();
}

} // namespace

// The URL session keeps its delegate until it is invalidated; this adapter
// holds the manager weakly so that the two do not keep each other alive.
class OVEditorRequestManager::SessionDelegate : public net::URLSessionDelegate {
public:
    explicit SessionDelegate(std::weak_ptr<OVEditorRequestManager> manager) : manager_(std::move(manager)) {}

    void didReceiveData(net::URLSession&, net::URLSessionDataTask& task, const foundation::Data& data) override {
        // A report that arrives after the manager's end is dropped; the destructor has already
        // cancelled the operations it could concern.
        if (auto manager = manager_.lock()) manager->didReceiveData(task, data);
    }
    void didCompleteWithError(net::URLSession&, net::URLSessionDataTask& task, foundation::ErrorPtr error) override {
        if (auto manager = manager_.lock()) manager->didComplete(task, std::move(error));
    }
    void willPerformHTTPRedirection(net::URLSession&, net::URLSessionDataTask&, const net::HTTPURLResponse& response,
                                    const net::URLRequest& newRequest,
                                    std::function<void(std::optional<net::URLRequest>)> completion) override {
        OVLogWarn("a redirect was made serverside from %@ to %@", response.url().absoluteString(),
                  newRequest.url().absoluteString());
        // The redirect is followed in either case; confinedRedirect() decides only which header
        // fields go along.
        completion(confinedRedirect(newRequest));
    }
    void didReceiveChallenge(net::URLSession&, const net::URLAuthenticationChallenge&,
                             std::function<void(net::URLSessionAuthChallengeDisposition)> completion) override {
        completion(net::URLSessionAuthChallengeDisposition::PerformDefaultHandling);
    }
    void taskIsWaitingForConnectivity(net::URLSession&, net::URLSessionDataTask& task) override {
        OVLogDebug("request to %@ is waiting for connectivity", task.currentRequest().url().absoluteString());
    }
    void didBecomeInvalidWithError(net::URLSession& session, foundation::ErrorPtr error) override {
        if (auto manager = manager_.lock()) manager->didBecomeInvalid(session, std::move(error));
    }

private:
    std::weak_ptr<OVEditorRequestManager> manager_;
};

OVEditorRequestManagerPtr
OVEditorRequestManager::managerForFetch(const char* call, bool keysPresent,
                                        const std::function<void(const foundation::ErrorPtr&)>& failure) {
    // Null is returned in two cases, no manager and missing keys, and the caller must then stop.
    // `failure` is queued on the main queue, so it is not called from within this function.
    auto shared = manager();
    if (!shared) {
        OVLogError("%s called before Orvane is configured: there is no request manager", call);
    } else if (!keysPresent) {
        OVLogError("%s called without the keys its request path needs", call);
        shared = nullptr;
    }
    if (!shared && failure)
        foundation::DispatchQueue::main()->async([failure] { failure(ErrorHelpers::_networkIncompleteDataFound()); });
    return shared;
}

// Postflights run in the order of this list, so it matters: the JSON middleware stands before the
// error parser, which looks for JSON in the response object first.
OVEditorRequestManager::OVEditorRequestManager()
    : operationQ_(foundation::OperationQueue::create("com.orvane.editor-request-manager")),
      mMiddleware_{std::make_shared<OVJSONMiddleware>(), std::make_shared<OVEditorErrorParserMiddleware>(),
                   std::make_shared<OVSuccessFilterMiddleware>(), std::make_shared<OVContentTypeFilterMiddleware>(),
                   std::make_shared<OVEmptyDataFilterMiddleware>()},
      taskCompletionQueue_(foundation::DispatchQueue::main()) {}

OVEditorRequestManagerPtr OVEditorRequestManager::create() {
    OVEditorRequestManagerPtr manager(new OVEditorRequestManager());
    // The retry middleware needs a shared_ptr to the manager, which does not exist yet inside the
    // constructor. Added last, it sees the response and error as the five before it have left
    // them.
    auto retry = OVRequestRetryMiddleware::retryMiddlewareWithManager(manager);
    foundation::MutexLock lock(manager->middlewareMutex_);
    manager->mMiddleware_.push_back(std::move(retry));
    return manager;
}

OVEditorRequestManagerPtr OVEditorRequestManager::create(const std::string& baseURL, bool waitForConnectivity) {
    auto manager = create();
    manager->setBaseURL(baseURL);
    // Still in time for the first session: it is built on the first call of session(), not in
    // create().
    manager->setWaitsForConnectivity(waitForConnectivity);
    return manager;
}

// The client watches no reachability: whichever the flag, its sessions fail
// at once when the network cannot be reached instead of waiting for it.
OVEditorRequestManagerPtr OVEditorRequestManager::createWithReachability(const std::string& baseURL, bool) {
    return create(baseURL, false);
}

// Its session's reports no longer reach it, so its operations end here.
OVEditorRequestManager::~OVEditorRequestManager() {
    // The list is a copy and its lock is released by now, so callers are answered without that
    // mutex held. The session is ended afterwards.
    for (const auto& operation : cancellableOperations()) cancelForItsCallers(operation);
    foundation::MutexLock lock(sessionMutex_);
    if (session_) session_->invalidateAndCancel();
}

void OVEditorRequestManager::setBaseURL(const std::string& url) { baseURL_ = url.ends_with('/') ? url : url + "/"; }

// MARK: - Middleware chain

void OVEditorRequestManager::addMiddleware(const OVRequestManagerMiddlewarePtr& middleware) {
    if (!middleware) return;
    foundation::MutexLock lock(middlewareMutex_);
    // The same object is refused, while a different one with a known identifier is added and only
    // warned about. Two basic-auth middlewares for different paths are such a case.
    if (std::find(mMiddleware_.begin(), mMiddleware_.end(), middleware) != mMiddleware_.end()) {
        lock.unlock();
        OVLogInfo("Attempted to add a middleware that has already been added. Skipping %@", middleware->identifier());
        return;
    }
    const auto identifier = middleware->identifier();
    bool duplicateIdentifier = std::any_of(mMiddleware_.begin(), mMiddleware_.end(),
                                           [&](const auto& existing) { return existing->identifier() == identifier; });
    mMiddleware_.push_back(middleware);
    lock.unlock();
    if (duplicateIdentifier) {
        OVLogWarn("middleware already contains a middleware with the given identifier (%@). This may cause problems if "
                  "`-removeMiddlewareWithIdentifier:` is called with %@",
                  identifier, identifier);
    }
}

void OVEditorRequestManager::removeMiddleware(const OVRequestManagerMiddlewarePtr& middleware) {
    foundation::MutexLock lock(middlewareMutex_);
    // Compares pointers, not identifiers; a middleware that is not in the list changes nothing.
    std::erase(mMiddleware_, middleware);
}

void OVEditorRequestManager::removeMiddlewareWithIdentifier(const std::string& identifier,
                                                            const std::optional<std::string>& path) {
    foundation::MutexLock lock(middlewareMutex_);
    std::erase_if(mMiddleware_, [&](const OVRequestManagerMiddlewarePtr& middleware) {
        if (middleware->identifier() != identifier) return false;
        // Without a path, every middleware with the identifier goes. With one, the two layers of
        // ownPath differ: an empty outer layer means the class has no path at all and is removed,
        // an empty inner one means its path is unset, which does not equal the given path.
        if (!path) return true;
        auto ownPath = middleware->path();
        // A middleware without a path property matches on its identifier.
        return !ownPath || *ownPath == path;
    });
}

std::vector<OVRequestManagerMiddlewarePtr>
OVEditorRequestManager::middlewareForIdentifier(const std::string& identifier) const {
    std::vector<OVRequestManagerMiddlewarePtr> found;
    for (const auto& middleware : middleware())
        if (middleware->identifier() == identifier) found.push_back(middleware);
    return found;
}

bool OVEditorRequestManager::hasMiddlewareForIdentifier(const std::string& identifier) const {
    return !middlewareForIdentifier(identifier).empty();
}

std::vector<OVRequestManagerMiddlewarePtr> OVEditorRequestManager::middleware() const {
    foundation::MutexLock lock(middlewareMutex_);
    // A copy, so that the callers run the middlewares without holding the mutex and a middleware
    // may itself add or remove one. Such a change takes effect the next time the list is read.
    return mMiddleware_;
}

// MARK: - Sending

net::URLRequestCachePolicy OVEditorRequestManager::cachePolicyFor(bool allowCache) const {
    // The manager's setting and the call's must both allow the cache. With the override on, stored
    // data is used whatever its age; otherwise the protocol's own freshness rules decide.
    if (!allowCache_ || !allowCache) return net::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData;
    return cacheOverrideEnabled() ? net::URLRequestCachePolicy::ReturnCacheDataElseLoad
                                  : net::URLRequestCachePolicy::UseProtocolCachePolicy;
}

OVSessionOperationPtr OVEditorRequestManager::sendRequest(const std::optional<net::URLRequest>& request,
                                                          std::shared_ptr<net::Progress>* progress, bool allowCache,
                                                          bool allowDuplicates, OVRequestCompletion completion) {
    if (!request) {
        OVLogError("Attempt to send nil request object");
        // Called before this function returns, on the caller's thread, unlike the answers of
        // requests that are sent.
        if (completion) completion(OVResponseObject(), nullptr, ErrorHelpers::_networkIncompleteDataFound());
        return nullptr;
    }
    auto session = this->session();

    std::optional<net::URLRequest> prepared = *request;
    // Set before the preflights, so that a middleware can still change the policy. `request`
    // itself stays untouched, because confineCredentials() compares the result with it.
    prepared->setCachePolicy(cachePolicyFor(allowCache));
    for (const auto& middleware : middleware()) {
        // Each preflight gets the result of the one before. The first to return nothing ends the
        // loop, and the break must come before `prepared` is dereferenced again; the null result
        // tells the caller that nothing was sent.
        if (auto preflight = middleware->preflight()) prepared = preflight(std::move(*prepared));
        if (!prepared) break;
    }
    if (!prepared) {
        OVLogWarn("Request was cancelled by middleware");
        return nullptr;
    }
    if (request->propertyForKey(kConfinedOriginProperty)) confineCredentials(*request, *prepared);

    if (!allowDuplicates && prepared->httpMethod() == "GET") {
        // One that is already answering its callers takes no more.
        if (auto running = runningOperationMatching(*prepared);
            running && running->addCompletionIfUnanswered(completion))
            return running;
    }
    // Only logs; whether the stored response is used is up to the cache policy set above.
    if (const auto& cache = session->configuration().urlCache; cache && cache->cachedResponseForRequest(*prepared))
        OVLogVerbose("cached request will be used for request to: %@", prepared->url().absoluteString());

    auto operation = OVSessionOperation::operationWithSession(session, *prepared);
    // The completion and the entry in sent_ are both in place before the operation is queued, so a
    // quick answer finds them. The entry keeps the operation alive until didComplete() takes it
    // out.
    operation->addCompletion(std::move(completion));
    if (progress) *progress = operation->task()->progress();
    {
        foundation::MutexLock lock(sentMutex_);
        sent_[operation->task()->taskIdentifier()] = operation;
    }
    operationQ_->addOperation(operation);
    return operation;
}

OVSessionOperationPtr OVEditorRequestManager::sendRequest(const std::optional<net::URLRequest>& request,
                                                          OVRequestCompletion completion) {
    return sendRequest(request, nullptr, true, true, std::move(completion));
}

OVSessionOperationPtr OVEditorRequestManager::sendRequest(const std::optional<net::URLRequest>& request,
                                                          bool allowCache, OVRequestCompletion completion) {
    return sendRequest(request, nullptr, allowCache, true, std::move(completion));
}

OVSessionOperationPtr OVEditorRequestManager::sendRequestAllowDuplicates(const std::optional<net::URLRequest>& request,
                                                                         bool allowDuplicates,
                                                                         OVRequestCompletion completion) {
    return sendRequest(request, nullptr, true, allowDuplicates, std::move(completion));
}

OVSessionOperationPtr OVEditorRequestManager::sendRequest(const std::optional<net::URLRequest>& request,
                                                          bool allowCache, bool allowDuplicates,
                                                          OVRequestCompletion completion) {
    return sendRequest(request, nullptr, allowCache, allowDuplicates, std::move(completion));
}

void OVEditorRequestManager::confineCredentialsToBaseOrigin(net::URLRequest& request) {
    // The empty value is only a mark. The origin is filled in when the request is sent, and so
    // follows the base URL of that moment.
    request.setProperty("", kConfinedOriginProperty);
}

void OVEditorRequestManager::confineCredentials(const net::URLRequest& callers, net::URLRequest& prepared) const {
    const auto base = baseURL_ ? net::URL::fromString(*baseURL_) : std::nullopt;
    // No base URL, or one without a host, gives "", and then every field the chain added is taken
    // back below.
    const std::string origin = base && !base->host().empty() ? base->origin() : "";
    prepared.setProperty(origin, kConfinedOriginProperty);
    // The names are gathered first, so that the loop does not alter the fields it walks over. A
    // field counts when its value differs from the caller's, which covers both new and changed
    // ones.
    std::vector<std::string> added;
    for (const auto& [name, value] : prepared.allHTTPHeaderFields())
        if (callers.valueForHTTPHeaderField(name) != value) added.push_back(name);
    if (origin.empty() || prepared.url().origin() != origin) {
        // Puts the caller's value back, or removes the field when the caller had none. The request
        // still goes out, just without the chain's fields.
        for (const auto& name : added) prepared.setValue(callers.valueForHTTPHeaderField(name), name);
        return;
    }
    std::string names;
    for (const auto& name : added) names += (names.empty() ? "" : "\n") + name;
    // For an added "Authorization" and "X-A" this holds "Authorization\nX-A", which
    // confinedRedirect() reads if the server redirects.
    prepared.setProperty(names, kConfinedFieldsProperty);
}

// Only a request identical in method, URL, headers and cache policy may
// share a download: another caller's credentials or cache wishes must not
// decide what this caller receives.
OVSessionOperationPtr OVEditorRequestManager::runningOperationMatching(const net::URLRequest& request) const {
    for (const auto& queued : operationQ_->operations()) {
        // The queue also carries the session's deliveries to the manager,
        // as block operations: only session operations are merged with.
        const auto operation = std::dynamic_pointer_cast<OVSessionOperation>(queued);
        if (!operation || operation->isCancelled() || operation->isFinished()) continue;
        // The task's original request is compared, since its current one may have changed through
        // a redirect.
        if (sameRequest(operation->task()->originalRequest(), request)) return operation;
    }
    return nullptr;
}

// MARK: - Operations

bool OVEditorRequestManager::isPerformingOperations() const { return operationQ_->operationCount() > 0; }

// Those handed over go first: each ends its request's line and cancels the
// resend on its way itself, before the queue's cancel reaches that resend.
void OVEditorRequestManager::cancelAllOperations() {
    for (const auto& operation : cancellableOperations()) cancelForItsCallers(operation);
}

void OVEditorRequestManager::cancelOperationsWithTag(const std::string& tag) {
    if (!ov_isStringWithAnyText(tag)) return;
    for (const auto& operation : cancellableOperations()) {
        // Block operations give null here and are passed over, as they carry no tag.
        auto session = std::dynamic_pointer_cast<OVSessionOperation>(operation);
        if (session && session->tag() == tag) session->cancelAnsweringEveryCaller();
    }
}

// Both are read in one step with respect to a hand-over, which moves an
// operation from the queue to those handed over (finishHandedOver): read
// one after the other, an operation moved in between was in neither.
std::vector<foundation::OperationPtr> OVEditorRequestManager::cancellableOperations() const {
    std::vector<foundation::OperationPtr> operations;
    foundation::MutexLock lock(handedOverMutex_);
    for (const auto& kept : handedOver_)
        if (auto operation = kept.lock(); operation && operation->isAwaited())
            operations.push_back(std::move(operation));
    const auto queued = operationQ_->operations();
    operations.insert(operations.end(), queued.begin(), queued.end());
    return operations;
}

void OVEditorRequestManager::finishHandedOver(const OVSessionOperationPtr& operation) {
    // Held until completeOperation() has returned, so that cancellableOperations() cannot read
    // between the entry in handedOver_ and the operation's leaving the queue.
    foundation::MutexLock lock(handedOverMutex_);
    if (operation->isHandedOver()) {
        // The list is trimmed here, on each new hand-over, so entries that are gone or no longer
        // awaited do not pile up.
        std::erase_if(handedOver_, [](const std::weak_ptr<OVSessionOperation>& kept) {
            const auto alive = kept.lock();
            return !alive || !alive->isAwaited();
        });
        handedOver_.push_back(operation);
    }
    operation->completeOperation();
}

// Finds only what is still queued; once an operation has finished and left, its task identifier
// gives null.
OVSessionOperationPtr OVEditorRequestManager::sessionOperationForTaskId(std::uint64_t taskIdentifier) const {
    for (const auto& queued : operationQ_->operations()) {
        auto operation = std::dynamic_pointer_cast<OVSessionOperation>(queued);
        if (operation && operation->task()->taskIdentifier() == taskIdentifier) return operation;
    }
    return nullptr;
}

net::URLSessionPtr OVEditorRequestManager::session() {
    foundation::MutexLock lock(sessionMutex_);
    // Built on first use and not in the constructor, since the delegate needs weak_from_this().
    if (!session_) replaceSession();
    return session_;
}

void OVEditorRequestManager::createNewURLSession() {
    foundation::MutexLock lock(sessionMutex_);
    replaceSession();
}

// Must be called with sessionMutex_ held, as its three callers do. The old session's tasks are
// cancelled, and their reports still arrive through the shared operationQ_.
void OVEditorRequestManager::replaceSession() {
    if (session_) session_->invalidateAndCancel();
    auto configuration = net::URLSessionConfiguration::defaultSessionConfiguration();
    configuration.urlCache = std::make_shared<net::URLCache>(kCacheMemoryCapacity, kCacheDiskCapacity, kCacheDiskPath);
    // Read only here: a later change of the flag waits for the next session.
    configuration.waitsForConnectivity = waitsForConnectivity_;
    configuration.timeoutIntervalForRequest = kDefaultRequestTimeout;
    configuration.timeoutIntervalForResource = kDefaultResourceTimeout;
    session_ = net::URLSession::create(configuration, std::make_shared<SessionDelegate>(weak_from_this()), operationQ_);
}

// MARK: - URL session delegate

void OVEditorRequestManager::didReceiveData(net::URLSessionDataTask& task, const foundation::Data& data) {
    if (auto operation = sessionOperationForTaskId(task.taskIdentifier())) operation->addResponseData(data);
}

void OVEditorRequestManager::didComplete(net::URLSessionDataTask& task, foundation::ErrorPtr error) {
    OVSessionOperationPtr sent;
    {
        foundation::MutexLock lock(sentMutex_);
        if (const auto found = sent_.find(task.taskIdentifier()); found != sent_.end()) {
            // Taken out whichever way the task ended, or sent_ would keep the operation alive. The
            // pointer is then used outside the lock, to tell a cancelled operation that has
            // already left the queue from a task nobody knows.
            sent = std::move(found->second);
            sent_.erase(found);
        }
    }
    auto operation = sessionOperationForTaskId(task.taskIdentifier());
    if (!operation || operation->isCancelled()) {
        // A cancelled operation answers its callers itself and leaves the
        // queue; its task ends later, with an answer or without, and may end
        // before the operation has left (it is cancelled first).
        if (sent && sent->isCancelled())
            OVLogDebug("the task for %@ ended after its operation was cancelled",
                       task.currentRequest().url().absoluteString());
        else
            OVLogWarn("strange there's no operation associated with the task for %@",
                      task.currentRequest().url().absoluteString());
        return;
    }
    runChain(operation, task, std::move(error));
}

void OVEditorRequestManager::runChain(const OVSessionOperationPtr& operation, net::URLSessionDataTask& task,
                                      foundation::ErrorPtr taskError) {
    // A response without data becomes an empty object, so the middlewares always have one to work
    // on.
    OVResponseObject object = OVResponseObject::fromData(operation->responseData().value_or(foundation::Data()));
    net::URLResponsePtr response = task.response();
    foundation::ErrorPtr error = std::move(taskError);
    const net::URLRequest& sent = task.originalRequest();

    for (const auto& middleware : middleware()) {
        // Object, response and error are passed by reference, so each middleware works on what the
        // earlier ones left, for example the error set by the error parser. `sent` is the request
        // after the preflights, with the headers they added.
        if (!middleware->runPostflight(operation, sent, object, response, error)) {
            OVLogWarn("Middleware (%@) returned `NO` in postflight cancelling execution", middleware->identifier());
            // A middleware that returns false ends the chain, and no completion is called from
            // here. The operation is still finished, so that it leaves the queue, and stays
            // reachable for a cancel if it was handed over.
            finishHandedOver(operation);
            return;
        }
    }
    // The lambda holds copies, as `task` and the locals may be gone when it runs. The operation is
    // finished only there, after the hop to the completion queue, which is the main queue unless
    // changed.
    taskCompletionQueue_->async([operation, response, object, error] {
        operation->callCompletionsAndFinishWithResponse(response, object, error);
    });
}

// A session the manager replaced itself reports its end too; only the loss
// of the current session calls for a new one.
void OVEditorRequestManager::didBecomeInvalid(net::URLSession& session, foundation::ErrorPtr error) {
    OVLogError("URLSession invalidated: %@", error ? error->localizedDescription() : std::string());
    foundation::MutexLock lock(sessionMutex_);
    // When A is replaced by B, both steps happen under this mutex, so A's late report finds B here
    // and changes nothing. Without the comparison each replacement would set off another.
    if (session_.get() == &session) replaceSession();
}
