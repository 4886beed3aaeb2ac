#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"

#include <memory>
#include <optional>
#include <string>

// Engine.IO packet types and Socket.IO packet ("event") types.
using SocketIOPacketType = long;
using SocketIOEventType = long;

// "open", "close", "ping", "pong", "message", "upgrade", "noop" for 0 to 6;
// nullopt for other values.
std::optional<std::string> NSStringFromSocketIOPacketType(SocketIOPacketType type);
// "connect", "disconnect", "event", "ack", "error", "binEvent", "binAck" for
// 0 to 6; nullopt for other values.
std::optional<std::string> NSStringFromSocketIOEventType(SocketIOEventType type);

// One received frame, parsed.
class SocketIOMessage {
public:
    static std::shared_ptr<SocketIOMessage> messageWithEvent(std::optional<std::string> event,
                                                             std::optional<foundation::JSON> data,
                                                             SocketIOPacketType packetType,
                                                             SocketIOEventType eventType);
    SocketIOMessage(std::optional<std::string> event, std::optional<foundation::JSON> data,
                    SocketIOPacketType packetType, SocketIOEventType eventType);

    // The event name; nullopt for frames that carry none.
    const std::optional<std::string>& event() const { return event_; }
    // The event's arguments, a JSON array; nullopt when none.
    const std::optional<foundation::JSON>& data() const;
    SocketIOPacketType packetType() const { return packetType_; }
    SocketIOEventType eventType() const { return eventType_; }
    // For the "error" message of a frame whose arguments are not JSON: the
    // reading error.
    const foundation::ErrorPtr& error() const { return error_; }
    void setError(foundation::ErrorPtr error) { error_ = std::move(error); }

    // "<SocketIOMessage: 0x…> event:… data:… packetType:… eventType:…"
    std::string description() const;
    std::string debugDescription() const { return description(); }

private:
    std::optional<std::string> event_;
    std::shared_ptr<const std::optional<foundation::JSON>> data_;
    SocketIOPacketType packetType_;
    SocketIOEventType eventType_;
    foundation::ErrorPtr error_;
};

using SocketIOMessagePtr = std::shared_ptr<SocketIOMessage>;
