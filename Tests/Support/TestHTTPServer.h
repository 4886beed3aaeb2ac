#pragma once

#include "Samples/EditorService/LoopbackHTTPServer.h"
#include "Tests/Support/Gate.h"

#include <cstddef>

namespace testsupport {

using samples::HeaderMap;
using samples::HeaderNameLess;
using samples::RecordedRequest;
using samples::Reply;

// The loopback server with test-failure reporting.
class TestHTTPServer : public samples::LoopbackHTTPServer {
public:
    // Blocks until `count` requests arrived in all; after 10 s of real time
    // it reports a test failure and returns.
    void waitForRequests(std::size_t count);
};

} // namespace testsupport
