/*
 * Judges a response by its HTTP status and Content-Type. A response that is not HTTP passes the
 * status test but fails both content tests.
 */
#include "EmbeddedLibs/OVSessionOperation/URLResponseHelpers.h"

#include <algorithm>

namespace {

const net::HTTPURLResponse* http(const net::URLResponse& response) {
    return dynamic_cast<const net::HTTPURLResponse*>(&response);
}

} // namespace

bool hasSuccessStatus(const net::URLResponse& response) {
    const auto* httpResponse = http(response);
    return !httpResponse || (httpResponse->statusCode() >= 200 && httpResponse->statusCode() <= 299);
}

bool contentTypeMatchesAccept(const net::URLResponse& response, const std::string& accept) {
    const auto* httpResponse = http(response);
    if (!httpResponse) return false;
    const auto& headers = httpResponse->allHeaderFields();
    auto contentType = headers.find("Content-Type");
    if (contentType == headers.end()) return true;
    std::string wanted = accept;
    std::erase(wanted, '*');
    return contentType->second.find(wanted) != std::string::npos;
}

bool isJSON(const net::URLResponse& response) {
    const auto* httpResponse = http(response);
    // The header is looked up first because contentTypeMatchesAccept() answers true when it is
    // missing.
    return httpResponse && httpResponse->allHeaderFields().contains("Content-Type") &&
           contentTypeMatchesAccept(response, "application/json");
}
