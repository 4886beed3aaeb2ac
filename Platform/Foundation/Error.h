#pragma once

#include "Platform/Foundation/JSON.h"

#include <memory>
#include <string>

namespace foundation {

// User-info keys of errors, as the platform spells them.
extern const char* const LocalizedDescriptionKey;             // "NSLocalizedDescription"
extern const char* const LocalizedFailureReasonErrorKey;      // "NSLocalizedFailureReason"
extern const char* const LocalizedRecoverySuggestionErrorKey; // "NSLocalizedRecoverySuggestion"
extern const char* const UnderlyingErrorKey;                  // "NSUnderlyingError"

// Domain of the runtime's own errors (JSON parsing, files, archives).
extern const char* const CocoaErrorDomain; // "NSCocoaErrorDomain"

// A run-time failure: domain, signed code, user info. Immutable and shared
// as ErrorPtr; nullptr means "no error".
class Error {
public:
    Error(std::string domain, long code, JSON userInfo, ErrorPtr underlying = nullptr);
    ~Error();

    static ErrorPtr make(std::string domain, long code);
    static ErrorPtr make(std::string domain, long code, JSON userInfo, ErrorPtr underlying = nullptr);
    // Shorthand for an error whose only user info is its description.
    static ErrorPtr withDescription(std::string domain, long code, const std::string& description);

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    // A dictionary (possibly empty) of strings, numbers and flags.
    const JSON& userInfo() const;
    // The error this one was caused by, or nullptr.
    const ErrorPtr& underlyingError() const { return underlying_; }

    // The user-info description, or "The operation couldn’t be completed.
    // (<domain> error <code>.)" when there is none.
    std::string localizedDescription() const;
    std::optional<std::string> localizedFailureReason() const;
    std::optional<std::string> localizedRecoverySuggestion() const;
    // A string value of the user info, or nullopt when absent or not a string.
    std::optional<std::string> stringForKey(const std::string& key) const;

    std::string description() const;
    bool isEqual(const Error& other) const;

private:
    std::string domain_;
    long code_;
    std::unique_ptr<JSON> userInfo_;
    ErrorPtr underlying_;
};

} // namespace foundation
