#pragma once

#include "Classes/Analytics/Collector/KeenClientConfig.h"
#include "Classes/Analytics/Collector/KeenEventStore.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Network/DataTaskLoader.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The analytics event client: a durable queue of events per collection
// (KeenEventStore, a SQLite file in the container's Library) uploaded in
// the Keen bulk-event format only when asked, one upload at a time.
//
// Queueing validates and completes an event and stores it, tagged with the
// collector it is meant for (the collect URL of that moment); an upload
// takes the events of the current collector that have attempts left, so
// events queued for another collector wait for it. Each upload is one POST
// of {collection: [event, ...]}; the answer's per-event results delete the
// accepted events and those the collector can never accept; any other
// answer deletes nothing. An upload refused with HTTP 401 asks the
// configuration's authentication delegate for a new write key, which
// serves the next upload.
//
// The finished blocks of uploads and the delegate's
// authenticateSessionWithCompletionHandler are called on the main queue,
// so that their owner keeps its state on the main thread.
//
// One client is installed for the process; a test installs its own with
// KeenClient::Scope (or a client on a store path of its choice).
class KeenClient : public foundation::Installable<KeenClient>, public std::enable_shared_from_this<KeenClient> {
public:
    static constexpr const char* kSDKHeader = "ios-3.7.0";
    static constexpr int kDefaultMaxAttempts = 3;
    // The queue's file, under the container's Library.
    static std::string defaultStorePath();

    static std::shared_ptr<KeenClient> sharedClient() { return shared(); }
    // Configures the shared client (KeenClientConfig::make); a configuration
    // that fails its checks leaves the client unconfigured.
    static std::shared_ptr<KeenClient> sharedClientWithProjectID(const std::optional<std::string>& projectID,
                                                                 const std::optional<std::string>& writeKey,
                                                                 const std::optional<std::string>& readKey);

    // A client on defaultStorePath(), opened on first use.
    KeenClient();
    explicit KeenClient(std::string storePath);
    ~KeenClient();

    void setConfig(KeenClientConfigPtr config);
    KeenClientConfigPtr config() const;
    // Events never carry a device location here; kept for the callers.
    void disableGeoLocation() {}
    void setMaxEventUploadAttempts(int attempts);
    int maxEventUploadAttempts() const;
    // Merged into every event queued afterwards (the event wins).
    void setGlobalProperties(foundation::JSON properties);

    // Validates, completes and stores the event; false (with the reason in
    // `error`) when it is refused and nothing was stored.
    bool addEvent(const foundation::JSON& event, const std::string& collection, foundation::ErrorPtr* error = nullptr);
    // Uploads what is queued for the current collector; `finished` runs on
    // the main queue once the upload has finished, whatever its outcome.
    void uploadWithFinishedBlock(std::function<void()> finished = nullptr);
    void deleteAllQueuedEvents();

    // No upload runs or waits and every finished block has run.
    bool isIdle() const;

    std::size_t queuedEventCount();
    // The stored events, oldest first, as they will be uploaded.
    std::vector<foundation::JSON> queuedEvents();
    // Attempts counted so far, per stored event, oldest first.
    std::vector<int> queuedAttempts();

    // Reads the collector's answer to an upload whose events had these
    // collections, in order: the positions of the events it settled (taken,
    // or refused for good). Anything it cannot read settles nothing.
    static std::vector<std::size_t> settledEvents(const foundation::Data& answer,
                                                  const std::vector<std::string>& collections);

    // The "keen" timestamp form: yyyy-MM-dd'T'HH:mm:ss and the zone of the
    // device (the TZ setting), "Z" for UTC, otherwise "+hh:mm".
    static std::string timestampString(foundation::Date date);

private:
    struct Upload;
    KeenEventStore& store();
    void runNext();
    void runUpload(const std::shared_ptr<Upload>& upload);
    void handleAnswer(const std::shared_ptr<Upload>& upload, const foundation::Data& data, int status,
                      foundation::ErrorPtr error);
    void finish(const std::shared_ptr<Upload>& upload);

    const std::string storePath_;
    std::shared_ptr<net::DataTaskLoader> loader_;

    mutable foundation::Mutex mutex_;
    KeenClientConfigPtr config_ GUARDED_BY(mutex_);
    int maxAttempts_ GUARDED_BY(mutex_) = kDefaultMaxAttempts;
    std::string globals_ GUARDED_BY(mutex_) = "{}"; // the global properties as JSON text
    std::unique_ptr<KeenEventStore> store_ GUARDED_BY(mutex_);
    std::deque<std::function<void()>> waiting_ GUARDED_BY(mutex_);
    bool uploading_ GUARDED_BY(mutex_) = false;
    int deliveries_ GUARDED_BY(mutex_) = 0; // finished blocks handed to the main queue and not run yet
};

using KeenClientPtr = std::shared_ptr<KeenClient>;
