#pragma once

#include "Platform/Foundation/Mutex.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace samples {

// A measurement-protocol collection endpoint ("POST /batch") on a loopback
// server that checks what it receives as the public endpoint documents it:
// a form-encoded body of hits, one per line ("\r\n" between them), at most
// 20 hits and 16 KB per batch and 8 KB per hit; every hit with "v" = "1",
// "tid", "cid" and a known hit type "t", an event with "ec" and "ea", a
// screen view with its screen name "cd". A batch that breaks a rule is
// answered 400 and noted in violations(); a good one is answered 200 and
// its hits are kept. failNext() makes the next batches fail on demand
// (5xx, 429, 401, ...; 0 answers bytes that are not HTTP, a transfer that
// fails) without keeping their hits.
class MeasurementProtocolEndpoint {
public:
    static constexpr std::size_t kMaxHitsPerBatch = 20;
    static constexpr std::size_t kMaxBatchBytes = 16 * 1024;
    static constexpr std::size_t kMaxHitBytes = 8 * 1024;

    using Hit = std::map<std::string, std::string>;

    explicit MeasurementProtocolEndpoint(LoopbackHTTPServer& server, std::string path = "/batch");

    // The URL batches are posted to.
    std::string url() const { return server_.baseURL() + path_.substr(1); }
    // Answers the next `count` batches with `status`.
    void failNext(int status, std::size_t count = 1);

    std::vector<Hit> hits() const;
    std::size_t acceptedBatchCount() const;
    // The hits per accepted batch.
    std::vector<std::size_t> batchSizes() const;
    std::vector<std::string> violations() const;

    // The hits of a body, or the rule it breaks (`violation` non-empty).
    static std::vector<Hit> parseBatch(const std::string& body, std::string& violation);

private:
    Reply answer(const RecordedRequest& request);

    LoopbackHTTPServer& server_;
    std::string path_;
    mutable foundation::Mutex mutex_;
    std::deque<int> failures_ GUARDED_BY(mutex_);
    std::vector<Hit> hits_ GUARDED_BY(mutex_);
    std::vector<std::size_t> batchSizes_ GUARDED_BY(mutex_);
    std::vector<std::string> violations_ GUARDED_BY(mutex_);
};

} // namespace samples
