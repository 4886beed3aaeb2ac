#pragma once

#include "Platform/Foundation/JSON.h"

#include <optional>
#include <string>

// The collector access tokens, one per collector and location, kept in a
// file of the container's Library that only the user can read (mode 0600),
// written atomically. The values are secrets: nothing here logs them.
//
// A file that holds no JSON object is never written over: it is moved aside
// (foundation::moveUnreadableFileAside, an error is logged) and the tokens
// start empty. A file that cannot be read now (no file descriptor left, no
// permission) is left as it is: it reads as holding no token, and setValue()
// fails.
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
    // The stored tokens (an empty object when there is no file), or nullopt
    // when the file cannot be read now.
    std::optional<foundation::JSON> load() const;

    std::string path_;
};
