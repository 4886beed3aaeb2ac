/*
 * Queues hits merged with the tracker's base parameters and posts them in batches. send()
 * completes a hit and appends it; dispatch() takes the whole queue, packs it into request bodies
 * and hands these to the loader; batchFinished() then lets the hits go or puts them back at the
 * front for the next dispatch. The mutex guards the queue and the count of uploads in flight, and
 * is released before encoding and loading.
 */
#include "EmbeddedLibs/OAI/OAITrackerImp.h"

#include "EmbeddedLibs/OAI/OAILog.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/Network/URL.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

// An error, 429, any 5xx and status 0 are worth another try; 200 or 404 without an error is final.
bool isRetryable(int status, const foundation::ErrorPtr& error) {
    return error || status >= 500 || status == 429 || status == 0;
}

} // namespace

OAITrackerImp::OAITrackerImp(const std::string& trackingID) {
    // Absent and empty values are skipped, so a missing bundle entry leaves no parameter behind.
    auto store = [this](const std::string& name, const std::optional<std::string>& value) {
        if (value && !value->empty()) parameters_[name] = *value;
    };
    auto bundle = foundation::Bundle::main();
    auto screen = graphics::Screen::main()->nativeBounds();
    store("v", "1");
    store("tid", trackingID);
    store("aip", "1");
    store("cid", foundation::Device::current()->identifierForVendor().uuidString());
    store("ul", foundation::Locale::preferredLanguages().front());
    // Whole pixels, the fraction cut off: 1170 by 2532 gives "1170x2532".
    store("sr", std::to_string(static_cast<long>(screen.size.width)) + "x" +
                    std::to_string(static_cast<long>(screen.size.height)));
    auto info = [&](const char* key) -> std::optional<std::string> {
        auto value = bundle ? bundle->objectForInfoDictionaryKey(key) : std::nullopt;
        if (value && value->is_string()) return value->get<std::string>();
        return std::nullopt;
    };
    store("an", info("CFBundleName"));
    store("aid", info("CFBundleIdentifier"));
    store("av", info("CFBundleVersion"));
}

// An empty string is stored here, unlike in the constructor; send() leaves it out of the finished
// hit.
void OAITrackerImp::set(const std::string& parameter, const std::optional<std::string>& value) {
    if (value) parameters_[parameter] = *value;
    else parameters_.erase(parameter);
}

std::optional<std::string> OAITrackerImp::get(const std::string& parameter) const {
    auto found = parameters_.find(parameter);
    if (found == parameters_.end()) return std::nullopt;
    return found->second;
}

void OAITrackerImp::send(const Hit& hit) {
    if (hit.empty()) return;
    Hit complete = parameters_;
    // The hit's values win over the base ones. Empty values are removed only after this merge, so
    // a hit can suppress a base parameter: base "an" = "App" with a hit's "an" = "" sends no "an".
    for (const auto& [name, value] : hit) complete[name] = value;
    std::erase_if(complete, [](const auto& entry) { return entry.second.empty(); });
    foundation::MutexLock lock(mutex_);
    queue_.push_back({std::move(complete), 0});
    capQueue();
}

// The caller must hold mutex_. Hits leave from the front, the oldest end: three over the limit
// drops the first three.
void OAITrackerImp::capQueue() {
    if (queue_.size() <= OAILimits::kMaxQueuedHits) return;
    const auto excess = queue_.size() - OAILimits::kMaxQueuedHits;
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(excess));
    OAILog::error("Analytics queue full: dropped the " + std::to_string(excess) + " oldest hit(s)");
}

// Names and values are encoded separately, so a '&' or '=' inside one cannot be taken for a
// separator; "t" = "event" and "v" = "1" give "t=event&v=1".
std::string OAITrackerImp::encode(const Hit& hit) {
    std::string line;
    for (const auto& [name, value] : hit) {
        if (!line.empty()) line += '&';
        line += net::URL::percentEncode(name) + "=" + net::URL::percentEncode(value);
    }
    return line;
}

// Falls back to the bundle identifier when there is no executable name, and to the bundle version
// when there is no short version. A screen scale of 3 is written as "Scale/3.00".
std::string OAITrackerImp::userAgent() {
    auto bundle = foundation::Bundle::main();
    auto info = [&](const char* key) -> std::string {
        auto value = bundle ? bundle->objectForInfoDictionaryKey(key) : std::nullopt;
        return value && value->is_string() ? value->get<std::string>() : std::string();
    };
    std::string name = info("CFBundleExecutable");
    if (name.empty()) name = info("CFBundleIdentifier");
    std::string version = info("CFBundleShortVersionString");
    if (version.empty()) version = info("CFBundleVersion");
    auto device = foundation::Device::current();
    char scale[32];
    std::snprintf(scale, sizeof scale, "%0.2f", graphics::Screen::main()->scale());
    return name + "/" + version + " (" + device->model() + "; U; CPU iPhone OS " + device->systemVersion() +
           " like Mac OS X; Scale/" + scale + ")";
}

void OAITrackerImp::dispatch(const std::string& collectionURL, const std::shared_ptr<net::DataTaskLoader>& loader) {
    std::deque<Queued> pending;
    {
        foundation::MutexLock lock(mutex_);
        // Taking the whole queue in one step keeps a hit out of two batches when dispatches
        // overlap; hits sent from now on wait for the next dispatch.
        pending.swap(queue_);
    }
    auto url = net::URL::fromString(collectionURL);
    if (!url || !loader) {
        OAILog::error("Analytics collection URL is not usable: " + collectionURL);
        // The hits return in their old order and no attempt is counted, since nothing was posted.
        enqueueFront({pending.begin(), pending.end()});
        return;
    }
    while (!pending.empty()) {
        std::vector<Queued> batch;
        std::string body;
        while (!pending.empty() && batch.size() < OAILimits::kMaxHitsPerBatch) {
            std::string line = encode(pending.front().hit);
            // A hit cannot be split, so one that reaches the size limit is dropped, or it would
            // block those behind it.
            if (line.size() >= OAILimits::kMaxHitBytes) {
                OAILog::error("Analytics single hit payload too large: " + line);
                pending.pop_front();
                continue;
            }
            // The 2 is the line break before the hit, counted for the first hit as well: a body of
            // 100 and a line of 50 count as 152. A hit that does not fit stays at the front of
            // pending and opens the next batch.
            if (body.size() + line.size() + 2 >= OAILimits::kMaxBatchBytes) break;
            if (!body.empty()) body += "\r\n";
            body += line;
            batch.push_back(std::move(pending.front()));
            pending.pop_front();
        }
        // When only oversized hits were left, no empty request is posted.
        if (batch.empty()) continue;
        // Counted before the upload, so batchFinished() sees a number that includes this try.
        for (auto& queued : batch) ++queued.attempts;
        net::URLRequest request(*url);
        request.setHTTPMethod("POST");
        request.setValue("application/x-www-form-urlencoded; charset=utf-8", "Content-Type");
        request.setValue(userAgent(), "User-Agent");
        request.setHTTPBody(foundation::Data::fromString(body));
        {
            foundation::MutexLock lock(mutex_);
            // Raised before load(), so that a completion finds its batch already counted.
            ++inFlight_;
        }
        // An upload does not keep its tracker alive; if the tracker is gone by the time it
        // completes, the result and the hits are discarded.
        std::weak_ptr<OAITrackerImp> weak = weak_from_this();
        auto shared = std::make_shared<std::vector<Queued>>(std::move(batch));
        loader->load(request, [weak, shared](const foundation::Data&, const net::URLResponsePtr& response,
                                             foundation::ErrorPtr error) {
            if (auto self = weak.lock())
                self->batchFinished(std::move(*shared), net::DataTaskLoader::statusCode(response), error);
        });
    }
}

// Settles one upload. A final status below 400 ends the batch silently, one from 400 up logs the
// loss, and a retryable outcome requeues the hits that have tries left.
void OAITrackerImp::batchFinished(std::vector<Queued> batch, int status, const foundation::ErrorPtr& error) {
    if (error) {
        OAILog::error(foundation::stringWithFormat("%@ %@", status, error->localizedDescription()));
    }
    if (!isRetryable(status, error)) {
        if (status >= 400)
            OAILog::error("Analytics batch refused with HTTP " + std::to_string(status) + ": dropped " +
                          std::to_string(batch.size()) + " hit(s)");
    } else {
        std::vector<Queued> again;
        std::size_t spent = 0;
        for (auto& queued : batch) {
            // The limit includes the first upload: a hit whose count has reached kMaxAttempts is
            // given up.
            if (queued.attempts >= OAILimits::kMaxAttempts) ++spent;
            else again.push_back(std::move(queued));
        }
        if (spent > 0)
            OAILog::error("Analytics upload failed " + std::to_string(OAILimits::kMaxAttempts) + " times: dropped " +
                          std::to_string(spent) + " hit(s)");
        // mutex_ must not be held here, because enqueueFront() locks it itself. Requeuing comes
        // before the count is lowered, so whoever sees no batch in flight finds the retried hits
        // already in the queue.
        enqueueFront(std::move(again));
    }
    foundation::MutexLock lock(mutex_);
    --inFlight_;
}

// Puts returned hits ahead of newer ones, in their own order. Over the limit, capQueue() cuts from
// the front, so these older hits go first.
void OAITrackerImp::enqueueFront(std::vector<Queued> batch) {
    foundation::MutexLock lock(mutex_);
    queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    capQueue();
}

// Copies only the waiting hits; those being uploaded are not in queue_.
std::vector<OAITrackerImp::Hit> OAITrackerImp::queuedHits() const {
    foundation::MutexLock lock(mutex_);
    std::vector<Hit> hits;
    for (const auto& queued : queue_) hits.push_back(queued.hit);
    return hits;
}

std::size_t OAITrackerImp::batchesInFlight() const {
    foundation::MutexLock lock(mutex_);
    return inFlight_;
}
