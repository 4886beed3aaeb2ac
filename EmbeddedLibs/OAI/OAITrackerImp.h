#pragma once

#include "EmbeddedLibs/OAI/OAITracker.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Network/DataTaskLoader.h"

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Limits of one batch request and of the queue.
struct OAILimits {
    // Hits per batch request.
    static constexpr std::size_t kMaxHitsPerBatch = 10;
    // A hit whose encoded form has this many bytes or more is dropped.
    static constexpr std::size_t kMaxHitBytes = 8092;
    // A batch body stays under this many bytes, line separators included.
    static constexpr std::size_t kMaxBatchBytes = 16184;
    // Hits kept waiting at most; past it the oldest are dropped.
    static constexpr std::size_t kMaxQueuedHits = 1000;
    // Uploads of one hit at most: a hit whose batch failed this often is
    // dropped.
    static constexpr int kMaxAttempts = 5;
};

// The tracker of one tracking ID: base parameters captured into each hit when
// it is queued, and a queue of hits that dispatch() uploads as batch
// requests. Hits are uploaded in queueing order, repeats included. A batch
// that fails in transport or is answered 5xx or 429 goes back to the front
// of the queue for the next dispatch, until its hits have been tried
// kMaxAttempts times; one answered with another 4xx status is dropped, as
// the collector will never take it. Every drop is logged (OAILog).
//
// set() and get() belong to the main thread; send() and dispatch() may be
// called from any thread (upload completions re-queue on the loader's queue).
class OAITrackerImp : public OAITracker, public std::enable_shared_from_this<OAITrackerImp> {
public:
    using Hit = std::map<std::string, std::string>;

    // Stores "v", "tid", "aip", "cid", "ul", "sr", "an", "aid" and "av" (a
    // value that is missing or empty is not stored).
    explicit OAITrackerImp(const std::string& trackingID);

    void set(const std::string& parameter, const std::optional<std::string>& value) override;
    std::optional<std::string> get(const std::string& parameter) const override;
    void send(const Hit& hit) override;

    // Moves every queued hit into batch requests to `collectionURL` on
    // `loader` and returns without waiting for the answers.
    void dispatch(const std::string& collectionURL, const std::shared_ptr<net::DataTaskLoader>& loader);

    // The hits waiting for the next dispatch, oldest first.
    std::vector<Hit> queuedHits() const;
    // Batches sent and not answered yet.
    std::size_t batchesInFlight() const;

    // The hit as one body line: its pairs "name=value", each part
    // percent-encoded except for RFC 3986 unreserved characters, joined
    // with "&".
    static std::string encode(const Hit& hit);
    // The User-Agent of batch requests.
    static std::string userAgent();

private:
    struct Queued {
        Hit hit;
        int attempts = 0;
    };
    void enqueueFront(std::vector<Queued> batch) EXCLUDES(mutex_);
    void capQueue() REQUIRES(mutex_);
    void batchFinished(std::vector<Queued> batch, int status, const foundation::ErrorPtr& error);

    std::map<std::string, std::string> parameters_; // main thread
    mutable foundation::Mutex mutex_;
    std::deque<Queued> queue_ GUARDED_BY(mutex_);
    std::size_t inFlight_ GUARDED_BY(mutex_) = 0;
};

using OAITrackerImpPtr = std::shared_ptr<OAITrackerImp>;
