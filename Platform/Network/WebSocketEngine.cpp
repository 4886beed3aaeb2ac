/*
 * Picks the transport for a URL and carries the engine's reports to the owner on the main queue. A
 * report becomes a block that locks the weak owner and calls it; text, data and pongs are also
 * counted in a backlog until their block has run. The reader asks mayReadAnother after a message
 * and, when refused, leaves a callback that restarts it once the count is back to zero.
 */
#include "Platform/Network/WebSocketEngine.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Network/PlainWebSocketConnection.h"
#include "Platform/Network/SecureWebSocketConnection.h"

#include <utility>

namespace net {

std::shared_ptr<WebSocket::Engine> WebSocket::Engine::create(std::weak_ptr<WebSocket> owner, URL url,
                                                             std::vector<std::string> protocols,
                                                             WebSocketConfiguration configuration) {
    std::string scheme = url.scheme();
    if (scheme == "wss" || scheme == "https")
        return std::make_shared<SecureWebSocketConnection>(std::move(owner), std::move(url), std::move(protocols),
                                                           std::move(configuration));
    return std::make_shared<PlainWebSocketConnection>(std::move(owner), std::move(url), std::move(protocols),
                                                      std::move(configuration));
}

struct WebSocket::Engine::Backlog {
    foundation::Mutex mutex;
    std::size_t bytes GUARDED_BY(mutex) = 0;
    std::size_t messages GUARDED_BY(mutex) = 0;
    // Set while the reader waits for the backlog to drain.
    std::function<void()> resumeReader GUARDED_BY(mutex);

    // Either limit is enough: a few large messages reach the byte limit, while empty pongs add no
    // bytes and are held back by the message count alone.
    bool full() const REQUIRES(mutex) {
        return bytes >= WebSocketMaximumWaitingBytes || messages >= WebSocketMaximumWaitingMessages;
    }
    // False, counting nothing, when the backlog is full and `always` is not set.
    bool add(std::size_t length, bool always) EXCLUDES(mutex) {
        foundation::MutexLock lock(mutex);
        // Text and data pass `always`, since they have been read already, so the counts can go
        // past the limits; mayReadAnother then stops the reader.
        if (!always && full()) return false;
        bytes += length;
        ++messages;
        return true;
    }
    // Main thread, once a message has been handed on.
    void remove(std::size_t length) EXCLUDES(mutex) {
        std::function<void()> resume;
        {
            foundation::MutexLock lock(mutex);
            bytes -= length;
            --messages;
            // Waits for zero, not just for room below the limits; the exchange empties the slot so
            // that one stored callback runs once.
            if (messages == 0) resume = std::exchange(resumeReader, nullptr);
        }
        // Called with the mutex released, so that the callback may reach code that locks it again.
        if (resume) resume();
    }
};

WebSocket::Engine::Engine(std::weak_ptr<WebSocket> owner)
    : owner_(std::move(owner)), backlog_(std::make_shared<Backlog>()) {}

WebSocket::Engine::~Engine() = default;

template <class Call>
void WebSocket::Engine::deliver(Call call, std::optional<std::size_t> counted) {
    foundation::DispatchQueue::main()->async([owner = owner_, call = std::move(call), backlog = backlog_, counted] {
        if (auto strong = owner.lock()) call(*strong);
        // Counted down even when the owner is gone, or a waiting reader would never be resumed.
        if (counted) backlog->remove(*counted);
    });
}

bool WebSocket::Engine::mayReadAnother(std::function<void()> resume) {
    // The test and the storing share one lock, so the last block cannot drain the backlog in
    // between and miss the callback.
    foundation::MutexLock lock(backlog_->mutex);
    if (!backlog_->full()) return true;
    backlog_->resumeReader = std::move(resume);
    return false;
}

void WebSocket::Engine::deliverConnected() {
    deliver([](WebSocket& owner) { owner.deliverConnected(); });
}

void WebSocket::Engine::deliverText(std::string text) {
    const std::size_t length = text.size();
    // Counted before queueing: the main thread may run the block at once, and a removal that came
    // first would wrap the unsigned counts.
    backlog_->add(length, true);
    deliver([text = std::move(text)](WebSocket& owner) { owner.deliverText(text); }, length);
}

void WebSocket::Engine::deliverData(foundation::Data data) {
    const std::size_t length = data.length();
    backlog_->add(length, true);
    deliver([data = std::move(data)](WebSocket& owner) { owner.deliverData(data); }, length);
}

void WebSocket::Engine::deliverPong(foundation::Data payload) {
    const std::size_t length = payload.length();
    if (!backlog_->add(length, false)) return;
    deliver([payload = std::move(payload)](WebSocket& owner) { owner.deliverPong(payload); }, length);
}

void WebSocket::Engine::deliverDisconnected(foundation::ErrorPtr error) {
    deliver([error = std::move(error)](WebSocket& owner) { owner.deliverDisconnected(error); });
}

} // namespace net
