/*
 * Sets up a libcurl easy handle from one URLRequest and turns what libcurl reports into calls on
 * the owner's callbacks. The constructor does all the configuring; from then on libcurl drives the
 * object through two static callbacks that recover the transfer from their user pointer. Header
 * lines are gathered until the blank line that ends a final response, which is then handed over
 * whole, while body bytes are passed on as they come. The malformed_ flag set during header
 * reading is consulted again when the transfer's CURLcode is translated, to tell a bad reply from
 * a stop the owner asked for.
 */
#include "Platform/Network/CurlTransfer.h"

#include "Platform/Network/URLError.h"
#include "Platform/Network/URLResponse.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <strings.h>

namespace net {

namespace {

// Sizes are compared first, so strncasecmp is not given a length beyond either string.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // CR and LF are cut only at the back, where a header line carries its line ending.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

curl_slist* appendHeader(curl_slist* list, const std::string& name, const std::string& value) {
    // "Name;" is libcurl's way of sending a field with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    // libcurl copies the string, so the local line may go. The returned pointer replaces the
    // caller's, because the first append creates the list.
    return curl_slist_append(list, line.c_str());
}

} // namespace

CurlTransfer::CurlTransfer(std::uint64_t tag, const URLRequest& request,
                           const std::map<std::string, std::string>& extraHeaders, Callbacks callbacks)
    : tag_(tag), callbacks_(std::move(callbacks)) {
    CURL* easy = curl_easy_init();
    easy_ = easy;
    // This pointer, like the ones given to the callbacks below, ties the handle to the object's
    // address, so a transfer cannot be copied or moved.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    // libcurl copies string options, so the temporary URL string need not outlive the call.
    curl_easy_setopt(easy, CURLOPT_URL, request.url().absoluteString().c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    // Keeps libcurl from using signals for time-outs, which are unsafe in a process with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A redirect is not followed here: a 3xx reply reaches the response callback like any other
    // final response.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Without this, a proxy's "200" reply to CONNECT would pass through headerLine() and be
    // reported as the response itself.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // The session measures request and resource time-outs on the foundation
    // Clock; this only bounds a connection attempt that hangs in real time.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 120L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::headerCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::writeCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

    const std::string& method = request.httpMethod();
    const auto& body = request.httpBody();
    if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        // Makes libcurl send HEAD and not wait for the body that the reply's Content-Length may
        // declare.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (body || method == "POST") {
        static const char empty[] = "";
        // The size must be set before the copy below: libcurl copies that many bytes at once, and
        // without a size it would measure the body as a C string and cut it at the first zero
        // byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body ? body->length() : 0));
        // The copy lets the request go away after construction. An empty body still passes a
        // non-null pointer, because null tells libcurl to fetch the body from a read callback.
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS,
                         body && !body->empty() ? reinterpret_cast<const char*>(body->bytes()) : empty);
        // Setting post fields turns the handle into a POST, so a PUT with a body needs only its
        // method name replaced.
        if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    curl_slist* list = nullptr;
    const auto& own = request.allHTTPHeaderFields();
    // A linear search, because the request's fields are compared without regard to case: its own
    // "user-agent" keeps an extra "User-Agent" out.
    auto hasOwn = [&own](const std::string& name) {
        for (const auto& [field, value] : own)
            if (equalsIgnoringCase(field, name)) return true;
        return false;
    };
    for (const auto& [name, value] : extraHeaders)
        if (!hasOwn(name)) list = appendHeader(list, name, value);
    for (const auto& [name, value] : own) list = appendHeader(list, name, value);
    // No "Expect: 100-continue" round trip before a large body.
    if (!hasOwn("Expect")) list = curl_slist_append(list, "Expect:");
    // libcurl keeps the pointer to this list and does not copy it, so the list is held until the
    // destructor.
    headerList_ = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
}

CurlTransfer::~CurlTransfer() {
    // The handle goes first, since it still refers to the header list.
    curl_easy_cleanup(static_cast<CURL*>(easy_));
    curl_slist_free_all(static_cast<curl_slist*>(headerList_));
}

// Returning fewer bytes than given makes libcurl stop the transfer.
std::size_t CurlTransfer::headerCallback(char* text, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    std::size_t length = size * count;
    if (transfer->callbacks_.activity) transfer->callbacks_.activity(length);
    transfer->headerBytes_ += length;
    if (transfer->headerBytes_ > MaximumHeaderBytes) transfer->malformed_ = true;
    // malformed_ is tested before headerLine() runs, because a status line there sets the flag
    // afresh and would wipe out a size overrun.
    if (transfer->malformed_ || !transfer->headerLine(std::string_view(text, length))) return 0;
    return length;
}

std::size_t CurlTransfer::writeCallback(char* bytes, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    std::size_t length = size * count;
    // For an empty chunk, 0 equals the length given, so the transfer goes on without any callback.
    if (length == 0) return 0;
    if (transfer->callbacks_.activity) transfer->callbacks_.activity(length);
    // A refusal by the owner leaves malformed_ as it is, so urlErrorCode() does not blame the
    // server for it.
    if (transfer->callbacks_.data && !transfer->callbacks_.data(reinterpret_cast<const std::uint8_t*>(bytes), length))
        return 0;
    return length;
}

namespace {

// The status code of a status line "HTTP/<version> <code> [reason]":
// three digits, 100 to 999; 0 for anything else.
int statusCodeOf(std::string_view line) {
    auto space = line.find(' ');
    if (space == std::string_view::npos) return 0;
    auto rest = trimmed(line.substr(space + 1));
    int status = 0;
    // At most three characters are parsed. "20" fails because parsing ends early; "2000" yields
    // 200 here and is then turned down for its fourth character.
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + std::min<std::size_t>(rest.size(), 3), status);
    if (ec != std::errc() || end != rest.data() + 3 || status < 100) return 0;
    if (rest.size() > 3 && rest[3] != ' ') return 0;
    return status;
}

} // namespace

bool CurlTransfer::headerLine(std::string_view line) {
    if (line.starts_with("HTTP/")) {
        // A new response: an informational one before the final one, or the
        // first.
        headers_.clear();
        // Forgetting the last name keeps a folded line from being joined to a field of the
        // previous response.
        lastHeader_.clear();
        responseComplete_ = false;
        status_ = statusCodeOf(line);
        malformed_ = status_ == 0;
        return !malformed_;
    }
    if (responseComplete_) return true; // trailers
    if (trimmed(line).empty()) {
        // An informational response ends without being reported, and the next status line clears
        // its fields: after a 103 and then a 200, the owner sees only the 200.
        if (status_ < 200) return true;
        responseComplete_ = true;
        return !callbacks_.response || callbacks_.response(status_, headers_);
    }
    // A folded line continues the previous field: "a" followed by " b" becomes "a b". The
    // blank-line test above guarantees that front() has a character to read.
    if ((line.front() == ' ' || line.front() == '\t') && !lastHeader_.empty()) {
        headers_[lastHeader_] += " " + std::string(trimmed(line));
        return true;
    }
    auto colon = line.find(':');
    // A line with no field name is skipped and does not stop the transfer.
    if (colon == std::string_view::npos || colon == 0) return true;
    std::string name = HTTPURLResponse::canonicalHeaderName(trimmed(line.substr(0, colon)));
    std::string value(trimmed(line.substr(colon + 1)));
    // Names are made canonical first, so repeats that differ in case meet in one entry: values "5"
    // and "6" become "5, 6", the form ResponseBodyLimit::declaredLength() takes apart.
    auto [it, inserted] = headers_.emplace(name, value);
    if (!inserted) it->second += ", " + value;
    lastHeader_ = name;
    return true;
}

long CurlTransfer::urlErrorCode(int curlCode) const {
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK: return 0;
    // Both callbacks stop a transfer by returning 0, which libcurl reports as this one code;
    // malformed_ tells the two causes apart.
    case CURLE_WRITE_ERROR: return malformed_ ? URLErrorBadServerResponse : URLErrorUnknown;
    // The scheme was checked before the transfer: an unsupported protocol
    // now is a reply libcurl could not read as HTTP/1 or later.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3: return URLErrorBadServerResponse;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return URLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT: {
        long osErrno = 0;
        // The system error is stored in the easy handle, so this must be asked before the transfer
        // is destroyed.
        curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_OS_ERRNO, &osErrno);
        // Separates a device without a network from a host that does not answer: ENETUNREACH gives
        // the first, ECONNREFUSED the second.
        return osErrno == ENETUNREACH || osErrno == ENETDOWN ? URLErrorNotConnectedToInternet
                                                             : URLErrorCannotConnectToHost;
    }
    case CURLE_OPERATION_TIMEDOUT: return URLErrorTimedOut;
    case CURLE_SSL_CONNECT_ERROR: return URLErrorSecureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return URLErrorServerCertificateUntrusted;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return URLErrorNetworkConnectionLost;
    case CURLE_URL_MALFORMAT: return URLErrorBadURL;
    case CURLE_TOO_MANY_REDIRECTS: return URLErrorHTTPTooManyRedirects;
    case CURLE_BAD_CONTENT_ENCODING: return URLErrorCannotDecodeContentData;
    default: return URLErrorUnknown;
    }
}

} // namespace net
