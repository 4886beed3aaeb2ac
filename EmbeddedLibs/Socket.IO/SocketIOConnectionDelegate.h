#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"

#include <memory>
#include <optional>
#include <string>

class SocketIOConnection;

// The error slot of a raised event: an error of the connection (a ping
// time-out, reconnection given up, a bad open packet, an unreadable event),
// or the value that the server's "error" event carried as its first
// argument. Both are empty for events without an error.
struct SocketIOEventError {
    foundation::ErrorPtr error;
    std::shared_ptr<const foundation::JSON> value;

    bool empty() const { return !error && !value; }
};

// Told of every event a connection raises, before its handlers.
class SocketIOConnectionDelegate {
public:
    virtual ~SocketIOConnectionDelegate() = default;

    // `data` is the event's argument array, or nullopt. Returns false when
    // not implemented.
    virtual bool socketConnectionEventFired(SocketIOConnection& connection, const std::string& event,
                                            const std::optional<foundation::JSON>& data,
                                            const SocketIOEventError& error);
};
