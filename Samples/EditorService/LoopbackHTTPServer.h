#pragma once

#include "Platform/Foundation/Mutex.h"
#include "Samples/EditorService/Gate.h"
#include "Samples/EditorService/LoopbackListener.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace samples {

// Orders header names without regard to case, so that lookups such as
// headers.at("content-type") find "Content-Type".
struct HeaderNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using HeaderMap = std::map<std::string, std::string, HeaderNameLess>;

// A request as the server received it. `path` and `query` are as sent
// (still percent-encoded); repeated header fields are joined with ", ".
struct RecordedRequest {
    std::string method, path, query;
    HeaderMap headers;
    std::string body;
    // Of a method and path answered by a sequence, the requests for it that
    // arrived before this one since the sequence was set.
    std::size_t arrival = 0;
};

struct Reply {
    int status = 200;
    HeaderMap headers;
    std::string body;
    std::string contentType = "application/json"; // a Content-Type in `headers` wins
    bool gzip = false;                            // send the body gzip-compressed with Content-Encoding
    bool dropConnection = false;                  // close the connection without answering
    std::string redirectTo;                       // sets Location; the status becomes 302 unless it is 3xx
    std::shared_ptr<Gate> holdUntil;              // answer only once the gate opens
    // For a server that misbehaves: writes the whole answer itself (status
    // line, headers and body, any bytes at all) in place of the fields
    // above; the connection closes when it returns. `send` answers false
    // once the client has gone or the server is stopping.
    std::function<void(const std::function<bool(std::string_view bytes)>& send)> raw;
};

// A real HTTP/1.1 server on 127.0.0.1 with an ephemeral port, one thread
// per connection, keep-alive, Content-Length and chunked request bodies.
// Requests are recorded before their handler runs, so waitForRequests()
// also sees requests that are held by a gate. The destructor opens every
// gate a held request waits on and closes all connections.
class LoopbackHTTPServer {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    // Listens before returning: clients may connect at once.
    LoopbackHTTPServer();
    ~LoopbackHTTPServer();
    LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
    LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

    // Opens every gate a held request waits on, ends serving and returns once
    // no handler runs any more; the destructor does it too. An owner whose
    // handlers use its own members stops the server before they go.
    void stop();

    int port() const { return listener_.port(); }
    // "http://127.0.0.1:<port>/"
    std::string baseURL() const;

    // Answers `method` requests for exactly `path` (without query); replaces
    // an earlier handler of the same method and path. Handlers run on the
    // connection threads. Requests without a handler get 404 "no handler".
    void on(const std::string& method, const std::string& path, Handler handler);
    // Answers `method` requests for every path under `prefix` that has no
    // handler of its own; the longest matching prefix wins.
    void onPrefix(const std::string& method, const std::string& prefix, Handler handler);
    void reply(const std::string& method, const std::string& path, Reply reply);
    // Successive requests get successive replies, in the order they
    // arrived (whichever connection's thread answers first); the last one
    // repeats. Throws std::invalid_argument for an empty list.
    void replySequence(const std::string& method, const std::string& path, std::vector<Reply> replies);

    // The requests received, oldest first: the last MaximumRecordedRequests
    // of them, so that a server that runs for long (the desktop host's) does
    // not keep every request it ever answered.
    static constexpr std::size_t MaximumRecordedRequests = 4096;
    std::vector<RecordedRequest> requests() const;
    // How many requests arrived in all, those no longer recorded too.
    std::size_t requestCount() const;
    // Blocks until `count` requests arrived in all, or for `timeout` of real
    // time; answers whether they arrived.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout);

private:
    void serve(int fd);
    Reply answer(const RecordedRequest& request) EXCLUDES(mutex_);
    bool holdReply(const Reply& reply) EXCLUDES(mutex_);

    mutable foundation::Mutex mutex_;
    std::condition_variable requestArrived_;
    bool stopping_ GUARDED_BY(mutex_) = false;
    std::map<std::string, Handler> handlers_ GUARDED_BY(mutex_);
    std::map<std::string, Handler> prefixHandlers_ GUARDED_BY(mutex_);
    std::deque<RecordedRequest> requests_ GUARDED_BY(mutex_);
    std::size_t requestCount_ GUARDED_BY(mutex_) = 0;
    // Of each method and path answered by a sequence, the requests that
    // arrived since it was set.
    std::map<std::string, std::size_t> sequenceArrivals_ GUARDED_BY(mutex_);
    std::vector<std::shared_ptr<Gate>> heldGates_ GUARDED_BY(mutex_);
    // Last: connections are served only once everything above exists.
    LoopbackListener listener_{[this](int fd) { serve(fd); }};
};

} // namespace samples
