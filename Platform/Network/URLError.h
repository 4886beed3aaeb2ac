#pragma once

#include "Platform/Foundation/Error.h"

#include <string>

namespace net {

// The platform's URL-loading error domain and the codes this stand-in gives.
extern const char* const URLErrorDomain;              // "NSURLErrorDomain"
extern const char* const URLErrorFailingURLStringKey; // "NSErrorFailingURLStringKey"

enum URLErrorCode : long {
    URLErrorUnknown = -1,
    URLErrorCancelled = -999,
    URLErrorBadURL = -1000,
    URLErrorTimedOut = -1001,
    URLErrorUnsupportedURL = -1002,
    URLErrorCannotFindHost = -1003,
    URLErrorCannotConnectToHost = -1004,
    URLErrorNetworkConnectionLost = -1005,
    URLErrorHTTPTooManyRedirects = -1007,
    URLErrorResourceUnavailable = -1008,
    URLErrorNotConnectedToInternet = -1009,
    URLErrorBadServerResponse = -1011,
    URLErrorCannotDecodeContentData = -1016,
    URLErrorCannotParseResponse = -1017,
    URLErrorAppTransportSecurityRequiresSecureConnection = -1022,
    URLErrorDataLengthExceedsMaximum = -1103,
    URLErrorSecureConnectionFailed = -1200,
    URLErrorServerCertificateUntrusted = -1202,
};

// An error in URLErrorDomain with the platform's description for `code`
// and the failing URL under URLErrorFailingURLStringKey.
foundation::ErrorPtr makeURLError(long code, const std::string& failingURL);
std::string localizedDescriptionForURLError(long code);

} // namespace net
