#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Network/URL.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace net {

// The answer to a request that is not HTTP (a file or data URL).
class URLResponse : public foundation::Object {
public:
    URLResponse(URL url, std::optional<std::string> mimeType, long long expectedContentLength);
    ~URLResponse() override;

    const URL& url() const { return url_; }
    const std::optional<std::string>& mimeType() const { return mimeType_; }
    // -1 when unknown.
    long long expectedContentLength() const { return expectedLength_; }

    std::string description() const override;

private:
    URL url_;
    std::optional<std::string> mimeType_;
    long long expectedLength_;
};

// An HTTP response. Header names are kept in their canonical form
// ("Content-Type", "Cache-Control", "Etag" → "ETag" is not special-cased:
// each dash-separated word starts upper-case, the rest lower-case), so that
// exact lookups of the usual names work whatever case the server used.
class HTTPURLResponse : public URLResponse {
public:
    HTTPURLResponse(URL url, int statusCode, std::map<std::string, std::string> headerFields);

    int statusCode() const { return status_; }
    const std::map<std::string, std::string>& allHeaderFields() const { return headers_; }
    // Case-insensitive lookup.
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;

    // "Content-Type" → "Content-Type", "content-type" → "Content-Type".
    static std::string canonicalHeaderName(std::string_view name);
    // "not found" for 404 and so on.
    static std::string localizedStringForStatusCode(int statusCode);

    std::string description() const override;

private:
    int status_;
    std::map<std::string, std::string> headers_;
};

using URLResponsePtr = std::shared_ptr<const URLResponse>;
using HTTPURLResponsePtr = std::shared_ptr<const HTTPURLResponse>;

} // namespace net
