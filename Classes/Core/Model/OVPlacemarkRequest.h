#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVQueryFilter.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Network/URL.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVEditorRequestManager;
class OVPlacemarkResponse;
class OVPlacemarkRequest;
using OVPlacemarkRequestPtr = std::shared_ptr<OVPlacemarkRequest>;

// A query for placemarks of the editor service: one placemark by
// identifier, or the placemarks of a location, optionally of one map and
// narrowed by field filters, one page per start. A next-page request (made
// by the response) carries only the application and the service's link.
// Make it with std::make_shared; start and cancel it on the main thread.
class OVPlacemarkRequest : public foundation::Object {
public:
    using CompletionHandler =
        std::function<void(const std::shared_ptr<OVPlacemarkResponse>& response, const foundation::ErrorPtr& error)>;

    OVPlacemarkRequest();
    OVPlacemarkRequest(const std::shared_ptr<const OVEditorKey>& app, std::optional<std::string> placemarkIdentifier,
                       const std::shared_ptr<const OVEditorKey>& mapKey);
    ~OVPlacemarkRequest() override;

    // Sends the query. The handler gets exactly one of a page and an error,
    // on the main queue; only a start while searching is refused at once,
    // inside this call, with error 8006 (the request in flight goes on).
    // Without an application key throws InvalidArgumentException. Before
    // the kit is configured, or for a page link that does not lead to the
    // editor service, nothing is sent and the handler gets error 5001
    // (OrvaneErrorDomain) or a bad-server-response URL error. An answer
    // longer than OVEditorRequestManager::kMaximumListPageBytes fails with
    // NSURLErrorDomain -1103 before it is parsed. A completion of an earlier
    // start (cancelled, or superseded) never reaches the handler of a later
    // start.
    void startWithCompletionHandler(CompletionHandler completion);
    // Cancels the request in flight and forgets it and its handler, which
    // is then never called.
    void cancel();
    // From a start that sent the query until its handler ran or cancel().
    bool isSearching() const { return requestOperation_ != nullptr; }

    const OVEditorKeyPtr& app() const { return app_; }
    void setApp(const std::shared_ptr<const OVEditorKey>& app);
    // One placemark's identifier: map key and filters are then not used.
    const std::optional<std::string>& identifier() const { return identifier_; }
    void setIdentifier(std::optional<std::string> identifier) { identifier_ = std::move(identifier); }
    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    void setMapKey(const std::shared_ptr<const OVEditorKey>& mapKey);

    // In order; a later filter of the same field wins, also over the map.
    std::vector<OVQueryFilterPtr>& filters() { return filters_; }
    const std::vector<OVQueryFilterPtr>& filters() const { return filters_; }
    void setFilters(std::vector<OVQueryFilterPtr> filters) { filters_ = std::move(filters); }
    // The first filter; setting one replaces the list (none empties it).
    OVQueryFilterPtr filter() const { return filters_.empty() ? nullptr : filters_.front(); }
    void setFilter(const OVQueryFilterPtr& filter);

    // The service's next-page link (next-page requests only).
    const std::optional<net::URL>& pageURL() const { return pageURL_; }
    void setPageURL(std::optional<net::URL> url) { pageURL_ = std::move(url); }
    // The address a start would load, parameters included, as the shared
    // request manager builds it: the same for a page and a link back to it.
    // None before the kit is configured, or for a page link that does not
    // lead to the editor service.
    std::optional<std::string> pageAddress() const;

    // How many rows of the answer are read at most (none: all of them);
    // the response still tells how many it held.
    const std::optional<std::size_t>& maximumResults() const { return maximumResults_; }
    void setMaximumResults(std::optional<std::size_t> count) { maximumResults_ = count; }

    const OVSessionOperationPtr& requestOperation() const { return requestOperation_; }
    const CompletionHandler& completionHandler() const { return completionHandler_; }

private:
    // The GET of this request on `manager`; none for a page link that does
    // not lead to the editor service.
    std::optional<net::URLRequest> urlRequest(const OVEditorRequestManager& manager) const;
    // Delivers the outcome of the start numbered `generation`, unless a
    // cancel or a later start came in between.
    void finish(std::uint64_t generation, const std::shared_ptr<const OVEditorKey>& app, const OVResponseObject& object,
                const foundation::ErrorPtr& error);

    OVEditorKeyPtr app_;
    std::optional<std::string> identifier_;
    OVEditorKeyPtr mapKey_;
    std::vector<OVQueryFilterPtr> filters_;
    std::optional<net::URL> pageURL_;
    std::optional<std::size_t> maximumResults_;
    OVSessionOperationPtr requestOperation_;
    CompletionHandler completionHandler_;
    // Counts starts and cancels, so that each completion knows whether it
    // is still the current one.
    std::uint64_t generation_ = 0;
};
