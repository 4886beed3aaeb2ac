/*
 * Finds resource files, property list values and translations in a bundle directory, and locates
 * the main and kit bundles. The process-wide paths and their two cached bundles sit in one
 * Settings object behind a mutex, and the static functions lock it before calling the helpers
 * ending in Locked. Lookups in a bundle first reject names that could leave its directory, then
 * try the top level and the language folders in the order of localizationSearchOrder(). The
 * Info.plist and each strings table are read on first use and kept for the bundle's lifetime, so
 * later changes on disk are not seen by the same object.
 */
#include "Platform/Foundation/Bundle.h"

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/PropertyList.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace foundation {

namespace {

constexpr const char* kitResourcesName = "OrvaneResources.bundle";

// The paths a host set and the bundles made for them.
struct Settings {
    Mutex mutex;
    std::string mainBundlePath GUARDED_BY(mutex);
    std::string kitResourcesPath GUARDED_BY(mutex);
    std::shared_ptr<Bundle> mainBundle GUARDED_BY(mutex);
    std::shared_ptr<Bundle> kitBundle GUARDED_BY(mutex);
};

// Never destroyed: workers (a plan being read, a tile being drawn) look up
// resources while the process exits too.
Settings& settings() {
    static auto* shared = new Settings();
    return *shared;
}

std::string executableDirectory() {
    // Reads the Linux link to the running program. If that fails, the working directory stands in,
    // and if that fails too the result is empty.
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::current_path(error).string();
    return executable.parent_path().string();
}

// Makes a path absolute and removes "." and ".." by text alone, without resolving symbolic links:
// "/a/b/../c/" becomes "/a/c". The trailing slash is dropped so that both spellings compare equal
// in cached(); the root "/" keeps its own.
std::string standardized(const std::string& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool isDirectory(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// Keeps one object per path, so its caches outlive a single call.
std::shared_ptr<Bundle> cached(std::shared_ptr<Bundle>& cache, const std::string& path) {
    std::string standard = standardized(path);
    // Replacing the slot drops only the cache's reference, so callers that hold the former bundle
    // can go on using it. The slot belongs to Settings, so the caller must hold its mutex.
    if (!cache || cache->bundlePath() != standard) cache = std::make_shared<Bundle>(standard);
    return cache;
}

std::string mainBundlePathLocked(Settings& settings) REQUIRES(settings.mutex) {
    return settings.mainBundlePath.empty() ? executableDirectory() : settings.mainBundlePath;
}

// A single path component that stays in its directory.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool isRelativeSubdirectory(const std::string& subdirectory) {
    if (subdirectory.empty()) return true;
    if (subdirectory.front() == '/' || subdirectory.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    // Checks one component at a time, so "a/../b" is refused at its second component while "a..b"
    // passes. After a trailing slash, start equals the size, which compare() still accepts as an
    // empty component; a larger start would throw.
    while (start <= subdirectory.size()) {
        auto end = subdirectory.find('/', start);
        if (end == std::string::npos) end = subdirectory.size();
        if (subdirectory.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::string> existingFile(const std::string& directory, const std::string& file) {
    std::string path = directory + "/" + file;
    std::error_code error;
    // The error_code overload turns a missing or inaccessible path into "not found" instead of an
    // exception.
    if (std::filesystem::is_regular_file(path, error)) return path;
    return std::nullopt;
}

} // namespace

Bundle::Bundle(std::string path) : path_(std::move(path)) {}

Bundle::~Bundle() = default;

std::shared_ptr<Bundle> Bundle::main() {
    auto& shared = settings();
    MutexLock lock(shared.mutex);
    return cached(shared.mainBundle, mainBundlePathLocked(shared));
}

void Bundle::setMainBundlePath(std::string path) {
    auto& shared = settings();
    MutexLock lock(shared.mutex);
    shared.mainBundlePath = std::move(path);
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path) {
    if (!isDirectory(path)) return nullptr;
    // Each call makes a new object with its own caches, unlike main() and kitResources().
    return std::make_shared<Bundle>(standardized(path));
}

namespace {

std::vector<std::string> kitResourcesCandidatesLocked(Settings& settings) REQUIRES(settings.mutex) {
    // A set path, or else the environment's, is the only candidate even if it does not exist;
    // kitResources() then returns nullptr rather than falling back to the search.
    if (!settings.kitResourcesPath.empty()) return {settings.kitResourcesPath};
    const char* environment = std::getenv("ORVANE_RESOURCES_PATH");
    if (environment && *environment) return {environment};
    const std::string program = executableDirectory();
    std::vector<std::string> candidates;
    const auto add = [&](std::string path) {
        path = standardized(path);
        // Duplicates are common: with no main bundle path set, the first two candidates are both
        // the executable's directory.
        if (std::find(candidates.begin(), candidates.end(), path) == candidates.end())
            candidates.push_back(std::move(path));
    };
    add(program + "/" + kitResourcesName);
    add(mainBundlePathLocked(settings) + "/" + kitResourcesName);
    add(program + "/../share/orvane/" + kitResourcesName);
#if defined(ORVANE_INSTALLED_DATADIR)
    add(std::string(ORVANE_INSTALLED_DATADIR) + "/" + kitResourcesName);
#endif
    return candidates;
}

} // namespace

std::vector<std::string> Bundle::kitResourcesSearchPaths() {
    auto& shared = settings();
    MutexLock lock(shared.mutex);
    return kitResourcesCandidatesLocked(shared);
}

std::shared_ptr<Bundle> Bundle::kitResources() {
    auto& shared = settings();
    MutexLock lock(shared.mutex);
    for (const auto& candidate : kitResourcesCandidatesLocked(shared)) {
        // The directories are checked on each call, so the result can change when one appears or
        // goes away. The cached object is reused only while the chosen path stays the same.
        if (isDirectory(candidate)) return cached(shared.kitBundle, candidate);
    }
    return nullptr;
}

void Bundle::setKitResourcesPath(std::string path) {
    auto& shared = settings();
    MutexLock lock(shared.mutex);
    shared.kitResourcesPath = std::move(path);
}

const JSON& Bundle::infoDictionary() const {
    // Concurrent first callers wait for a single read. Afterwards info_ and infoError_ do not
    // change, so they can be read without a lock, and the returned reference lives as long as the
    // bundle.
    std::call_once(infoOnce_, [this] {
        ErrorPtr error;
        auto value = PropertyList::contentsOfFile(path_ + "/Info.plist", &error);
        info_ = std::make_unique<JSON>(value && value->is_object() ? std::move(*value) : JSON::object());
        // An absent file is normal and leaves no error. A file that parses but holds no dictionary
        // also leaves none, though the dictionary is then empty.
        if (!value && !(error->domain() == CocoaErrorDomain && error->code() == Data::fileReadNoSuchFileError))
            infoError_ = std::move(error);
    });
    return *info_;
}

ErrorPtr Bundle::infoDictionaryError() const {
    // Forces the read, since infoError_ is filled only there.
    infoDictionary();
    return infoError_;
}

std::optional<JSON> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    const JSON& info = infoDictionary();
    auto found = info.find(key);
    if (found == info.end()) return std::nullopt;
    return *found;
}

std::optional<std::string> Bundle::infoString(const char* key) const {
    const JSON& info = infoDictionary();
    auto found = info.find(key);
    // A value of another type counts as absent: a CFBundleVersion stored as the number 12 gives
    // nullopt, not "12".
    if (found == info.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::string> Bundle::bundleIdentifier() const { return infoString("CFBundleIdentifier"); }

std::optional<std::string> Bundle::shortVersion() const { return infoString("CFBundleShortVersionString"); }

std::optional<std::string> Bundle::version() const { return infoString("CFBundleVersion"); }

std::vector<std::string> Bundle::localizationSearchOrder() {
    std::vector<std::string> order;
    auto add = [&](const std::string& folder) {
        if (isPlainName(folder) && std::find(order.begin(), order.end(), folder) == order.end())
            order.push_back(folder);
    };
    for (std::string tag : Locale::preferredLanguages()) {
        // Shortens the tag from the right: "zh-Hant-TW" adds zh-Hant-TW, zh_Hant_TW, zh-Hant,
        // zh_Hant and zh. For the last, both spellings are equal and add() keeps one. A folder
        // already listed for an earlier language keeps its earlier place.
        for (;;) {
            add(tag);
            std::string underscored = tag;
            std::replace(underscored.begin(), underscored.end(), '-', '_');
            add(underscored);
            auto dash = tag.rfind('-');
            if (dash == std::string::npos) break;
            tag.resize(dash);
        }
    }
    add("Base");
    add("en");
    return order;
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type,
                                                   const std::string& subdirectory) const {
    // Accepts the type with or without its dot, so "png" and ".png" find the same file.
    std::string extension = !type.empty() && type.front() == '.' ? type.substr(1) : type;
    if (!isPlainName(name) || !(extension.empty() || isPlainName(extension)) || !isRelativeSubdirectory(subdirectory))
        return std::nullopt;
    std::string file = extension.empty() ? name : name + "." + extension;
    std::string inner = subdirectory.empty() ? "" : "/" + subdirectory;
    if (auto found = existingFile(path_ + inner, file)) return found;
    for (const auto& language : localizationSearchOrder()) {
        // The subdirectory lies inside the language folder: "images" is looked up as
        // "fr.lproj/images", not "images/fr.lproj".
        if (auto found = existingFile(path_ + "/" + language + ".lproj" + inner, file)) return found;
    }
    return std::nullopt;
}

std::optional<std::string> Bundle::pathForImageResource(const std::string& name, const std::string& type,
                                                        int scale) const {
    std::string base = name, extension = type;
    if (extension.empty()) {
        auto dot = name.rfind('.');
        // Splits "logo.png" into "logo" and "png", because the scale suffix goes between them. A
        // name whose only dot comes first, like ".png", stays whole.
        if (dot != std::string::npos && dot > 0) {
            base = name.substr(0, dot);
            extension = name.substr(dot + 1);
        }
    }
    std::vector<std::string> candidates;
    // Scale 3 tries logo@3x, logo@2x, logo; scale 2 tries logo@2x, logo. Any scale below 2, zero
    // and negatives included, takes the other branch.
    if (scale >= 2) {
        candidates.push_back(base + "@" + std::to_string(scale) + "x");
        if (scale != 2) candidates.push_back(base + "@2x");
        candidates.push_back(base);
    } else {
        candidates = {base, base + "@2x"};
    }
    for (const auto& candidate : candidates) {
        // pathForResource() searches the language folders too, so a better scale there wins over a
        // lesser one at the top level.
        if (auto found = pathForResource(candidate, extension)) return found;
    }
    return std::nullopt;
}

const StringsTable* Bundle::stringsTable(const std::string& path) const {
    // Held while the file is read and parsed, so threads asking for the same table parse it once.
    MutexLock lock(tablesMutex_);
    auto found = tables_.find(path);
    if (found == tables_.end()) {
        std::optional<StringsTable> table;
        if (auto data = Data::contentsOfFile(path)) table = StringsFile::parse(*data);
        // A failed read is stored as well, which spares later lookups from trying the missing file
        // again.
        found = tables_.emplace(path, std::move(table)).first;
    }
    // Entries are never removed, so the table stays valid after unlocking.
    return found->second ? &*found->second : nullptr;
}

std::string Bundle::localizedStringForKey(const std::string& key, const std::string& value,
                                          const std::string& table) const {
    std::string tableName = table.empty() ? "Localizable" : table;
    if (isPlainName(tableName)) {
        for (const auto& language : localizationSearchOrder()) {
            const StringsTable* strings = stringsTable(path_ + "/" + language + ".lproj/" + tableName + ".strings");
            // A missing table or key only moves the search to the next language, so a partial
            // translation is filled in from later folders.
            if (!strings) continue;
            auto found = strings->find(key);
            if (found != strings->end()) return found->second;
        }
    }
    return value.empty() ? key : value;
}

std::string Bundle::description() const { return "NSBundle <" + path_ + ">"; }

} // namespace foundation
