#pragma once

#include "Platform/Foundation/Error.h"

#include <string>

namespace searchindex {

// The system search index's error domain and the codes this stand-in gives.
extern const char* const IndexErrorDomain; // "CSIndexErrorDomain"

enum IndexErrorCode : long {
    IndexErrorCodeUnknownError = -1,
    // The index database cannot be opened, read or written (missing
    // directory, unreadable or corrupt file, I/O failure).
    IndexErrorCodeIndexUnavailableError = -1000,
    // An item without a unique identifier or without an attribute set.
    IndexErrorCodeInvalidItemError = -1001,
    // The disk holding the index is full.
    IndexErrorCodeQuotaExceeded = -1004,
    // This build's SQLite has no full-text search.
    IndexErrorCodeIndexingUnsupported = -1005,
};

// An error in IndexErrorDomain with a description for `code` and, when not
// empty, `reason` (the storage's own message) as the failure reason.
foundation::ErrorPtr makeIndexError(long code, const std::string& reason = {});
std::string localizedDescriptionForIndexError(long code);

} // namespace searchindex
