// libFuzzer target for the URL cache's disk entries: the input is written
// as the file of a cached response (a damaged or forged cache file), then
// looked up. A lookup either finds nothing, removes the file unless it is an
// entry of another key, and finds nothing again; or it finds a whole
// response that the freshness and revalidation helpers take, and that stored
// again and looked up gives the same response.

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Network/URLCache.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

using foundation::Data;
using foundation::Date;
using fuzzing::check;
using net::CachedURLResponse;
using net::URLCache;

constexpr std::size_t kDiskCapacity = 4 * 1024 * 1024;

// A directory of its own for the run, removed at exit, and the path of the
// entry file of the request's key in it.
struct Scratch {
    std::string directory;
    std::string entryPath;
    net::URLRequest request{*net::URL::fromString("https://example.com/maps/1?v=2")};

    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "urlcache-fuzz-XXXXXX").string();
        check(::mkdtemp(pattern.data()) != nullptr, "a scratch directory");
        directory = pattern;
        // Storing a response is how the entry's file name is learnt.
        URLCache cache(0, kDiskCapacity, directory);
        cache.storeCachedResponse(
            {std::make_shared<const net::HTTPURLResponse>(request.url(), 200, std::map<std::string, std::string>{}),
             Data(), Date(0)},
            request);
        for (const auto& item : std::filesystem::directory_iterator(directory)) entryPath = item.path().string();
        check(!entryPath.empty(), "the entry file");
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
};

Scratch& scratch() {
    static Scratch instance;
    return instance;
}

// The one file a lookup keeps without using it: an entry whose header line
// names another key (one with the same hash).
bool isEntryOfAnotherKey(const std::string& path, const net::URLRequest& request) {
    auto file = Data::contentsOfFile(path);
    if (!file) return false;
    std::string text = file->toString();
    auto header = foundation::parseJSON(std::string_view(text).substr(0, text.find('\n')));
    if (!header || !header->is_object() || !header->contains("key") || !(*header)["key"].is_string()) return false;
    return (*header)["key"].get<std::string>() != request.url().absoluteString();
}

void checkSame(const CachedURLResponse& a, const CachedURLResponse& b) {
    check(a.response->url() == b.response->url() && a.response->statusCode() == b.response->statusCode() &&
              a.response->allHeaderFields() == b.response->allHeaderFields(),
          "a stored response comes back with its URL, status and fields");
    check(a.data == b.data && a.storedAt == b.storedAt, "a stored response comes back with its body and date");
}

} // namespace

ORVANE_FUZZ_TARGET(URLCache) {
    Scratch& files = scratch();
    check(Data(data, size).writeToFile(files.entryPath, false), "the entry file is written");

    URLCache cache(0, kDiskCapacity, files.directory);
    auto found = cache.cachedResponseForRequest(files.request);
    if (!found) {
        check(!std::filesystem::exists(files.entryPath) || isEntryOfAnotherKey(files.entryPath, files.request),
              "a damaged entry file is removed");
        check(!cache.cachedResponseForRequest(files.request), "nothing found stays nothing");
        return 0;
    }
    check(found->response != nullptr, "a found entry has its response");
    check(found->response->statusCode() >= 100 && found->response->statusCode() <= 999, "a found status");
    URLCache::isFresh(*found, Date(1'750'000'000));
    URLCache::revalidationRequest(files.request, *found);
    cache.isStorable(files.request, *found->response, found->data.length());

    cache.storeCachedResponse(*found, files.request);
    URLCache other(0, kDiskCapacity, files.directory);
    auto again = other.cachedResponseForRequest(files.request);
    check(again.has_value(), "a found response stored again is found");
    checkSame(*found, *again);
    return 0;
}
