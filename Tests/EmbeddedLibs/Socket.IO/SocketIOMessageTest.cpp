// Parsed frames, the names of their types and the string cutting the frame
// reader relies on.

#include "EmbeddedLibs/Socket.IO/SocketIOMessage.h"

#include "EmbeddedLibs/Socket.IO/SIOSubstringHelpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(SocketIOMessageTest, NamesTypesAndDescribesItself) {
    const char* packets[] = {"open", "close", "ping", "pong", "message", "upgrade", "noop"};
    const char* events[] = {"connect", "disconnect", "event", "ack", "error", "binEvent", "binAck"};
    // The value is the array index, so the order of both lists is what is checked: 4 must give
    // "message" as a packet type and "error" as an event type.
    for (long value = 0; value < 7; ++value) {
        EXPECT_EQ(NSStringFromSocketIOPacketType(value), packets[value]);
        EXPECT_EQ(NSStringFromSocketIOEventType(value), events[value]);
    }
    // One below the range, one just past its end and one far outside: each must give no name.
    for (long value : {-1L, 7L, 421L}) {
        EXPECT_EQ(NSStringFromSocketIOPacketType(value), std::nullopt);
        EXPECT_EQ(NSStringFromSocketIOEventType(value), std::nullopt);
    }

    auto message = SocketIOMessage::messageWithEvent("assets", nlohmann::json::array({1}), 4, 2);
    // The object's address differs from run to run, so only the text on either side of it is
    // compared.
    const std::string description = message->description();
    EXPECT_TRUE(description.starts_with("<SocketIOMessage: 0x")) << description;
    EXPECT_TRUE(description.ends_with("> event:assets data:[1] packetType:message eventType:event")) << description;
    EXPECT_EQ(message->debugDescription(), description);
    // An absent event or absent data prints as (null), while types 0 and 3 still get their names.
    auto bare = SocketIOMessage::messageWithEvent(std::nullopt, std::nullopt, 0, 3);
    EXPECT_TRUE(bare->description().ends_with("event:(null) data:(null) packetType:open eventType:ack"));
}

TEST(SocketIOMessageTest, SubstringHelpersCutAtTheMarker) {
    // The marker stays in the result, and so does the x behind the JSON; cutting the tail is the
    // job of sio_substringToLastOccuranceOfString.
    EXPECT_EQ(sio_substringFromString("0{\"a\":{}}x", "{"), "{\"a\":{}}x");
    EXPECT_EQ(sio_substringFromString("no brace", "{"), std::nullopt);
    EXPECT_EQ(sio_substringToString("42/locations,[1]", "["), "42/locations,");
    // Without the marker this helper returns its whole input, whereas sio_substringFromString
    // returns nullopt.
    EXPECT_EQ(sio_substringToString("40", "["), "40");
    EXPECT_EQ(sio_substringToLastOccuranceOfString("{\"a\":{}}x", "}"), "{\"a\":{}}");
    // The last "bc" starts at index 4 and the cut falls after that character, so a one-character
    // marker is kept whole but a longer one is not.
    EXPECT_EQ(sio_substringToLastOccuranceOfString("abcabc", "bc"), "abcab") << "up to the marker's first character";
    EXPECT_EQ(sio_substringToLastOccuranceOfString("none", "}"), "none");
}

} // namespace
