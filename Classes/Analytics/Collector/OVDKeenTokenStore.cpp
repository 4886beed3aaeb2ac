#include "Classes/Analytics/Collector/OVDKeenTokenStore.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/JSON.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>

namespace {

foundation::JSON readTokens(const std::string& path) {
    auto data = foundation::Data::contentsOfFile(path);
    if (!data) return foundation::JSON::object();
    auto json = foundation::parseJSON(*data);
    return json && json->is_object() ? *json : foundation::JSON::object();
}

} // namespace

std::string OVDKeenTokenStore::defaultPath() {
    return foundation::Container::libraryPath() + "/Analytics/collector-tokens.json";
}

std::optional<std::string> OVDKeenTokenStore::valueForKey(const std::string& key) const {
    auto tokens = readTokens(path_);
    auto found = tokens.find(key);
    if (found == tokens.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

bool OVDKeenTokenStore::setValue(const std::optional<std::string>& value, const std::string& key) {
    auto tokens = readTokens(path_);
    if (value) tokens[key] = *value;
    else tokens.erase(key);
    const auto directory = std::filesystem::path(path_).parent_path().string();
    foundation::Container::createDirectories(directory);
    foundation::Data::removeStaleTemporaries(path_);
    // The temporary file of an atomic write is made 0600 and renamed over
    // the store, so the tokens are never readable by others.
    if (!foundation::Data::fromString(tokens.dump()).writeToFile(path_, true)) {
        OVLogError("The collector access token could not be stored");
        return false;
    }
    ::chmod(path_.c_str(), 0600);
    return true;
}
