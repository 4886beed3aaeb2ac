#pragma once

#include "Platform/Network/URLRequest.h"
#include "Platform/Network/URLResponse.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace net {

// The most body bytes, counted after inflation, that a task takes from one
// response: the request's own maximum, or else the session's. A response
// that declares a longer body ends the task before the body comes, and a
// body that grows past the maximum ends it as it arrives. Each response of
// a task (after a redirect, say) starts counting afresh.
class ResponseBodyLimit {
public:
    ResponseBodyLimit(const URLRequest& request, std::int64_t sessionMaximum);

    std::int64_t maximum() const { return maximum_; }

    // The Content-Length of a response: -1 when there is none, nullopt when
    // it is not a number of bytes (or several that differ).
    static std::optional<std::int64_t> declaredLength(const HTTPURLResponse& response);
    // Whether a body of `declared` bytes (-1: unknown) may come in answer to
    // `request`. The answer to a HEAD request declares the body a GET would
    // have, but never sends it.
    bool admits(const URLRequest& request, std::int64_t declared) const;

    // A new response begins.
    void restart() { received_ = 0; }
    // Counts `length` more body bytes; false once the body is past the
    // maximum.
    bool take(std::size_t length);

private:
    std::int64_t maximum_;
    std::int64_t received_ = 0; // of the current response
};

} // namespace net
