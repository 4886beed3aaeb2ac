#pragma once

#include "Platform/Network/URLRequest.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace net {

// One HTTP exchange on a libcurl easy handle, for URLSession's engine: sets
// the handle up from a request and turns libcurl's header and body
// callbacks into "response headers complete" and "body bytes" events. The
// owner adds handle() to a multi handle and removes it before destroying
// the transfer. All calls happen on the engine thread.
class CurlTransfer {
public:
    // `response` and `data` answer whether to go on; false stops the
    // transfer, which then ends with CURLE_WRITE_ERROR.
    struct Callbacks {
        // Bytes from the server (a header line, or inflated body bytes).
        std::function<void(std::size_t length)> activity;
        // The headers of the final (non-1xx) response, names canonical.
        std::function<bool(int status, std::map<std::string, std::string> headers)> response;
        // Body bytes, already inflated.
        std::function<bool(const std::uint8_t* bytes, std::size_t length)> data;
    };

    // The most header bytes a transfer takes, over all its responses.
    static constexpr std::size_t MaximumHeaderBytes = 256 * 1024;

    // `extraHeaders` are added unless the request has a field of the same
    // name (compared case-insensitively).
    CurlTransfer(std::uint64_t tag, const URLRequest& request, const std::map<std::string, std::string>& extraHeaders,
                 Callbacks callbacks);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // The CURL* easy handle; its CURLOPT_PRIVATE is this transfer.
    void* handle() const { return easy_; }
    std::uint64_t tag() const { return tag_; }

    // The URLErrorCode for a failed transfer's CURLcode. A transfer stopped
    // for an unreadable status line or too many header bytes is a bad
    // server response.
    long urlErrorCode(int curlCode) const;

private:
    static std::size_t headerCallback(char* text, std::size_t size, std::size_t count, void* self);
    static std::size_t writeCallback(char* bytes, std::size_t size, std::size_t count, void* self);
    // False stops the transfer.
    bool headerLine(std::string_view line);

    std::uint64_t tag_;
    void* easy_ = nullptr;
    void* headerList_ = nullptr; // curl_slist*
    Callbacks callbacks_;

    int status_ = 0;
    std::map<std::string, std::string> headers_;
    std::string lastHeader_;
    bool responseComplete_ = false;
    std::size_t headerBytes_ = 0;
    bool malformed_ = false;
};

} // namespace net
