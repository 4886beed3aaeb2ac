#include "Platform/Network/URLCache.h"

#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Mutex.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <list>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace net {

namespace {

using foundation::Data;
using foundation::Date;
using foundation::JSON;

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::string> requestHeader(const URLRequest& request, std::string_view field) {
    for (const auto& [name, value] : request.allHTTPHeaderFields())
        if (equalsIgnoringCase(name, field)) return value;
    return std::nullopt;
}

// --- Cache-Control ---------------------------------------------------------

// Directives of a Cache-Control value in order: names lower-cased, values
// unquoted ("" for a directive without one).
using Directives = std::vector<std::pair<std::string, std::string>>;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

Directives parseCacheControl(std::string_view text) {
    Directives directives;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (isBlank(text[i]) || text[i] == ',')) ++i;
        std::string name, value;
        while (i < text.size() && text[i] != '=' && text[i] != ',' && !isBlank(text[i])) name += lower(text[i++]);
        if (i < text.size() && text[i] == '=') {
            ++i;
            if (i < text.size() && text[i] == '"') {
                // A quoted value may hold commas: no-cache="Set-Cookie, Age".
                for (++i; i < text.size() && text[i] != '"'; ++i) {
                    if (text[i] == '\\' && i + 1 < text.size()) ++i;
                    value += text[i];
                }
                ++i;
            } else {
                while (i < text.size() && text[i] != ',' && !isBlank(text[i])) value += text[i++];
            }
        }
        while (i < text.size() && text[i] != ',') ++i;
        if (!name.empty()) directives.emplace_back(std::move(name), std::move(value));
    }
    return directives;
}

const std::string* directive(const Directives& directives, std::string_view name) {
    for (const auto& [directiveName, value] : directives)
        if (directiveName == name) return &value;
    return nullptr;
}

// delta-seconds: digits only, saturating at 2^31 as caches are told to.
std::optional<double> deltaSeconds(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double seconds = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        seconds = std::min(seconds * 10 + (c - '0'), 2147483648.0);
    }
    return seconds;
}

// --- HTTP dates ------------------------------------------------------------

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(int year, int month, int day) {
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * std::int64_t{146097} + dayOfEra - 719468;
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// IMF-fixdate only ("Sun, 06 Nov 1994 08:49:37 GMT"), names case-sensitive
// and the weekday matching the date.
std::optional<Date> parseHTTPDate(std::string_view text) {
    static constexpr std::string_view weekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"}; // from 1970-01-01
    static constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
        text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT")
        return std::nullopt;
    auto number = [&](std::size_t at, std::size_t length) -> int {
        int value = 0;
        for (char c : text.substr(at, length)) {
            if (c < '0' || c > '9') return -1;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const int day = number(5, 2), year = number(12, 4), hour = number(17, 2), minute = number(20, 2),
              second = number(23, 2);
    const int month =
        static_cast<int>(std::find(std::begin(months), std::end(months), text.substr(8, 3)) - std::begin(months)) + 1;
    if (month > 12 || year < 0 || day < 1 || day > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    const std::int64_t days = daysFromCivil(year, month, day);
    if (weekdays[((days % 7) + 7) % 7] != text.substr(0, 3)) return std::nullopt;
    return Date(static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second));
}

// --- Disk entries ----------------------------------------------------------
//
// One file per entry, named by the FNV-1a hash of the key: a line of JSON
// (key, url, status, headers, storedAt, length of the body), then the body.

std::string fileNameForKey(std::string_view key) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

bool isEntryFileName(std::string_view name) {
    auto isHexDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    return name.size() == 16 && std::all_of(name.begin(), name.end(), isHexDigit);
}

Data encodeEntry(const std::string& key, const CachedURLResponse& cached) {
    const auto& response = *cached.response;
    JSON header = {{"key", key},
                   {"url", response.url().absoluteString()},
                   {"status", response.statusCode()},
                   {"headers", response.allHeaderFields()},
                   {"storedAt", cached.storedAt.timeIntervalSince1970()},
                   {"length", cached.data.length()}};
    std::string line = foundation::serializeJSON(header) + '\n';
    Data file(line.data(), line.size());
    file.append(cached.data);
    return file;
}

struct DecodedEntry {
    std::string key;
    CachedURLResponse cached;
};

// nullopt when the file is not a well-formed entry.
std::optional<DecodedEntry> decodeEntry(const Data& file) {
    std::string_view text(reinterpret_cast<const char*>(file.bytes()), file.length());
    std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) return std::nullopt;
    auto header = foundation::parseJSON(text.substr(0, newline));
    if (!header || !header->is_object()) return std::nullopt;
    auto field = [&](const char* name) -> const JSON& {
        // Never destroyed: the session's thread may read the cache while the
        // process exits.
        static const auto& absent = *new const JSON();
        auto found = header->find(name);
        return found == header->end() ? absent : *found;
    };
    const JSON &key = field("key"), &url = field("url"), &status = field("status"), &headers = field("headers"),
               &storedAt = field("storedAt"), &length = field("length");
    std::string_view body = text.substr(newline + 1);
    if (!key.is_string() || !url.is_string() || !status.is_number_integer() || !headers.is_object() ||
        !storedAt.is_number() || !length.is_number_unsigned() || length.get<std::uint64_t>() != body.size())
        return std::nullopt;
    auto statusCode = status.get<std::int64_t>();
    auto parsedURL = URL::fromString(url.get<std::string>());
    if (statusCode < 100 || statusCode > 999 || !parsedURL) return std::nullopt;
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : headers.items()) {
        if (!value.is_string()) return std::nullopt;
        fields[name] = value.get<std::string>();
    }
    auto response =
        std::make_shared<const HTTPURLResponse>(*parsedURL, static_cast<int>(statusCode), std::move(fields));
    return DecodedEntry{key.get<std::string>(),
                        {std::move(response), Data(body.data(), body.size()), Date(storedAt.get<double>())}};
}

// Disk entries are ordered by the modification times of their files, which
// the cache sets itself on every write and read: file systems stamp files
// with a coarse clock, so entries touched in quick succession would tie.
void touch(const std::string& path) {
    static std::atomic<std::int64_t> lastStamp{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t wall = now.tv_sec * std::int64_t{1'000'000'000} + now.tv_nsec;
    std::int64_t previous = lastStamp.load();
    std::int64_t stamp;
    do {
        stamp = std::max(wall, previous + 1);
    } while (!lastStamp.compare_exchange_weak(previous, stamp));
    timespec times[2] = {{0, UTIME_OMIT},
                         {static_cast<time_t>(stamp / 1'000'000'000), static_cast<long>(stamp % 1'000'000'000)}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

struct DiskFile {
    std::string path;
    std::size_t size;
    std::int64_t stamp;
};

std::vector<DiskFile> scanDirectory(const std::string& directory) {
    std::vector<DiskFile> files;
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return files;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isEntryFileName(entry->d_name)) continue;
        std::string path = directory + "/" + entry->d_name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        files.push_back({std::move(path), static_cast<std::size_t>(info.st_size),
                         info.st_mtim.tv_sec * std::int64_t{1'000'000'000} + info.st_mtim.tv_nsec});
    }
    ::closedir(dir);
    return files;
}

std::size_t totalSize(const std::vector<DiskFile>& files) {
    std::size_t total = 0;
    for (const auto& file : files) total += file.size;
    return total;
}

// What an entry takes in memory, roughly: body, key, URL and header fields.
std::size_t memoryCost(const std::string& key, const CachedURLResponse& cached) {
    std::size_t cost = cached.data.length() + 2 * key.size();
    for (const auto& [name, value] : cached.response->allHeaderFields()) cost += name.size() + value.size();
    return cost;
}

} // namespace

// The memory store and the lock over both stores. The disk store keeps no
// state here: the directory is the truth, shared with other caches on it.
struct URLCache::Store {
    struct MemoryEntry {
        std::string key;
        CachedURLResponse cached;
        std::size_t cost;
    };

    // Serialises this cache's reads and writes of the disk directory too.
    foundation::Mutex mutex;
    std::list<MemoryEntry> recent GUARDED_BY(mutex); // most recently used first
    std::unordered_map<std::string, std::list<MemoryEntry>::iterator> byKey GUARDED_BY(mutex);
    std::size_t memoryUsage GUARDED_BY(mutex) = 0;

    void forget(const std::string& key) REQUIRES(mutex) {
        auto found = byKey.find(key);
        if (found == byKey.end()) return;
        memoryUsage -= found->second->cost;
        recent.erase(found->second);
        byKey.erase(found);
    }

    void remember(const std::string& key, const CachedURLResponse& cached, std::size_t capacity) REQUIRES(mutex) {
        forget(key);
        std::size_t cost = memoryCost(key, cached);
        if (cost > capacity) return;
        recent.push_front({key, cached, cost});
        byKey[key] = recent.begin();
        memoryUsage += cost;
        while (memoryUsage > capacity) forget(recent.back().key);
    }

    std::optional<CachedURLResponse> recall(const std::string& key) REQUIRES(mutex) {
        auto found = byKey.find(key);
        if (found == byKey.end()) return std::nullopt;
        recent.splice(recent.begin(), recent, found->second);
        return found->second->cached;
    }
};

URLCache::URLCache(std::size_t memoryCapacity, std::size_t diskCapacity, std::string diskPath)
    : memoryCapacity_(memoryCapacity), diskCapacity_(diskCapacity), store_(std::make_unique<Store>()) {
    if (diskPath.empty()) diskPath = "URLCache";
    directory_ = diskPath.front() == '/' ? std::move(diskPath) : foundation::Container::cachesPath() + "/" + diskPath;
    while (directory_.size() > 1 && directory_.back() == '/') directory_.pop_back();
    if (diskCapacity_ > 0) {
        foundation::Container::createDirectories(directory_);
        Data::removeStaleTemporaries(directory_, isEntryFileName);
    }
}

URLCache::~URLCache() = default;

std::optional<CachedURLResponse> URLCache::cachedResponseForRequest(const URLRequest& request) {
    if (request.httpMethod() != "GET") return std::nullopt;
    const std::string& key = request.url().absoluteString();
    const std::string path = directory_ + "/" + fileNameForKey(key);
    foundation::MutexLock lock(store_->mutex);
    if (auto cached = store_->recall(key)) {
        if (diskCapacity_ > 0) touch(path);
        return cached;
    }
    if (diskCapacity_ == 0) return std::nullopt;
    auto file = Data::contentsOfFile(path);
    if (!file) {
        // Missing, or there but unreadable: either way it is no entry.
        ::unlink(path.c_str());
        return std::nullopt;
    }
    auto entry = decodeEntry(*file);
    if (!entry) {
        ::unlink(path.c_str());
        return std::nullopt;
    }
    // A different key with the same hash: a valid entry, just not this one.
    if (entry->key != key) return std::nullopt;
    touch(path);
    store_->remember(key, entry->cached, memoryCapacity_);
    return std::move(entry->cached);
}

void URLCache::storeCachedResponse(const CachedURLResponse& cached, const URLRequest& request) {
    if (request.httpMethod() != "GET" || !cached.response) return;
    const std::string& key = request.url().absoluteString();
    foundation::MutexLock lock(store_->mutex);
    store_->remember(key, cached, memoryCapacity_);
    if (diskCapacity_ == 0) return;

    const std::string path = directory_ + "/" + fileNameForKey(key);
    Data file = encodeEntry(key, cached);
    // An older response for the key is superseded even when this one does not fit.
    if (file.length() > diskCapacity_ || !foundation::Container::createDirectories(directory_) ||
        !file.writeToFile(path, true)) {
        ::unlink(path.c_str());
        return;
    }
    touch(path);

    auto files = scanDirectory(directory_);
    std::sort(files.begin(), files.end(), [](const DiskFile& a, const DiskFile& b) { return a.stamp < b.stamp; });
    std::size_t total = totalSize(files);
    for (const auto& oldest : files) {
        if (total <= diskCapacity_) break;
        ::unlink(oldest.path.c_str());
        total -= oldest.size;
    }
}

void URLCache::removeCachedResponseForRequest(const URLRequest& request) {
    if (request.httpMethod() != "GET") return;
    const std::string& key = request.url().absoluteString();
    foundation::MutexLock lock(store_->mutex);
    store_->forget(key);
    if (diskCapacity_ > 0) ::unlink((directory_ + "/" + fileNameForKey(key)).c_str());
}

void URLCache::removeAllCachedResponses() {
    foundation::MutexLock lock(store_->mutex);
    store_->recent.clear();
    store_->byKey.clear();
    store_->memoryUsage = 0;
    if (diskCapacity_ == 0) return;
    for (const auto& file : scanDirectory(directory_)) ::unlink(file.path.c_str());
}

std::size_t URLCache::currentMemoryUsage() const {
    foundation::MutexLock lock(store_->mutex);
    return store_->memoryUsage;
}

std::size_t URLCache::currentDiskUsage() const {
    if (diskCapacity_ == 0) return 0;
    foundation::MutexLock lock(store_->mutex);
    return totalSize(scanDirectory(directory_));
}

bool URLCache::isStorable(const URLRequest& request, const HTTPURLResponse& response, std::size_t bodyLength) const {
    static constexpr int storableStatuses[] = {200, 203, 300, 301, 410};
    if (request.httpMethod() != "GET" || std::find(std::begin(storableStatuses), std::end(storableStatuses),
                                                   response.statusCode()) == std::end(storableStatuses))
        return false;
    for (const auto& cacheControl :
         {requestHeader(request, "Cache-Control"), response.valueForHTTPHeaderField("Cache-Control")})
        if (cacheControl && directive(parseCacheControl(*cacheControl), "no-store")) return false;
    return bodyLength <= std::max(memoryCapacity_, diskCapacity_) / 20;
}

bool URLCache::isFresh(const CachedURLResponse& cached, Date now) {
    if (!cached.response) return false;
    const HTTPURLResponse& response = *cached.response;
    const Directives directives = parseCacheControl(response.valueForHTTPHeaderField("Cache-Control").value_or(""));
    if (directive(directives, "no-cache")) return false;

    std::optional<double> lifetime;
    if (const std::string* maxAge = directive(directives, "max-age")) {
        lifetime = deltaSeconds(*maxAge);
    } else if (auto expires = response.valueForHTTPHeaderField("Expires")) {
        // Expires is the server's clock: measure it from the server's Date.
        if (auto expiry = parseHTTPDate(*expires)) {
            auto date = parseHTTPDate(response.valueForHTTPHeaderField("Date").value_or(""));
            lifetime = expiry->timeIntervalSince(date.value_or(cached.storedAt));
        }
    }
    if (!lifetime) return false;

    double age = std::max(0.0, now.timeIntervalSince(cached.storedAt));
    if (auto ageField = response.valueForHTTPHeaderField("Age")) {
        // A list keeps its first member; an invalid value is ignored.
        std::string_view first = std::string_view(*ageField).substr(0, ageField->find(','));
        while (!first.empty() && isBlank(first.front())) first.remove_prefix(1);
        while (!first.empty() && isBlank(first.back())) first.remove_suffix(1);
        age += deltaSeconds(first).value_or(0);
    }
    return age < *lifetime;
}

std::optional<URLRequest> URLCache::revalidationRequest(const URLRequest& request, const CachedURLResponse& cached) {
    if (!cached.response) return std::nullopt;
    auto validator = [&](const char* field) {
        auto value = cached.response->valueForHTTPHeaderField(field);
        return value && !value->empty() ? value : std::nullopt;
    };
    auto etag = validator("ETag");
    auto lastModified = validator("Last-Modified");
    if (!etag && !lastModified) return std::nullopt;

    // Conditions the caller set (in any case) give way to the cache's own.
    URLRequest revalidation = request;
    auto replace = [&](const std::string& field, const std::optional<std::string>& value) {
        std::vector<std::string> existing;
        for (const auto& [name, ignored] : revalidation.allHTTPHeaderFields())
            if (equalsIgnoringCase(name, field)) existing.push_back(name);
        for (const auto& name : existing) revalidation.setValue(std::nullopt, name);
        if (value) revalidation.setValue(*value, field);
    };
    replace("If-None-Match", etag);
    replace("If-Modified-Since", lastModified);
    return revalidation;
}

} // namespace net
