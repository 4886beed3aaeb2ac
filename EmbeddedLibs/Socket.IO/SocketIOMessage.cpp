/*
 * Builds the messages that carry an event name, a JSON payload and two type codes, and renders
 * them as text for reading. Type codes become names by table lookup, and whatever is absent or out
 * of range ends up as "(null)" in the description.
 */
#include "EmbeddedLibs/Socket.IO/SocketIOMessage.h"

#include "Platform/Foundation/Format.h"

#include <nlohmann/json.hpp>

#include <array>

namespace {

std::optional<std::string> nameAt(const std::array<const char*, 7>& names, long value) {
    // Both ends are checked before the cast, since a negative value would turn into a huge index.
    // With seven names, 6 gives the last one and 7 gives nullopt.
    if (value < 0 || value >= static_cast<long>(names.size())) return std::nullopt;
    return names[static_cast<std::size_t>(value)];
}

std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

} // namespace

std::optional<std::string> NSStringFromSocketIOPacketType(SocketIOPacketType type) {
    // The position in the list is the numeric type, so the order must follow the enum: 4 gives
    // "message".
    return nameAt({"open", "close", "ping", "pong", "message", "upgrade", "noop"}, type);
}

std::optional<std::string> NSStringFromSocketIOEventType(SocketIOEventType type) {
    return nameAt({"connect", "disconnect", "event", "ack", "error", "binEvent", "binAck"}, type);
}

SocketIOMessagePtr SocketIOMessage::messageWithEvent(std::optional<std::string> event,
                                                     std::optional<foundation::JSON> data,
                                                     SocketIOPacketType packetType, SocketIOEventType eventType) {
    return std::make_shared<SocketIOMessage>(std::move(event), std::move(data), packetType, eventType);
}

// The payload pointer is set even when `data` is nullopt, which lets data() and description()
// dereference it unchecked.
SocketIOMessage::SocketIOMessage(std::optional<std::string> event, std::optional<foundation::JSON> data,
                                 SocketIOPacketType packetType, SocketIOEventType eventType)
    : event_(std::move(event)), data_(std::make_shared<const std::optional<foundation::JSON>>(std::move(data))),
      packetType_(packetType), eventType_(eventType) {}

const std::optional<foundation::JSON>& SocketIOMessage::data() const { return *data_; }

std::string SocketIOMessage::description() const {
    // The first star reaches the optional, the second its JSON; long payloads are cut using the
    // limit 1024.
    auto dataText = *data_ ? foundation::truncatedText(foundation::serializeJSON(**data_), 1024) : "(null)";
    return foundation::stringWithFormat("<SocketIOMessage: %p> event:%@ data:%@ packetType:%@ eventType:%@",
                                        static_cast<const void*>(this), orNull(event_), dataText,
                                        orNull(NSStringFromSocketIOPacketType(packetType_)),
                                        orNull(NSStringFromSocketIOEventType(eventType_)));
}
