// libFuzzer target for the tag stream's events: the input is a run of text
// frames, one per line, handed to the Socket.IO connection of a tag manager
// as its WebSocket would hand them, so that the frame reading, the event
// handlers with their log lines, OVTag and the delegate all run. Whatever
// the frames hold, the delegate gets only tags with a MAC, no batch above
// the cap, and every log line stays short.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/TagStreamFuzz -max_total_time=60 build/fuzz/corpus/TagStream Tests/Fuzz/corpus/TagStream

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Live/OVTagManager.h"
#include "EmbeddedLibs/Socket.IO/SIOLog.h"
#include "Platform/Network/WebSocket.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <cmath>
#include <string>
#include <string_view>

using fuzzing::check;

namespace {

// The longest line an event's log line may be: its text and the bounded
// description of the event's arguments.
constexpr std::size_t kLongestLogLine = 128 + OVLogJSONDescriptionLength;

class SilentSocketIOLog : public SIOLog {
protected:
    void write(Level, const std::string&) override {}
};

// Keeps no record, but checks each one and wants every level, so that every
// log line of the stream is formatted.
class LineChecker : public foundation::Object, public OVLoggerProtocol {
public:
    void logMessage(const OVLogMessagePtr& message) override {
        check(message->message().size() <= kLongestLogLine, "a log line of an event stays short");
    }
    OVLogLevel logLevel() const override { return OVLogLevelVerbose; }
    void setLogLevel(OVLogLevel) override {}
    std::shared_ptr<OVLogFormatter> formatter() const override { return nullptr; }
    void setFormatter(std::shared_ptr<OVLogFormatter>) override {}
};

void checkTag(const OVTagPtr& tag) {
    check(tag && tag->mac() && !tag->mac()->empty(), "only tags with a MAC reach the delegate");
    check(std::isfinite(tag->point().x) && std::isfinite(tag->point().y), "a tag's point is finite");
}

class CheckingDelegate : public OVTagManagerDelegate {
public:
    void tagManagerDidLoadTags(OVTagManager&, const std::vector<OVTagPtr>& tags) override {
        check(tags.size() <= OVTagManagerMaximumBatchSize, "no batch holds more than the cap");
        for (const auto& tag : tags) checkTag(tag);
    }
    void tagManagerDidUpdateTag(OVTagManager&, const OVTagPtr& tag) override { checkTag(tag); }
    void tagManagerDidRemoveTag(OVTagManager&, const OVTagPtr& tag) override { checkTag(tag); }
};

} // namespace

ORVANE_FUZZ_TARGET(TagStream) {
    OVLog::Scope log;
    OVLog::setLoggers({std::make_shared<LineChecker>()});
    SIOLog::Scope silent(std::make_shared<SilentSocketIOLog>());

    auto delegate = std::make_shared<CheckingDelegate>();
    auto manager = OVTagManager::tagManagerForLocationID("venue-1", delegate);
    manager->setStreamURL("http://127.0.0.1:9/stream");
    // The connection exists but never connects: no subscriptions yet.
    manager->setTagSubscriptions(std::nullopt);
    // A WebSocket that never opens: the connection reads its frames but
    // sends nothing.
    auto socket = net::WebSocket::create(*net::URL::fromString("ws://127.0.0.1:9/"));

    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const auto end = input.find('\n');
        const std::string frame(input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        manager->socket()->websocketDidReceiveMessage(*socket, frame);
    }
    OVLog::loggers(); // every record queued so far has been checked
    return 0;
}
