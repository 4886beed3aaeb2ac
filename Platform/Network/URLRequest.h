#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Network/URL.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace net {

// How a request may use the HTTP cache, with the platform's values.
enum class URLRequestCachePolicy : unsigned {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
    ReloadIgnoringLocalAndRemoteCacheData = 4,
    ReloadRevalidatingCacheData = 5,
};

// An HTTP request: a value type, copied freely.
class URLRequest {
public:
    explicit URLRequest(URL url) : url_(std::move(url)) {}

    const URL& url() const { return url_; }
    void setURL(URL url) { url_ = std::move(url); }

    // "GET" unless set.
    const std::string& httpMethod() const { return method_; }
    void setHTTPMethod(std::string method) { method_ = std::move(method); }

    // Header fields. Names compare without regard to case, as in HTTP: a
    // request never holds two spellings of one field.
    const std::map<std::string, std::string>& allHTTPHeaderFields() const { return headers_; }
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
    // Replaces the field's value (and the spelling of its name); nullopt
    // removes the field.
    void setValue(std::optional<std::string> value, const std::string& field);
    // Appends to an existing value with ", "; sets the field when absent.
    void addValue(const std::string& value, const std::string& field);

    const std::optional<foundation::Data>& httpBody() const { return body_; }
    void setHTTPBody(std::optional<foundation::Data> body) { body_ = std::move(body); }

    URLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(URLRequestCachePolicy policy) { cachePolicy_ = policy; }

    // Seconds without progress before the request fails with a time-out;
    // nullopt: the session's own value.
    std::optional<double> timeoutInterval() const { return timeout_; }
    void setTimeoutInterval(std::optional<double> seconds) { timeout_ = seconds; }

    // Seconds for the whole load, from the task's resume to its last byte,
    // before it fails with a time-out however steadily bytes arrive;
    // nullopt: the session's own value.
    std::optional<double> resourceTimeoutInterval() const { return resourceTimeout_; }
    void setResourceTimeoutInterval(std::optional<double> seconds) { resourceTimeout_ = seconds; }

    // The most body bytes (counted after inflation) the response may have;
    // nullopt: the session's own value.
    std::optional<std::int64_t> maximumResponseBodyLength() const { return maximumBodyLength_; }
    void setMaximumResponseBodyLength(std::optional<std::int64_t> bytes) { maximumBodyLength_ = bytes; }

    // Values attached to the request by the code that handles it; they are
    // never sent.
    std::optional<std::string> propertyForKey(const std::string& key) const {
        auto found = properties_.find(key);
        return found == properties_.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    void setProperty(std::string value, const std::string& key) { properties_[key] = std::move(value); }

    std::string description() const;
    bool operator==(const URLRequest&) const = default;

private:
    URL url_;
    std::string method_ = "GET";
    std::map<std::string, std::string> headers_;
    std::optional<foundation::Data> body_;
    URLRequestCachePolicy cachePolicy_ = URLRequestCachePolicy::UseProtocolCachePolicy;
    std::optional<double> timeout_;
    std::optional<double> resourceTimeout_;
    std::optional<std::int64_t> maximumBodyLength_;
    std::map<std::string, std::string> properties_;
};

} // namespace net
