/*
 * Checks analytics events, stores them, and sends them in batches whose answers decide which ones
 * leave the store. Upload requests wait in a deque, and a chain of runNext, runUpload,
 * handleAnswer and finish serves them one by one, with finish starting the next. A step that ends
 * early still goes through finish, or the chain would stop with uploading_ set. The mutex guards
 * the shared state for short reads and writes; it isn't held while requests are sent or finished
 * blocks run.
 */
#include "Classes/Analytics/Collector/KeenClient.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/DispatchQueue.h"

#include <nlohmann/json.hpp>

#include <ctime>

namespace {

constexpr const char* kErrorDomain = "KeenErrorDomain";
constexpr std::size_t kMaxCollectionLength = 64;
constexpr std::size_t kMaxPropertyNameLength = 256;
constexpr std::size_t kMaxStringLength = 10000;

// Characters (code points) of UTF-8 text.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have the top bits 10 and are skipped. "é" is C3 A9: C3 counts and
    // A9 doesn't, so the result is 1.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

foundation::ErrorPtr keenError(const std::string& description) {
    return foundation::Error::withDescription(kErrorDomain, 1, description);
}

// The reason `value` cannot be stored, or "" when it can.
std::string invalidProperty(const foundation::JSON& value) {
    if (value.is_string()) {
        return characterCount(value.get_ref<const std::string&>()) > kMaxStringLength
                   ? "a string value is longer than 10000 characters"
                   : "";
    }
    if (value.is_array()) {
        for (const auto& item : value)
            if (auto reason = invalidProperty(item); !reason.empty()) return reason;
        return "";
    }
    if (!value.is_object()) return "";
    for (const auto& [name, item] : value.items()) {
        if (name.find('.') != std::string::npos) return "a property name contains \".\"";
        if (!name.empty() && name.front() == '$') return "a property name begins with \"$\"";
        if (characterCount(name) > kMaxPropertyNameLength) return "a property name is too long";
        if (auto reason = invalidProperty(item); !reason.empty()) return reason;
    }
    return "";
}

std::string invalidEvent(const foundation::JSON& event, const std::string& collection) {
    // The emptiness test has to precede front(), which is undefined on an empty string.
    if (!collection.empty() && collection.front() == '$') return "the collection name begins with \"$\"";
    if (collection.empty() || characterCount(collection) > kMaxCollectionLength)
        return "the collection name is empty or longer than 64 characters";
    if (!event.is_object() || event.empty()) return "the event is empty";
    if (auto keen = event.find("keen"); keen != event.end() && !keen->is_object())
        return "the \"keen\" value is not an object";
    return invalidProperty(event);
}

// Whether a failed result names an error that no later upload can mend.
bool isPermanentFailure(const foundation::JSON& result) {
    auto error = result.find("error");
    if (error == result.end() || !error->is_object()) return false;
    auto name = error->find("name");
    if (name == error->end() || !name->is_string()) return false;
    const auto& text = name->get_ref<const std::string&>();
    return text == "InvalidCollectionNameError" || text == "InvalidPropertyNameError" ||
           text == "InvalidPropertyValueError";
}

} // namespace

// One request for an upload. The order of events matters: settledEvents answers with positions in
// this vector, which handleAnswer turns into store ids.
struct KeenClient::Upload {
    std::function<void()> finished;
    std::vector<KeenEventStore::Stored> events;
};

std::string KeenClient::defaultStorePath() { return foundation::Container::libraryPath() + "/Analytics/events.sqlite"; }

std::shared_ptr<KeenClient> KeenClient::sharedClientWithProjectID(const std::optional<std::string>& projectID,
                                                                  const std::optional<std::string>& writeKey,
                                                                  const std::optional<std::string>& readKey) {
    auto client = sharedClient();
    // When make answers null, setConfig isn't called, so the client keeps whatever configuration
    // it had before.
    if (auto config = KeenClientConfig::make(projectID, writeKey, readKey)) client->setConfig(std::move(config));
    return client;
}

// The empty path stands for the default one, which store() works out on first use.
KeenClient::KeenClient() : KeenClient(std::string()) {}

KeenClient::KeenClient(std::string storePath)
    : storePath_(std::move(storePath)), loader_(std::make_shared<net::DataTaskLoader>()) {}

KeenClient::~KeenClient() = default;

// Opening under the lock keeps two threads from creating two stores. The reference outlives the
// lock because store_ is never reset or replaced afterwards. Callers don't hold mutex_ when they
// come here, as this takes it itself.
KeenEventStore& KeenClient::store() {
    foundation::MutexLock lock(mutex_);
    if (!store_) store_ = std::make_unique<KeenEventStore>(storePath_.empty() ? defaultStorePath() : storePath_);
    return *store_;
}

void KeenClient::setConfig(KeenClientConfigPtr config) {
    foundation::MutexLock lock(mutex_);
    config_ = std::move(config);
}

KeenClientConfigPtr KeenClient::config() const {
    foundation::MutexLock lock(mutex_);
    return config_;
}

void KeenClient::setMaxEventUploadAttempts(int attempts) {
    foundation::MutexLock lock(mutex_);
    maxAttempts_ = attempts;
}

int KeenClient::maxEventUploadAttempts() const {
    foundation::MutexLock lock(mutex_);
    return maxAttempts_;
}

// Replaces the earlier properties as a whole; anything but an object clears them.
void KeenClient::setGlobalProperties(foundation::JSON properties) {
    foundation::MutexLock lock(mutex_);
    globals_ = properties.is_object() ? properties.dump() : "{}";
}

std::string KeenClient::timestampString(foundation::Date date) {
    const auto seconds = static_cast<std::time_t>(date.timeIntervalSince1970());
    // localtime_r isn't required to read the TZ setting itself, so tzset comes first to pick up a
    // changed zone.
    std::tm local{};
    ::tzset();
    ::localtime_r(&seconds, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    std::string result = text;
    // Whole minutes east of UTC: 19800 seconds give 330, written "+05:30"; -12600 give -210,
    // written "-03:30". The sign is printed separately, so the divisions work on absolute values.
    long offset = local.tm_gmtoff / 60;
    if (offset == 0) return result + "Z";
    char zone[48];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 60,
                  std::labs(offset) % 60);
    return result + zone;
}

bool KeenClient::addEvent(const foundation::JSON& event, const std::string& collection, foundation::ErrorPtr* error) {
    auto refuse = [&](const std::string& reason) {
        OVLogError("An analytics event for %@ was refused: %@", collection, reason);
        if (error) *error = keenError(reason);
        return false;
    };
    auto configuration = config();
    if (!configuration) return refuse("the client is not configured");
    // The key isn't stored with the event; runUpload reads it again, so a key renewed in between
    // is the one sent.
    auto writeKey = configuration->writeKey();
    if (!writeKey || writeKey->empty()) return refuse("the client has no write key");
    if (auto reason = invalidEvent(event, collection); !reason.empty()) return refuse(reason);

    std::string globals;
    {
        foundation::MutexLock lock(mutex_);
        globals = globals_;
    }
    // The merge goes by top-level key: globals {"a": 1, "b": 2} and event {"b": 3} give {"a": 1,
    // "b": 3}. A nested object in the event replaces the global one entirely.
    foundation::JSON stored = foundation::parseJSON(globals).value_or(foundation::JSON::object());
    for (const auto& [key, value] : event.items()) stored[key] = value;
    auto keen = foundation::JSON::object();
    // The timestamp goes in first so that one supplied in the event's or the globals' "keen"
    // object overrides it. Other entries given there are kept beside it.
    keen["timestamp"] = timestampString(foundation::Clock::current()->now());
    if (auto given = stored.find("keen"); given != stored.end() && given->is_object())
        for (const auto& [key, value] : given->items()) keen[key] = value;
    stored["keen"] = std::move(keen);

    // A negative result means nothing was stored; a positive one is the number of old events
    // dropped to make room, and the new event still counts as added.
    const long trimmed = store().add(configuration->projectID(), collection, configuration->uploadURL(), stored.dump());
    if (trimmed < 0) return refuse("the event queue could not store it");
    if (trimmed > 0) OVLogWarn("The analytics event queue is full: removed the %ld oldest events", trimmed);
    return true;
}

void KeenClient::uploadWithFinishedBlock(std::function<void()> finished) {
    {
        foundation::MutexLock lock(mutex_);
        // Queueing and testing uploading_ happen under one lock. Since runNext clears the flag
        // under the same lock, and only when nothing waits, a request can't slip in unseen as the
        // chain ends.
        waiting_.push_back(std::move(finished));
        if (uploading_) return;
        uploading_ = true;
    }
    runNext();
}

void KeenClient::runNext() {
    auto upload = std::make_shared<Upload>();
    {
        foundation::MutexLock lock(mutex_);
        if (waiting_.empty()) {
            uploading_ = false;
            return;
        }
        upload->finished = std::move(waiting_.front());
        waiting_.pop_front();
    }
    runUpload(upload);
}

void KeenClient::runUpload(const std::shared_ptr<Upload>& upload) {
    auto configuration = config();
    // Even an upload that can't be sent is finished, so its block runs and the next request gets
    // its turn.
    auto fail = [&](const char* reason) {
        OVLogError("Analytics upload not sent: %@", reason);
        finish(upload);
    };
    if (!configuration) return fail("'config.projectID' must be set and not empty");
    auto writeKey = configuration->writeKey();
    if (!writeKey || writeKey->empty()) return fail("'config.writeKey' must be set and not empty");
    const auto url = net::URL::fromString(configuration->uploadURL());
    if (!url) return fail("the upload URL is not a URL");

    // The store is touched only after the configuration checks, so an upload that fails them
    // leaves the queued events and their attempts as they were.
    upload->events =
        store().takeForUpload(configuration->projectID(), configuration->uploadURL(), maxEventUploadAttempts());
    if (upload->events.empty()) return finish(upload);

    // Groups events by collection and keeps their order: a, b, a becomes {"a": [first, third],
    // "b": [second]}. settledEvents relies on that order to match results to events. Text that
    // doesn't parse is sent as an empty object, so later positions don't shift.
    auto body = foundation::JSON::object();
    for (const auto& event : upload->events) {
        auto parsed = foundation::parseJSON(event.event);
        body[event.collection].push_back(parsed ? *parsed : foundation::JSON::object());
    }
    const std::string text = body.dump();
    net::URLRequest request(*url);
    request.setHTTPMethod("POST");
    request.setTimeoutInterval(30);
    request.setValue("application/json", "Content-Type");
    request.setValue(std::to_string(text.size()), "Content-Length");
    request.setValue(*writeKey, "Authorization");
    request.setValue("application/json", "Accept");
    request.setValue(kSDKHeader, "Keen-Sdk");
    request.setHTTPBody(foundation::Data::fromString(text));
    // The pending request doesn't keep the client alive. If the client is gone when the answer
    // comes, the answer is dropped and the events aren't removed.
    std::weak_ptr<KeenClient> weak = weak_from_this();
    loader_->load(request, [weak, upload](const foundation::Data& data, const net::URLResponsePtr& response,
                                          foundation::ErrorPtr error) {
        if (auto self = weak.lock())
            self->handleAnswer(upload, data, net::DataTaskLoader::statusCode(response), std::move(error));
    });
}

void KeenClient::handleAnswer(const std::shared_ptr<Upload>& upload, const foundation::Data& data, int status,
                              foundation::ErrorPtr error) {
    if (error) OVLogWarn("Analytics upload failed: %@", error->localizedDescription());
    auto configuration = config();
    auto delegate = configuration ? configuration->authenticationDelegate() : nullptr;
    // The upload stays unfinished until the delegate calls its completion, so waiting uploads
    // start only after the attempt at a new key. The error of that attempt isn't looked at: finish
    // runs either way, and this batch stays stored for a later upload. Without a delegate, a 401
    // ends like other failures.
    if (status == 401 && delegate) {
        std::weak_ptr<KeenClient> weak = weak_from_this();
        foundation::DispatchQueue::main()->async([weak, upload, delegate] {
            delegate->authenticateSessionWithCompletionHandler([weak, upload](foundation::ErrorPtr) {
                if (auto self = weak.lock()) self->finish(upload);
            });
        });
        return;
    }
    // Only a 2xx answer is read for results. After anything else the events stay in the store.
    if (!error && status >= 200 && status < 300) {
        std::vector<std::string> collections;
        for (const auto& event : upload->events) collections.push_back(event.collection);
        std::vector<std::int64_t> done;
        for (auto index : settledEvents(data, collections)) done.push_back(upload->events[index].id);
        store().remove(done);
    }
    finish(upload);
}

std::vector<std::size_t> KeenClient::settledEvents(const foundation::Data& answer,
                                                   const std::vector<std::string>& collections) {
    std::vector<std::size_t> settled;
    auto results = foundation::parseJSON(answer);
    if (!results || !results->is_object()) return settled;
    // Rebuilds each event's place in the body by counting per collection: for a, b, a the indexes
    // are 0, 0, 1, so event 2 is looked up at a[1]. The count advances before the checks that may
    // skip an event, so a missing result doesn't shift those after it.
    std::map<std::string, std::size_t> next; // position within each collection's array
    for (std::size_t event = 0; event < collections.size(); ++event) {
        const std::size_t index = next[collections[event]]++;
        auto list = results->find(collections[event]);
        if (list == results->end() || !list->is_array() || index >= list->size()) continue;
        const auto& result = (*list)[index];
        if (!result.is_object()) continue;
        auto success = result.find("success");
        if ((success != result.end() && *success == true) || isPermanentFailure(result)) settled.push_back(event);
    }
    return settled;
}

// Counts the block as pending before runNext can clear uploading_; otherwise isIdle could answer
// true with a block still to run. The next upload doesn't wait for the block.
void KeenClient::finish(const std::shared_ptr<Upload>& upload) {
    {
        foundation::MutexLock lock(mutex_);
        ++deliveries_;
    }
    std::weak_ptr<KeenClient> weak = weak_from_this();
    // The block runs without the lock, so it may call the client again, and it runs even if the
    // client is gone by then. The count drops only afterwards, so a block still running keeps the
    // client from being idle.
    foundation::DispatchQueue::main()->async([weak, finished = std::move(upload->finished)] {
        if (finished) finished();
        if (auto self = weak.lock()) {
            foundation::MutexLock lock(self->mutex_);
            --self->deliveries_;
        }
    });
    runNext();
}

// Reads the three values under one lock, so a request moving from waiting to running is not
// missed.
bool KeenClient::isIdle() const {
    foundation::MutexLock lock(mutex_);
    return !uploading_ && waiting_.empty() && deliveries_ == 0;
}

// Removes events of the configured project only, and does nothing without a configuration.
void KeenClient::deleteAllQueuedEvents() {
    if (auto configuration = config()) store().removeAll(configuration->projectID());
}

std::size_t KeenClient::queuedEventCount() {
    auto configuration = config();
    return configuration ? store().count(configuration->projectID()) : 0;
}

std::vector<foundation::JSON> KeenClient::queuedEvents() {
    std::vector<foundation::JSON> events;
    if (auto configuration = config())
        for (const auto& stored : store().all(configuration->projectID()))
            events.push_back(foundation::parseJSON(stored.event).value_or(foundation::JSON()));
    return events;
}

std::vector<int> KeenClient::queuedAttempts() {
    std::vector<int> attempts;
    if (auto configuration = config())
        for (const auto& stored : store().all(configuration->projectID())) attempts.push_back(stored.attempts);
    return attempts;
}
