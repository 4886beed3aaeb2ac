/*
 * Maps a request's cache policy to one of three actions and keeps the cache in step with the
 * server's answers. A load begins with decide; keepsBodyOf and mayKeep then say whether arriving
 * bytes are worth holding, and store takes the complete body. When decide returned an entry along
 * with a revalidation request and the server says 304, refresh renews that entry instead.
 */
#include "Platform/Network/URLCachePolicy.h"

namespace net {

URLCachePolicy::URLCachePolicy(URLCachePtr cache) : cache_(std::move(cache)) {}

URLCachePolicy::Decision URLCachePolicy::decide(const URLRequest& request, foundation::Date now) const {
    using Action = Decision::Action;
    if (request.httpMethod() != "GET") return {};
    const auto policy = request.cachePolicy();
    std::optional<CachedURLResponse> cached;
    // The two policies that ignore local data skip the lookup, so `cached` stays empty and the
    // switch's default sends the request as it is.
    if (cache_ && policy != URLRequestCachePolicy::ReloadIgnoringLocalCacheData &&
        policy != URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData)
        cached = cache_->cachedResponseForRequest(request);
    switch (policy) {
    case URLRequestCachePolicy::ReturnCacheDataElseLoad:
        if (!cached) return {};
        return {Action::Serve, std::move(cached), std::nullopt};
    case URLRequestCachePolicy::ReturnCacheDataDontLoad:
        if (!cached) return {Action::Fail, std::nullopt, std::nullopt};
        return {Action::Serve, std::move(cached), std::nullopt};
    case URLRequestCachePolicy::UseProtocolCachePolicy:
        if (cached && URLCache::isFresh(*cached, now)) return {Action::Serve, std::move(cached), std::nullopt};
        // A stale entry is treated like an explicit revalidation. Without validators it is left
        // out of the decision, and the request goes out unchanged.
        [[fallthrough]];
    case URLRequestCachePolicy::ReloadRevalidatingCacheData:
        if (cached) {
            if (auto revalidation = URLCache::revalidationRequest(request, *cached))
                return {Action::Load, std::move(cached), std::move(revalidation)};
        }
        return {};
    default: return {};
    }
}

bool URLCachePolicy::keepsBodyOf(const URLRequest& request) const { return cache_ && request.httpMethod() == "GET"; }

// Integer division: a disk capacity of 1000 admits up to 50 bytes, one below 20 only an empty
// body.
bool URLCachePolicy::mayKeep(std::size_t length) const { return cache_ && length <= cache_->diskCapacity() / 20; }

void URLCachePolicy::store(const URLRequest& request, const HTTPURLResponsePtr& response, foundation::Data body,
                           foundation::Date now) const {
    if (cache_ && cache_->isStorable(request, *response, body.length()))
        cache_->storeCachedResponse(CachedURLResponse{response, std::move(body), now}, request);
}

CachedURLResponse URLCachePolicy::refresh(const URLRequest& request, const CachedURLResponse& cached,
                                          const HTTPURLResponse& notModified, foundation::Date now) const {
    auto headers = cached.response->allHeaderFields();
    for (const auto& [name, value] : notModified.allHeaderFields())
        if (name != "Content-Length") headers[name] = value;
    // A new response is built because the cached one is shared and const; the 304 has no body, so
    // the data stays the cached one.
    CachedURLResponse refreshed{
        std::make_shared<HTTPURLResponse>(cached.response->url(), cached.response->statusCode(), std::move(headers)),
        cached.data, now};
    if (cache_) cache_->storeCachedResponse(refreshed, request);
    return refreshed;
}

} // namespace net
