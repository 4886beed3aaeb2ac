#pragma once

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVPageTrail.h"
#include "Classes/Core/REST/OVRequestRetryMiddleware.h"
#include "Classes/MapScreen/Search/OVSearchRequest.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVSearch;
using OVSearchPtr = std::shared_ptr<OVSearch>;

// One text search of a location on the editor service. It asks the
// location's search endpoint for the request's text restricted to the kinds
// of hit in typeClauses(), follows the server's page links, and hands the
// hits of each page to its caller as model objects: placemarks (OVPlacemark),
// asset tags (OVTag) and maps (OVMap).
//
// Make it with std::make_shared (or through OVDSearchFactory), keep it for as
// long as pages may arrive, start it and receive one completion call per
// page, then the finished call; or one error; or cancel it. Main thread only.
// A subclass may change typeClauses() before a start and override the steps
// below.
class OVSearch : public foundation::Object {
public:
    using Hits = std::vector<foundation::ObjectPtr>;
    // Per page: (the page's hits, none); or once: (none, the error).
    using CompletionHandler = std::function<void(const Hits& hits, const foundation::ErrorPtr& error)>;
    using FinishedHandler = std::function<void()>;

    // Server pages are expected to hold no more hits than this; a page of
    // a search without a limit keeps this many results at most.
    static constexpr std::int64_t kRecommendedMaximumLimit = 200;
    // How far one start follows the service's pages. The search sheet asks
    // for pages of 200; a location's text search matches tens to a few
    // hundred places and tags, and a list of more than 2,000 rows is read
    // by no one. A start that would go past these, or come back to a page
    // it read, ends with an error; it ends with a time-out once it has run
    // as long as one request of the REST client may (retries included), so
    // that a slow service is reported within the time of one request.
    static constexpr std::size_t kMaximumPages = 10;
    static constexpr std::size_t kMaximumHits = 2000;
    static constexpr double kMaximumDuration = kOVRequestRetryMiddlewareMaximumRequestDuration;
    // The most bytes of one page's answer: 200 hits of up to 20 KiB each. A
    // longer answer ends the start with NSURLErrorDomain -1103 before it is
    // parsed (parsing costs about a dozen times its length).
    static constexpr std::int64_t kMaximumPageBytes = OVEditorRequestManager::kMaximumListPageBytes;

    // Stores the request (which keeps its identity: later changes to it apply
    // to later starts) and the default kind clauses. A request without an
    // application throws InvalidArgumentException.
    explicit OVSearch(const OVSearchRequestPtr& request);
    ~OVSearch() override;

    void startWithCompletionHandler(CompletionHandler completion);
    // Sends the first page (again, on a search that ran before). While a
    // page is on its way, a start with a completion handler is refused at
    // once, inside this call, with error 8006, and the running search goes
    // on. A start with a completion handler then ends in exactly one of: the
    // finished call after the last page, one error (after the pages before
    // it), or cancel(). A start without one replaces both handlers, sends the
    // first page and ignores every answer.
    //
    // Of each page the first `limit` results are kept (200 without a
    // limit), the rest dropped with a warning; the pages, the hits, the
    // time of a start and the bytes of a page are bounded (kMaximumPages,
    // kMaximumHits, kMaximumDuration, kMaximumPageBytes), and a page is never
    // read twice: the bound passed or the link back is the start's error,
    // after the hits read within the bound (OVPageTrail::isBound tells such
    // an error from a failed page).
    void startWithCompletionHandler(CompletionHandler completion, FinishedHandler finished);
    // Stops the search; no handler of it is called afterwards.
    void cancel();
    // From sending a page until its answer has been handled (retries of the
    // request manager included), or until cancel().
    bool isSearching() const { return pageInFlight_; }

    // The model object of one result of kind `kind`: OVPlacemark for
    // "placemark" (on the map of its "map_id"), OVTag for "assetbeacon",
    // OVMap for "map"; nullptr for any other kind, none, or a result the
    // model classes refuse.
    virtual foundation::ObjectPtr objectWithJSONResult(const foundation::JSON& result,
                                                       const std::optional<std::string>& kind) const;

    // The user's text as search terms that the server reads as words and
    // nothing else: each run of characters between blanks becomes a quoted
    // phrase, so that operators, field names and parentheses in it are
    // searched for rather than obeyed. Quotes and backslashes separate words,
    // as they could end or escape a phrase. Empty when no word remains.
    static std::string quotedSearchTerms(const std::string& text);
    // The search expression ("q") of a start: the kind clauses joined by
    // " OR " in parentheses, " AND ", then the quoted terms of `text`.
    static std::string queryExpression(const std::vector<std::string>& typeClauses, const std::string& text);
    // As above with `terms` as they stand: a search expression the kit
    // composed (OVSearchRequest::isSearchExpression).
    static std::string expressionWithTerms(const std::vector<std::string>& typeClauses, const std::string& terms);

    const OVSearchRequestPtr& request() const { return request_; }
    // "kind:placemark" and "(kind:assetbeacon AND NOT is_control_tag:true)"
    // after initialisation; read anew at each start.
    std::vector<std::string>& typeClauses() { return typeClauses_; }
    const std::vector<std::string>& typeClauses() const { return typeClauses_; }
    // The REST operation of the page in flight, while the request manager
    // holds it.
    OVSessionOperationPtr searchOperation() const { return searchOperation_.lock(); }
    const CompletionHandler& completionHandler() const { return completionHandler_; }
    const FinishedHandler& finishedHandler() const { return finishedHandler_; }

protected:
    // Fetches one page: `path` relative to the editor service with
    // `parameters` in its query (nullptr: none).
    virtual void startRequestWithPath(const std::string& path, const foundation::JSON* parameters);
    // Processes one page's answer: the hits to the completion handler, then
    // the next page or the finished call. Ignored without a completion
    // handler.
    virtual void handleResponse(const OVResponseObject& object, const foundation::ErrorPtr& error);
    // Forgets the operation and both handlers.
    virtual void cleanUp();

    // One page of the search's answer, read: the hits of its first
    // `maximumResults` results in the server's order, how many results it
    // held, and its "next" link (nullptr on the last page). An answer that
    // is no dictionary, or whose "results" is no list, gives none.
    struct Page {
        Hits hits;
        std::size_t resultCount = 0;
        const foundation::JSON* next = nullptr;
    };
    std::optional<Page> readPage(const foundation::JSON* answer, std::size_t maximumResults) const;

private:
    // The answer to a page of the start numbered `generation`; dropped when a
    // cancel or a later start came in between.
    void receive(std::uint64_t generation, const OVResponseObject& object, const foundation::ErrorPtr& error);
    // The error to the completion handler, then the end of the search.
    void fail(const foundation::ErrorPtr& error);
    void followNextLink(const foundation::JSON& next);
    void warnAboutLimit(std::int64_t limit) const;
    // Ends the start numbered `generation`, if it still runs, with a time-out.
    void timeOut(std::uint64_t generation);

    OVSearchRequestPtr request_;
    std::vector<std::string> typeClauses_;
    std::weak_ptr<OVSessionOperation> searchOperation_;
    CompletionHandler completionHandler_;
    FinishedHandler finishedHandler_;
    bool pageInFlight_ = false;
    // The pages, hits and time of the current start.
    std::optional<OVPageTrail> trail_;
    // Counts starts and cancels, so that each answer knows whether it still
    // belongs to the current start.
    std::uint64_t generation_ = 0;
};
