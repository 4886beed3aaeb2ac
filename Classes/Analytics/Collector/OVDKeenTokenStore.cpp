/*
 * Keeps access tokens in one JSON object on disk, with nothing cached: each lookup and each change
 * reads the file again through load(). A change edits the loaded object and writes the whole of it
 * back, so it depends on load() telling an empty store from one that could not be read.
 */
#include "Classes/Analytics/Collector/OVDKeenTokenStore.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UnreadableFile.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

std::string OVDKeenTokenStore::defaultPath() {
    return foundation::Container::libraryPath() + "/Analytics/collector-tokens.json";
}

std::optional<foundation::JSON> OVDKeenTokenStore::load() const {
    struct stat info {};
    // A missing file or directory simply means that nothing is stored yet. Other stat failures
    // fall through to the read below, where a failed read is logged.
    if (::stat(path_.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return foundation::JSON::object();
    foundation::ErrorPtr error;
    const auto data = foundation::Data::contentsOfFile(path_, &error);
    if (!data) {
        OVLogError("The collector tokens file at %@ cannot be read now: %@", path_,
                   error ? error->localizedDescription() : std::string());
        // nullopt, not an empty object: setValue() would otherwise write its one token over a file
        // whose other tokens are still there.
        return std::nullopt;
    }
    // An empty file counts as no tokens and is not treated as damage.
    if (data->empty()) return foundation::JSON::object();
    if (auto json = foundation::parseJSON(*data); json && json->is_object()) return json;
    const auto aside = foundation::moveUnreadableFileAside(path_);
    if (!aside) {
        OVLogError("The collector tokens file at %@ is damaged and could not be moved aside: %@", path_,
                   std::strerror(errno));
        return std::nullopt;
    }
    OVLogError("The collector tokens file at %@ is damaged: moved it to %@, and the tokens start empty", path_, *aside);
    return foundation::JSON::object();
}

std::optional<std::string> OVDKeenTokenStore::valueForKey(const std::string& key) const {
    const auto tokens = load();
    if (!tokens) return std::nullopt;
    auto found = tokens->find(key);
    // The type check matters because get<std::string>() throws on a value that is not a string.
    if (found == tokens->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

bool OVDKeenTokenStore::setValue(const std::optional<std::string>& value, const std::string& key) {
    auto tokens = load();
    if (!tokens) return false;
    if (value) (*tokens)[key] = *value;
    else tokens->erase(key);
    const auto directory = std::filesystem::path(path_).parent_path().string();
    // The directory may not exist before the first write.
    foundation::Container::createDirectories(directory);
    foundation::Data::removeStaleTemporaries(path_);
    // The temporary file of an atomic write is made 0600 and renamed over
    // the store, so the tokens are never readable by others.
    if (!foundation::Data::fromString(tokens->dump()).writeToFile(path_, true)) {
        OVLogError("The collector access token could not be stored");
        return false;
    }
    ::chmod(path_.c_str(), 0600);
    return true;
}
