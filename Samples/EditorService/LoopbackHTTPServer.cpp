/*
 * Reads HTTP/1.x requests from a connection, records them and sends back the reply registered for
 * their method and path. serve() runs one connection: Reader buffers the bytes, parseHead() and
 * readBody() fill the request, answer() picks a handler, holdReply() may delay the reply and
 * render() turns it into bytes. Handlers, recorded requests and held gates are shared between
 * connection threads and callers under mutex_. stop() opens the held gates before it stops the
 * listener, so a delayed reply does not keep its connection waiting.
 */
#include "Samples/EditorService/LoopbackHTTPServer.h"

#include <zlib.h>

#include <poll.h>
#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <strings.h>

namespace samples {

namespace {

// Bounds what until() buffers while it looks for its delimiter. The test comes before each read,
// so a head can overrun the limit by up to one 16 KiB chunk and still be accepted.
constexpr std::size_t kMaxHeadLength = 64 * 1024;

std::string lowercased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a peer that has gone
// away into an error return instead of a SIGPIPE, which by default ends the process.
bool sendAll(int fd, std::string_view data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Buffered reading from a connection that gives up once the server stops.
struct Reader {
    int fd;
    int wakeFd;
    std::string buffer;

    bool fill() {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        for (;;) {
            // There is no time limit: a quiet connection waits here until it has data or wakeFd
            // reports an event.
            int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            // The wake descriptor is looked at before the data, so stopping wins even when bytes
            // are ready to be read.
            if (ready < 0 || fds[1].revents != 0) return false;
            char chunk[16 * 1024];
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
    }
    // Reading may go past the wanted length; the surplus stays in the buffer for the next take()
    // or until().
    bool need(std::size_t length) {
        while (buffer.size() < length)
            if (!fill()) return false;
        return true;
    }
    // Text up to `delimiter`, removed from the buffer with it.
    std::optional<std::string> until(const std::string& delimiter, std::size_t limit) {
        std::size_t end;
        while ((end = buffer.find(delimiter)) == std::string::npos)
            if (buffer.size() > limit || !fill()) return std::nullopt;
        std::string text = buffer.substr(0, end);
        buffer.erase(0, end + delimiter.size());
        return text;
    }
    std::string take(std::size_t length) {
        std::string text = buffer.substr(0, length);
        buffer.erase(0, length);
        return text;
    }
};

bool parseHead(const std::string& head, RecordedRequest& request, std::string& version) {
    std::size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    auto firstSpace = requestLine.find(' ');
    auto lastSpace = requestLine.rfind(' ');
    // The target is what lies between the first and the last space, so two separate spaces are
    // required.
    if (firstSpace == std::string::npos || firstSpace == lastSpace) return false;
    request.method = requestLine.substr(0, firstSpace);
    std::string target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    version = requestLine.substr(lastSpace + 1);
    if (version.rfind("HTTP/1.", 0) != 0 || target.empty()) return false;
    if (target[0] != '/') {
        // Absolute form, as sent to proxies: keep what follows the authority.
        auto scheme = target.find("://");
        if (scheme == std::string::npos) return false;
        auto slash = target.find('/', scheme + 3);
        target = slash == std::string::npos ? "/" : target.substr(slash);
    }
    auto question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string::npos) request.query = target.substr(question + 1);

    // The head arrives without its closing empty line, so the last header has no line end after
    // it; not finding one ends the loop. A head with no headers skips the loop altogether.
    while (lineEnd != std::string::npos) {
        std::size_t begin = lineEnd + 2;
        lineEnd = head.find("\r\n", begin);
        std::string line = head.substr(begin, lineEnd == std::string::npos ? std::string::npos : lineEnd - begin);
        auto colon = line.find(':');
        if (colon == std::string::npos || colon == 0) return false;
        std::string name = line.substr(0, colon);
        std::string value = trimmed(line.substr(colon + 1));
        auto [it, inserted] = request.headers.emplace(name, value);
        // Repeated headers are joined into one value: two Content-Length lines of 5 become "5, 5",
        // which readBody() refuses as a length.
        if (!inserted) it->second += ", " + value;
    }
    return true;
}

// Chunked coding takes precedence over Content-Length. With neither header nothing is read and the
// body stays empty.
bool readBody(Reader& reader, RecordedRequest& request) {
    if (auto it = request.headers.find("Transfer-Encoding");
        it != request.headers.end() && lowercased(it->second).find("chunked") != std::string::npos) {
        for (;;) {
            auto sizeLine = reader.until("\r\n", kMaxHeadLength);
            if (!sizeLine) return false;
            std::size_t size = 0;
            try {
                // stoul stops at the first character that is not a hex digit, so a chunk extension
                // is ignored: "1a;x=y" gives 26.
                size = std::stoul(*sizeLine, nullptr, 16);
            } catch (const std::exception&) {
                return false;
            }
            if (size == 0) {
                // Trailer fields, then an empty line.
                for (;;) {
                    auto trailer = reader.until("\r\n", kMaxHeadLength);
                    if (!trailer) return false;
                    if (trailer->empty()) return true;
                }
            }
            // The two extra bytes are the line end after the chunk's data; they are dropped below
            // so that the next size line starts the buffer.
            if (!reader.need(size + 2)) return false;
            request.body += reader.take(size);
            reader.take(2);
        }
    }
    if (auto it = request.headers.find("Content-Length"); it != request.headers.end()) {
        const std::string& text = it->second;
        // stoul alone would accept a sign or leading spaces and ignore trailing text, so only
        // plain digits pass, at most 12 of them.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 12) return false;
        std::size_t length = std::stoul(text);
        if (!reader.need(length)) return false;
        request.body = reader.take(length);
    }
    return true;
}

std::string gzipped(const std::string& data) {
    z_stream stream{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound() gives the worst-case size, which lets a single deflate() call with Z_FINISH
    // reach the end of the stream.
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

const char* reasonPhrase(int status) {
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The response bytes; clears `keepAlive` when the reply closes the connection.
std::string render(const RecordedRequest& request, const Reply& reply, bool& keepAlive) {
    int status = reply.status;
    HeaderMap headers = reply.headers;
    if (!reply.redirectTo.empty()) {
        headers["Location"] = reply.redirectTo;
        // A redirect whose status lies outside 300 to 399 goes out as 302, so 200 becomes 302
        // while 307 is kept.
        if (status < 300 || status > 399) status = 302;
    }
    // Replies with these statuses have no body in HTTP, so a body set on one is left out together
    // with its length and type.
    bool hasBody = status >= 200 && status != 204 && status != 304;
    std::string body = hasBody ? (reply.gzip ? gzipped(reply.body) : reply.body) : std::string();
    if (hasBody) {
        if (reply.gzip) headers["Content-Encoding"] = "gzip";
        // emplace keeps a Content-Type already among the reply's headers, whereas Content-Length
        // is overwritten to match the bytes after compression.
        if (!reply.contentType.empty()) headers.emplace("Content-Type", reply.contentType);
        headers["Content-Length"] = std::to_string(body.size());
    }
    if (auto it = headers.find("Connection"); it != headers.end() && lowercased(it->second) == "close")
        keepAlive = false;
    if (!keepAlive) headers["Connection"] = "close";

    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    out += "\r\n";
    // HEAD gets the headers of the full answer, Content-Length included, without the body.
    if (request.method != "HEAD") out += body;
    return out;
}

} // namespace

// Ignores case, so a map ordered by this treats "content-length" and "Content-Length" as one key.
bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const {
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

LoopbackHTTPServer::LoopbackHTTPServer() = default;

LoopbackHTTPServer::~LoopbackHTTPServer() { stop(); }

// Setting stopping_ and opening the gates under one lock means a held reply is either in
// heldGates_ and released here, or sees stopping_ and does not wait. The lock is released before
// the listener stops, because threads leaving holdReply() need it.
void LoopbackHTTPServer::stop() {
    {
        foundation::MutexLock lock(mutex_);
        stopping_ = true;
        for (auto& gate : heldGates_) gate->open();
    }
    listener_.stop();
}

std::string LoopbackHTTPServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(port()) + "/"; }

// Replaces an earlier handler for the same method and path, and drops the arrival count that
// replySequence() may have left for it.
void LoopbackHTTPServer::on(const std::string& method, const std::string& path, Handler handler) {
    foundation::MutexLock lock(mutex_);
    handlers_[method + " " + path] = std::move(handler);
    sequenceArrivals_.erase(method + " " + path);
}

void LoopbackHTTPServer::onPrefix(const std::string& method, const std::string& prefix, Handler handler) {
    foundation::MutexLock lock(mutex_);
    prefixHandlers_[method + " " + prefix] = std::move(handler);
}

void LoopbackHTTPServer::reply(const std::string& method, const std::string& path, Reply reply) {
    on(method, path, [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

void LoopbackHTTPServer::replySequence(const std::string& method, const std::string& path, std::vector<Reply> replies) {
    // With an empty list, size() - 1 in the handler below would wrap around.
    if (replies.empty()) throw std::invalid_argument("replySequence needs at least one reply");
    auto sequence = std::make_shared<const std::vector<Reply>>(std::move(replies));
    // By the request's place in the order of arrival: a connection's thread
    // may record its request and be answered only after the next one's.
    foundation::MutexLock lock(mutex_);
    handlers_[method + " " + path] = [sequence](const RecordedRequest& request) {
        // With three replies, arrivals 0, 1, 2 and 3 get indexes 0, 1, 2 and 2: the last reply
        // repeats.
        return (*sequence)[std::min(request.arrival, sequence->size() - 1)];
    };
    sequenceArrivals_[method + " " + path] = 0;
}

std::vector<RecordedRequest> LoopbackHTTPServer::requests() const {
    foundation::MutexLock lock(mutex_);
    return {requests_.begin(), requests_.end()};
}

std::size_t LoopbackHTTPServer::requestCount() const {
    foundation::MutexLock lock(mutex_);
    return requestCount_;
}

// Compares with the running total, which still includes requests already dropped from requests_.
bool LoopbackHTTPServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) {
    foundation::MutexLock lock(mutex_);
    return lock.waitFor(requestArrived_, timeout, [&]() REQUIRES(mutex_) { return requestCount_ >= count; });
}

void LoopbackHTTPServer::serve(int fd) {
    // One reader serves the whole connection, so bytes of a following request that were read along
    // with this one are kept.
    Reader reader{fd, listener_.wakeFd(), {}};
    for (;;) {
        auto head = reader.until("\r\n\r\n", kMaxHeadLength);
        if (!head) break;
        RecordedRequest request;
        std::string version;
        if (!parseHead(*head, request, version)) {
            sendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        }
        // This has to go out before readBody(), since such a client may hold back the body until
        // it sees the interim reply.
        if (auto it = request.headers.find("Expect");
            it != request.headers.end() && lowercased(it->second) == "100-continue")
            sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
        if (!readBody(reader, request)) break;
        auto connection = request.headers.find("Connection");
        bool keepAlive =
            version == "HTTP/1.1" && (connection == request.headers.end() || lowercased(connection->second) != "close");
        {
            foundation::MutexLock lock(mutex_);
            if (auto it = sequenceArrivals_.find(request.method + " " + request.path); it != sequenceArrivals_.end())
                request.arrival = it->second++;
            requests_.push_back(request);
            if (requests_.size() > MaximumRecordedRequests) requests_.pop_front();
            ++requestCount_;
        }
        // Signalled before the reply is made, so a caller can wait for a request whose reply is
        // still held by a gate.
        requestArrived_.notify_all();

        Reply reply = answer(request);
        // The gate comes first, so dropping the connection can be delayed too.
        if (!holdReply(reply) || reply.dropConnection) break;
        if (reply.raw) {
            // The callback writes its own bytes and no length is known here, so the connection is
            // not reused afterwards.
            reply.raw([fd](std::string_view bytes) { return sendAll(fd, bytes); });
            break;
        }
        if (!sendAll(fd, render(request, reply, keepAlive)) || !keepAlive) break;
    }
}

// The handler is copied under the lock but called after its release, so it can itself use methods
// such as on() or requests() that take mutex_.
Reply LoopbackHTTPServer::answer(const RecordedRequest& request) {
    Handler handler;
    {
        foundation::MutexLock lock(mutex_);
        auto it = handlers_.find(request.method + " " + request.path);
        if (it != handlers_.end()) handler = it->second;
        const std::string key = request.method + " " + request.path;
        std::size_t longest = 0;
        for (const auto& [prefix, prefixHandler] : prefixHandlers_) {
            if (it != handlers_.end()) break;
            // The method is part of the key. With prefixes "GET /a" and "GET /a/b", a request "GET
            // /a/b/c" goes to the longer one; an exact match has already ended the loop.
            if (key.starts_with(prefix) && prefix.size() > longest) {
                handler = prefixHandler;
                longest = prefix.size();
            }
        }
    }
    if (!handler) return Reply{.status = 404, .body = "no handler", .contentType = "text/plain"};
    return handler(request);
}

// Waits for the reply's gate; false when the server stopped meanwhile.
bool LoopbackHTTPServer::holdReply(const Reply& reply) {
    if (!reply.holdUntil) return true;
    {
        foundation::MutexLock lock(mutex_);
        if (stopping_) return false;
        heldGates_.push_back(reply.holdUntil);
    }
    // Waits without holding mutex_, which stop() needs in order to open this gate.
    reply.holdUntil->waitUntilOpen();
    foundation::MutexLock lock(mutex_);
    // stop() may have opened the gate instead of the caller, so the flag is read again.
    return !stopping_;
}

} // namespace samples
