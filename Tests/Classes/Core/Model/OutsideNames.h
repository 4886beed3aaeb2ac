#pragma once

#include "Classes/Core/Helpers/ObjectOVHelpers.h"

#include <string>
#include <vector>

namespace coretests {

// Names as a hostile editor service may send them, each with `prefix`: one
// of a megabyte, one of two- and three-byte characters twice the bound,
// and one that just fits.
inline std::vector<std::string> outsideNames(const std::string& prefix) {
    std::string wide = prefix;
    while (wide.size() < 2 * OVMaximumNameLength) wide += "\u00e9\u6f22";
    return {prefix + std::string(1 << 20, 'x'), wide, std::string(OVMaximumNameLength, 'n')};
}

} // namespace coretests
