/*
 * Builds a key from the request's URL; method, headers and body play no part.
 */
#include "EmbeddedLibs/OVSessionOperation/URLRequestHelpers.h"

std::string completionKey(const net::URLRequest& request) {
    return "_originalCompletion:" + request.url().absoluteString();
}
