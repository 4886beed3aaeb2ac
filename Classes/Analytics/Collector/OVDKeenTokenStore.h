#pragma once

#include <optional>
#include <string>

// The collector access tokens, one per collector and location, kept in a
// file of the container's Library that only the user can read (mode 0600),
// written atomically. The values are secrets: nothing here logs them.
class OVDKeenTokenStore {
public:
    // <Library>/Analytics/collector-tokens.json
    static std::string defaultPath();

    explicit OVDKeenTokenStore(std::string path = defaultPath()) : path_(std::move(path)) {}

    std::optional<std::string> valueForKey(const std::string& key) const;
    // Stores the value, or removes the entry for nullopt; false when the
    // file could not be written.
    bool setValue(const std::optional<std::string>& value, const std::string& key);

    const std::string& path() const { return path_; }

private:
    std::string path_;
};
