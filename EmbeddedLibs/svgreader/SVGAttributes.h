#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The attributes an element reads, by local name: those of its start tag
// (its style attribute merged in), or the properties of its group's CSS
// class. Remembers which names were asked for, so the reader can tell what
// it skipped.
class OV_SVGAttributes {
public:
    using Table = std::map<std::string, std::string, std::less<>>;

    // The table must outlive this object.
    explicit OV_SVGAttributes(const Table& table) : table_(table) {}

    // The value of `name`, or nullptr when absent.
    const std::string* find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }

    // The non-empty names that no find asked for, in name order.
    std::vector<std::string> unreadNames() const;

private:
    const Table& table_;
    // Keys of table_ that were found.
    mutable std::vector<const std::string*> read_;
};
