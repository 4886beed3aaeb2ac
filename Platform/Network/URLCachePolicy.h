#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Network/URLCache.h"
#include "Platform/Network/URLRequest.h"
#include "Platform/Network/URLResponse.h"

#include <cstddef>
#include <optional>

namespace net {

// What a request's cache policy makes of a session's URL cache: whether
// the cache answers it, the server is asked (with the cached validators
// when the entry is to be revalidated), or it fails; which responses are
// kept; and how a 304 refreshes the entry it confirms. Only GET requests
// use the cache. Without a cache every request goes to the server, except
// one that may only be answered from the cache.
class URLCachePolicy {
public:
    struct Decision {
        enum class Action {
            Load,  // ask the server
            Serve, // answer with `cached`
            Fail,  // answer only from the cache, which has no entry: URLErrorResourceUnavailable
        };
        Action action = Action::Load;
        // Serve: the answer. Load: the entry that `revalidation` asks about,
        // if any.
        std::optional<CachedURLResponse> cached;
        // Load: the request with the cached entry's validators; none when
        // the request goes as it is.
        std::optional<URLRequest> revalidation;
    };

    // `cache` may be none.
    explicit URLCachePolicy(URLCachePtr cache);

    // What to do with `request` at `now`.
    Decision decide(const URLRequest& request, foundation::Date now) const;

    // Whether the body of the answer to `request` is kept, to be stored.
    bool keepsBodyOf(const URLRequest& request) const;
    // Whether a kept body of `length` bytes may still be stored: the cache
    // would refuse one over 5% of its disk, so it is not kept further.
    bool mayKeep(std::size_t length) const;
    // Stores the complete answer to `request`, if the cache takes it.
    void store(const URLRequest& request, const HTTPURLResponsePtr& response, foundation::Data body,
               foundation::Date now) const;
    // The entry that a 304 answer to its revalidation confirms: its fields
    // updated with those of the 304 (but Content-Length), stored at `now`.
    CachedURLResponse refresh(const URLRequest& request, const CachedURLResponse& cached,
                              const HTTPURLResponse& notModified, foundation::Date now) const;

private:
    URLCachePtr cache_;
};

} // namespace net
