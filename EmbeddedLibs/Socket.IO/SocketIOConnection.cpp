/*
 * Runs a Socket.IO client over one current WebSocket at a time. connect() opens the socket, the
 * peer's open packet supplies the connection id and the ping timing, and later frames are parsed
 * and passed to the delegate and the handlers. A pair of timers watches the link; when it is lost,
 * connectionLost() schedules the next connect() with a growing delay until the attempts run out.
 * disconnect() ends that cycle by clearing the handlers, the delegate and the reconnect flag. The
 * state carries no lock, and connect() asserts the main thread.
 */
#include "EmbeddedLibs/Socket.IO/SocketIOConnection.h"

#include "EmbeddedLibs/Socket.IO/SIOLog.h"
#include "EmbeddedLibs/Socket.IO/SIOSubstringHelpers.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Network/URLError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

const char* const SIOLoggerDomain = "Socket.IO";
const char* const SocketIOConnectEvent = "connect";
const char* const SocketIONamespaceConnectEvent = "namespaceConnect";
const char* const SocketIODisconnectEvent = "disconnect";
const char* const SocketIOErrorEvent = "error";
const char* const SocketIOReconnectAttemptEvent = "reconnectAttempt";
const char* const SocketIOReconnectEvent = "reconnect";
const char* const SocketIOErrorDomain = "SocketIOErrorDomain";

// notifyOfEvent() does not look at the result, so the handlers run whatever a delegate returns.
bool SocketIOConnectionDelegate::socketConnectionEventFired(SocketIOConnection&, const std::string&,
                                                            const std::optional<foundation::JSON>&,
                                                            const SocketIOEventError&) {
    return false;
}

namespace {

// The longest frame text a log line repeats.
constexpr std::size_t kLoggedFrameLength = 2048;
// Ping values above a day are not a server's timing but a broken packet.
constexpr double kLongestPingValue = 24 * 3600 * 1000.0;
// The back-off between reconnections, in seconds.
constexpr double kFirstReconnectDelay = 1;
constexpr double kLongestReconnectDelay = 30;

void log(SIOLog::Level level, const std::string& message) { SIOLog::log(level, message); }

std::string shown(const std::string& text) { return foundation::truncatedText(text, kLoggedFrameLength); }

// An event frame as the log shows it: its prefix and event name, with the
// arguments only counted, since they may carry credentials ("authenticate").
std::string shownEvent(const std::string& prefix, const std::string& event, std::size_t arguments) {
    // Prefix "42", event "join" and two arguments show as 42["join", 2 argument(s) not logged].
    return shown(prefix + "[" + foundation::serializeJSON(foundation::JSON(event)) + ", " + std::to_string(arguments) +
                 " argument(s) not logged]");
}

std::string typeName(const std::optional<std::string>& name) { return name ? *name : "(null)"; }

// The description of a fixed error text, from the host's strings when it
// translates them.
foundation::ErrorPtr socketError(long code, const std::string& description,
                                 const std::optional<std::string>& failureReason = std::nullopt) {
    foundation::JSON userInfo = foundation::JSON::object();
    userInfo[foundation::LocalizedDescriptionKey] = description;
    // Without a reason the key is left out rather than stored as null.
    if (failureReason) userInfo[foundation::LocalizedFailureReasonErrorKey] = *failureReason;
    return foundation::Error::make(SocketIOErrorDomain, code, std::move(userInfo));
}

// The decimal integer at the start of `head` (leading white space and a
// sign accepted), saturated at the ends of long.
std::optional<long> leadingInteger(const std::string& head) {
    std::size_t index = 0;
    while (index < head.size() && std::isspace(static_cast<unsigned char>(head[index]))) ++index;
    bool negative = false;
    if (index < head.size() && (head[index] == '+' || head[index] == '-')) negative = head[index++] == '-';
    // A sign or white space with no digit after it is no number. What follows the digits is
    // ignored, so "42/chat," gives 42.
    if (index >= head.size() || !std::isdigit(static_cast<unsigned char>(head[index]))) return std::nullopt;
    long value = 0;
    bool saturated = false;
    for (; index < head.size() && std::isdigit(static_cast<unsigned char>(head[index])); ++index) {
        int digit = head[index] - '0';
        // Tested before multiplying, so the value cannot overflow: value * 10 + digit fits exactly
        // when value is at most (LONG_MAX - digit) / 10. Once saturated, the remaining digits are
        // just passed over.
        if (value > (LONG_MAX - digit) / 10) saturated = true;
        if (!saturated) value = value * 10 + digit;
    }
    if (saturated) return negative ? LONG_MIN : LONG_MAX;
    return negative ? -value : value;
}

// A ping value of an open packet in milliseconds, when it is usable.
std::optional<long> pingValue(const foundation::JSON& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return std::nullopt;
    double value = found->get<double>();
    // The bounds keep the cast to long defined, and the minimum of 1 keeps a fraction from
    // truncating to 0, which the timer code takes for "no timing". So 0.5 is refused and 25000.7
    // becomes 25000.
    if (!std::isfinite(value) || value < 1 || value > kLongestPingValue) return std::nullopt;
    return static_cast<long>(value);
}

} // namespace

std::shared_ptr<SocketIOConnection> SocketIOConnection::socketWithURL(const std::string& url) {
    return std::make_shared<SocketIOConnection>(url);
}

SocketIOConnection::SocketIOConnection(const std::string& url) : url_(url) {
    // "host" and "host/" both end up as "host/socket.io/". The address is not checked until
    // connect() adds the query and parses it.
    if (url_.empty() || url_.back() != '/') url_ += "/";
    url_ += "socket.io/";
}

SocketIOConnection::~SocketIOConnection() { cleanupTimers(); }

// Doubles from 1 s for each attempt after the first: attempts 1 to 5 wait 1, 2, 4, 8 and 16 s, and
// attempt 6 reaches 32, which is cut to 30. The loop stops once the cap is passed, so a large
// attempt number adds no steps.
double SocketIOConnection::reconnectDelay(long attempt) {
    double delay = kFirstReconnectDelay;
    for (long step = 1; step < attempt && delay < kLongestReconnectDelay; ++step) delay *= 2;
    return std::min(delay, kLongestReconnectDelay);
}

// Joins namespace and session id, as in "/chat#abc", so the result changes with the namespace. It
// is empty until an open packet was accepted, and again after disconnect().
std::optional<std::string> SocketIOConnection::socketID() const {
    if (!sid_) return std::nullopt;
    return currentNamespace_ + "#" + *sid_;
}

// connect() hands this to the next WebSocket it creates, and websocketDidConnect() reads its
// connectTimeout for the open-packet timer.
void SocketIOConnection::setWebSocketConfiguration(net::WebSocketConfiguration configuration) {
    webSocketConfiguration_ = std::move(configuration);
}

// Puts a new WebSocket in place of the current one. Automatic retries arrive here through
// reconnectTimerTick(), and connectionLost() calls it directly at the maximum so that the branch
// below raises the final error.
void SocketIOConnection::connect() {
    foundation::assertMainThread();
    setConnected(false);
    // A new attempt starts afresh: no timer of an earlier WebSocket may end it.
    cleanupTimers();
    // With a maximum of 5, the fifth loss since the counter last stood at 0 ends here. A pong that
    // answers a ping sets it back to 0.
    if (reconnectAttempts_ >= maxReconnectAttempts_) {
        auto error =
            socketError(SocketIOErrorMaximumReconnectAttempts,
                        "Maximum number of socket connection attempts reached. No longer attempting to reconnect");
        connecting_ = false;
        // The error has to go out before disconnect(), which clears the delegate and the handlers;
        // the other way round nobody would hear it.
        notifyOfEvent(SocketIOErrorEvent, std::nullopt, {error, nullptr});
        disconnect();
        return;
    }
    auto address = net::URL::fromString(url_ + "?transport=websocket&b64=1");
    if (!address || !address->isAbsolute()) {
        log(SIOLog::Error, "Invalid connection address " + url_);
        connecting_ = false;
        // A bad address is reported once and no retry is scheduled, as trying the same text again
        // would fail the same way.
        notifyOfEvent(SocketIOErrorEvent, std::nullopt, {net::makeURLError(net::URLErrorBadURL, url_), nullptr});
        return;
    }
    connecting_ = true;
    // Replacing socket_ is what makes the former socket stale: isStale() compares against this
    // pointer, so late reports of the old one are ignored. The delegate is set before the socket
    // connects so that no report of the new one is missed.
    socket_ = net::WebSocket::create(*address, {}, webSocketConfiguration_);
    socket_->setDelegate(weak_from_this());
    socket_->connect();
}

void SocketIOConnection::disconnect() {
    // Handlers and delegate go first, so the disconnect event that may follow from closing the
    // socket reaches nobody. The flag cleared after them makes connectionLost() return before it
    // schedules a retry.
    removeAllHandlers();
    delegate_.reset();
    shouldReconnect_ = false;
    sid_.reset();
    if (socket_) socket_->disconnect();
    // Cancels a retry already waiting on reconnectTimer_; the flag above stops only those not yet
    // scheduled.
    cleanupTimers();
}

// Both "chat" and "/chat" send the frame "40/chat". currentNamespace_ stays as it is until the
// server's own "40" frame arrives and parseSocketMessage() takes the namespace from it.
void SocketIOConnection::joinNameSpace(const std::string& name) {
    std::string path = name.starts_with("/") ? name : "/" + name;
    sendMessage("0" + path, 4);
}

void SocketIOConnection::on(const std::string& event, Handler handler) {
    // Turned away here because notifyOfEvent() calls the handlers without checking them. The same
    // handler added twice runs twice.
    if (!handler) return;
    auto handlers = eventHandlers_[event];
    handlers.push_back(std::move(handler));
    eventHandlers_[event] = std::move(handlers);
}

// Empties the list but leaves its map entry, so a notifyOfEvent() loop running over this event
// stops at its next size check.
void SocketIOConnection::removeHandlersForEvent(const std::string& event) { eventHandlers_[event].clear(); }

void SocketIOConnection::removeAllHandlers() { eventHandlers_.clear(); }

void SocketIOConnection::emitEvent(const std::string& event, const std::vector<foundation::JSON>& items) {
    // Packet type 4 and event type 2 give the frame its "42" prefix.
    emit(event, 4, 2, items);
}

void SocketIOConnection::sendMessage(const std::string& message, SocketIOPacketType packetType,
                                     const std::optional<std::vector<foundation::Data>>& data) {
    // A message sent without a connection is logged and dropped, not kept for later.
    if (!socket_ || !socket_->isConnected()) {
        log(SIOLog::Error, "[ERROR] Attempting to send '" + shown(message) + "' with type '" +
                               typeName(NSStringFromSocketIOPacketType(packetType)) + "' when not connected");
        return;
    }
    // The type is written as decimal digits before the text, so type 2 with "probe" goes out as
    // "2probe".
    std::string frame = std::to_string(packetType) + message;
    log(SIOLog::Debug, "Sending Message: " + shown(frame));
    socket_->writeString(frame);
    if (!data) return;
    // The elements follow the text in order, each as a binary frame of its own with the byte 4 in
    // front: three bytes of data make a frame of four.
    for (const auto& element : *data) {
        foundation::Data binary;
        const std::uint8_t marker = 4;
        binary.append(&marker, 1);
        binary.append(element);
        socket_->writeData(binary);
    }
}

void SocketIOConnection::emit(const std::string& event, SocketIOPacketType packetType, SocketIOEventType eventType,
                              const std::vector<foundation::JSON>& items) {
    std::string prefix = std::to_string(packetType) + std::to_string(eventType);
    // The namespace stands between the numbers and the array and is left out for "/". Event "join"
    // with the item "a" is 42["join","a"] in "/" and 42/chat,["join","a"] in "/chat".
    if (currentNamespace_ != "/") prefix += currentNamespace_ + ",";
    foundation::JSON body = foundation::JSON::array();
    body.push_back(event);
    for (const auto& item : items) body.push_back(item);
    std::string frame = prefix + foundation::serializeJSON(body);
    log(SIOLog::Verbose, "Writing String to Socket: " + shownEvent(prefix, event, items.size()));
    // Unlike the log, the observer gets the whole frame with its arguments, even when there is no
    // socket to write it to.
    if (writtenEventObserver_) writtenEventObserver_(frame);
    if (socket_) socket_->writeString(frame);
}

// Splits the frame at its first "[": 42/chat,["join","a"] gives the head "42/chat," with numbers
// and namespace, and the array as payload. The result is null when the head has no leading number
// or the frame belongs to another namespace; a message without an event name stands for a frame
// that carries no usable event.
SocketIOMessagePtr SocketIOConnection::parseSocketMessage(const std::string& frame) {
    log(SIOLog::Debug, "Message - " + shown(frame));
    std::string head = sio_substringToString(frame, "[");
    auto payload = sio_substringFromString(frame, "[");
    auto number = leadingInteger(head);
    if (!number) {
        log(SIOLog::Error, "Invalid Packet Type");
        return nullptr;
    }
    // The tens hold the packet type and the units the event type: 42 gives 4 and 2. A lone digit
    // lands in the event type, so a pong "3" is packet 0 with event 3, and an open packet "0{...}"
    // is 0 and 0.
    SocketIOPacketType packetType = *number / 10;
    SocketIOEventType eventType = *number % 10;
    // Has to come before the namespace test: a pong names no namespace, so it would count as one
    // for "/" and be dropped while the client stands in "/chat".
    if (eventType == 3) {
        log(SIOLog::Debug, "Acknowledgment received");
        return SocketIOMessage::messageWithEvent(std::nullopt, std::nullopt, packetType, eventType);
    }
    std::string space = "/";
    // The namespace runs from the first slash to the next comma or the end of the head, so
    // "40/chat" and "42/chat," both give "/chat".
    if (auto slash = head.find('/'); slash != std::string::npos) {
        auto comma = head.find(',', slash);
        space = head.substr(slash, comma == std::string::npos ? std::string::npos : comma - slash);
    }
    // The server's confirmation of a join moves the client to the new namespace. It is handled
    // before the comparison below, which would otherwise refuse it as foreign.
    if (packetType == 4 && eventType == 0) {
        currentNamespace_ = space;
        return SocketIOMessage::messageWithEvent(SocketIOConnectEvent, foundation::JSON::array({space}), packetType,
                                                 eventType);
    }
    if (space != currentNamespace_) {
        log(SIOLog::Info, "Ignoring message, sent to a namespace that is not our current namespace");
        log(SIOLog::Debug, "Current - '" + currentNamespace_ + "'. Sent to '" + shown(space) + "'");
        return nullptr;
    }
    // Lets "41/chat" through with event type 1 and no event name, which is all leaveNamespace()
    // needs.
    if (!payload || packetType != 4)
        return SocketIOMessage::messageWithEvent(std::nullopt, std::nullopt, packetType, eventType);

    foundation::ErrorPtr decodingError;
    auto array = foundation::parseJSON(*payload, &decodingError);
    if (!array) {
        log(SIOLog::Error, "Error parsing JSON - " + (decodingError ? decodingError->description() : "(null)"));
        // Broken JSON becomes an error event instead of null. The decoding error set on the
        // message is what websocketDidReceiveMessage() then passes on in place of a value.
        auto message = SocketIOMessage::messageWithEvent(
            SocketIOErrorEvent,
            foundation::JSON::array({decodingError ? decodingError->localizedDescription() : "(null)"}), packetType,
            eventType);
        message->setError(decodingError);
        return message;
    }
    // An event needs its name as the first element of its array.
    if (!array->is_array() || array->empty() || !(*array)[0].is_string()) {
        log(SIOLog::Error, "Event without a name - " + shown(*payload));
        return SocketIOMessage::messageWithEvent(std::nullopt, std::nullopt, packetType, eventType);
    }
    // Takes the name off the front: ["join","a"] becomes the event "join" with ["a"], and ["join"]
    // one with an empty array.
    foundation::JSON arguments(array->begin() + 1, array->end());
    return SocketIOMessage::messageWithEvent((*array)[0].get<std::string>(), std::move(arguments), packetType,
                                             eventType);
}

// A WebSocket this connection replaced may still report; it is not heard.
bool SocketIOConnection::isStale(const net::WebSocket& socket) const { return socket_ && &socket != socket_.get(); }

// An open transport is not yet a usable connection: connected_ stays false until an open packet is
// accepted. Accepting one also stops the timer started here, through setupTimers().
void SocketIOConnection::websocketDidConnect(net::WebSocket& socket) {
    if (isStale(socket)) return;
    log(SIOLog::Verbose, socket.description());
    sendMessage("probe", 2);
    // A peer that upgrades and then says nothing must not hold the
    // connection in "connecting" for ever.
    openPacketTimer_ = foundation::Timer::scheduledTimer(webSocketConfiguration_.connectTimeout, shared_from_this(),
                                                         &SocketIOConnection::openPacketTimerTick, false);
}

void SocketIOConnection::websocketDidDisconnect(net::WebSocket& socket, foundation::ErrorPtr error) {
    if (isStale(socket)) return;
    log(SIOLog::Verbose, "Socket disconnected: " + socket.description() +
                             " error: " + (error ? error->description() : std::string("(null)")));
    connectionLost(std::move(error));
}

// The timers of the lost link end with it; the next attempt waits for its
// back-off delay, or the connection gives up at once at the maximum.
void SocketIOConnection::connectionLost(foundation::ErrorPtr error) {
    // Holds a reference to this object for the whole call, in case a listener lets go of the last
    // one outside while it is being notified.
    auto keepAlive = weak_from_this().lock();
    cleanupTimers();
    setConnected(false);
    notifyOfEvent(SocketIODisconnectEvent, std::nullopt, {error, nullptr});
    // Read after the listeners ran, because one of them may have called disconnect(), which turns
    // it off.
    if (!shouldReconnect_) return;
    ++reconnectAttempts_;
    // Counting from 0 with a maximum of 3, the first two losses wait 1 s and 2 s, and the third
    // goes straight to connect() to give up.
    if (reconnectAttempts_ >= maxReconnectAttempts_) return connect();
    const double delay = reconnectDelay(reconnectAttempts_);
    log(SIOLog::Info, "Reconnecting in " + std::to_string(std::lround(delay * 1000)) + " ms, attempt " +
                          std::to_string(reconnectAttempts_));
    reconnectTimer_ =
        foundation::Timer::scheduledTimer(delay, shared_from_this(), &SocketIOConnection::reconnectTimerTick, false);
}

// Ends the current WebSocket as a loss of its own: it is closed without
// being heard again, so its own report cannot count as a second loss.
void SocketIOConnection::abandonSocket(foundation::ErrorPtr error) {
    if (socket_) {
        socket_->setDelegate({});
        socket_->disconnect();
    }
    connectionLost(std::move(error));
}

void SocketIOConnection::websocketDidReceiveMessage(net::WebSocket& socket, const std::string& text) {
    if (isStale(socket)) return;
    auto keepAlive = weak_from_this().lock();
    log(SIOLog::Verbose, socket.description() + ": " + shown(text));
    auto message = parseSocketMessage(text);
    // A null message reads as types 0 and 0, the same as an open packet, so the tests below that
    // could confuse the two look at the message itself as well.
    SocketIOPacketType packetType = message ? message->packetType() : 0;
    SocketIOEventType eventType = message ? message->eventType() : 0;
    log(SIOLog::Debug, "packet type- " + typeName(NSStringFromSocketIOPacketType(packetType)));
    log(SIOLog::Verbose, "Event Type - " + typeName(NSStringFromSocketIOEventType(eventType)));
    log(SIOLog::Verbose, "Packet Type - " + typeName(NSStringFromSocketIOPacketType(packetType)));

    // A frame that reads as nothing is taken for a broken open packet only
    // while one is awaited; once open it is a packet of another namespace
    // (as "41" for "/" when the server drops every namespace).
    const bool openPacket = message ? eventType == 0 && packetType == 0 : !connected();
    if (openPacket) {
        log(SIOLog::Verbose, "Initial Connection. Parsing connecting JSON string");
        // Works on the raw text, as the parsed message does not carry the JSON object of an open
        // packet. Success starts the ping timers through setConnected().
        if (parseConnectionMessage(text)) setConnected(true);
        else rejectOpenPacket();
        return;
    }
    // The answer to the opening probe, "3probe", comes here too; with no ping outstanding it
    // leaves the count of losses alone.
    if (eventType == 3 && packetType == 0) {
        // A pong that answers a ping proves the link: losses count afresh.
        if (pingUnanswered_) reconnectAttempts_ = 0;
        pingUnanswered_ = false;
        resetPingTimer();
        resetTimeoutTimer();
        return;
    }
    if (packetType != 4 || !message) return;
    if (eventType == 0) {
        notifyOfEvent(SocketIOConnectEvent, message->data(), {});
    } else if (eventType == 1) {
        leaveNamespace();
    } else if (eventType == 2 && message->event() == SocketIOErrorEvent) {
        SocketIOEventError error{message->error(), nullptr};
        const auto& data = message->data();
        // An error event from the server has no decoding error, so its first argument goes along
        // as the value: 42["error","denied"] gives "denied".
        if (!error.error && data && !data->empty()) error.value = std::make_shared<const foundation::JSON>((*data)[0]);
        notifyOfEvent(SocketIOErrorEvent, std::nullopt, error);
    } else if (eventType == 2 && message->event()) {
        notifyOfEvent(*message->event(), message->data(), {});
    }
}

// The server left the current namespace and kept the Engine.IO connection:
// the client stands in "/" again, as after opening, so that it may join anew.
void SocketIOConnection::leaveNamespace() {
    // Copied because the field is overwritten before the log line and the event use the old name.
    const std::string left = currentNamespace_;
    currentNamespace_ = "/";
    log(SIOLog::Info, "The server disconnected the namespace " + shown(left));
    // This event carries the namespace, as ["/chat"], while the one for a lost link carries no
    // data, so a listener can tell them apart.
    notifyOfEvent(SocketIODisconnectEvent, foundation::JSON::array({left}), {});
}

// Binary frames are logged by size and go no further.
void SocketIOConnection::websocketDidReceiveData(net::WebSocket& socket, const foundation::Data& data) {
    log(SIOLog::Debug, socket.description() + ": " + std::to_string(data.length()) + " bytes");
}

// Only an open packet with a connection id and usable ping values counts.
bool SocketIOConnection::parseConnectionMessage(const std::string& frame) {
    foundation::ErrorPtr decodingError;
    std::optional<foundation::JSON> object;
    // An empty frame skips the parsing and ends in the branch for a missing "sid".
    if (!frame.empty()) {
        auto cut = sio_substringFromString(frame, "{");
        if (!cut) {
            log(SIOLog::Warn, "substring failed - (null)\nstr - " + shown(frame));
            auto error = socketError(SocketIOErrorInvalidOpenPacket, "Initilizing Socket failed. Invalid response",
                                     "Substring failed on \"(null)\", full string \"" + shown(frame) + "\"");
            notifyOfEvent(SocketIOErrorEvent, foundation::JSON::array({foundation::JSON::binary({})}),
                          {error, nullptr});
            return false;
        }
        // Keeps what lies between the first "{" and the last "}", so the leading packet number and
        // anything after the object do not reach the parser.
        object = foundation::parseJSON(sio_substringToLastOccuranceOfString(*cut, "}"), &decodingError);
    }
    if (object && object->is_object() && object->contains("sid") && (*object)["sid"].is_string() &&
        !(*object)["sid"].get<std::string>().empty()) {
        auto interval = pingValue(*object, "pingInterval");
        auto timeout = pingValue(*object, "pingTimeout");
        // The id and the timing are stored together or not at all, so a refused packet leaves the
        // earlier values untouched. They must be in place before setConnected(true), whose timers
        // read them.
        if (interval && timeout) {
            sid_ = (*object)["sid"].get<std::string>();
            pingInterval_ = *interval;
            pingTimeout_ = *timeout;
            log(SIOLog::Verbose, "Received SID: " + *sid_);
            log(SIOLog::Verbose, "Ping Timeout: " + std::to_string(pingTimeout_) + " ms");
            log(SIOLog::Verbose, "Ping Interval: " + std::to_string(pingInterval_) + " ms");
            return true;
        }
        log(SIOLog::Warn, "No usable ping values in response JSON");
    } else {
        log(SIOLog::Warn, "No 'sid' in response JSON");
    }
    auto error = socketError(SocketIOErrorInvalidOpenPacket, shown(frame));
    // When the JSON itself was broken the parser's error is raised; the general one covers JSON
    // that parsed but lacks a usable field.
    auto raised = decodingError ? decodingError : error;
    log(SIOLog::Debug, "Error: " + raised->description() + "  Data: " + shown(frame));
    notifyOfEvent(SocketIOErrorEvent, foundation::JSON::array({foundation::JSON::binary({})}), {raised, nullptr});
    return false;
}

// A connection without a valid open packet cannot keep time with the
// server: it is closed, which reconnects while attempts are left.
void SocketIOConnection::rejectOpenPacket() {
    connected_ = false;
    // The socket keeps its delegate here, unlike in abandonSocket(): its own disconnect report is
    // what leads to connectionLost() and the next attempt.
    if (socket_) socket_->disconnect();
}

void SocketIOConnection::notifyOfEvent(const std::string& event, const std::optional<foundation::JSON>& data,
                                       const SocketIOEventError& error) {
    auto keepAlive = weak_from_this().lock();
    // The delegate hears the event before the handlers, and it alone receives the error; handlers
    // are given just the data.
    if (auto delegate = delegate_.lock()) delegate->socketConnectionEventFired(*this, event, data, error);
    // The list is looked up afresh in each round because a handler may add or remove handlers or
    // call disconnect(), which would invalidate an iterator kept across the call. A handler added
    // for this event meanwhile is still reached in the same run.
    for (std::size_t index = 0;; ++index) {
        auto handlers = eventHandlers_.find(event);
        if (handlers == eventHandlers_.end() || index >= handlers->second.size()) break;
        // A copy, so that a handler which removes itself does not destroy what it captured while
        // it runs.
        auto handler = handlers->second[index];
        handler(data);
    }
}

void SocketIOConnection::setConnected(bool connected) {
    connected_ = connected;
    // Only turning it on touches the timers; connect() and connectionLost() stop them themselves.
    if (connected) setupTimers();
}

void SocketIOConnection::setupTimers() {
    if (pingTimeout_ <= 0 || pingInterval_ <= 0) return;
    // Comes first, since it would otherwise end the two timers started below; it also stops the
    // open-packet timer, which has done its work by now.
    cleanupTimers();
    resetTimeoutTimer();
    resetPingTimer();
}

void SocketIOConnection::cleanupTimers() {
    for (auto* timer : {&pingIntervalTimer_, &pingTimeoutTimer_, &openPacketTimer_, &reconnectTimer_}) {
        if (*timer) (*timer)->invalidate();
        timer->reset();
    }
    // A ping of the old link must not count on the next one, where a pong would then wrongly clear
    // the count of losses.
    pingUnanswered_ = false;
}

void SocketIOConnection::resetPingTimer() {
    if (pingInterval_ <= 0) return;
    // The former timer is invalidated before it is replaced, so one ping is due at a time.
    // Milliseconds become seconds: 25000 gives 25.
    if (pingIntervalTimer_) pingIntervalTimer_->invalidate();
    pingIntervalTimer_ = foundation::Timer::scheduledTimer(pingInterval_ / 1000.0, shared_from_this(),
                                                           &SocketIOConnection::pingIntervalTimerTick, false);
}

void SocketIOConnection::resetTimeoutTimer() {
    if (pingTimeout_ <= 0) return;
    if (pingTimeoutTimer_) pingTimeoutTimer_->invalidate();
    pingTimeoutTimer_ = foundation::Timer::scheduledTimer(pingTimeout_ / 1000.0, shared_from_this(),
                                                          &SocketIOConnection::pingTimeoutTimerTick, false);
}

void SocketIOConnection::pingIntervalTimerTick(foundation::Timer&) {
    // An empty message of type 2 is the frame "2". The timeout then starts over, so the server has
    // the full pingTimeout_ from this ping; the pong arms the next interval.
    sendMessage("", 2);
    pingUnanswered_ = true;
    resetTimeoutTimer();
}

// An unanswered ping is a loss like any other: the connection reconnects.
void SocketIOConnection::pingTimeoutTimerTick(foundation::Timer&) {
    // The timeout is also armed at each pong. With an interval of 25000 and a timeout of 20000 it
    // then runs out 5 s before the next ping; the interval timer, still valid, shows that no ping
    // is waiting, so the link is kept.
    if (pingIntervalTimer_ && pingIntervalTimer_->isValid()) return;
    abandonSocket(socketError(SocketIOErrorPingTimeout, "Socket Ping Timeout"));
}

void SocketIOConnection::openPacketTimerTick(foundation::Timer&) {
    log(SIOLog::Warn,
        "No open packet within " + std::to_string(std::lround(webSocketConfiguration_.connectTimeout * 1000)) + " ms");
    // Takes the same way as a ping timeout, so a silent peer counts as a loss and the back-off
    // applies.
    abandonSocket(net::makeURLError(net::URLErrorTimedOut, url_));
}

// connect() clears the timer that fired here, along with the others, before it opens the new
// socket.
void SocketIOConnection::reconnectTimerTick(foundation::Timer&) { connect(); }
