#pragma once

#include "Tests/Fuzz/FuzzTarget.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fuzzing {

// A directory of this process's own under the temporary directory
// ("orvane-<name>-fuzz-<pid>"), for targets that open stores on files.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / ("orvane-" + name + "-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }

    const std::filesystem::path& path() const { return path_; }

    void empty() const {
        for (const auto& entry : std::filesystem::directory_iterator(path_)) std::filesystem::remove_all(entry.path());
    }

    // The one file beside `store`, if any: where a refused file went.
    std::optional<std::filesystem::path> onlyFileBeside(const std::filesystem::path& store) const {
        std::optional<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            if (entry.path() == store) continue;
            check(!found, "one file moved aside");
            found = entry.path();
        }
        return found;
    }

private:
    std::filesystem::path path_;
};

} // namespace fuzzing
