#pragma once

#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Mutex.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace samples {

// The analytics collector on a loopback server:
//
// - POST /api/v1/tokens/exchange with {"location_id": L} answers
//   {"access_token": T}, a new token for L each time;
// - POST /api/v1/events/collect takes a Keen bulk upload: "Authorization"
//   must be "Bearer " and a token it issued and has not revoked (else 401),
//   "Content-Type" "application/json", a "Content-Length" that matches, and
//   a body {collection: [event, ...]} whose events carry the four message
//   keys ("context", "payload", "schema", "collection" equal to the
//   array's name) and a "keen" object with a "timestamp". It answers per
//   event {"success": true}, or {"success": false, "error": {...}} for an
//   event that breaks the rules (noted in violations()); accepted events
//   are kept.
//
// failNext() and failExchangeNext() answer the next requests with a status
// of choice (5xx, 429, 401, ...); revokeTokens() makes every token issued
// so far refused with 401.
class AnalyticsCollectorEndpoint {
public:
    static constexpr const char* kExchangePath = "/api/v1/tokens/exchange";
    static constexpr const char* kCollectPath = "/api/v1/events/collect";

    explicit AnalyticsCollectorEndpoint(LoopbackHTTPServer& server);

    // "http://127.0.0.1:<port>": the collector's base URL.
    std::string baseURL() const;

    void failNext(int status, std::size_t count = 1);
    void failExchangeNext(int status, std::size_t count = 1);
    void revokeTokens();
    // Issues a token for `location` as an exchange would, without a request.
    std::string issueToken(const std::string& location);

    // Every accepted event, in arrival order.
    std::vector<foundation::JSON> events() const;
    std::vector<foundation::JSON> eventsIn(const std::string& collection) const;
    // The location of each token exchange, in order.
    std::vector<std::string> exchanges() const;
    std::size_t uploadCount() const;
    std::vector<std::string> violations() const;

private:
    Reply exchange(const RecordedRequest& request);
    Reply collect(const RecordedRequest& request);
    std::string checkEvent(const std::string& collection, const foundation::JSON& event) const;

    LoopbackHTTPServer& server_;
    mutable foundation::Mutex mutex_;
    std::deque<int> failures_ GUARDED_BY(mutex_);
    std::deque<int> exchangeFailures_ GUARDED_BY(mutex_);
    std::set<std::string> tokens_ GUARDED_BY(mutex_);
    std::vector<std::string>
        events_ GUARDED_BY(mutex_); // as JSON text, which keeps the JSON library out of this header
    std::vector<std::string> exchanges_ GUARDED_BY(mutex_);
    std::size_t uploads_ GUARDED_BY(mutex_) = 0;
    std::vector<std::string> violations_ GUARDED_BY(mutex_);
    int nextToken_ GUARDED_BY(mutex_) = 1;
};

} // namespace samples
