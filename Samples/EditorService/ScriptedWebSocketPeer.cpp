/*
 * Plays the server's end of a WebSocket connection. serve takes one socket through an optional TLS
 * handshake, an optional CONNECT and the upgrade request, then answers as the chosen Upgrade says
 * and, if it accepts, runs the script. Scripts talk through Connection, whose buffer_ keeps bytes
 * that arrived beyond the current head or frame. Requests and received frames are recorded under
 * mutex_ and announced through changed_, which the waitFor methods wait on from other threads.
 */
#include "Samples/EditorService/ScriptedWebSocketPeer.h"

#include "Platform/Foundation/Data.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>

namespace samples {

namespace {

using Clock = std::chrono::steady_clock;

// The longest request head the peer reads.
constexpr std::size_t kMaximumHead = 16 * 1024;
// The longest frame the peer takes from a client.
constexpr std::uint64_t kMaximumFrame = 16 * 1024 * 1024;

std::string trimmed(const std::string& text) {
    auto begin = text.find_first_not_of(" \t");
    // Text of blanks alone ends here; substr would throw on npos.
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Takes a head without its closing blank line. "GET /a?x=1 HTTP/1.1" gives the method "GET", the
// path "/a" and the query "x=1"; a request line with fewer than two spaces gives nullopt.
std::optional<RecordedRequest> parseHead(const std::string& head) {
    RecordedRequest request;
    auto lineEnd = head.find("\r\n");
    std::string line = head.substr(0, lineEnd);
    auto firstSpace = line.find(' ');
    // Without a first space, npos + 1 wraps to 0 and the search merely starts over; the check
    // below refuses the line either way.
    auto secondSpace = line.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos) return std::nullopt;
    request.method = line.substr(0, firstSpace);
    std::string target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    auto question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string::npos) request.query = target.substr(question + 1);
    // A request without header fields has no line break left, as readHead cut it off, so the loop
    // has nothing to read.
    std::size_t start = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (start < head.size()) {
        auto end = head.find("\r\n", start);
        if (end == std::string::npos) end = head.size();
        std::string field = head.substr(start, end - start);
        auto colon = field.find(':');
        if (colon != std::string::npos)
            request.headers[trimmed(field.substr(0, colon))] = trimmed(field.substr(colon + 1));
        start = end + 2;
    }
    return request;
}

// The proof of a WebSocket handshake: the client's key, as text and not decoded, is joined to the
// protocol's fixed GUID, hashed with SHA-1 and base64-encoded, giving 28 characters.
std::string acceptKey(const std::string& key) {
    std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return foundation::Data(digest, sizeof digest).base64EncodedString();
}

// An absent field and an empty one both give the empty string.
std::string header(const RecordedRequest& request, const std::string& name) {
    auto found = request.headers.find(name);
    return found == request.headers.end() ? std::string() : found->second;
}

} // namespace

// Repeats until all bytes are out, since one call may take only a part. False means that the
// connection failed, possibly after some bytes were sent.
bool ScriptedWebSocketPeer::Connection::sendRaw(std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ssl_ ? SSL_write(ssl_, bytes.data() + sent, static_cast<int>(bytes.size() - sent))
                         : ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Builds the frame from the arguments without judging them, so a script can also send what the
// protocol forbids, such as reserved bits or a masked frame from a server.
bool ScriptedWebSocketPeer::Connection::sendFrame(std::uint8_t opcode, std::string_view payload, bool fin,
                                                  std::uint8_t reservedBits, bool masked) {
    std::string frame;
    // The final flag is the top bit, then three reserved bits and four of opcode: a final text
    // frame starts with 0x81.
    frame += static_cast<char>((fin ? 0x80 : 0) | ((reservedBits & 7) << 4) | (opcode & 0x0F));
    std::uint8_t maskBit = masked ? 0x80 : 0;
    // Lengths up to 125 fit in the second byte. 126 there announces two length bytes and 127
    // eight, highest byte first: a payload of 300 is written as 126, 0x01, 0x2C.
    if (payload.size() < 126) {
        frame += static_cast<char>(maskBit | payload.size());
    } else if (payload.size() <= 0xFFFF) {
        frame += static_cast<char>(maskBit | 126);
        frame += static_cast<char>(payload.size() >> 8);
        frame += static_cast<char>(payload.size() & 0xFF);
    } else {
        frame += static_cast<char>(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((payload.size() >> shift) & 0xFF);
    }
    std::string body(payload);
    if (masked) {
        const char key[4] = {0x12, 0x34, 0x56, 0x78};
        frame.append(key, 4);
        // XOR with the repeating key; receive undoes it with the same operation.
        for (std::size_t index = 0; index < body.size(); ++index) body[index] ^= key[index % 4];
    }
    return sendRaw(frame + body);
}

bool ScriptedWebSocketPeer::Connection::sendClose(std::uint16_t code, std::string_view reason) {
    std::string payload;
    // The code goes first, high byte before low: 1000 becomes 0x03, 0xE8.
    payload += static_cast<char>(code >> 8);
    payload += static_cast<char>(code & 0xFF);
    payload += reason;
    return sendFrame(Close, payload);
}

// Appends the result of one successful read to buffer_. False covers a passed deadline, a signal
// on the wake descriptor, a closed connection and an error alike; callers treat them all as the
// end.
bool ScriptedWebSocketPeer::Connection::fill(Clock::time_point deadline) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        // Computed anew in each round, so that an interrupted poll does not prolong the wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        // Bytes that OpenSSL has already decrypted no longer make the socket readable, so polling
        // could wait for data that is already here.
        if (!ssl_ || SSL_pending(ssl_) == 0) {
            int ready = ::poll(fds, 2, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0 || fds[1].revents != 0) return false;
        }
        char chunk[16 * 1024];
        ssize_t n = ssl_ ? SSL_read(ssl_, chunk, sizeof chunk) : ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

// Makes at least `length` bytes available counted from the front of buffer_, without consuming
// them; more may be there.
bool ScriptedWebSocketPeer::Connection::need(std::size_t length, Clock::time_point deadline) {
    while (buffer_.size() < length)
        if (!fill(deadline)) return false;
    return true;
}

std::optional<std::string> ScriptedWebSocketPeer::Connection::readHead(Clock::time_point deadline) {
    std::size_t end;
    // The size is checked before each further read, so the buffer can exceed the limit by up to
    // one chunk before the head is given up.
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
        if (buffer_.size() > kMaximumHead || !fill(deadline)) return std::nullopt;
    std::string head = buffer_.substr(0, end);
    // Bytes after the blank line stay in the buffer: a client may send its first frame right
    // behind the head.
    buffer_.erase(0, end + 4);
    return head;
}

// Returns the next frame that is neither ping nor pong; those are handled inside, within the same
// deadline. The buffer is cut only once a frame is complete, so after a timeout in the middle of
// one, a later call starts again at its first byte.
std::optional<ScriptedWebSocketPeer::Frame>
ScriptedWebSocketPeer::Connection::receive(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (!need(2, deadline)) return std::nullopt;
        auto first = static_cast<std::uint8_t>(buffer_[0]);
        auto second = static_cast<std::uint8_t>(buffer_[1]);
        std::size_t offset = 2;
        std::uint64_t length = second & 0x7F;
        if (length >= 126) {
            std::size_t size = length == 126 ? 2 : 8;
            if (!need(offset + size, deadline)) return std::nullopt;
            length = 0;
            // The bytes 0x01, 0x2C give 1 * 256 + 44 = 300.
            for (std::size_t index = 0; index < size; ++index)
                length = (length << 8) | static_cast<std::uint8_t>(buffer_[offset + index]);
            offset += size;
        }
        bool masked = (second & 0x80) != 0;
        // Checked before waiting for the payload, so an excessive declared length is neither
        // buffered nor added to the offset. The frame stays in the buffer, and later calls stop at
        // it too.
        if (length > kMaximumFrame) return std::nullopt;
        // The key lies between length and payload: in a masked frame of 5 bytes it starts at 2,
        // the payload at 6, and the whole frame takes 11.
        std::size_t keyOffset = offset;
        if (masked) offset += 4;
        if (!need(offset + length, deadline)) return std::nullopt;
        Frame frame{static_cast<std::uint8_t>(first & 0x0F), buffer_.substr(offset, length), (first & 0x80) != 0};
        if (masked)
            for (std::size_t index = 0; index < frame.payload.size(); ++index)
                frame.payload[index] ^= buffer_[keyOffset + index % 4];
        // Comes after unmasking, which still reads the key from the buffer.
        buffer_.erase(0, offset + length);
        if (frame.opcode == Ping) {
            peer_.record(frame);
            // A pong must carry the payload of the ping it answers.
            sendFrame(Pong, frame.payload);
            continue;
        }
        if (frame.opcode == Pong) {
            peer_.record(frame);
            continue;
        }
        peer_.record(frame);
        return frame;
    }
}

// True only if the client's close frame arrived and its answer, with the same code and reason, was
// sent. False if receive gave up first, for example on a timeout.
bool ScriptedWebSocketPeer::Connection::echoUntilClosed() {
    while (auto frame = receive()) {
        if (frame->opcode == Close) return sendFrame(Close, frame->payload);
        sendFrame(frame->opcode, frame->payload);
    }
    return false;
}

// Ends both directions without a close frame, which the client sees as a lost connection. The
// descriptor itself is not closed here.
void ScriptedWebSocketPeer::Connection::hangUp() { ::shutdown(fd_, SHUT_RDWR); }

void ScriptedWebSocketPeer::ContextFree::operator()(ssl_ctx_st* context) const { SSL_CTX_free(context); }

// The delegated constructor has finished before this body runs, so if the throw below happens, the
// destructor still stops the listener.
ScriptedWebSocketPeer::ScriptedWebSocketPeer(const TLSIdentity& identity) : ScriptedWebSocketPeer() {
    tls_.reset(SSL_CTX_new(TLS_server_method()));
    std::unique_ptr<BIO, decltype(&BIO_free)> certificate(
        BIO_new_mem_buf(identity.certificatePEM().data(), static_cast<int>(identity.certificatePEM().size())),
        &BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> key(
        BIO_new_mem_buf(identity.privateKeyPEM().data(), static_cast<int>(identity.privateKeyPEM().size())), &BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> x509(PEM_read_bio_X509(certificate.get(), nullptr, nullptr, nullptr),
                                                     &X509_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        PEM_read_bio_PrivateKey(key.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    // The null checks come first because the calls after them use these objects. The context takes
    // its own references to certificate and key, so the local owners may release theirs.
    if (!tls_ || !x509 || !pkey || SSL_CTX_use_certificate(tls_.get(), x509.get()) != 1 ||
        SSL_CTX_use_PrivateKey(tls_.get(), pkey.get()) != 1)
        throw std::runtime_error("cannot set up TLS");
}

ScriptedWebSocketPeer::ScriptedWebSocketPeer() {
    script_ = [](Connection& connection) { connection.echoUntilClosed(); };
}

// serve uses the other members, so the listener stops before they are destroyed.
ScriptedWebSocketPeer::~ScriptedWebSocketPeer() { listener_.stop(); }

std::string ScriptedWebSocketPeer::url(const std::string& path) const {
    return (tls_ ? "wss://127.0.0.1:" : "ws://127.0.0.1:") + std::to_string(port()) + path;
}

// Applies to connections whose serve has yet to copy the script; one already running keeps its
// own.
void ScriptedWebSocketPeer::setScript(Script script) {
    foundation::MutexLock lock(mutex_);
    script_ = std::move(script);
}

void ScriptedWebSocketPeer::setUpgrade(Upgrade upgrade) {
    foundation::MutexLock lock(mutex_);
    upgrade_ = upgrade;
}

std::vector<RecordedRequest> ScriptedWebSocketPeer::connectRequests() const {
    foundation::MutexLock lock(mutex_);
    return connectRequests_;
}

std::vector<RecordedRequest> ScriptedWebSocketPeer::upgradeRequests() const {
    foundation::MutexLock lock(mutex_);
    return upgradeRequests_;
}

std::vector<std::string> ScriptedWebSocketPeer::receivedTexts() const {
    foundation::MutexLock lock(mutex_);
    return receivedTexts_;
}

std::vector<std::string> ScriptedWebSocketPeer::receivedBinaries() const {
    foundation::MutexLock lock(mutex_);
    return receivedBinaries_;
}

std::vector<std::string> ScriptedWebSocketPeer::receivedPings() const {
    foundation::MutexLock lock(mutex_);
    return receivedPings_;
}

std::vector<std::string> ScriptedWebSocketPeer::receivedPongs() const {
    foundation::MutexLock lock(mutex_);
    return receivedPongs_;
}

bool ScriptedWebSocketPeer::waitForTexts(const std::function<bool(const std::vector<std::string>&)>& predicate,
                                         std::chrono::milliseconds timeout) {
    foundation::MutexLock lock(mutex_);
    // The predicate runs while mutex_ is held and again after changes, so it should be quick and
    // look only at the vector it is given.
    return lock.waitFor(changed_, timeout, [&]() REQUIRES(mutex_) { return predicate(receivedTexts_); });
}

bool ScriptedWebSocketPeer::waitForUpgrades(std::size_t count, std::chrono::milliseconds timeout) {
    foundation::MutexLock lock(mutex_);
    return lock.waitFor(changed_, timeout, [&]() REQUIRES(mutex_) { return upgradeRequests_.size() >= count; });
}

// Close and continuation frames take the default branch: they are not kept and wake nobody.
void ScriptedWebSocketPeer::record(const Frame& frame) {
    foundation::MutexLock lock(mutex_);
    switch (frame.opcode) {
    case Ping: receivedPings_.push_back(frame.payload); break;
    case Pong: receivedPongs_.push_back(frame.payload); break;
    case Text: receivedTexts_.push_back(frame.payload); break;
    case Binary: receivedBinaries_.push_back(frame.payload); break;
    default: return;
    }
    changed_.notify_all();
}

void ScriptedWebSocketPeer::serve(int fd) {
    Connection connection(*this, fd, listener_.wakeFd());
    Script script;
    Upgrade upgrade;
    {
        // The script is copied so that it can run without the lock; its calls to receive lock
        // mutex_ themselves in record.
        foundation::MutexLock lock(mutex_);
        script = script_;
        upgrade = upgrade_;
    }
    // One deadline for both heads, so a CONNECT gives the client no additional time.
    auto deadline = Clock::now() + std::chrono::seconds(30);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(tls_ ? SSL_new(tls_.get()) : nullptr, &SSL_free);
    if (ssl) {
        SSL_set_fd(ssl.get(), fd);
        // After a failed handshake ssl_ stays null and the deadline has passed, so readHead gives
        // up without reading and no request is recorded.
        if (SSL_accept(ssl.get()) == 1) connection.ssl_ = ssl.get();
        else deadline = Clock::now(); // a client that refused the certificate
    }
    auto head = connection.readHead(deadline);
    auto request = head ? parseHead(*head) : std::nullopt;
    if (request && request->method == "CONNECT") {
        {
            foundation::MutexLock lock(mutex_);
            connectRequests_.push_back(*request);
            changed_.notify_all();
        }
        // The peer is proxy and destination in one: it confirms the tunnel and then expects the
        // upgrade request on the same connection.
        connection.sendRaw("HTTP/1.1 200 Connection established\r\n\r\n");
        head = connection.readHead(deadline);
        request = head ? parseHead(*head) : std::nullopt;
    }
    if (request) {
        connection.request_ = *request;
        // Recorded before any answer and whatever the Upgrade, so waitForUpgrades also sees
        // requests that are then refused. The lock ends with this block, before the script runs.
        foundation::MutexLock lock(mutex_);
        upgradeRequests_.push_back(*request);
        changed_.notify_all();
    }
    if (request && upgrade != Upgrade::HangUp) {
        std::string key = header(*request, "Sec-WebSocket-Key");
        std::string protocol = header(*request, "Sec-WebSocket-Protocol");
        // Picks the first protocol offered: "chat, superchat" gives "chat". Without an offer it
        // stays empty and the answer omits the field.
        protocol = protocol.substr(0, protocol.find(','));
        switch (upgrade) {
        case Upgrade::Accept:
        case Upgrade::WrongAcceptKey:
            // WrongAcceptKey hashes the key with an "x" added, which gives a well-formed value
            // that does not match the client's key; the script is then not run.
            connection.sendRaw("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                               "Sec-WebSocket-Accept: " +
                               acceptKey(upgrade == Upgrade::Accept ? key : key + "x") + "\r\n" +
                               (protocol.empty() ? "" : "Sec-WebSocket-Protocol: " + protocol + "\r\n") + "\r\n");
            if (upgrade == Upgrade::Accept) script(connection);
            break;
        case Upgrade::NotFound: connection.sendRaw("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"); break;
        // Sends nothing and holds the connection until the client sends something or closes, the
        // wake descriptor fires or 30 seconds pass.
        case Upgrade::Silent: connection.fill(Clock::now() + std::chrono::seconds(30)); break;
        case Upgrade::HangUp: break;
        }
    }
}

} // namespace samples
