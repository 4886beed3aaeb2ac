/*
 * Stands in for an analytics collector: it hands out tokens, takes bulk uploads of events under
 * them, and keeps what it saw for the caller to look at. A client first exchanges a location for a
 * token, then sends that token with its uploads, which are checked from the headers down to the
 * single event. Forced failures wait in two queues, one per path, and are used up before any
 * check. The handlers and the accessors share their state under mutex_, and the accessors return
 * copies.
 */
#include "Samples/EditorService/AnalyticsCollectorEndpoint.h"

#include <nlohmann/json.hpp>

namespace samples {

namespace {

// Both handlers answer through here, so a queued status of 0 breaks the transfer on either path.
Reply jsonReply(int status, const foundation::JSON& body) {
    Reply reply;
    reply.status = status;
    // Status 0 stands for a transfer that fails: bytes that are not HTTP.
    // (A connection closed without a word is sent again by the client's
    // HTTP library when it was reused, so it would not fail for sure.)
    if (status == 0) reply.raw = [](const auto& send) { send("not HTTP\r\n\r\n"); };
    reply.body = body.dump();
    return reply;
}

foundation::JSON failure(const std::string& name, const std::string& description) {
    return {{"success", false}, {"error", {{"name", name}, {"description", description}}}};
}

} // namespace

// The handlers capture `this`, so the endpoint must live for as long as the server may call them.
AnalyticsCollectorEndpoint::AnalyticsCollectorEndpoint(LoopbackHTTPServer& server) : server_(server) {
    server_.on("POST", kExchangePath, [this](const RecordedRequest& request) { return exchange(request); });
    server_.on("POST", kCollectPath, [this](const RecordedRequest& request) { return collect(request); });
}

std::string AnalyticsCollectorEndpoint::baseURL() const {
    // Drops the last character, the slash that ends the server's URL, since the two paths begin
    // with one of their own.
    auto url = server_.baseURL();
    return url.substr(0, url.size() - 1);
}

// Queues behind the failures still waiting: failNext(503, 2) and then failNext(429) answer three
// uploads with 503, 503 and 429.
void AnalyticsCollectorEndpoint::failNext(int status, std::size_t count) {
    foundation::MutexLock lock(mutex_);
    failures_.insert(failures_.end(), count, status);
}

void AnalyticsCollectorEndpoint::failExchangeNext(int status, std::size_t count) {
    foundation::MutexLock lock(mutex_);
    exchangeFailures_.insert(exchangeFailures_.end(), count, status);
}

// nextToken_ is not reset, so a token issued later never equals a revoked one.
void AnalyticsCollectorEndpoint::revokeTokens() {
    foundation::MutexLock lock(mutex_);
    tokens_.clear();
}

// Takes mutex_ itself, so it is not for calling from a handler, which holds the lock already;
// exchange() builds its token in the same form.
std::string AnalyticsCollectorEndpoint::issueToken(const std::string& location) {
    foundation::MutexLock lock(mutex_);
    const std::string token = "token-" + location + "-" + std::to_string(nextToken_++);
    tokens_.insert(token);
    return token;
}

Reply AnalyticsCollectorEndpoint::exchange(const RecordedRequest& request) {
    foundation::MutexLock lock(mutex_);
    // A forced failure leaves no trace in exchanges_ and issues no token, whatever the body holds.
    if (!exchangeFailures_.empty()) {
        const int status = exchangeFailures_.front();
        exchangeFailures_.pop_front();
        return jsonReply(status, {{"detail", "refused on demand"}});
    }
    auto body = foundation::parseJSON(request.body);
    if (!body || !body->is_object() || !body->contains("location_id") || !(*body)["location_id"].is_string()) {
        violations_.push_back("a token exchange without a \"location_id\" string");
        return jsonReply(400, {{"detail", "location_id required"}});
    }
    const auto location = (*body)["location_id"].get<std::string>();
    exchanges_.push_back(location);
    const std::string token = "token-" + location + "-" + std::to_string(nextToken_++);
    tokens_.insert(token);
    return jsonReply(200, {{"access_token", token}});
}

// Returns the first rule the event breaks, or an empty string for a good one. The keys are looked
// for before they are read, because operator[] on a const JSON object requires the key to exist.
std::string AnalyticsCollectorEndpoint::checkEvent(const std::string& collection, const foundation::JSON& event) const {
    if (!event.is_object()) return "an event that is not an object";
    for (const char* key : {"context", "payload", "schema", "collection"})
        if (!event.contains(key)) return std::string("an event without \"") + key + "\"";
    if (event["collection"] != collection) return "an event in the wrong collection";
    if (!event["context"].is_object() || !event["context"].contains("timestamp")) return "a context without timestamp";
    if (!event["payload"].is_object()) return "a payload that is not an object";
    auto keen = event.find("keen");
    if (keen == event.end() || !keen->is_object() || !keen->contains("timestamp"))
        return "an event without a \"keen\" timestamp";
    return "";
}

Reply AnalyticsCollectorEndpoint::collect(const RecordedRequest& request) {
    foundation::MutexLock lock(mutex_);
    // Counts every upload that arrives, including those refused below.
    ++uploads_;
    if (!failures_.empty()) {
        const int status = failures_.front();
        failures_.pop_front();
        return jsonReply(status, {{"detail", "refused on demand"}});
    }
    auto authorization = request.headers.find("Authorization");
    const std::string bearer = "Bearer ";
    // rfind with position 0 tests for the prefix only. A bad token gets 401 without a note in
    // violations_, since a client may well hold a revoked one.
    if (authorization == request.headers.end() || authorization->second.rfind(bearer, 0) != 0 ||
        !tokens_.count(authorization->second.substr(bearer.size())))
        return jsonReply(401, {{"detail", "invalid token"}});
    // For faults of the upload as a whole. REQUIRES tells the static lock check, which looks at a
    // lambda on its own, that mutex_ is held here.
    auto reject = [&](const std::string& violation) REQUIRES(mutex_) {
        violations_.push_back(violation);
        return jsonReply(400, {{"detail", violation}});
    };
    auto type = request.headers.find("Content-Type");
    // A prefix test, so that "application/json; charset=utf-8" passes too.
    if (type == request.headers.end() || type->second.rfind("application/json", 0) != 0)
        return reject("an upload that is not JSON");
    auto length = request.headers.find("Content-Length");
    // Compared as text with the bytes received, so a body sent without the header is refused as
    // well.
    if (length == request.headers.end() || length->second != std::to_string(request.body.size()))
        return reject("an upload whose Content-Length does not match its body");
    auto body = foundation::parseJSON(request.body);
    if (!body || !body->is_object() || body->empty()) return reject("an upload that is not a bulk-event object");
    auto results = foundation::JSON::object();
    for (const auto& [collection, list] : body->items()) {
        if (!list.is_array()) return reject("a collection that is not an array");
        // Gets one answer per event in the order sent, so the client can match them by position. A
        // broken event does not stop the others, and the reply is still 200.
        auto& answers = results[collection] = foundation::JSON::array();
        for (const auto& event : list) {
            if (auto broken = checkEvent(collection, event); !broken.empty()) {
                violations_.push_back(broken);
                answers.push_back(failure("InvalidPropertyValueError", broken));
                continue;
            }
            events_.push_back(event.dump());
            answers.push_back({{"success", true}});
        }
    }
    return jsonReply(200, results);
}

std::vector<foundation::JSON> AnalyticsCollectorEndpoint::events() const {
    foundation::MutexLock lock(mutex_);
    std::vector<foundation::JSON> events;
    // Each text came from dump(), so it parses again.
    for (const auto& text : events_) events.push_back(foundation::JSON::parse(text));
    return events;
}

std::vector<foundation::JSON> AnalyticsCollectorEndpoint::eventsIn(const std::string& collection) const {
    std::vector<foundation::JSON> found;
    // No lock here: events() takes it and hands over copies, which can then be moved from.
    for (auto& event : events())
        if (event["collection"] == collection) found.push_back(std::move(event));
    return found;
}

std::vector<std::string> AnalyticsCollectorEndpoint::exchanges() const {
    foundation::MutexLock lock(mutex_);
    return exchanges_;
}

std::size_t AnalyticsCollectorEndpoint::uploadCount() const {
    foundation::MutexLock lock(mutex_);
    return uploads_;
}

std::vector<std::string> AnalyticsCollectorEndpoint::violations() const {
    foundation::MutexLock lock(mutex_);
    return violations_;
}

} // namespace samples
