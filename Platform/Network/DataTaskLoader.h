#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Network/URLRequest.h"
#include "Platform/Network/URLResponse.h"
#include "Platform/Network/URLSession.h"

#include <functional>
#include <memory>

namespace net {

// Runs requests on a URL session of its own and hands each one's outcome
// (body, response, transport error) to its completion, once, on the
// session's delegate queue (a background queue). For clients that send a
// request and read its answer whole, without a middleware chain. Destroying
// the loader cancels what still runs; those completions are not called.
class DataTaskLoader {
public:
    using Completion =
        std::function<void(const foundation::Data& data, const URLResponsePtr& response, foundation::ErrorPtr error)>;

    explicit DataTaskLoader(
        URLSessionConfiguration configuration = URLSessionConfiguration::defaultSessionConfiguration());
    ~DataTaskLoader();
    DataTaskLoader(const DataTaskLoader&) = delete;
    DataTaskLoader& operator=(const DataTaskLoader&) = delete;

    void load(const URLRequest& request, Completion completion);

    // The HTTP status of a response, 0 when it is none or not HTTP.
    static int statusCode(const URLResponsePtr& response);

private:
    class Delegate;
    std::shared_ptr<Delegate> delegate_;
    URLSessionPtr session_;
};

} // namespace net
