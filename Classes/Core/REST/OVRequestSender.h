#pragma once

#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Network/URLRequest.h"

#include <memory>
#include <optional>

// What sends requests through a middleware chain: the request manager as a
// middleware that sends a request again (the retry middleware) sees it. The
// manager builds its chain, so a middleware depends on this and not on the
// manager.
class OVRequestSender {
public:
    virtual ~OVRequestSender() = default;

    // Sends the request through every preflight as a new operation, the HTTP
    // cache allowed and without joining an identical request under way; the
    // completion runs on the main queue.
    virtual OVSessionOperationPtr sendRequest(const std::optional<net::URLRequest>& request,
                                              OVRequestCompletion completion) = 0;
};

using OVRequestSenderPtr = std::shared_ptr<OVRequestSender>;
