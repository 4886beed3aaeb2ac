/*
 * Adds a fixed time limit to the base server's wait and reports running out as a non-fatal
 * failure.
 */
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>

namespace testsupport {

void TestHTTPServer::waitForRequests(std::size_t count) {
    if (!LoopbackHTTPServer::waitForRequests(count, std::chrono::seconds(10)))
        ADD_FAILURE() << "the server received " << requestCount() << " requests, expected " << count;
}

} // namespace testsupport
