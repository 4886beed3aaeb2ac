#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Network/URLRequest.h"
#include "Platform/Network/URLResponse.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace net {

// A response kept by the cache, with the moment it was stored.
struct CachedURLResponse {
    HTTPURLResponsePtr response;
    foundation::Data data;
    foundation::Date storedAt;
};

// An HTTP cache of GET responses, in memory and on disk, each bounded by its
// capacity (least recently used entries go first). The disk part lives in a
// directory of the container's Caches folder (a relative `diskPath`; empty
// means "URLCache") or at an absolute path; several cache objects on one path
// share the files. A capacity of 0 turns that store off. Creating a cache
// with a disk store removes the temporary files of entry writes that were
// killed before they finished.
//
// The cache stores and finds; URLCachePolicy decides with the helpers below
// whether a request may be answered from it (freshness from
// Cache-Control max-age / Expires, revalidation with ETag / Last-Modified).
class URLCache {
public:
    URLCache(std::size_t memoryCapacity, std::size_t diskCapacity, std::string diskPath);
    ~URLCache();

    // Entries are keyed by the URL of a GET request; other methods are
    // neither stored nor found.
    std::optional<CachedURLResponse> cachedResponseForRequest(const URLRequest& request);
    void storeCachedResponse(const CachedURLResponse& cached, const URLRequest& request);
    void removeCachedResponseForRequest(const URLRequest& request);
    void removeAllCachedResponses();

    std::size_t memoryCapacity() const { return memoryCapacity_; }
    std::size_t diskCapacity() const { return diskCapacity_; }
    std::size_t currentMemoryUsage() const;
    std::size_t currentDiskUsage() const;
    // The directory of the disk store.
    const std::string& diskDirectory() const { return directory_; }

    // Whether a response to `request` may be stored: a GET answered 200, 203,
    // 300, 301 or 410, neither side saying "no-store", and a body no larger
    // than 5% of the larger capacity.
    bool isStorable(const URLRequest& request, const HTTPURLResponse& response, std::size_t bodyLength) const;
    // Whether `cached` may be used without asking the server at `now`
    // (max-age, or else Expires, not passed, counting the Age field;
    // "no-cache", an invalid value or neither field makes it stale).
    static bool isFresh(const CachedURLResponse& cached, foundation::Date now);
    // `request` with If-None-Match / If-Modified-Since from the cached
    // validators, or nullopt when the cached response has none.
    static std::optional<URLRequest> revalidationRequest(const URLRequest& request, const CachedURLResponse& cached);

private:
    struct Store;
    std::size_t memoryCapacity_;
    std::size_t diskCapacity_;
    std::string directory_;
    std::unique_ptr<Store> store_;
};

using URLCachePtr = std::shared_ptr<URLCache>;

} // namespace net
