/*
 * Records what a Socket.IO connection tells its delegate, so that a test can wait for an event and
 * then inspect it. The test sets an EventRecorder as the delegate and passes waitUntil a
 * condition, often on the recorder's counts; the main run loop then runs until the condition holds
 * or the time is up. Two log sinks stand in for the client's log, one dropping its lines and one
 * keeping them.
 */
#pragma once

#include "EmbeddedLibs/Socket.IO/SIOLog.h"
#include "EmbeddedLibs/Socket.IO/SocketIOConnection.h"
#include "Platform/Foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace socketiotest {

// One event as the delegate heard it, with the connection's state then.
struct HeardEvent {
    std::string name;
    std::optional<foundation::JSON> data;
    foundation::ErrorPtr error;
    std::optional<foundation::JSON> value;
    // Sampled inside the callback, since the connection may have changed state by the time a test
    // looks.
    bool connectedThen = false;
};

class EventRecorder : public SocketIOConnectionDelegate {
public:
    bool socketConnectionEventFired(SocketIOConnection& connection, const std::string& event,
                                    const std::optional<foundation::JSON>& data,
                                    const SocketIOEventError& error) override {
        events.push_back({event, data, error.error,
                          error.value ? std::optional<foundation::JSON>(*error.value) : std::nullopt,
                          connection.connected()});
        return true;
    }

    std::size_t count(const std::string& name) const {
        std::size_t found = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& event : events) found += event.name == name;
        return found;
    }
    // Searches from the newest event back and returns null if the name was never heard. The
    // pointer leads into events, so a later event can invalidate it when the vector grows.
    const HeardEvent* last(const std::string& name) const {
        for (auto event = events.rbegin(); event != events.rend(); ++event)
            if (event->name == name) return &*event;
        return nullptr;
    }

    std::vector<HeardEvent> events;
};

// Silences the client's log for a test.
class QuietLog : public SIOLog {
protected:
    void write(Level, const std::string&) override {}
};

// Keeps the client's log lines, silently.
class RecordingLog : public SIOLog {
public:
    std::vector<std::string> lines;

protected:
    void write(Level, const std::string& line) override { lines.push_back(line); }
};

// Returns the run loop's result, so wrap it in an assertion to stop a test that timed out.
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds realTimeout = std::chrono::seconds(10)) {
    return foundation::RunLoop::main().runUntil(done, realTimeout);
}

} // namespace socketiotest
