/*
 * Builds the index's error objects from a code, with a fixed English description and, if given,
 * the storage's own reason.
 */
#include "Platform/SearchIndex/IndexError.h"

#include <nlohmann/json.hpp>

namespace searchindex {

const char* const IndexErrorDomain = "CSIndexErrorDomain";

std::string localizedDescriptionForIndexError(long code) {
    switch (code) {
    case IndexErrorCodeIndexUnavailableError: return "The search index is unavailable.";
    case IndexErrorCodeInvalidItemError: return "The searchable item is invalid.";
    case IndexErrorCodeQuotaExceeded: return "The search index has no room left.";
    case IndexErrorCodeIndexingUnsupported: return "Indexing is not supported.";
    // Also reached by IndexErrorCodeUnknownError and by values outside the enum.
    default: return "The search index failed.";
    }
}

foundation::ErrorPtr makeIndexError(long code, const std::string& reason) {
    foundation::JSON userInfo{{foundation::LocalizedDescriptionKey, localizedDescriptionForIndexError(code)}};
    // An empty reason leaves the key out instead of storing an empty text.
    if (!reason.empty()) userInfo[foundation::LocalizedFailureReasonErrorKey] = reason;
    return foundation::Error::make(IndexErrorDomain, code, std::move(userInfo));
}

} // namespace searchindex
