/*
 * Looks names up in a borrowed table, noting each hit for the later list of leftovers.
 */
#include "EmbeddedLibs/svgreader/SVGAttributes.h"

#include <algorithm>

const std::string* OV_SVGAttributes::find(std::string_view name) const {
    const auto found = table_.find(name);
    if (found == table_.end()) return nullptr;
    read_.push_back(&found->first);
    return &found->second;
}

std::vector<std::string> OV_SVGAttributes::unreadNames() const {
    std::vector<std::string> names;
    for (const auto& [name, value] : table_) {
        // Compares key addresses, not text: find stored pointers into this same table.
        if (name.empty() || std::find(read_.begin(), read_.end(), &name) != read_.end()) continue;
        names.push_back(name);
    }
    return names;
}
