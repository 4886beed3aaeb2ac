#pragma once

#include <string>
#include <utility>

namespace ui {

// One thing an activity controller shares: a text, or a file given by its
// file URL (a path).
struct ActivityItem {
    enum class Kind { Text, FileURL };

    Kind kind = Kind::Text;
    std::string value;

    static ActivityItem text(std::string text) { return {Kind::Text, std::move(text)}; }
    static ActivityItem fileURL(std::string path) { return {Kind::FileURL, std::move(path)}; }

    bool operator==(const ActivityItem&) const = default;
};

} // namespace ui
