#pragma once

#include "Platform/Foundation/Error.h"

#include <functional>

// Asked by the analytics event client when the collector refuses an upload
// with HTTP 401: obtain a new write key, install it in the client's
// configuration, and call the completion exactly once with the error of
// the attempt, or nullptr.
class KeenBrokerAuthenticationDelegate {
public:
    virtual ~KeenBrokerAuthenticationDelegate() = default;

    virtual void authenticateSessionWithCompletionHandler(std::function<void(foundation::ErrorPtr)> completion) = 0;
};
