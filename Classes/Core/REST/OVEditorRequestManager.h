#pragma once

#include "Classes/Core/REST/OVRequestManagerMiddleware.h"
#include "Classes/Core/REST/OVRequestSender.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Network/Progress.h"
#include "Platform/Network/URLRequest.h"
#include "Platform/Network/URLSession.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class OVPageTrail;

using OVRequestParameterEncoding = std::uint64_t;
inline constexpr OVRequestParameterEncoding OVRequestParameterEncodingJSON = 0;
inline constexpr OVRequestParameterEncoding OVRequestParameterEncodingFormURL = 1;
inline constexpr OVRequestParameterEncoding OVRequestParameterEncodingMultipartPUT = 2;
inline constexpr OVRequestParameterEncoding OVRequestParameterEncodingMultipart = 3;

using OVResponseEncoding = std::uint64_t;
inline constexpr OVResponseEncoding OVResponseEncodingAny = 0;
inline constexpr OVResponseEncoding OVResponseEncodingHTML = 1;
inline constexpr OVResponseEncoding OVResponseEncodingJSON = 2;
inline constexpr OVResponseEncoding OVResponseEncodingImage = 3;
inline constexpr OVResponseEncoding OVResponseEncodingPNG = 4;
inline constexpr OVResponseEncoding OVResponseEncodingJPG = 5;

inline constexpr double kDefaultRequestTimeout = 15;
inline constexpr double kDefaultResourceTimeout = 7200;

// One part of a multipart body: its field name, file name, content type
// ("image/png" when none) and bytes.
struct OVMultipartPart {
    std::string name;
    std::string filename;
    std::optional<std::string> contentType;
    foundation::Data data;
};

// Called once per page: (isLastPage, the page's "results" or nullptr, error).
using OVPagedLoadCompletion =
    std::function<void(bool isLastPage, const foundation::JSON* results, const foundation::ErrorPtr& error)>;

// The kit's REST client for the editor service. A request passes every
// middleware's preflight in chain order, runs as an OVSessionOperation on
// the manager's operation queue (which is also its URL session's delegate
// queue), and its result passes every postflight in order before the
// completions run on the main queue. The default chain: JSON, error parser,
// success filter, content-type filter, empty-data filter; middlewares added
// later run after these.
//
// The shared client is an installable slot, empty until start-up installs
// one; a test installs its own (or none) with OVEditorRequestManager::Scope.
class OVEditorRequestManager : public OVRequestSender,
                               public std::enable_shared_from_this<OVEditorRequestManager>,
                               public foundation::InstallableSlot<OVEditorRequestManager> {
public:
    // The shared client (none until start-up sets it).
    static std::shared_ptr<OVEditorRequestManager> manager() { return shared(); }
    // Installs the shared client; nullptr: none.
    static void setManager(std::shared_ptr<OVEditorRequestManager> manager) { install(std::move(manager)); }
    // The shared client for a model fetch named `call`, or nullptr when the
    // kit is not configured or a key its request path needs is missing
    // (`keysPresent` false): the reason is logged and `failure` hears 5001
    // on the main queue, as every answer of a fetch does.
    static std::shared_ptr<OVEditorRequestManager>
    managerForFetch(const char* call, bool keysPresent,
                    const std::function<void(const foundation::ErrorPtr&)>& failure);

    static std::shared_ptr<OVEditorRequestManager> create();
    static std::shared_ptr<OVEditorRequestManager> create(const std::string& baseURL, bool waitForConnectivity = false);
    // The same as create(baseURL): the flag has no effect, and the
    // sessions do not wait for connectivity whichever it is.
    static std::shared_ptr<OVEditorRequestManager> createWithReachability(const std::string& baseURL,
                                                                          bool reachabilityEnabled);
    // Each caller it has yet to answer hears 8005 then, once, as at the end
    // of its session: nothing else would answer them once it is gone. What
    // its middlewares would still send is stopped.
    ~OVEditorRequestManager();

    const std::optional<std::string>& baseURL() const { return baseURL_; }
    // Stored with a trailing "/".
    void setBaseURL(const std::string& url);
    bool allowCache() const { return allowCache_; }
    void setAllowCache(bool allow) { allowCache_ = allow; }
    // Whether a send that may use the cache takes cached answers whatever
    // their age and loads only what the cache lacks (the configuration's
    // cacheOverrideEnabled, which start-up hands to the shared client). Off
    // by default.
    bool cacheOverrideEnabled() const { return cacheOverrideEnabled_; }
    void setCacheOverrideEnabled(bool enabled) { cacheOverrideEnabled_ = enabled; }
    bool waitsForConnectivity() const { return waitsForConnectivity_; }
    void setWaitsForConnectivity(bool waits) { waitsForConnectivity_ = waits; }
    OVRequestParameterEncoding parameterEncoding() const { return parameterEncoding_; }
    void setParameterEncoding(OVRequestParameterEncoding encoding) { parameterEncoding_ = encoding; }
    OVResponseEncoding responseEncoding() const { return responseEncoding_; }
    void setResponseEncoding(OVResponseEncoding encoding) { responseEncoding_ = encoding; }

    // The middleware chain.
    void addMiddleware(const OVRequestManagerMiddlewarePtr& middleware);
    void removeMiddleware(const OVRequestManagerMiddlewarePtr& middleware);
    void removeMiddlewareWithIdentifier(const std::string& identifier,
                                        const std::optional<std::string>& path = std::nullopt);
    std::vector<OVRequestManagerMiddlewarePtr> middlewareForIdentifier(const std::string& identifier) const;
    bool hasMiddlewareForIdentifier(const std::string& identifier) const;
    std::vector<OVRequestManagerMiddlewarePtr> middleware() const;

    // Sends a request; the returned operation delivers the completion. With
    // allowDuplicates false, a GET identical to one under way (method, URL,
    // headers and cache policy) joins that operation instead of being sent.
    // No request: the completion runs at once with error 5001.
    OVSessionOperationPtr sendRequest(const std::optional<net::URLRequest>& request,
                                      std::shared_ptr<net::Progress>* progress, bool allowCache, bool allowDuplicates,
                                      OVRequestCompletion completion);
    OVSessionOperationPtr sendRequest(const std::optional<net::URLRequest>& request,
                                      OVRequestCompletion completion) override;
    OVSessionOperationPtr sendRequest(const std::optional<net::URLRequest>& request, bool allowCache,
                                      OVRequestCompletion completion);
    OVSessionOperationPtr sendRequestAllowDuplicates(const std::optional<net::URLRequest>& request,
                                                     bool allowDuplicates, OVRequestCompletion completion);
    OVSessionOperationPtr sendRequest(const std::optional<net::URLRequest>& request, bool allowCache,
                                      bool allowDuplicates, OVRequestCompletion completion);
    // Marks a request for a URL that came from outside (a picture URL in a
    // server answer, say): the header fields the middleware chain adds or
    // changes go with it only while its URL has the base URL's scheme, host
    // and port. Sent elsewhere it carries the caller's fields alone, and a
    // redirect that leaves the base URL's origin takes the chain's fields off.
    static void confineCredentialsToBaseOrigin(net::URLRequest& request);

    // Request builders. A relative URL is appended to the base URL (one
    // containing "://" is taken as it is); GET and DELETE put parameters
    // (a JSON dictionary, or nullptr) into the query, the other methods into
    // the body in the parameter encoding. nullopt when the URL text is not a
    // URL. A GET of a picture encoding (a floor plan or a picture) may load
    // for kDefaultResourceTimeout in all, beyond the retry middleware's time
    // for an API call, while its bytes keep arriving.
    std::optional<net::URLRequest> requestWithOperation(const std::string& method, const std::string& relativeURL,
                                                        const foundation::JSON* parameters,
                                                        OVRequestParameterEncoding parameterEncoding,
                                                        OVResponseEncoding responseEncoding) const;
    std::optional<net::URLRequest> requestWithOperation(const std::string& method, const std::string& relativeURL,
                                                        const foundation::JSON* parameters,
                                                        OVRequestParameterEncoding parameterEncoding) const;
    std::optional<net::URLRequest> GET(const std::string& relativeURL, const foundation::JSON* parameters) const;
    std::optional<net::URLRequest> GET(const std::string& relativeURL, const foundation::JSON* parameters,
                                       OVResponseEncoding responseEncoding) const;
    std::optional<net::URLRequest> POST(const std::string& relativeURL, const foundation::JSON* parameters) const;
    std::optional<net::URLRequest> POST(const std::string& relativeURL, const foundation::JSON* parameters,
                                        OVRequestParameterEncoding parameterEncoding) const;
    std::optional<net::URLRequest> POST(const std::string& relativeURL, const foundation::JSON* parameters,
                                        OVRequestParameterEncoding parameterEncoding,
                                        OVResponseEncoding responseEncoding) const;
    std::optional<net::URLRequest> PUT(const std::string& relativeURL, const foundation::JSON* parameters) const;
    std::optional<net::URLRequest> PUT(const std::string& relativeURL, const foundation::JSON* parameters,
                                       OVRequestParameterEncoding parameterEncoding) const;
    std::optional<net::URLRequest> PUT(const std::string& relativeURL, const foundation::JSON* parameters,
                                       OVRequestParameterEncoding parameterEncoding,
                                       OVResponseEncoding responseEncoding) const;
    std::optional<net::URLRequest> PATCH(const std::string& relativeURL, const foundation::JSON* parameters) const;
    std::optional<net::URLRequest> PATCH(const std::string& relativeURL, const foundation::JSON* parameters,
                                         OVRequestParameterEncoding parameterEncoding) const;
    std::optional<net::URLRequest> PATCH(const std::string& relativeURL, const foundation::JSON* parameters,
                                         OVRequestParameterEncoding parameterEncoding,
                                         OVResponseEncoding responseEncoding) const;
    // DELETE answers are accepted in any type unless an encoding is given.
    std::optional<net::URLRequest> DELETE(const std::string& relativeURL, const foundation::JSON* parameters) const;
    std::optional<net::URLRequest> DELETE(const std::string& relativeURL, const foundation::JSON* parameters,
                                          OVRequestParameterEncoding parameterEncoding,
                                          OVResponseEncoding responseEncoding) const;

    std::optional<net::URLRequest> multipartPOST(const std::string& relativeURL, const OVMultipartPart& part) const;
    std::optional<net::URLRequest> multipartPOST(const std::string& relativeURL, const std::string& filename,
                                                 const std::string& fieldName, const std::string& contentType,
                                                 const foundation::Data& data) const;
    // Part "image_url", content type "image/png".
    std::optional<net::URLRequest> multipartPUT(const std::string& relativeURL, const foundation::Data& data,
                                                const std::string& filename) const;
    std::optional<net::URLRequest> multipartPUT(const std::string& relativeURL, const foundation::Data& data,
                                                const std::string& filename, const std::string& name) const;
    std::optional<net::URLRequest> multipartPUT(const std::string& relativeURL, const foundation::Data& data,
                                                const std::string& filename, const std::string& name,
                                                const std::string& contentType,
                                                OVResponseEncoding responseEncoding) const;

    // The verbs on the shared manager; nullopt without one.
    static std::optional<net::URLRequest> sharedGET(const std::string& relativeURL, const foundation::JSON* parameters);
    static std::optional<net::URLRequest> sharedPOST(const std::string& relativeURL,
                                                     const foundation::JSON* parameters);
    static std::optional<net::URLRequest> sharedPUT(const std::string& relativeURL, const foundation::JSON* parameters);
    static std::optional<net::URLRequest> sharedPATCH(const std::string& relativeURL,
                                                      const foundation::JSON* parameters);
    static std::optional<net::URLRequest> sharedDELETE(const std::string& relativeURL,
                                                       const foundation::JSON* parameters);

    // Loads a paged list ({"results": [...], "next": link}) page after page,
    // calling the completion once per page. A "next" link that does not lead
    // to this client's host under "/api/" ends the paging with an error; a
    // cancelled page ends it silently. So does, with an error, a page read
    // before or one past the bounds below (a page that passes the item bound
    // gives its items within it with the error): the whole of a large
    // location's placemarks (a campus of tens of thousands, 100 to a page)
    // fits them.
    static constexpr std::size_t kPagedLoadMaximumPages = 500;
    static constexpr std::size_t kPagedLoadMaximumItems = 50000;
    static constexpr double kPagedLoadMaximumDuration = 600;
    // The most bytes of one page of the editor service's lists that the kit
    // itself reads (search hits, maps, placemarks, nearby places): parsing
    // costs about a dozen times a page's length, so a longer answer fails
    // with NSURLErrorDomain -1103 as it arrives, before it is parsed.
    static constexpr std::int64_t kMaximumListPageBytes = 4 * 1024 * 1024;
    // Gives the request of such a page (when there is one) that bound.
    static void boundListPage(std::optional<net::URLRequest>& request);
    void loadURL(const std::string& relativeURL, const foundation::JSON* parameters, OVPagedLoadCompletion completion);
    // The rule loadURL follows "next" links by: the path, relative to the
    // base URL, of a link (absolute or relative, a JSON string) to this
    // client's own scheme, host and port, from its "api/" segment on, query
    // included; nullopt for any other link. Paging callers that hand the
    // next link to their own caller resolve it through this too.
    std::optional<std::string> nextPagePath(const foundation::JSON& next) const;

    bool isPerformingOperations() const;
    // Cancel the queued operations (all, or those with the tag), and those a
    // middleware took over to answer later (a request waiting to be sent
    // again, or a resend whose joined callers wait with that request), which
    // have left the queue. None escapes by moving from one to the other.
    // Every caller of what they cancel hears 8005, the one who sent a
    // request not yet started too.
    void cancelAllOperations();
    void cancelOperationsWithTag(const std::string& tag);
    OVSessionOperationPtr sessionOperationForTaskId(std::uint64_t taskIdentifier) const;
    // Replaces the URL session (its HTTP cache is the "shared_cache"
    // directory of the container's Caches: 50 MiB in memory, 200 MiB on disk).
    void createNewURLSession();

    const foundation::OperationQueuePtr& operationQueue() const { return operationQ_; }
    // The URL session, created on first use.
    net::URLSessionPtr session();

private:
    OVEditorRequestManager();
    // createNewURLSession() with the session lock held.
    void replaceSession() REQUIRES(sessionMutex_);
    class SessionDelegate;
    friend class SessionDelegate;

    net::URLRequestCachePolicy cachePolicyFor(bool allowCache) const;
    // At the base URL's origin, notes on the confined request which fields
    // the chain added or changed; anywhere else, puts the caller's back.
    void confineCredentials(const net::URLRequest& callers, net::URLRequest& prepared) const;
    OVSessionOperationPtr runningOperationMatching(const net::URLRequest& request) const;
    void runChain(const OVSessionOperationPtr& operation, net::URLSessionDataTask& task,
                  foundation::ErrorPtr taskError);
    // Finishes an operation whose chain a middleware stopped, keeping it,
    // when the middleware handed it over, until its callers are answered
    // (forgetting those answered or let go of meanwhile).
    void finishHandedOver(const OVSessionOperationPtr& operation);
    // Those handed over whose callers still wait, then those of the queue.
    std::vector<foundation::OperationPtr> cancellableOperations() const;

    // URL session delegate calls.
    void didReceiveData(net::URLSessionDataTask& task, const foundation::Data& data);
    void didComplete(net::URLSessionDataTask& task, foundation::ErrorPtr error);
    void didBecomeInvalid(net::URLSession& session, foundation::ErrorPtr error);

    void loadPage(const std::string& relativeURL, const foundation::JSON* parameters, OVPagedLoadCompletion completion,
                  std::shared_ptr<OVPageTrail> trail);
    std::optional<net::URLRequest> buildRequest(const std::string& method, const std::string& relativeURL,
                                                const foundation::JSON* parameters,
                                                const std::optional<OVMultipartPart>& part,
                                                OVRequestParameterEncoding parameterEncoding,
                                                OVResponseEncoding responseEncoding) const;

    std::atomic<bool> allowCache_{true};
    std::atomic<bool> cacheOverrideEnabled_{false};
    std::atomic<bool> waitsForConnectivity_{false};
    std::optional<std::string> baseURL_;
    std::atomic<OVRequestParameterEncoding> parameterEncoding_{OVRequestParameterEncodingJSON};
    std::atomic<OVResponseEncoding> responseEncoding_{OVResponseEncodingJSON};
    foundation::OperationQueuePtr operationQ_;
    mutable foundation::Mutex middlewareMutex_;
    std::vector<OVRequestManagerMiddlewarePtr> mMiddleware_ GUARDED_BY(middlewareMutex_);
    foundation::DispatchQueuePtr taskCompletionQueue_;
    mutable foundation::Mutex sessionMutex_;
    net::URLSessionPtr session_ GUARDED_BY(sessionMutex_);
    // The operations queued, by task, until their task ends: a cancelled one
    // has left the queue by then.
    mutable foundation::Mutex sentMutex_;
    std::map<std::uint64_t, OVSessionOperationPtr> sent_ GUARDED_BY(sentMutex_);
    // Also held while a hand-over finishes its operation, which leaves the
    // queue then.
    mutable foundation::Mutex handedOverMutex_;
    std::vector<std::weak_ptr<OVSessionOperation>> handedOver_ GUARDED_BY(handedOverMutex_);
};

using OVEditorRequestManagerPtr = std::shared_ptr<OVEditorRequestManager>;
