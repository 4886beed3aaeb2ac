/*
 * Checks the HTTP response cache from outside: what it keeps in memory and as files, which
 * responses it may store, how long they stay fresh and how it asks about stale ones. The
 * constructor takes the memory capacity, the disk capacity and the directory; a capacity of 0
 * switches that store off, so the other can be tested alone. Disk tests compare the cache's
 * counters with the directory itself, and often open a second cache on it, whose memory is empty,
 * to prove that an answer came from a file. Times are passed in, so no test waits for an entry to
 * age.
 */
#include "Platform/Network/URLCache.h"

#include "Platform/Foundation/Container.h"
#include "Tests/Support/KilledWriter.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace net;
using foundation::Data;
using foundation::Date;

namespace {

// Also written out as "storedAt" in the hand-made entry file further down; the two must stay
// equal.
constexpr double kStoredAt = 1'750'000'000;

URLRequest request(const std::string& url, const std::string& method = "GET") {
    URLRequest result(*URL::fromString(url));
    result.setHTTPMethod(method);
    return result;
}

// The defaults give a storable 200 text response, so a test names only the parts that matter to
// it.
CachedURLResponse entry(const std::string& url, const std::string& body,
                        std::map<std::string, std::string> headers = {{"Content-Type", "text/plain"}}, int status = 200,
                        double storedAt = kStoredAt) {
    return {std::make_shared<const HTTPURLResponse>(*URL::fromString(url), status, std::move(headers)),
            Data::fromString(body), Date(storedAt)};
}

// The fatal checks return from this helper only: they guard the reads through `found`, while the
// calling test carries on.
void expectSameEntry(const std::optional<CachedURLResponse>& found, const CachedURLResponse& expected) {
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(found->response);
    EXPECT_EQ(found->response->url().absoluteString(), expected.response->url().absoluteString());
    EXPECT_EQ(found->response->statusCode(), expected.response->statusCode());
    EXPECT_EQ(found->response->allHeaderFields(), expected.response->allHeaderFields());
    EXPECT_EQ(found->data.toString(), expected.data.toString());
    EXPECT_EQ(found->storedAt, expected.storedAt);
}

// Paths of the entry files in `directory` (temporary files start with a dot).
std::vector<std::string> entryFiles(const std::string& directory) {
    std::vector<std::string> files;
    // With an error code, a directory that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(directory, error))
        if (item.is_regular_file() && item.path().filename().string().front() != '.') files.push_back(item.path());
    return files;
}

// Counts whole files, the header line as well as the body, which is what `currentDiskUsage` has to
// agree with.
std::size_t sizeOnDisk(const std::string& directory) {
    std::size_t total = 0;
    for (const auto& file : entryFiles(directory)) total += std::filesystem::file_size(file);
    return total;
}

// Gives 0 when the path cannot be read, so a missing file fails the comparison with 0600 or 0700.
// The mask drops the file type bits.
unsigned permissions(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read right after it.
void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Values of the fields named `name` in any case.
std::vector<std::string> fieldsNamed(const URLRequest& request, std::string_view name) {
    // Collects every match instead of stopping at the first, so a request that carries both
    // "if-none-match" and "If-None-Match" shows up as two values.
    std::vector<std::string> values;
    for (const auto& [field, value] : request.allHTTPHeaderFields())
        if (std::equal(field.begin(), field.end(), name.begin(), name.end(),
                       [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); }))
            values.push_back(value);
    return values;
}

// Equally long on purpose or not, these URLs make entries with equal bodies take equal room, which
// the capacity tests build on.
const std::string kA = "https://example.com/a", kB = "https://example.com/b", kC = "https://example.com/c";

} // namespace

TEST(URLCacheTest, EntriesComeBackFromMemoryAndFromDiskForOtherCachesOnTheDirectory) {
    testsupport::TemporaryDirectory directory;
    const std::string path = directory.file("http");
    const std::string url = "https://example.com/maps/1?lang=en";
    // Status 203 instead of the default 200, so a status that was not saved and read back would
    // show.
    const auto stored = entry(url, "<svg/>", {{"Content-Type", "image/svg+xml"}, {"ETag", "\"v1\""}}, 203);

    URLCache cache(100'000, 100'000, path);
    EXPECT_EQ(cache.diskDirectory(), path);
    cache.storeCachedResponse(stored, request(url));
    expectSameEntry(cache.cachedResponseForRequest(request(url)), stored);
    EXPECT_GT(cache.currentMemoryUsage(), 0u);
    EXPECT_EQ(cache.currentDiskUsage(), sizeOnDisk(path));

    auto files = entryFiles(path);
    ASSERT_EQ(files.size(), 1u);
    // Only the owner may read or write the entry, and only the owner may list the folder.
    EXPECT_EQ(permissions(files[0]), 0600u);
    EXPECT_EQ(permissions(path), 0700u);

    // A new cache starts with empty memory, so the answer comes from the file. With room in memory
    // that read also fills it, with 0 it does not.
    for (std::size_t memoryCapacity : {100'000, 0}) {
        SCOPED_TRACE(memoryCapacity);
        URLCache other(memoryCapacity, 100'000, path);
        expectSameEntry(other.cachedResponseForRequest(request(url)), stored);
        EXPECT_EQ(other.currentMemoryUsage() > 0, memoryCapacity > 0);
    }

    // Only GET requests are keyed.
    EXPECT_FALSE(cache.cachedResponseForRequest(request(url, "POST")));
    // The response is storable apart from the method, so the GET that follows must find nothing.
    cache.storeCachedResponse(entry(kB, "posted"), request(kB, "POST"));
    EXPECT_FALSE(cache.cachedResponseForRequest(request(kB)));
    // The query belongs to the key: "lang=de" is another entry than "lang=en".
    EXPECT_FALSE(cache.cachedResponseForRequest(request("https://example.com/maps/1?lang=de")));
    EXPECT_EQ(entryFiles(path).size(), 1u);
}

TEST(URLCacheTest, RelativeDiskPathLivesInTheContainersCachesFolder) {
    testsupport::TemporaryDirectory directory;
    // While the scope lives, the temporary directory is the container, so the relative name
    // "network" does not end up in a real caches folder.
    foundation::Container::Scope root(std::make_shared<foundation::Container>(directory.path()));

    URLCache cache(0, 10'000, "network");
    EXPECT_EQ(cache.diskDirectory(), foundation::Container::cachesPath() + "/network");
    EXPECT_EQ(permissions(cache.diskDirectory()), 0700u);
    cache.storeCachedResponse(entry(kA, "body"), request(kA));
    EXPECT_EQ(entryFiles(cache.diskDirectory()).size(), 1u);
}

TEST(URLCacheTest, MemoryKeepsTheMostRecentlyUsedEntriesWithinItsCapacity) {
    testsupport::TemporaryDirectory directory;
    // Room for two entries but not three: three bodies alone are 3000 bytes.
    URLCache cache(2500, 0, directory.path());
    const std::string body(1000, 'x');

    cache.storeCachedResponse(entry(kA, body), request(kA));
    cache.storeCachedResponse(entry(kB, body), request(kB));
    // This read makes B the least recently used entry. Without it A, stored first, would be the
    // one to go when C arrives.
    ASSERT_TRUE(cache.cachedResponseForRequest(request(kA)));
    cache.storeCachedResponse(entry(kC, body), request(kC));

    EXPECT_TRUE(cache.cachedResponseForRequest(request(kA)));
    EXPECT_FALSE(cache.cachedResponseForRequest(request(kB)));
    EXPECT_TRUE(cache.cachedResponseForRequest(request(kC)));
    const std::size_t usage = cache.currentMemoryUsage();
    // More than the two bodies, as the usage includes what is kept besides them.
    EXPECT_GT(usage, 2 * body.size());
    EXPECT_LE(usage, cache.memoryCapacity());

    // An entry larger than the whole capacity is not kept and displaces nothing.
    cache.storeCachedResponse(entry(kB, std::string(3000, 'y')), request(kB));
    EXPECT_FALSE(cache.cachedResponseForRequest(request(kB)));
    // The exact same usage as before shows that A and C were left alone.
    EXPECT_EQ(cache.currentMemoryUsage(), usage);
    EXPECT_TRUE(cache.cachedResponseForRequest(request(kA)));

    // With a disk capacity of 0 nothing is written, even though a directory was given.
    EXPECT_TRUE(entryFiles(directory.path()).empty());
    EXPECT_EQ(cache.currentDiskUsage(), 0u);
}

TEST(URLCacheTest, DiskEvictsTheLeastRecentlyUsedFilesOfAllCachesOnTheDirectory) {
    testsupport::TemporaryDirectory directory;
    // Without memory every read goes to the files; two caches share them.
    URLCache first(0, 2500, directory.path());
    URLCache second(0, 2500, directory.path());
    const std::string body(1000, 'x');

    first.storeCachedResponse(entry(kA, body), request(kA));
    second.storeCachedResponse(entry(kB, body), request(kB));
    // `first` reads A, but it is `second` that has to make room for C. The use must therefore be
    // visible through the directory; if each cache kept the order to itself, `second` would evict
    // A, the older file.
    ASSERT_TRUE(first.cachedResponseForRequest(request(kA)));
    second.storeCachedResponse(entry(kC, body), request(kC));

    EXPECT_TRUE(second.cachedResponseForRequest(request(kA)));
    EXPECT_FALSE(first.cachedResponseForRequest(request(kB)));
    EXPECT_TRUE(first.cachedResponseForRequest(request(kC)));
    EXPECT_EQ(entryFiles(directory.path()).size(), 2u);
    // `first` did not write B or C itself, so its figure has to take in the other cache's files.
    EXPECT_EQ(first.currentDiskUsage(), sizeOnDisk(directory.path()));
    EXPECT_LE(first.currentDiskUsage(), first.diskCapacity());

    // A response too large for the disk is not written, and the key's older
    // response goes: it has been superseded.
    first.storeCachedResponse(entry(kA, std::string(3000, 'y')), request(kA));
    // Asked through the other cache, to show that the old file is gone and not merely forgotten by
    // `first`.
    EXPECT_FALSE(second.cachedResponseForRequest(request(kA)));
    EXPECT_TRUE(second.cachedResponseForRequest(request(kC)));
    EXPECT_EQ(entryFiles(directory.path()).size(), 1u);
}

TEST(URLCacheTest, FilesThatAreNoEntryOfTheKeyAreIgnoredAndCorruptOnesRemoved) {
    // The format of an entry file: one line of JSON, a newline, then the body. "length" is the
    // body's size, 4 for "body", and the values match `entry(kA, "body")`, so the unchanged file
    // must be accepted.
    const std::string header = R"({"key":"https://example.com/a","url":"https://example.com/a","status":200,)"
                               R"("headers":{"Content-Type":"text/plain"},"storedAt":1750000000,"length":4})";
    // `from` has to occur in the header exactly as written; otherwise `find` gives npos and
    // `replace` throws.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = header;
        return text.replace(text.find(from), from.size(), to);
    };
    // Each bad file breaks one thing. In the last, the body "bod" has 3 bytes where the header
    // promises 4.
    struct Case {
        const char* name;
        std::string content;
        bool found;
    } cases[] = {
        {"well-formed", header + "\nbody", true},
        {"empty", "", false},
        {"no header line", "body", false},
        {"header not JSON", "{\"key\":\nbody", false},
        {"key not text", replaced(R"("key":"https://example.com/a")", R"("key":7)") + "\nbody", false},
        {"status out of range", replaced(R"("status":200)", R"("status":0)") + "\nbody", false},
        {"header value not text", replaced(R"("text/plain")", "1") + "\nbody", false},
        {"url not a URL", replaced(R"("url":"https://example.com/a")", R"("url":"a b")") + "\nbody", false},
        {"body cut short", header + "\nbod", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TemporaryDirectory directory;
        URLCache cache(0, 100'000, directory.path());
        // Storing a good entry first lets the cache choose the file name; the content is then
        // overwritten in place. As the cache has no memory, the next lookup must read the file.
        cache.storeCachedResponse(entry(kA, "body"), request(kA));
        auto files = entryFiles(directory.path());
        ASSERT_EQ(files.size(), 1u);

        writeFile(files[0], c.content);
        auto found = cache.cachedResponseForRequest(request(kA));
        EXPECT_EQ(found.has_value(), c.found);
        // The lookup itself deletes a file it cannot use, and leaves a good one.
        EXPECT_EQ(std::filesystem::exists(files[0]), c.found);
        if (found) expectSameEntry(found, entry(kA, "body"));
    }
}

TEST(URLCacheTest, AWriterKilledBeforeTheRenameLeavesNoTemporaryOnceACacheOpensTheDirectory) {
    testsupport::TemporaryDirectory directory;
    URLCache cache(0, 100'000, directory.path());
    cache.storeCachedResponse(entry(kA, "a"), request(kA));
    // Not a temporary of an entry: the cache leaves it alone.
    const std::string foreign = ".notes.txt.a1B2c3";
    writeFile(directory.file(foreign), "someone else's");

    // SIGKILL cannot be caught, so the writer gets no chance to remove its own temporary file.
    ASSERT_EQ(testsupport::killWhileWriting([&] { cache.storeCachedResponse(entry(kB, "b"), request(kB)); }), SIGKILL);
    // The foreign file and the one the killed writer left behind.
    ASSERT_EQ(testsupport::hiddenFilesIn(directory.path()).size(), 2u);

    // Opening the directory does the cleaning: the leftover was still there while only the first
    // cache was open.
    URLCache reopened(0, 100'000, directory.path());
    EXPECT_EQ(testsupport::hiddenFilesIn(directory.path()), std::vector<std::string>{foreign});
    expectSameEntry(reopened.cachedResponseForRequest(request(kA)), entry(kA, "a"));
    // B's file never got its final name, so no half-written entry can be found under its key.
    EXPECT_FALSE(reopened.cachedResponseForRequest(request(kB)));
}

TEST(URLCacheTest, AnEntryFileOfAnotherKeyIsNotAnswerForThisOne) {
    testsupport::TemporaryDirectory directory;
    URLCache cache(0, 100'000, directory.path());
    cache.storeCachedResponse(entry(kA, "a"), request(kA));
    // Each entry is stored alone in the directory, so the first file listed must be its own.
    // Clearing the cache in between keeps that true for B.
    const auto fileOfA = entryFiles(directory.path()).at(0);
    cache.removeAllCachedResponses();
    cache.storeCachedResponse(entry(kB, "b"), request(kB));
    const auto fileOfB = entryFiles(directory.path()).at(0);

    // As if both keys hashed to one name.
    std::filesystem::rename(fileOfB, fileOfA);
    // The name fits A but the key inside the file is B's, and that key decides.
    EXPECT_FALSE(cache.cachedResponseForRequest(request(kA)));
    // A miss without deletion, unlike a corrupt file: the content is a valid entry, only for
    // another key.
    EXPECT_TRUE(std::filesystem::exists(fileOfA));
}

TEST(URLCacheTest, RemovingEntriesEmptiesBothStores) {
    testsupport::TemporaryDirectory directory;
    URLCache cache(100'000, 100'000, directory.path());
    for (const auto& url : {kA, kB, kC}) cache.storeCachedResponse(entry(url, "body of " + url), request(url));

    cache.removeCachedResponseForRequest(request(kB));
    EXPECT_FALSE(cache.cachedResponseForRequest(request(kB)));
    // A cache without memory can only answer from files, so this shows that the file went too and
    // not just the copy in memory.
    EXPECT_FALSE(URLCache(0, 100'000, directory.path()).cachedResponseForRequest(request(kB)));
    EXPECT_TRUE(cache.cachedResponseForRequest(request(kA)));
    EXPECT_EQ(entryFiles(directory.path()).size(), 2u);

    cache.removeAllCachedResponses();
    EXPECT_EQ(cache.currentMemoryUsage(), 0u);
    EXPECT_EQ(cache.currentDiskUsage(), 0u);
    EXPECT_TRUE(entryFiles(directory.path()).empty());
    // Checks lookups as well as counters, since a counter could be reset while entries stay
    // reachable.
    for (const auto& url : {kA, kC}) EXPECT_FALSE(cache.cachedResponseForRequest(request(url))) << url;
}

TEST(URLCacheTest, StorableResponses) {
    testsupport::TemporaryDirectory directory;
    // 5% of the larger capacity: 5000 bytes.
    const URLCache cache(1000, 100'000, directory.path());
    // "no-cache" does not forbid storing, only reuse without asking the server. "no-store" does
    // forbid it, in any letter case and on either side, but not as text inside a quoted value, so
    // the directives cannot simply be split at commas.
    struct Case {
        const char* name;
        const char* method;
        int status;
        const char* requestCacheControl;
        const char* responseCacheControl;
        std::size_t bodyLength;
        bool storable;
    } cases[] = {
        {"GET 200", "GET", 200, "", "", 100, true},
        {"203", "GET", 203, "", "", 100, true},
        {"300", "GET", 300, "", "", 100, true},
        {"301", "GET", 301, "", "", 100, true},
        {"410", "GET", 410, "", "", 100, true},
        {"201", "GET", 201, "", "", 100, false},
        {"204", "GET", 204, "", "", 100, false},
        {"302", "GET", 302, "", "", 100, false},
        {"304", "GET", 304, "", "", 100, false},
        {"404", "GET", 404, "", "", 100, false},
        {"500", "GET", 500, "", "", 100, false},
        {"POST", "POST", 200, "", "", 100, false},
        {"HEAD", "HEAD", 200, "", "", 100, false},
        {"request no-store", "GET", 200, "no-store", "", 100, false},
        {"response no-store among others", "GET", 200, "", "max-age=60, No-Store", 100, false},
        {"no-store inside a quoted value", "GET", 200, "", "no-cache=\"Set-Cookie, no-store, Age\"", 100, true},
        {"no-cache", "GET", 200, "no-cache", "no-cache", 100, true},
        {"body at the limit", "GET", 200, "", "", 5000, true},
        {"body over the limit", "GET", 200, "", "", 5001, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto req = request(kA, c.method);
        // Set in lower case while the response's field is not, so the rule has to find the name in
        // either form.
        req.setValue(c.requestCacheControl, "cache-control");
        HTTPURLResponse response(*URL::fromString(kA), c.status, {{"Cache-Control", c.responseCacheControl}});
        EXPECT_EQ(cache.isStorable(req, response, c.bodyLength), c.storable);
    }

    // Now memory is the larger store: 5% of 100'000 is again 5000, so the limit does not come from
    // the disk capacity alone.
    const URLCache memoryOnly(100'000, 0, directory.path());
    HTTPURLResponse ok(*URL::fromString(kA), 200, {});
    EXPECT_TRUE(memoryOnly.isStorable(request(kA), ok, 5000));
    EXPECT_FALSE(memoryOnly.isStorable(request(kA), ok, 5001));
}

TEST(URLCacheTest, Freshness) {
    // "Sun, 06 Nov 1994 08:49:37 GMT" and "Thu, 29 Feb 2024 12:00:00 GMT".
    constexpr double E = 784111777, L = 1709208000;
    // In the "max-age over Expires" case this date is still 100 seconds ahead, but max-age=10 wins
    // over it and the entry, 100 seconds old, is stale.
    const std::string expires = "Sun, 06 Nov 1994 08:49:37 GMT";
    // The age is `now` minus `storedAt` plus the Age field, and must stay below the lifetime. With
    // max-age=3600, 100 + 3499 = 3599 is fresh, while 100 + 3500 = 3600 is not.
    struct Case {
        const char* name;
        std::map<std::string, std::string> headers;
        // When the response has a Date, its lifetime is Expires minus Date, which keeps the
        // server's clock apart from the local one. From 08:32:57 to 08:49:37 is 1000 seconds, so
        // an entry stored at 5000 is fresh at 5999 and stale at 6000.
        double storedAt;
        double now;
        // The malformed dates are tested at a time when a lenient parser would find them still
        // ahead, so `false` means the date was refused. "29 Feb 2023", for example, would roll
        // over to 1 March, and that day is a Wednesday, so the weekday alone does not give it
        // away.
        bool fresh;
    } cases[] = {
        {"max-age not reached", {{"Cache-Control", "max-age=101"}}, 1000, 1100, true},
        {"max-age reached", {{"Cache-Control", "max-age=100"}}, 1000, 1100, false},
        {"quoted, upper case", {{"Cache-Control", "public, MAX-AGE=\"200\""}}, 1000, 1100, true},
        {"Age adds to the age", {{"Cache-Control", "max-age=3600"}, {"Age", "3499"}}, 1000, 1100, true},
        {"Age reaches max-age", {{"Cache-Control", "max-age=3600"}, {"Age", "3500"}}, 1000, 1100, false},
        {"invalid Age ignored", {{"Cache-Control", "max-age=101"}, {"Age", "soon"}}, 1000, 1100, true},
        {"no-cache", {{"Cache-Control", "no-cache, max-age=3600"}}, 1000, 1100, false},
        {"invalid max-age", {{"Cache-Control", "max-age=-5"}}, 1000, 1000, false},
        {"max-age without value", {{"Cache-Control", "max-age"}}, 1000, 1000, false},
        {"s-maxage ignored", {{"Cache-Control", "s-maxage=3600"}}, 1000, 1100, false},
        {"max-age over Expires", {{"Cache-Control", "max-age=10"}, {"Expires", expires}}, E - 200, E - 100, false},
        {"Expires ahead", {{"Expires", expires}}, E - 200, E - 1, true},
        {"Expires reached", {{"Expires", expires}}, E - 200, E, false},
        {"Expires from the server's Date",
         {{"Expires", expires}, {"Date", "Sun, 06 Nov 1994 08:32:57 GMT"}},
         5000,
         5999,
         true},
        {"Expires from the server's Date, reached",
         {{"Expires", expires}, {"Date", "Sun, 06 Nov 1994 08:32:57 GMT"}},
         5000,
         6000,
         false},
        {"leap day ahead", {{"Expires", "Thu, 29 Feb 2024 12:00:00 GMT"}}, L - 200, L - 1, true},
        {"leap day reached", {{"Expires", "Thu, 29 Feb 2024 12:00:00 GMT"}}, L - 200, L, false},
        {"Expires 0", {{"Expires", "0"}}, E - 200, E - 100, false},
        {"Expires RFC 850", {{"Expires", "Sunday, 06-Nov-94 08:49:37 GMT"}}, E - 200, E - 100, false},
        {"Expires asctime", {{"Expires", "Sun Nov  6 08:49:37 1994"}}, E - 200, E - 100, false},
        {"Expires wrong weekday", {{"Expires", "Mon, 06 Nov 1994 08:49:37 GMT"}}, E - 200, E - 100, false},
        {"Expires not GMT", {{"Expires", "Sun, 06 Nov 1994 08:49:37 UTC"}}, E - 200, E - 100, false},
        {"Expires lower-case month", {{"Expires", "Sun, 06 nov 1994 08:49:37 GMT"}}, E - 200, E - 100, false},
        {"Expires hour 24", {{"Expires", "Sun, 06 Nov 1994 24:49:37 GMT"}}, E - 200, E - 100, false},
        {"Expires 29 Feb 2023", {{"Expires", "Wed, 29 Feb 2023 12:00:00 GMT"}}, E - 200, E - 100, false},
        {"neither", {{"Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"}}, 1000, 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `isFresh` needs no cache object: the entry and the given time decide.
        auto cached = entry(kA, "body", c.headers, 200, c.storedAt);
        EXPECT_EQ(URLCache::isFresh(cached, Date(c.now)), c.fresh);
    }
}

TEST(URLCacheTest, RevalidationAsksWithTheCachedValidators) {
    const std::string lastModified = "Sun, 06 Nov 1994 08:49:37 GMT";
    using Fields = std::map<std::string, std::string>;
    using Values = std::vector<std::string>;
    // The expected values are lists so that duplicates show: a caller's "if-none-match" left
    // beside the new field would give two entries. In the last case the caller's If-Modified-Since
    // goes as well, although the cached entry has no date to put in its place.
    struct Case {
        const char* name;
        Fields cachedHeaders;
        Fields requestHeaders;
        Values ifNoneMatch;
        Values ifModifiedSince;
    } cases[] = {
        {"ETag", {{"ETag", "\"v1\""}}, {}, {"\"v1\""}, {}},
        {"Last-Modified", {{"Last-Modified", lastModified}}, {}, {}, {lastModified}},
        {"both, any case", {{"etag", "W/\"v2\""}, {"last-modified", lastModified}}, {}, {"W/\"v2\""}, {lastModified}},
        {"the caller's conditions give way",
         {{"ETag", "\"v3\""}},
         {{"if-none-match", "\"old\""}, {"If-Modified-Since", lastModified}},
         {"\"v3\""},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto original = request(kA);
        // A field that has nothing to do with validation, to check that the rest of the request is
        // carried over.
        original.setValue("application/json", "Accept");
        for (const auto& [field, value] : c.requestHeaders) original.setValue(value, field);

        auto revalidation = URLCache::revalidationRequest(original, entry(kA, "body", c.cachedHeaders));
        ASSERT_TRUE(revalidation.has_value());
        EXPECT_EQ(revalidation->url(), original.url());
        EXPECT_EQ(revalidation->httpMethod(), "GET");
        EXPECT_EQ(revalidation->valueForHTTPHeaderField("Accept"), "application/json");
        EXPECT_EQ(fieldsNamed(*revalidation, "If-None-Match"), c.ifNoneMatch);
        EXPECT_EQ(fieldsNamed(*revalidation, "If-Modified-Since"), c.ifModifiedSince);
    }

    // Without an ETag or Last-Modified there is nothing the server could confirm, so no
    // conditional request is made.
    EXPECT_FALSE(URLCache::revalidationRequest(request(kA), entry(kA, "body", {{"Content-Type", "text/plain"}})));
}

TEST(URLCacheTest, StoresAndReadsFromSeveralThreadsAtOnce) {
    // Each thread stores and reads four keys of its own and one shared key.
    auto hammer = [](URLCache& cache, int rounds) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // `t` is captured by value because the loop goes on changing it. The cache can be
            // taken by reference, as the threads are joined before `hammer` returns.
            threads.emplace_back([&cache, rounds, t] {
                const std::string shared = "https://example.com/shared";
                for (int i = 0; i < rounds; ++i) {
                    // The thread number keeps these URLs apart, and `i % 4` makes each thread
                    // overwrite its four entries again and again.
                    const std::string own = "https://example.com/" + std::to_string(t) + "/" + std::to_string(i % 4);
                    const std::string body = "thread " + std::to_string(t) + " round " + std::to_string(i);
                    cache.storeCachedResponse(entry(own, body), request(own));
                    auto found = cache.cachedResponseForRequest(request(own));
                    // No other thread writes this key, so the read must give exactly the body just
                    // stored. That also needs a capacity that holds all the entries, or eviction
                    // could cause a miss.
                    EXPECT_TRUE(found && found->data.toString() == body) << own;

                    cache.storeCachedResponse(entry(shared, "shared " + body), request(shared));
                    found = cache.cachedResponseForRequest(request(shared));
                    // Another thread may have stored its own version in between, so only the
                    // beginning common to all versions is checked.
                    EXPECT_TRUE(found && found->data.toString().starts_with("shared thread")) << shared;
                }
            });
        }
        // The counters and files are looked at only after this, when no thread is still writing.
        for (auto& thread : threads) thread.join();
    };

    testsupport::TemporaryDirectory directory;
    URLCache memoryOnly(20'000, 0, directory.path());
    // Without file access a round is cheap, so memory gets 2000 rounds per thread and the disk run
    // below only 20.
    hammer(memoryOnly, 2000);
    EXPECT_LE(memoryOnly.currentMemoryUsage(), memoryOnly.memoryCapacity());

    URLCache cache(20'000, 20'000, directory.path());
    hammer(cache, 20);
    EXPECT_LE(cache.currentMemoryUsage(), cache.memoryCapacity());
    // The running total must still match the files after the threads have replaced one another's
    // entries.
    EXPECT_EQ(cache.currentDiskUsage(), sizeOnDisk(directory.path()));
    // Four threads with four keys each, and the shared one: 4 * 4 + 1 = 17. Overwriting must not
    // leave extra files behind.
    EXPECT_EQ(entryFiles(directory.path()).size(), 17u);
}
