/*
 * Builds the errors with which URL loads end, each with a code in URLErrorDomain, a readable text
 * and the URL that failed. makeURLError is the entry point and takes its text from
 * localizedDescriptionForURLError.
 */
#include "Platform/Network/URLError.h"

#include <nlohmann/json.hpp>

namespace net {

const char* const URLErrorDomain = "NSURLErrorDomain";
const char* const URLErrorFailingURLStringKey = "NSErrorFailingURLStringKey";

// Takes a plain long, so a value outside URLErrorCode is accepted too and gets the fallback text.
std::string localizedDescriptionForURLError(long code) {
    switch (code) {
    case URLErrorCancelled: return "cancelled";
    case URLErrorBadURL: return "bad URL";
    case URLErrorTimedOut: return "The request timed out.";
    case URLErrorUnsupportedURL: return "unsupported URL";
    case URLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
    case URLErrorCannotConnectToHost: return "Could not connect to the server.";
    case URLErrorNetworkConnectionLost: return "The network connection was lost.";
    case URLErrorHTTPTooManyRedirects: return "too many HTTP redirects";
    case URLErrorResourceUnavailable: return "resource unavailable";
    case URLErrorNotConnectedToInternet: return "The Internet connection appears to be offline.";
    case URLErrorBadServerResponse: return "bad server response";
    case URLErrorCannotDecodeContentData: return "cannot decode raw data";
    case URLErrorCannotParseResponse: return "cannot parse response";
    case URLErrorAppTransportSecurityRequiresSecureConnection:
        return "The resource could not be loaded because the App Transport Security policy requires the use of a "
               "secure connection.";
    case URLErrorDataLengthExceedsMaximum: return "resource exceeds maximum size";
    case URLErrorSecureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case URLErrorServerCertificateUntrusted: return "The certificate for this server is invalid.";
    // URLErrorUnknown (-1) has no case of its own and ends here, like a code that the enum does
    // not list.
    default: return "unknown error";
    }
}

// Both inner braces are pairs that start with a string key, which makes nlohmann/json build an
// object with two members from them rather than an array of arrays. The URL is stored as given,
// without parsing, so an invalid one can be reported too.
foundation::ErrorPtr makeURLError(long code, const std::string& failingURL) {
    return foundation::Error::make(
        URLErrorDomain, code,
        foundation::JSON{{foundation::LocalizedDescriptionKey, localizedDescriptionForURLError(code)},
                         {URLErrorFailingURLStringKey, failingURL}});
}

} // namespace net
